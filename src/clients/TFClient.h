#pragma once
// The clients window: the list of clients with search, debtors only, add, edit, delete and details.
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace maktab {

class GridServices;
class TFData;

// The client list: search, debtor filter, add, edit, delete, details.
class TFClient : public QWidget {
    Q_OBJECT
public:
    TFClient(TFData &data, GridServices &grids, QWidget *parent = nullptr);

    // Opens the client details window (modal) for a client key; installed by the main window.
    void setDetailsHandler(std::function<void(qint64 clientId)> handler) { m_details = std::move(handler); }

    // Creates, shows and returns a list window that frees itself when closed.
    static TFClient *open(TFData &data, GridServices &grids, QWidget *parent = nullptr);

    std::optional<qint64> currentClient() const;

public slots:
    void reload();
    void addClient();
    void editClient();
    void deleteClient();
    void showDetails();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool isAssistant() const;
    void applyAccountRules();

    TFData &m_data;
    GridServices &m_grids;
    std::function<void(qint64)> m_details;
    QLineEdit *m_search;
    QComboBox *m_filter;
    QTableView *m_grid;
    QSqlQueryModel *m_model;
    QPushButton *m_btnDetails;
    bool m_restored = false;
};

} // namespace maktab
