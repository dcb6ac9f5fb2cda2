#pragma once
#include <QMainWindow>
#include <functional>

namespace maktab {

class TFData;

// The main window. Its first showing runs the login; a refused login ends the program.
class TFBureaux : public QMainWindow {
    Q_OBJECT
public:
    explicit TFBureaux(TFData &data, QWidget *parent = nullptr);

    // Runs the login modally; true when an account logged in.
    using LoginHandler = std::function<bool()>;
    void setLoginHandler(LoginHandler handler) { m_login = std::move(handler); }

    TFData &data() { return m_data; }

signals:
    void loginRefused();
    void loggedIn();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void afterLogin();

    TFData &m_data;
    LoginHandler m_login;
    bool m_firstShow = true;
};

} // namespace maktab
