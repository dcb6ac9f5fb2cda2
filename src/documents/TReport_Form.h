#pragma once
// The office's pleadings, forty to a page: filter, preview, write out, mirror into the lawyer's folders, delete.
#include "documents/PleadingListStore.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QMenu;
class QSqlQueryModel;
class QTableView;

namespace maktab {

class TFData;

class TReport_Form : public QDialog {
    Q_OBJECT
public:
    explicit TReport_Form(TFData &data, QWidget *parent = nullptr);
    static void showModal(TFData &data, QWidget *parent = nullptr);

    // Opens a stored pleading in the document window (its key, name and case).
    using PreviewHandler = std::function<void(QWidget *parent, qint64 anId, const QString &name, qint64 caseId)>;
    void setPreviewHandler(PreviewHandler handler) { m_preview = std::move(handler); }

    PleadingFilter filter() const;
    int currentPage() const;
    int pageCount() const;
    std::optional<PleadingRow> selected() const;

    // Re-reads the list from page 1 (after a filter change or a deletion).
    void applyFilter();
    void showPage(int page);
    void nextPage();

    void preview();
    void openFolder();
    void writeToCaseFolder();
    void exportOne();
    void exportPage();
    void mirrorPage();
    void deleteOne();

private:
    void sortBy(int column);
    QList<PleadingRow> pageRows() const;
    bool openLocalFolder(const QString &folder);

    TFData &m_data;
    PleadingListStore m_store;
    PreviewHandler m_preview;
    QString m_orderField = QStringLiteral("created_at");
    bool m_descending = false;
    QLineEdit *m_search;
    QComboBox *m_class;
    QComboBox *m_nature;
    QComboBox *m_lawyer;
    QComboBox *m_pages;
    QTableView *m_grid;
    QSqlQueryModel *m_model;
    QMenu *m_menu;
};

} // namespace maktab
