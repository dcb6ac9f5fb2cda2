#pragma once
// "Choose the case": picks the case a new attachment belongs to.
#include <QDialog>
#include <QSqlRecord>
#include <optional>

class QLineEdit;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;

namespace maktab {

class TFData;

struct PickedCase {
    qint64 afId = -1;
    int num = 0;
    int year = 0;
    QSqlRecord row;   // every column of the picker's list
};

// Chooses one case (the attachment windows use it when no case is current).
class Tselect_affaire : public QDialog {
    Q_OBJECT
public:
    // `currentCase`: the case current in the opener, shown alone at first.
    Tselect_affaire(TFData &data, std::optional<qint64> currentCase, QWidget *parent = nullptr);

    std::optional<PickedCase> current() const;
    int visibleRows() const;

    static std::optional<PickedCase> pick(TFData &data, std::optional<qint64> currentCase, QWidget *parent = nullptr);

private:
    void search(const QString &text);
    void confirm();
    void selectFirst();

    TFData &m_data;
    QLineEdit *m_search;
    QTableView *m_grid;
    QSqlQueryModel *m_model;
    QSortFilterProxyModel *m_proxy;
};

} // namespace maktab
