#pragma once
// The case browser ("the office's cases"): cases by state, court and chamber, searched and acted on.
#include "cases/CaseSearch.h"
#include "core/BoundQuery.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace maktab {

class GridServices;
class RowPagesModel;
class TFData;

// The case browser: cases by state (tabs), court class (sections) and
// chamber, quick and advanced search, and the actions on the selected case.
class TFSowAffaire : public QWidget {
    Q_OBJECT
public:
    // Actions carried out by other windows; the main window installs them.
    enum class Action { CompleteInfo, Verdict, Postpone, Details, Appeal, RemoveVerdict, Print, Documents,
                        NewPleading, WebLookup };

    TFSowAffaire(TFData &data, GridServices &grids, QWidget *parent = nullptr);

    // `handler` receives the selected case's key (-1 for Print, which reads
    // currentQuery()); the list is re-run after it returns. An action
    // without a handler stays disabled.
    void setActionHandler(Action action, std::function<void(qint64 afId)> handler);

    int GetModeAffaire() const { return m_mode; }
    void SetModeAffaire(int mode) { m_mode = mode; }
    int GetClasseAffaire() const { return m_classe; }
    QString GetARCH() const { return m_arch; }
    QVariant natureActu() const { return m_nature; }

    std::optional<qint64> currentCase() const;
    BoundQuery currentQuery() const { return m_query; }
    QTableView *grid() const { return m_grid; }

    // Creates, shows maximised and loads the pending cases; frees itself when closed.
    static TFSowAffaire *open(TFData &data, GridServices &grids, QWidget *parent = nullptr);

public slots:
    void tabChanged();                 // re-runs the selected tab
    void openSection(int classe);
    void closeSection();
    void chooseNature(int index);      // index in the open section's list
    void quickSearch(const QString &text);
    void showQuery(const maktab::BoundQuery &query);
    void refresh();
    void showBarStatus();
    void editCase();
    void deleteCase();
    void archiveCase();
    void undoArchive();
    void openFolder();
    void openFilter();

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void run(const BoundQuery &query, bool showErrors = true);
    void runPages(const CasePageStatement &pages, const BoundQuery &whole);
    void runTabPages();
    void showRows();
    void applyColumns();
    void applyTabConfig();
    void updateActions();
    void resizeTabs();
    void titleClicked(int column);
    void runAction(Action action);
    int userId() const;

    TFData &m_data;
    GridServices &m_grids;
    QHash<int, std::function<void(qint64)>> m_handlers;

    int m_mode = 2;
    int m_classe = -1;
    QVariant m_nature;              // Na_id chosen, null for all
    QString m_arch = QStringLiteral("-1");
    QList<QVariant> m_tab;          // nature keys of the open section's list
    QSet<int> m_hidden;
    bool m_archiveLayout = false;
    BoundQuery m_query;

    QTabBar *m_tabs;
    QTableView *m_grid;
    RowPagesModel *m_model;
    CasePageStatement m_pages;   // set while the grid pages through a list (a state tab over all classes, a quick search)
    QLineEdit *m_search;
    QLabel *m_statusClass;
    QLabel *m_statusNature;
    QLabel *m_statusState;
    QList<QToolButton *> m_sectionHeaders;
    QList<QWidget *> m_sectionBodies;
    QGroupBox *m_frame = nullptr;   // TFrameOption1 of the open section
    QButtonGroup *m_natureGroup = nullptr;
    QFrame *m_more;
    QPushButton *m_btnEdit, *m_btnVerdict, *m_btnDelay, *m_btnDetails, *m_btnAppeal, *m_btnMore, *m_btnLess,
        *m_btnDelete, *m_btnArchive, *m_btnUndoArchive, *m_btnRemoveVerdict, *m_btnPrint, *m_btnFilter;
    QMenu *m_menu;
    QAction *m_actEdit, *m_actVerdict, *m_actDelay, *m_actDetails, *m_actAppeal, *m_actDelete, *m_actArchive,
        *m_actDocuments, *m_actPleading, *m_actFolder, *m_actWeb;
};

} // namespace maktab
