#pragma once
// The settings window's "Server" page: the address of the office's web server
// and the access token the older web synchronisation presents to it.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace maktab {

class TFData;

class WebServerPage : public QWidget {
    Q_OBJECT
public:
    explicit WebServerPage(TFData &data, QWidget *parent = nullptr);

    // The setting that holds the address (empty until set).
    static QString addressKey() { return QStringLiteral("WebSyncAddress"); }
    // Empty when `address` may be used (https, or http to this computer only); the Arabic reason otherwise.
    static QString addressProblem(const QString &address);

    void load();
    // Saves what was typed; false (with the Arabic reason shown) when refused.
    bool save();

private:
    TFData &m_data;
    QLineEdit *m_address;
    QLineEdit *m_token;
    QLabel *m_state;
};

} // namespace maktab
