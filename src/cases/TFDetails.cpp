/*
 * Shows and edits one case: its people, basic information, verdict, notes and fee, its hearings as
 * collapsible sections, its judicial actions and its documents. The constructor builds the
 * widgets, limits the text fields to their column lengths and loads the case through Select_AFF,
 * which sets m_loaded; saving, adding actions and the change-follower do nothing while it is
 * false. Hearings are kept in m_delays and m_headTexts by position, and each section's requests
 * come back by hearing key, found again with positionOf. Save_inf checks lengths and the fee,
 * stores through DetailsStore and reloads the case.
 */
#include "cases/TFDetails.h"

#include "documents/CaseDocumentsPanel.h"
#include "core/TextCut.h"

#include "cases/TAdd_action.h"
#include "core/ColumnLimits.h"
#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Formats.h"
#include "ui/Prompter.h"
#include "ui/WindowFit.h"

#include "cases/TFSelectDate.h"
#include "cases/TFrameDelay.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace maktab {

namespace {

const QString kTitle = QStringLiteral("تفاصيل حول القضية");
// A null verdict date is shown as this date, which is also the verdict box's minimum and so shows
// blank; collect() turns it back into a null date.
const QDate kNoDate(1900, 1, 1);
// These marks lead a hearing header's text: the first while its section is closed, the second
// while it is open.
const QString kClosedMark = QStringLiteral("◂  ");
const QString kOpenMark = QStringLiteral("▾  ");

// Builds the box that holds the grouped fields. It shows the title between right-to-left marks and
// names the box by the bare title for accessibility.
QGroupBox *group(const QString &title, const char *name)
{
    // The mark makes a title that ends with a colon read right to left.
    auto *g = new QGroupBox(QChar(0x200F) + title + QChar(0x200F));
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(title);
    return g;
}

// Builds a read-only table with single-row selection. With fitContents the columns size to their
// text and the last one takes what is left; otherwise all columns share the width evenly.
QTableWidget *grid(const char *name, const QStringList &titles, bool fitContents)
{
    auto *t = new QTableWidget(0, titles.size());
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    if (fitContents) {
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        t->horizontalHeader()->setStretchLastSection(true);
    } else {
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    return t;
}

// Fills the cells of one row from left to right; the row must already exist.
void setRow(QTableWidget *t, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        t->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

// Dates read left to right inside the right-to-left window.
QString dateText(const QDate &d)
{
    // An invalid date gives an empty cell or title.
    if (!d.isValid())
        return {};
    return fmt::isolated(fmt::date(d));
}

QString hearingTitle(const QDate &date, const QString &cause)
{
    // The cause follows the date after three blanks, so a hearing without a cause shows only its
    // date.
    return dateText(date) + (cause.isEmpty() ? QString() : QStringLiteral("   ") + cause);
}

// Returns the texts of all rows of a list, in display order.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// A key that does not parse as a number gives the id 0.
TFDetails::TFDetails(TFData &data, const QString &caseKey, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_afId(caseKey.trimmed().toLongLong())
{
    // The typed fields stay as they are; the lists show what was saved elsewhere.
    // Saves made here have reloaded already: the sections are rebuilt (and the
    // open one closed) only when the hearings differ from those shown.
    DataChanges::follow(this, [this] {
        // Before the case has loaded there is no num/anne to read hearings by.
        if (!m_loaded)
            return;
        try {
            const QList<HearingRow> rows = HearingStore(m_data.db()).hearings(m_case.num, m_case.anne);
            // Hearings are compared one by one on key, date and cause; any difference, or a
            // different count, rebuilds all sections.
            bool same = rows.size() == m_delays.size();
            for (int i = 0; same && i < rows.size(); ++i)
                same = rows[i].reId == m_delays[i].reId && rows[i].date == m_delays[i].date
                       && rows[i].cause == m_delays[i].cause;
            if (!same)
                loadHearings();
            // Actions are reloaded on every change, whether or not the hearings moved.
            loadActions();
        } catch (const DbError &e) {
            showDbError(e);
        }
    });
    setObjectName(QStringLiteral("TFDetails"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    buildUi();
    const QSqlDatabase db = m_data.db();
    const QString affaire = QStringLiteral("affaire");
    // Column lengths are applied after buildUi, since the widgets must exist; the capacity box is
    // limited through its line edit.
    dlg::limitToColumn(m_numCourt, db, affaire, QStringLiteral("af_NumCourt"));
    dlg::limitToColumn(m_capacity->lineEdit(), db, affaire, QStringLiteral("af_TypeClient"));
    dlg::limitToColumn(m_subject, db, affaire, QStringLiteral("af_objectife"));
    dlg::limitToColumn(m_notes, db, affaire, QStringLiteral("af_Observation"));
    dlg::limitToColumn(m_verdict, db, affaire, QStringLiteral("VERDICT"));
    try {
        // Hearings are read after the case, since they are looked up by its num and anne; actions
        // are first loaded in showEvent.
        m_loaded = Select_AFF();
        loadDocuments();
        loadHearings();
    } catch (const DbError &e) {
        showDbError(e);
    }
}

void TFDetails::buildUi()
{
    auto *root = new QVBoxLayout(this);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("LabelTitle"));
    QFont f = m_title->font();
    f.setBold(true);
    // The title is drawn bold at 1.2 times the default size.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    m_title->setFont(f);
    root->addWidget(m_title);

    auto *columns = new QGridLayout;
    root->addLayout(columns, 1);

    // --- people ---
    auto *people = new QWidget;
    auto *peopleLayout = new QHBoxLayout(people);
    peopleLayout->setContentsMargins(0, 0, 0, 0);
    // One remove action serves all three person lists; it acts on m_activeList.
    auto *removeAct = new QAction(QStringLiteral("حذف الشخص من القائمة"), this);
    removeAct->setObjectName(QStringLiteral("ActRemovePerson"));
    connect(removeAct, &QAction::triggered, this, &TFDetails::removeSelectedPerson);
    auto personList = [&](const QString &title, const char *box, const char *list, const char *edit,
                          const char *button) {
        auto *g = group(title, box);
        auto *l = new QVBoxLayout(g);
        auto *w = new QListWidget;
        w->setObjectName(QLatin1String(list));
        w->setAccessibleName(title);
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        w->addAction(removeAct);
        // The context menu acts on the list last entered.
        w->installEventFilter(this);
        // The viewport gets the filter too, since presses inside the list land there.
        w->viewport()->installEventFilter(this);
        // A press on an item also makes its list the active one, alongside the event filter.
        connect(w, &QListWidget::itemPressed, this, [this, w] { m_activeList = w; });
        w->setMinimumHeight(70);
        auto *row = new QHBoxLayout;
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(edit));
        e->setAccessibleName(title);
        auto *b = new QToolButton;
        b->setObjectName(QLatin1String(button));
        b->setText(QStringLiteral("+"));
        b->setAccessibleName(QStringLiteral("اضافة"));
        b->setToolTip(QStringLiteral("اضافة"));
        row->addWidget(e, 1);
        row->addWidget(b);
        l->addWidget(w, 1);
        l->addLayout(row);
        // Blank input adds nothing, and the edit is cleared either way.
        auto add = [w, e] {
            const QString text = e->text().trimmed();
            if (!text.isEmpty())
                w->addItem(text);
            e->clear();
        };
        connect(b, &QToolButton::clicked, this, add);
        connect(e, &QLineEdit::returnPressed, this, add);
        peopleLayout->addWidget(g);
        return w;
    };
    m_clients = personList(QStringLiteral("موكلي القضية"), "GroupClients", "ListClients", "EditClient", "BtnAddClient");
    m_adversaries = personList(QStringLiteral("الخصوم"), "GroupAdversaries", "ListAdversaries", "EditAdversary",
                               "BtnAddAdversary");
    m_witnesses = personList(QStringLiteral("الشهود"), "GroupWitnesses", "ListWitnesses", "EditWitness",
                             "BtnAddWitness");
    // The people span the first two columns of the top row; the notes sit in the third.
    columns->addWidget(people, 0, 0, 1, 2);

    // --- basic information ---
    auto *basic = group(QStringLiteral("معلومات اساسية"), "GroupBasic");
    auto *form = new QFormLayout(basic);
    // Each basic field gets a label whose buddy is the field, so a label shortcut moves focus to
    // it.
    auto labelled = [&](const QString &text, QWidget *w) {
        auto *l = new QLabel(text);
        l->setBuddy(w);
        form->addRow(l, w);
        return l;
    };
    m_capacity = new QComboBox;
    m_capacity->setObjectName(QStringLiteral("ComboCapacity"));
    m_capacity->setEditable(true);
    m_capacity->addItems(DetailsStore::capacities());
    labelled(QStringLiteral("صفة الموكل :"), m_capacity);
    m_class = new QComboBox;
    m_class->setObjectName(QStringLiteral("ComboClass"));
    m_class->addItems(DetailsStore::classNames());
    // The class and the place are only shown here, not edited.
    m_class->setEnabled(false);
    labelled(QStringLiteral("الجهة"), m_class);
    m_nature = new QLineEdit;
    m_nature->setObjectName(QStringLiteral("EditNature"));
    m_nature->setReadOnly(true);
    // The label is kept so the nature row can be hidden along with its field.
    m_natureLabel = labelled(QStringLiteral("القسم"), m_nature);
    m_numCourt = new QLineEdit;
    m_numCourt->setObjectName(QStringLiteral("EditNumCourt"));
    m_numCourt->setPlaceholderText(QStringLiteral("2018/..."));
    labelled(QStringLiteral("الرقم"), m_numCourt);
    m_court = new QLineEdit;
    m_court->setObjectName(QStringLiteral("EditCourt"));
    m_court->setReadOnly(true);
    labelled(QStringLiteral("المكان"), m_court);
    m_subject = new QPlainTextEdit;
    m_subject->setObjectName(QStringLiteral("MemoSubject"));
    m_subject->setTabChangesFocus(true);
    m_subject->setMaximumHeight(70);
    labelled(QStringLiteral("الموضوع"), m_subject);
    columns->addWidget(basic, 1, 0);

    // --- verdict ---
    auto *verdict = group(QStringLiteral("الحكم او القرار الصادر :"), "GroupVerdict");
    auto *vform = new QFormLayout(verdict);
    m_verdictDate = new QDateEdit;
    m_verdictDate->setObjectName(QStringLiteral("DateVerdict"));
    m_verdictDate->setCalendarPopup(true);
    dlg::showDayFirst(m_verdictDate);
    // The minimum date equals kNoDate, so the blank special text shows exactly when no verdict
    // date is set.
    m_verdictDate->setMinimumDate(kNoDate);
    m_verdictDate->setSpecialValueText(QStringLiteral(" "));
    m_verdictDate->setDate(kNoDate);
    auto *vdl = new QLabel(QStringLiteral("التاريخ"));
    vdl->setBuddy(m_verdictDate);
    vform->addRow(vdl, m_verdictDate);
    m_verdict = new QPlainTextEdit;
    m_verdict->setObjectName(QStringLiteral("MemoVerdict"));
    m_verdict->setTabChangesFocus(true);
    m_verdict->setMaximumHeight(60);
    auto *vtl = new QLabel(QStringLiteral("النص"));
    vtl->setBuddy(m_verdict);
    vform->addRow(vtl, m_verdict);
    columns->addWidget(verdict, 2, 0);

    // --- hearings ---
    auto *hearings = group(QStringLiteral("جلسات القضية"), "GroupHearings");
    auto *hl = new QVBoxLayout(hearings);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ScrollHearings"));
    scroll->setWidgetResizable(true);
    m_hearingsBox = new QWidget;
    m_hearingsLayout = new QVBoxLayout(m_hearingsBox);
    m_hearingsLayout->setContentsMargins(2, 2, 2, 2);
    m_hearingsLayout->setSpacing(2);
    m_noHearing = new QLabel(QStringLiteral("لا توجد جلسات"));
    m_noHearing->setObjectName(QStringLiteral("LabelNoHearing"));
    m_hearingsLayout->addWidget(m_noHearing);
    // The layout always holds the "none" label first and a stretch last; loadHearings puts the
    // sections between them.
    m_hearingsLayout->addStretch();
    scroll->setWidget(m_hearingsBox);
    hl->addWidget(scroll);
    // Hearings span the middle column of the second and third rows.
    columns->addWidget(hearings, 1, 1, 2, 1);

    // --- notes and fee ---
    auto *notes = group(QStringLiteral("ملاحظات ومعلومات اضافية"), "GroupNotes");
    auto *nl = new QVBoxLayout(notes);
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("MemoNotes"));
    m_notes->setTabChangesFocus(true);
    m_notes->setAccessibleName(notes->accessibleName());
    m_notes->setMaximumHeight(80);
    nl->addWidget(m_notes);
    auto *feeRow = new QHBoxLayout;
    auto *feeLabel = new QLabel(QStringLiteral("الأتعاب"));
    m_fee = new QLineEdit;
    m_fee->setObjectName(QStringLiteral("EditFee"));
    feeLabel->setBuddy(m_fee);
    feeRow->addWidget(feeLabel);
    feeRow->addWidget(m_fee, 1);
    feeRow->addWidget(new QLabel(QStringLiteral(". دج")));
    nl->addLayout(feeRow);
    columns->addWidget(notes, 0, 2);

    // --- judicial actions ---
    auto *actions = group(QStringLiteral("التبليغ و التنفيذ"), "GroupActions");
    auto *al = new QVBoxLayout(actions);
    m_actionsGrid = grid("GridActions", {QStringLiteral("المحضر القضائي"), QStringLiteral("نوع الإجراء"),
                                         QStringLiteral("التاريخ"), QStringLiteral("الشخص المعني"),
                                         QStringLiteral("العنوان"), QStringLiteral("الحالة")},
                         true);
    m_actionsGrid->setAccessibleName(actions->accessibleName());
    al->addWidget(m_actionsGrid);
    auto *abar = new QHBoxLayout;
    auto *addAct = new QPushButton(QStringLiteral("اضافة"));
    addAct->setObjectName(QStringLiteral("BtnAddAction"));
    auto *editAct = new QPushButton(QStringLiteral("تعديل"));
    editAct->setObjectName(QStringLiteral("BtnEditAction"));
    abar->addWidget(addAct);
    abar->addWidget(editAct);
    abar->addStretch();
    al->addLayout(abar);
    connect(addAct, &QPushButton::clicked, this, &TFDetails::addAction);
    connect(editAct, &QPushButton::clicked, this, &TFDetails::editAction);
    // Double-clicking a row runs the same edit as the button, on the table's current row.
    connect(m_actionsGrid, &QTableWidget::cellDoubleClicked, this, &TFDetails::editAction);
    columns->addWidget(actions, 1, 2);

    // --- documents ---
    auto *docs = group(QStringLiteral("عرائض ومرفقات"), "GroupDocuments");
    auto *dl = new QVBoxLayout(docs);
    m_documents = new CaseDocumentsPanel(m_data.db(), CaseDocumentsPanel::Place::DetailsWindow, docs);
    m_documents->list()->setAccessibleName(docs->accessibleName());
    dl->addWidget(m_documents);
    columns->addWidget(docs, 2, 2);

    // Each side column takes three parts of the width for every two parts of the middle column.
    columns->setColumnStretch(0, 3);
    columns->setColumnStretch(1, 2);
    columns->setColumnStretch(2, 3);
    columns->setRowStretch(1, 1);
    columns->setRowStretch(2, 1);

    auto *bar = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("تاكيد المعلومات"));
    save->setObjectName(QStringLiteral("BtnSave"));
    save->setDefault(true);
    bar->addStretch();
    bar->addWidget(save);
    root->addLayout(bar);
    // The window closes only when Save_inf stores the case.
    connect(save, &QPushButton::clicked, this, [this] {
        if (Save_inf())
            accept();
    });
    resize(1150, 720);
    // The 1150×720 start size is then fitted to the screen.
    ui::fitToScreen(this);
}

bool TFDetails::eventFilter(QObject *watched, QEvent *event)
{
    // Focus, a press or a context menu on a person list or its viewport makes that list the one
    // the remove action acts on.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress
        || event->type() == QEvent::ContextMenu) {
        for (QListWidget *list : {m_clients, m_adversaries, m_witnesses}) {
            if (list && (watched == list || watched == list->viewport()))
                m_activeList = list;
        }
    }
    // The event is passed on unchanged; this filter only records which list was used.
    return QDialog::eventFilter(watched, event);
}

bool TFDetails::Select_AFF()
{
    const auto d = DetailsStore(m_data.db()).load(m_afId);
    // When no case is found for the key, the form stays empty and m_loaded stays false.
    if (!d)
        return false;
    // The loaded case is kept whole so collect() can start from it and keep the fields the form
    // does not show.
    m_case = *d;
    // The title reads year/number, for instance 2023/15 for case 15 of 2023.
    m_title->setText(QStringLiteral("القضية رقم %1/%2").arg(d->anne).arg(d->num));
    m_numCourt->setText(d->numCourt);
    m_capacity->setCurrentText(d->typeClient);
    m_subject->setPlainText(d->objectif);
    m_notes->setPlainText(d->observation);
    m_fee->setText(d->fee);
    m_verdict->setPlainText(d->verdict);
    m_verdictDate->setDate(d->verdictDate.isValid() ? d->verdictDate : kNoDate);
    m_adversaries->clear();
    m_adversaries->addItems(d->adversaries);
    m_witnesses->clear();
    m_witnesses->addItems(d->witnesses);
    m_clients->clear();
    m_clients->addItems(d->clients);
    // A class outside the list leaves the box with no selection.
    m_class->setCurrentIndex(d->classe >= 0 && d->classe < m_class->count() ? d->classe : -1);
    m_court->setText(d->courtName);
    m_nature->setText(d->natureName);
    // The nature field and its label show only for classes that have a nature.
    const bool nature = DetailsStore::classHasNature(d->classe);
    m_nature->setVisible(nature);
    m_natureLabel->setVisible(nature);
    return true;
}

void TFDetails::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows caused by the program reload; a window restored by the system keeps what is shown
    // and typed.
    if (event->spontaneous())
        return;
    try {
        loadHearings();
        loadDocuments();
        loadActions();
    } catch (const DbError &e) {
        showDbError(e);
    }
}

void TFDetails::setdelay(const QDate &date, const QString &text, int pos, qint64 reId)
{
    if (pos < 0)
        return;
    // The list grows to fit pos, so positions may be filled in any order; a negative pos is
    // ignored.
    if (pos >= m_delays.size())
        m_delays.resize(pos + 1);
    m_delays[pos] = {date, text, reId};
}

void TFDetails::loadHearings()
{
    // Drop the previous sections (everything but the "none" label and the stretch).
    while (m_hearingsLayout->count() > 2) {
        // Index 1 is always the first remaining section, right after the "none" label.
        QLayoutItem *item = m_hearingsLayout->takeAt(1);
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (names are reused), freed later: its
            // own signal may be what reloads the list.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Keys, titles and the open section restart with the new sections, since all of them are kept
    // by position.
    m_delays.clear();
    m_headTexts.clear();
    m_openIndex = -1;
    const auto rows = HearingStore(m_data.db()).hearings(m_case.num, m_case.anne);
    // The "none" label shows only when the case has no hearing.
    m_noHearing->setVisible(rows.isEmpty());
    for (int pos = 0; pos < rows.size(); ++pos) {
        const HearingRow &h = rows.at(pos);
        setdelay(h.date, h.cause, pos, h.reId);
        auto *section = new QWidget;
        section->setObjectName(QStringLiteral("Hearing_%1").arg(pos));
        auto *sl = new QVBoxLayout(section);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(0);
        auto *head = new QToolButton;
        head->setObjectName(QStringLiteral("HearingHead_%1").arg(pos));
        head->setCheckable(true);
        head->setToolButtonStyle(Qt::ToolButtonTextOnly);
        head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The header text without its mark is kept by position, so the toggle handler and
        // saveCause can rebuild it.
        m_headTexts.insert(pos, hearingTitle(h.date, h.cause));
        head->setText(kClosedMark + m_headTexts.value(pos));
        head->setAccessibleName(QStringLiteral("جلسة ") + fmt::date(h.date));
        // The section's frame edits this hearing, known by its key, and starts with its stored
        // cause.
        auto *frame = new TFrameDelay(h.reId, h.cause);
        frame->setObjectName(QStringLiteral("FrameDelay_%1").arg(pos));
        frame->hide();
        sl->addWidget(head);
        sl->addWidget(frame);
        // Each section is inserted before the final stretch, so sections keep the order the store
        // returns.
        m_hearingsLayout->insertWidget(m_hearingsLayout->count() - 1, section);
        // Opening a section shows its frame, swaps the mark and records it as the open one;
        // closing only hides the frame and swaps the mark back.
        connect(head, &QToolButton::toggled, this, [this, head, frame, pos](bool open) {
            frame->setVisible(open);
            head->setText((open ? kOpenMark : kClosedMark) + m_headTexts.value(pos));
            if (open)
                m_openIndex = pos;
        });
        // The frame's requests carry the hearing key, so they reach the right hearing even if
        // positions change.
        connect(frame, &TFrameDelay::saveCauseRequested, this, &TFDetails::saveCause);
        connect(frame, &TFrameDelay::changeDateRequested, this, &TFDetails::changeDate);
        connect(frame, &TFrameDelay::deleteRequested, this, &TFDetails::deleteHearing);
    }
}

void TFDetails::openHearing(int pos)
{
    // Checking the header runs its toggled handler, which opens the section; an unknown position
    // does nothing.
    if (auto *head = findChild<QToolButton *>(QStringLiteral("HearingHead_%1").arg(pos)))
        head->setChecked(true);
}

// Searches the loaded hearings in order by key and returns -1 when the hearing is not among them.
int TFDetails::positionOf(qint64 reId) const
{
    for (int i = 0; i < m_delays.size(); ++i) {
        if (m_delays.at(i).reId == reId)
            return i;
    }
    return -1;
}

void TFDetails::saveCause(qint64 reId, const QString &text)
{
    // The length is counted in code points against retard.Re_Cause; a column of unknown length (0
    // or less) is not checked.
    const QString cause = HearingStore::stripCauseLabel(text).trimmed();
    const int max = columns::maxLength(m_data.db(), QStringLiteral("retard"), QStringLiteral("Re_Cause"));
    if (max > 0 && cause.toUcs4().size() > max) {
        // The text stays in the hearing's field to be shortened.
        prompter().warning(this, kTitle,
                           QStringLiteral("النص المكتوب في حقل «سبب التاجيل» أطول من %1 حرفا، قصّره ثم أعد المحاولة").arg(max));
        return;
    }
    try {
        HearingStore(m_data.db()).setCause(reId, cause);
    } catch (const DbError &e) {
        return showDbError(e);
    }
    // A hearing no longer shown is stored but has no header to update.
    const int pos = positionOf(reId);
    if (pos < 0)
        return;
    // The kept cause is cut to kCauseWidth, 40 characters, so a 50-character cause shows only its
    // first 40 in the header.
    m_delays[pos].cause = cutText(cause, HearingStore::kCauseWidth);
    if (auto *head = findChild<QToolButton *>(QStringLiteral("HearingHead_%1").arg(pos))) {
        m_headTexts.insert(pos, hearingTitle(m_delays[pos].date, m_delays[pos].cause));
        // The section closes once its cause is saved.
        head->setChecked(false);
        head->setText(kClosedMark + m_headTexts.value(pos));
    }
}

std::optional<QDate> TFDetails::pickDate(const QDate &current)
{
    // A picker function set in m_datePicker takes the place of the calendar dialog.
    if (m_datePicker)
        return m_datePicker(this, current);
    TFSelectDate dlg(this);
    // An invalid current date leaves the calendar on its own default.
    if (current.isValid())
        dlg.setSelectedDate(current);
    // Returns an empty optional when the dialog is cancelled.
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.selectedDate();
}

void TFDetails::changeDate(qint64 reId)
{
    const int pos = positionOf(reId);
    // A hearing no longer listed starts the picker on today's date.
    const auto date = pickDate(pos >= 0 ? m_delays.at(pos).date : QDate::currentDate());
    if (!date || !date->isValid())
        return;
    try {
        HearingStore(m_data.db()).setDate(reId, *date);
        // Rebuilding shows the new date and closes any open section.
        loadHearings();
    } catch (const DbError &e) {
        return showDbError(e);
    }
    // The success message shows only when both the store and the reload succeed.
    prompter().information(this, kTitle, QStringLiteral("تم تغيير تاريخ الجلسة بنجاح"));
}

void TFDetails::deleteHearing(qint64 reId)
{
    // Nothing is deleted unless the user confirms.
    if (!prompter().confirm(this, kTitle, QStringLiteral("هل تريد حذف هذا التاجيل حقا ؟")))
        return;
    try {
        HearingStore(m_data.db()).deleteHearing(reId);
        // Deleting rebuilds the sections, so every position after the deleted hearing moves up by
        // one.
        loadHearings();
    } catch (const DbError &e) {
        return showDbError(e);
    }
    prompter().information(this, kTitle, QStringLiteral("تم حذف التاجيل"));
}

void TFDetails::loadDocuments()
{
    m_documents->setCase(m_afId);
}

// Any result, accept or reject, waits on the document windows: if they do not all close, the
// details window stays open.
void TFDetails::done(int r)
{
    // The pleadings opened from here are stored before the window goes.
    if (m_documents->closeDocumentWindows())
        QDialog::done(r);
}

void TFDetails::loadActions()
{
    // The grid gets exactly one row for each stored action, in the store's order, and m_actions
    // keeps them by row for editAction.
    m_actions = ActionStore(m_data.db()).ofCase(m_afId);
    m_actionsGrid->setRowCount(m_actions.size());
    for (int r = 0; r < m_actions.size(); ++r) {
        const JudicialAction &a = m_actions.at(r);
        setRow(m_actionsGrid, r,
               {a.huissier, a.typeAction, dateText(a.dateRequest), a.requester, a.address,
                a.status});
    }
}

void TFDetails::addAction()
{
    // Without a loaded case there is no case or client to attach the action to.
    if (!m_loaded)
        return;
    // A new action starts on this case and its client, dated today.
    JudicialAction a;
    a.caseId = m_afId;
    a.clientId = m_case.clientId;
    a.dateRequest = QDate::currentDate();
    TAdd_action dlg(m_data.db(), a, this);
    // The insert runs before the dialog closes; a DbError is shown and keeps the dialog open with
    // what was typed.
    dlg::onAccept(&dlg, [&] { return dbCall(&dlg, kTitle, [&] { ActionStore(m_data.db()).insert(dlg.action()); }); });
    if (prompter().exec(&dlg) == QDialog::Accepted)
        dbCall(this, kTitle, [&] { loadActions(); });
}

void TFDetails::editAction()
{
    const int row = m_actionsGrid->currentRow();
    // With no current row, or a row beyond the loaded actions, there is nothing to edit.
    if (row < 0 || row >= m_actions.size())
        return;
    // The dialog starts from the loaded action, and action() keeps its fields beyond the form for
    // update().
    TAdd_action dlg(m_data.db(), m_actions.at(row), this);
    dlg::onAccept(&dlg, [&] { return dbCall(&dlg, kTitle, [&] { ActionStore(m_data.db()).update(dlg.action()); }); });
    if (prompter().exec(&dlg) == QDialog::Accepted)
        dbCall(this, kTitle, [&] { loadActions(); });
}

void TFDetails::removeSelectedPerson()
{
    // Nothing happens until a person list has been used.
    if (!m_activeList)
        return;
    const int row = m_activeList->currentRow();
    // takeItem hands the row over, so it is deleted here.
    if (row >= 0)
        delete m_activeList->takeItem(row);
}

CaseDetails TFDetails::collect() const
{
    // Starts from the loaded case so its keys and read-only fields go back unchanged.
    CaseDetails d = m_case;
    d.numCourt = m_numCourt->text().trimmed();
    d.typeClient = m_capacity->currentText().trimmed();
    d.objectif = m_subject->toPlainText().trimmed();
    d.adversaries = items(m_adversaries);
    d.witnesses = items(m_witnesses);
    d.observation = m_notes->toPlainText().trimmed();
    d.fee = m_fee->text().trimmed();
    d.verdict = m_verdict->toPlainText().trimmed();
    // The blank marker date stands for no verdict date.
    d.verdictDate = m_verdictDate->date() == kNoDate ? QDate() : m_verdictDate->date();
    d.clients = items(m_clients);
    return d;
}

bool TFDetails::Save_inf()
{
    // A case that failed to load is never saved.
    if (!m_loaded)
        return false;
    // textsFit runs first, then the fee must read as an amount.
    if (!dlg::textsFit(this, kTitle))
        return false;
    double fee = 0;
    if (!dlg::readAmount(m_fee, kTitle, &fee))
        return false;
    CaseDetails d = collect();
    // A typed fee is stored with two decimals, so 1500 becomes 1500.00; an empty fee stays empty.
    if (!d.fee.isEmpty())
        d.fee = QString::number(fee, 'f', 2);
    // The person lists are stored one name a line in a single column each.
    const struct {
        QStringList lines;
        const char *table;
        const char *column;
        QString name;
    } lists[] = {{d.adversaries, "affaire", "af_Contre", QStringLiteral("الخصوم")},
                 {d.witnesses, "affaire", "af_Temoins", QStringLiteral("الشهود")},
                 {d.clients.mid(1), "client", "Cl_Prenom", QStringLiteral("موكلي القضية")}};
    // Each list is joined one name a line and measured in code points against its column; the
    // clients after the first are measured against client.Cl_Prenom. A column of unknown length is
    // not checked.
    for (const auto &l : lists) {
        const int max = columns::maxLength(m_data.db(), QLatin1String(l.table), QLatin1String(l.column));
        if (max > 0 && DetailsStore::joinLines(l.lines).toUcs4().size() > max) {
            prompter().warning(this, kTitle,
                               QStringLiteral("قائمة «%1» أطول من %2 حرفا، احذف منها ثم أعد المحاولة").arg(l.name).arg(max));
            return false;
        }
    }
    try {
        DetailsStore(m_data.db()).save(d);
        // Reloading shows what was stored, including the fee as formatted.
        Select_AFF();
    } catch (const DbError &e) {
        showDbError(e);
        return false;
    }
    // An empty client list is still stored, but the save returns false, so the window stays open
    // and saved is not emitted.
    if (d.clients.isEmpty()) {
        // The case fields are stored; the client keeps its name.
        prompter().warning(this, kTitle, QStringLiteral("قائمة موكلي القضية فارغة: لم يتم تغيير اسم الموكل"));
        return false;
    }
    // saved is emitted only after a full save with at least one client.
    emit saved(m_afId);
    return true;
}

// Every database error here is shown under the window's title.
void TFDetails::showDbError(const DbError &e) { maktab::showDbError(this, kTitle, e); }

} // namespace maktab
