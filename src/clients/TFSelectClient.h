#pragma once
// "Choose the client's name": searches the clients and picks one.
#include <QDialog>
#include <optional>

class QLineEdit;
class QSqlQueryModel;
class QTableView;

namespace maktab {

class TFData;

struct ClientPick {
    qint64 id = -1;
    QString name;
};

// The client picker: search and choose one client (kind 0, not deleted).
class TFSelectClient : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectClient(TFData &data, QWidget *parent = nullptr);

    // The current row, if any.
    std::optional<ClientPick> current() const;

    // Shows the picker modally; the chosen client, or nothing when cancelled.
    static std::optional<ClientPick> pick(TFData &data, QWidget *parent = nullptr);

private:
    void reload();
    void choose();

    TFData &m_data;
    QLineEdit *m_search;
    QTableView *m_grid;
    QSqlQueryModel *m_model;
};

} // namespace maktab
