#pragma once
// "Important sites": the office's list of useful web addresses; add, edit, remove, open in the browser.
#include "periphery/SiteStore.h"

#include <QDialog>

class QListWidget;

namespace maktab {

class TFData;

// The office's register of useful web addresses: add, edit, remove, and open
// one in the web browser with a double click.
class TSites : public QDialog {
    Q_OBJECT
public:
    explicit TSites(TFData &data, QWidget *parent = nullptr);

    // Opens the register modally (the main window's "سجل مواقع الانترنت").
    static void showModal(TFData &data, QWidget *parent);

    // The key of the selected link, empty when none is selected.
    QString selectedId() const;
    QList<SiteRecord> rows() const { return m_rows; }

    void add();
    void edit();
    void remove();
    void openSelected();

protected:
    bool event(QEvent *e) override;

private:
    void load(bool quiet = false);
    bool editInDialog(SiteRecord &rec);

    TFData &m_data;
    SiteStore m_store;
    QList<SiteRecord> m_rows;
    QListWidget *m_list;
};

} // namespace maktab
