/*
 * Window for entering a new case or editing an existing one. It is opened through openNew or
 * openEdit, which call prepareNew or prepareEdit to fill the lists from CaseStore and load the
 * values into the form. save validates the form (for new cases only), builds a CaseRecord on top
 * of the loaded m_base, and either inserts it with an optional first hearing or updates it. It
 * then emits saved and closes; any other close emits cancelled once. One event filter handles the
 * clickable cover and toggle, the client field, the fee keys and the court keys.
 */
#include "cases/TF_ADD_AFFAIRE.h"

#include "cases/TFADD_COURT.h"
#include "clients/TChoixClient.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Formats.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace maktab {

namespace {

// Party capacities offered in the editable capacity combo; collect stores whatever text the combo
// holds, listed or typed.
const QStringList kCapacities = {
    QStringLiteral("مدعي (ة)"),   QStringLiteral("متهم (ة)"),     QStringLiteral("مدعى عليه (ه)"),
    QStringLiteral("ضحية"),        QStringLiteral("مسؤول مدني"),   QStringLiteral("مطعون ضده"),
    QStringLiteral("مستأنف"),      QStringLiteral("مستأنف عليه"),  QStringLiteral("مرجع ضده"),
    QStringLiteral("معارض"),       QStringLiteral("معارض ضده"),    QStringLiteral("شاكي"),
    QStringLiteral("مشتكى منه"),   QStringLiteral("طاعن"),         QStringLiteral("مرجع"),
    QStringLiteral("طرف مدني"),    QStringLiteral("مدخل في خصام"), QStringLiteral("طالب")};

// Postponement causes offered for the first hearing; the combo is editable, so a typed cause is
// accepted too.
const QStringList kCauses = {
    QStringLiteral("لجوابنا"),                      QStringLiteral("لجوابهم"),
    QStringLiteral("لعدم حضور الخصم"),              QStringLiteral("لعدم حضور المدّعي"),
    QStringLiteral("للإطلاع"),                      QStringLiteral("لغياب المحامي"),
    QStringLiteral("لتبديل القاضي"),                QStringLiteral("لانتداب خبير"),
    QStringLiteral("لإيداع تقرير الخبير"),          QStringLiteral("لطلب مهلة لإحضار الوثائق"),
    QStringLiteral("لعدم جاهزية الملف"),            QStringLiteral("لإجراءات التبليغ"),
    QStringLiteral("لمحاولة الصلح"),                QStringLiteral("لعدم اكتمال إجراءات التنفيذ"),
    QStringLiteral("لعدم اكتمال الإجراءات الشكلية"), QStringLiteral("لانتظار الرد من جهة أخرى"),
    QStringLiteral("لإعادة الإدراج"),               QStringLiteral("لإتمام الإجراءات"),
    QStringLiteral("لعدم كفاية الوقت"),             QStringLiteral("لظروف خارجة عن الإرادة"),
    QStringLiteral("لاسترجاع الملف من الخبرة"),     QStringLiteral("لورود جواب النيابة"),
    QStringLiteral("لانتظار نتيجة قضية مرتبطة"),    QStringLiteral("لتصحيح الطلبات"),
    QStringLiteral("لعدم دفع الرسوم القضائية")};

// Toggle texts: kToggleNow is shown while the cover hides the hearing fields, and kToggleLater
// while the fields are shown.
const QString kToggleNow = QStringLiteral("ادخال رقم القضية ومعلومات الجهة القضائية الان");
const QString kToggleLater = QStringLiteral("ادخال رقم القضية ومعلومات الجهة القضائية في وقت اخر");

// Replaces the whole list, keeping each key as item data so currentData and findData work on keys
// rather than names.
void fillKeyed(QComboBox *box, const QList<NamedKey> &items)
{
    box->clear();
    for (const NamedKey &k : items)
        box->addItem(k.name, k.key);
}

// Selects the entry whose key is `key`, adding it (with `name`) when the list lacks it.
void selectKey(QComboBox *box, const QVariant &key, const QString &name)
{
    // A missing or null key leaves nothing selected, so check() treats the field as unfilled.
    if (!key.isValid() || key.isNull()) {
        box->setCurrentIndex(-1);
        return;
    }
    // Keys are compared as strings, so an integer key 5 matches item data stored as 5 or "5".
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == key.toString()) {
            box->setCurrentIndex(i);
            return;
        }
    // A key not in the current list, such as a court no longer returned by CaseStore, is appended
    // under its stored name so the record keeps it.
    box->addItem(name, key);
    box->setCurrentIndex(box->count() - 1);
}

// Formats the stored fee for the fee field; a null or invalid value shows as "0".
QString feeText(const QVariant &prix)
{
    if (!prix.isValid() || prix.isNull())
        return QStringLiteral("0");
    // The column is single precision: show what it holds, without float noise.
    QString s = QString::number(static_cast<double>(static_cast<float>(prix.toDouble())), 'f', 2);
    // Whole amounts lose their decimals: 1500 gives "1500.00" and then "1500", while 1234.5 stays
    // "1234.50".
    if (s.endsWith(QLatin1String(".00")))
        s.chop(3);
    return s;
}

} // namespace

// The constructor builds widgets only; lists and values are loaded later by prepareNew or
// prepareEdit, which the open functions call.
TF_ADD_AFFAIRE::TF_ADD_AFFAIRE(TFData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("TF_ADD_AFFAIRE"));
    setWindowTitle(title());
    setLayoutDirection(Qt::RightToLeft);
    buildUi();
}

QString TF_ADD_AFFAIRE::title() const { return QStringLiteral("معلومات القضية"); }

void TF_ADD_AFFAIRE::buildUi()
{
    auto *grid = new QGridLayout;
    int row = 0;
    // Puts the label in grid column col*2 and the widget in col*2+1. `row` is captured by
    // reference, so each call uses the current row and the caller advances it. The label is
    // returned so callers can change its buddy or hide it.
    auto place = [&](const QString &label, QWidget *w, int col, int span = 1) {
        auto *l = new QLabel(label);
        l->setBuddy(w);
        grid->addWidget(l, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1, 1, span);
        return l;
    };

    m_numeroLabel = new QLabel;
    m_numeroLabel->setObjectName(QStringLiteral("LabelNumero"));
    grid->addWidget(m_numeroLabel, row++, 0, 1, 4);

    m_class = new QComboBox;
    m_class->setObjectName(QStringLiteral("Combo_clasess"));
    QStringList classes;
    // Any exception while loading class names falls back to the built-in defaults below.
    try {
        classes = m_data.LoadClassesAsStringList();
    } catch (const std::exception &) {
        classes.clear();
    }
    const QStringList defaults = TFData::defaultClassNames();
    // Pads the loaded names with defaults from the first missing position: 2 loaded names and 5
    // defaults give the loaded 0 and 1, then defaults 2 to 4.
    for (int i = classes.size(); i < defaults.size(); ++i)
        classes << defaults[i];
    m_class->addItems(classes.mid(0, std::max<qsizetype>(classes.size(), defaults.size())));
    // The combo position is the class key: collect stores currentIndex as afClass and fillNatures
    // queries by it. Starting at -1 forces an explicit choice.
    m_class->setCurrentIndex(-1);
    place(QStringLiteral("الجهة القضائية"), m_class, 0);

    m_nature = new QComboBox;
    m_nature->setObjectName(QStringLiteral("ComboNature"));
    // Watched so that focusing the chamber list without a class sends focus back to the class
    // combo.
    m_nature->installEventFilter(this);
    place(QStringLiteral("القسم او الغرفـة "), m_nature, 1);
    ++row;

    m_capacity = new QComboBox;
    m_capacity->setObjectName(QStringLiteral("sComboBox2"));
    m_capacity->setEditable(true);
    m_capacity->addItems(kCapacities);
    m_capacity->setCurrentIndex(-1);
    // NoInsert keeps typed text out of the list; currentText still returns it.
    m_capacity->setInsertPolicy(QComboBox::NoInsert);
    place(QStringLiteral("صفة الموكل "), m_capacity, 0);

    auto *clientBox = new QWidget;
    auto *clientRow = new QHBoxLayout(clientBox);
    clientRow->setContentsMargins(0, 0, 0, 0);
    m_clientName = new QLineEdit;
    m_clientName->setObjectName(QStringLiteral("sEdit2"));
    // Read-only: a click (see eventFilter) or the "..." button opens the client chooser, which
    // fills both this name and the hidden key.
    m_clientName->setReadOnly(true);
    m_clientName->installEventFilter(this);
    m_clientName->setAccessibleName(QStringLiteral("اسم الموكل"));
    auto *chooseClientBtn = new QPushButton(QStringLiteral("..."));
    chooseClientBtn->setObjectName(QStringLiteral("BtnChooseClient"));
    chooseClientBtn->setAccessibleName(QStringLiteral("اختيار الموكل"));
    chooseClientBtn->setToolTip(QStringLiteral("اختيار الموكل"));
    chooseClientBtn->setFixedWidth(34);
    // Holds the chosen client's id as text; collect parses it, and an empty or non-numeric value
    // becomes -1.
    m_clientKey = new QLineEdit;
    m_clientKey->setObjectName(QStringLiteral("sEdit6"));
    m_clientKey->hide();
    clientRow->addWidget(m_clientName, 1);
    clientRow->addWidget(chooseClientBtn);
    clientRow->addWidget(m_clientKey);
    auto *clientLabel = place(QStringLiteral("اسم الموكل "), clientBox, 1);
    clientLabel->setBuddy(m_clientName);
    connect(chooseClientBtn, &QPushButton::clicked, this, &TF_ADD_AFFAIRE::chooseClient);
    ++row;

    auto *feeBox = new QWidget;
    auto *feeRow = new QHBoxLayout(feeBox);
    feeRow->setContentsMargins(0, 0, 0, 0);
    m_fee = new QLineEdit(QStringLiteral("0"));
    m_fee->setObjectName(QStringLiteral("sEdit3"));
    // Watched so eventFilter can drop non-digit keystrokes.
    m_fee->installEventFilter(this);
    m_feeUnit = new QLabel(QStringLiteral("دج"));
    feeRow->addWidget(m_fee, 1);
    feeRow->addWidget(m_feeUnit);
    m_feeLabel = place(QStringLiteral("اتعاب القضية "), feeBox, 0);
    m_feeLabel->setBuddy(m_fee);
    m_fee->setAccessibleName(QStringLiteral("اتعاب القضية"));

    m_dateDossier = new QDateEdit(QDate::currentDate());
    m_dateDossier->setObjectName(QStringLiteral("sDateEdit1"));
    m_dateDossier->setCalendarPopup(true);
    dlg::showDayFirst(m_dateDossier);
    place(QStringLiteral("تاريخ فتح الملف "), m_dateDossier, 1);
    ++row;

    m_subject = new QPlainTextEdit;
    m_subject->setObjectName(QStringLiteral("sMemo1"));
    m_subject->setTabChangesFocus(true);
    m_subject->setFixedHeight(60);
    // The subject spans columns 1 to 3, across both field columns of the grid.
    place(QStringLiteral("الموضــــــوع "), m_subject, 0, 3);
    ++row;

    m_contre = new QPlainTextEdit;
    m_contre->setObjectName(QStringLiteral("sEdit4"));
    m_contre->setTabChangesFocus(true);
    m_contre->setFixedHeight(60);
    place(QStringLiteral("الخصم / الخصوم "), m_contre, 0);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("sMemo2"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(60);
    place(QStringLiteral("ملاحظات "), m_notes, 1);
    ++row;

    auto *courtBox = new QWidget;
    auto *courtRow = new QHBoxLayout(courtBox);
    courtRow->setContentsMargins(0, 0, 0, 0);
    m_court = new QComboBox;
    m_court->setObjectName(QStringLiteral("sComboBox4"));
    // Watched so that typing a printable character opens the new-court dialog instead of searching
    // the list.
    m_court->installEventFilter(this);
    m_court->setAccessibleName(QStringLiteral("إسم الجهة"));
    auto *addCourtBtn = new QPushButton(QStringLiteral("+"));
    addCourtBtn->setObjectName(QStringLiteral("BtnAddCourt"));
    addCourtBtn->setAccessibleName(QStringLiteral("اضافة جهة قضائية"));
    addCourtBtn->setToolTip(QStringLiteral("اضافة جهة قضائية"));
    addCourtBtn->setFixedWidth(34);
    courtRow->addWidget(m_court, 1);
    courtRow->addWidget(addCourtBtn);
    place(QStringLiteral("إسم الجهة"), courtBox, 0)->setBuddy(m_court);
    connect(addCourtBtn, &QPushButton::clicked, this, &TF_ADD_AFFAIRE::addCourt);

    m_numEnq = new QLineEdit;
    m_numEnq->setObjectName(QStringLiteral("sEdit11"));
    // Read-only; only prepareEdit fills it, from the stored record.
    m_numEnq->setReadOnly(true);
    place(QStringLiteral("الرقم الترتيبي"), m_numEnq, 1);
    ++row;

    // Hearing area: the court number, the first hearing and its cause, under a covering panel.
    auto *fields = new QWidget;
    auto *fgrid = new QGridLayout(fields);
    fgrid->setContentsMargins(0, 0, 0, 0);
    m_numCourt = new QLineEdit;
    m_numCourt->setObjectName(QStringLiteral("sEdit5"));
    m_numCourt->setPlaceholderText(QStringLiteral("2018/....."));
    m_hearingDate = new QDateEdit(QDate::currentDate());
    m_hearingDate->setObjectName(QStringLiteral("sDateEdit2"));
    m_hearingDate->setCalendarPopup(true);
    dlg::showDayFirst(m_hearingDate);
    m_cause = new QComboBox;
    m_cause->setObjectName(QStringLiteral("sEdit7"));
    m_cause->setEditable(true);
    m_cause->setInsertPolicy(QComboBox::NoInsert);
    m_cause->addItems(kCauses);
    m_cause->setCurrentIndex(-1);
    int frow = 0;
    for (auto [label, w] : {std::pair<QString, QWidget *>{QStringLiteral("رقم القضية"), m_numCourt},
                            {QStringLiteral("تاريخ الجلسة "), m_hearingDate},
                            {QStringLiteral("سبب التاجيل"), m_cause}}) {
        auto *l = new QLabel(label);
        l->setBuddy(w);
        fgrid->addWidget(l, frow, 0);
        fgrid->addWidget(w, frow, 1);
        ++frow;
    }

    // Cover shown over the hearing fields while court information is left for later; clicking it
    // flips back via toggleCourtInfo.
    m_cover = new QFrame;
    m_cover->setObjectName(QStringLiteral("PanelCover"));
    m_cover->setFrameShape(QFrame::StyledPanel);
    m_cover->setCursor(Qt::PointingHandCursor);
    m_cover->installEventFilter(this);
    auto *coverLay = new QVBoxLayout(m_cover);
    auto *coverText = new QLabel(QStringLiteral("اذا كان رقم القضية وباقي معلومات الجهة القضائية متوفر لديك انقر هنا\n"
                                                "( الرقم , تاريخ وسبب التاجيل )"));
    coverText->setAlignment(Qt::AlignCenter);
    coverText->setWordWrap(true);
    coverLay->addWidget(coverText);

    // Page 0 holds the hearing fields and page 1 the cover; courtInfoNow compares the current page
    // with m_cover, so the page order matters.
    m_hearingArea = new QStackedWidget;
    m_hearingArea->setObjectName(QStringLiteral("HearingArea"));
    m_hearingArea->addWidget(fields);
    m_hearingArea->addWidget(m_cover);
    grid->addWidget(m_hearingArea, row++, 0, 1, 4);

    m_toggle = new QLabel;
    m_toggle->setObjectName(QStringLiteral("LabelToggle"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    m_toggle->installEventFilter(this);
    m_toggle->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_toggle, row++, 0, 1, 4);
    // Hidden until prepareNew shows it; edits keep it hidden because they never switch pages.
    m_toggle->hide();

    m_lawyer = new QComboBox;
    m_lawyer->setObjectName(QStringLiteral("sComboBox5"));
    place(QStringLiteral("المستخدم  :  "), m_lawyer, 0);
    m_secret = new QCheckBox(QStringLiteral("لا يمكن لمستخدم اخر الاطلاع على هذه القضية"));
    m_secret->setObjectName(QStringLiteral("sCheckBox1"));
    grid->addWidget(m_secret, row, 2, 1, 2);
    ++row;

    auto *btnSave = new QPushButton(QStringLiteral("تاكيد المعلومات"));
    btnSave->setObjectName(QStringLiteral("BtnSave"));
    btnSave->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("الغاء الامر "));
    btnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    connect(btnSave, &QPushButton::clicked, this, &TF_ADD_AFFAIRE::save);
    connect(btnCancel, &QPushButton::clicked, this, &TF_ADD_AFFAIRE::cancel);

    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(buttons);

    // Ties each free-text field to its column in affaire or retard through dlg::limitToColumn.
    const QSqlDatabase db = m_data.db();
    const QString affaire = QStringLiteral("affaire");
    dlg::limitToColumn(m_numCourt, db, affaire, QStringLiteral("af_NumCourt"));
    dlg::limitToColumn(m_cause->lineEdit(), db, QStringLiteral("retard"), QStringLiteral("Re_Cause"));
    dlg::limitToColumn(m_capacity->lineEdit(), db, affaire, QStringLiteral("af_TypeClient"));
    dlg::limitToColumn(m_subject, db, affaire, QStringLiteral("af_objectife"));
    dlg::limitToColumn(m_contre, db, affaire, QStringLiteral("af_Contre"));
    dlg::limitToColumn(m_notes, db, affaire, QStringLiteral("af_Observation"));

    // Each class change reloads the chamber list. prepareEdit blocks this signal while it sets the
    // class, then calls fillNatures itself before selecting the stored chamber.
    connect(m_class, &QComboBox::currentIndexChanged, this, [this](int i) { fillNatures(i); });
    // Arabic paragraphs start at the right edge.
    for (QPlainTextEdit *e : {m_subject, m_contre, m_notes}) {
        QTextOption opt = e->document()->defaultTextOption();
        opt.setAlignment(Qt::AlignRight);
        opt.setTextDirection(Qt::RightToLeft);
        e->document()->setDefaultTextOption(opt);
    }
    feeRow->setSpacing(6);
    grid->setHorizontalSpacing(12);
    resize(780, 540);
}

// User class 1 counts as an assistant. Only DbError is caught here; other exceptions from
// GetUserClasse propagate.
bool TF_ADD_AFFAIRE::isAssistant() const
{
    try {
        return m_data.GetUserClasse() == 1;
    } catch (const DbError &) {
        return true;   // unknown account: never show the fee
    }
}

// The court starts unselected so check() demands a choice; the first lawyer is preselected, and
// prepareNew may replace it. DbError propagates to the caller.
void TF_ADD_AFFAIRE::fillLists()
{
    CaseStore store(m_data.db());
    fillKeyed(m_court, store.courts());
    m_court->setCurrentIndex(-1);
    fillKeyed(m_lawyer, store.lawyers());
    m_lawyer->setCurrentIndex(m_lawyer->count() > 0 ? 0 : -1);
}

// classPos is the class combo's position, used as the class key. A negative position leaves the
// list empty; on a database error the message is shown and nothing is selected.
void TF_ADD_AFFAIRE::fillNatures(int classPos)
{
    m_nature->clear();
    if (classPos < 0)
        return;
    try {
        fillKeyed(m_nature, CaseStore(m_data.db()).naturesOfClass(classPos));
    } catch (const DbError &e) {
        showDbError(this, title(), e);
    }
    m_nature->setCurrentIndex(-1);
}

// Resets m_base to a fresh record with plus1 at zeroDate and prix 0, so collect builds on
// defaults. A database error is reported, but the window still opens.
void TF_ADD_AFFAIRE::prepareNew()
{
    m_add = true;
    m_base = CaseRecord();
    m_base.plus1 = zeroDate();
    m_base.prix = 0.0;
    try {
        fillLists();
        // Only a proposal: insertCase may save under another number and report it through
        // numberChanged.
        m_numero = CaseStore(m_data.db()).proposeNumber();
    } catch (const DbError &e) {
        showDbError(this, title(), e);
    }
    m_dateDossier->setDate(QDate::currentDate());
    const bool assistant = isAssistant();
    if (!assistant) {
        // A non-assistant is preselected as the case's own user when their id is in the lawyer
        // list; an assistant keeps the first entry.
        const int i = m_lawyer->findData(m_data.GetUserID().toInt());
        if (i >= 0)
            m_lawyer->setCurrentIndex(i);
    }
    // An assistant neither sees nor sets the fee.
    m_fee->setVisible(!assistant);
    m_feeLabel->setVisible(!assistant);
    m_feeUnit->setVisible(!assistant);
    // Shows the current year and the proposed number as year/number.
    m_numeroLabel->setText(QStringLiteral("رقم الملف في المكتب : %1/%2").arg(QDate::currentDate().year()).arg(m_numero));
    m_toggle->show();
    // The window opens without court information; the toggle runs once.
    m_hearingArea->setCurrentIndex(0);
    // With m_add set and page 0 shown, this flips to the cover and sets the green kToggleNow text.
    toggleCourtInfo();
}

// Returns false when loading fails or the case is missing; openEdit then deletes the window
// unseen.
bool TF_ADD_AFFAIRE::prepareEdit(qint64 afId)
{
    m_add = false;
    std::optional<CaseRecord> rec;
    try {
        fillLists();
        rec = CaseStore(m_data.db()).load(afId);
    } catch (const DbError &e) {
        showDbError(this, title(), e);
        return false;
    }
    if (!rec) {
        prompter().warning(this, title(), QStringLiteral("هذه القضية غير موجودة"));
        return false;
    }
    m_base = *rec;
    m_numeroLabel->setText(QStringLiteral("رقم الملف في المكتب : %1/%2").arg(rec->afAnne).arg(rec->afNum));
    {
        QSignalBlocker b(m_class);
        // A stored class outside the combo's range shows no class.
        m_class->setCurrentIndex(rec->afClass >= 0 && rec->afClass < m_class->count() ? rec->afClass : -1);
    }
    fillNatures(rec->afClass);
    selectKey(m_nature, rec->natureId, rec->natureName);
    m_capacity->setCurrentText(rec->typeClient);
    m_clientName->setText(rec->clientName);
    m_clientKey->setText(QString::number(rec->clientId));
    m_subject->setPlainText(rec->objectif);
    m_dateDossier->setDate(rec->dateDossier);
    QString contre = rec->contre;
    // The opponents are stored with CRLF line breaks and shown with LF; collect converts them
    // back.
    m_contre->setPlainText(contre.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_notes->setPlainText(rec->observation);
    m_fee->setText(feeText(rec->prix));
    selectKey(m_court, rec->courtId, rec->courtName);
    m_numCourt->setText(rec->numCourt.toString());
    m_numEnq->setText(rec->numEnq);
    // Without a recorded hearing, the date keeps the current date set at construction.
    if (rec->lastHearing.isValid())
        m_hearingDate->setDate(rec->lastHearing.toDate());
    m_cause->setCurrentText(rec->lastCause);
    // An edit never writes a hearing: those fields only show the latest one.
    m_hearingDate->setReadOnly(true);
    m_cause->setEnabled(false);
    selectKey(m_lawyer, rec->userId, rec->userName);
    m_secret->setChecked(rec->secret);
    m_hearingArea->setCurrentIndex(0);
    // Edits always show the hearing fields; toggleCourtInfo also returns early when not adding.
    m_toggle->hide();
    const bool assistant = isAssistant();
    m_fee->setVisible(!assistant);
    m_feeLabel->setVisible(!assistant);
    m_feeUnit->setVisible(!assistant);
    return true;
}

// True while the hearing fields are shown, which is always the case when editing. check and save
// use it to decide whether hearing data counts.
bool TF_ADD_AFFAIRE::courtInfoNow() const { return m_hearingArea->currentWidget() != m_cover; }

void TF_ADD_AFFAIRE::toggleCourtInfo()
{
    if (!m_add)
        return;
    // coverNow is true when the fields are currently shown: the cover takes page 1 and the text
    // invites entering the data now. Otherwise the fields return and kToggleLater is shown.
    const bool coverNow = courtInfoNow();   // the panel becomes visible
    m_hearingArea->setCurrentIndex(coverNow ? 1 : 0);
    if (coverNow) {
        m_toggle->setText(kToggleNow);
        m_toggle->setStyleSheet(QStringLiteral("color: green;"));
    } else {
        m_toggle->setText(kToggleLater);
        m_toggle->setStyleSheet(QStringLiteral("color: red;"));
        // Focus goes to the case number, the first field the user must then fill.
        m_numCourt->setFocus();
    }
    // Screen readers announce the toggle's current text.
    m_toggle->setAccessibleName(m_toggle->text());
}

void TF_ADD_AFFAIRE::chooseClient()
{
    const auto pick = TChoixClient::choose(m_data, this);
    // A cancelled choice leaves the current client unchanged.
    if (!pick)
        return;
    m_clientName->setText(pick->name);
    m_clientKey->setText(QString::number(pick->id));
}

void TF_ADD_AFFAIRE::addCourt()
{
    // A newly added court is appended and selected directly, without reloading the court list.
    const std::optional<NamedKey> court = TFADD_COURT::addNew(m_data.db(), this);
    if (!court)
        return;
    m_court->addItem(court->name, court->key);
    m_court->setCurrentIndex(m_court->count() - 1);
}

// Warns, then moves focus to the offending field. check pairs it with the comma operator to return
// false in one statement.
void TF_ADD_AFFAIRE::fail(QWidget *focus, const QString &message)
{
    prompter().warning(this, title(), message);
    focus->setFocus();
}

// Checks the required fields from top to bottom and stops at the first failure. The case number
// and cause are required only while the hearing fields are shown; the hearing date is never
// checked. save calls this only when adding.
bool TF_ADD_AFFAIRE::check()
{
    if (m_class->currentIndex() < 0)
        return fail(m_class, QStringLiteral("يجب عليك اختيار نوع الجهة القضائية")), false;
    if (m_nature->currentIndex() < 0)
        return fail(m_nature, QStringLiteral("يجب عليك اختيار قسم او غرفة القضية")), false;
    if (m_clientName->text().isEmpty())
        return fail(m_clientName, QStringLiteral("يجب عليك اختيار موكل للقضية")), false;
    if (m_subject->toPlainText().isEmpty())
        return fail(m_subject, QStringLiteral("يجب عليك كتابة  موضوع")), false;
    if (m_court->currentIndex() < 0)
        return fail(m_court, QStringLiteral("جب عليك اختيار الجهة القضائية")), false;
    if (m_contre->toPlainText().isEmpty())
        return fail(m_contre, QStringLiteral("يجب اعليك ادخال اسماء الخصوم")), false;
    if (!courtInfoNow())
        return true;
    if (m_numCourt->text().isEmpty())
        return fail(m_numCourt, QStringLiteral("يجب عليك ادخال رقم القضية الخاص بالجهة القضائية")), false;
    if (m_cause->currentText().isEmpty())
        return fail(m_cause, QStringLiteral("يجب عليك ادخال سبب تاجيل القضية")), false;
    return true;
}

CaseRecord TF_ADD_AFFAIRE::collect() const
{
    // Starting from m_base keeps the values the form does not show, such as the key, year, number
    // and plus1.
    CaseRecord r = m_base;
    // Without a selected class, afClass keeps the value from m_base.
    if (m_class->currentIndex() >= 0)
        r.afClass = m_class->currentIndex();
    r.natureId = m_nature->currentIndex() >= 0 ? m_nature->currentData() : QVariant();
    r.typeClient = m_capacity->currentText();
    bool ok = false;
    const qint64 client = m_clientKey->text().toLongLong(&ok);
    r.clientId = ok ? client : -1;
    r.clientName = m_clientName->text();
    r.objectif = m_subject->toPlainText();
    r.dateDossier = m_dateDossier->date();
    r.contre = m_contre->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    r.observation = m_notes->toPlainText();
    // Assistants cannot see the fee, so the stored value in m_base (0 for a new case) is kept.
    if (!isAssistant()) {
        r.prix = fmt::parseNumber(m_fee->text()).value_or(0.0);
    }
    r.courtId = m_court->currentIndex() >= 0 ? m_court->currentData() : QVariant();
    const QString numCourt = m_numCourt->text();
    // An empty number stays null only when it was null before: a new case left blank saves null,
    // while clearing an existing "12" saves an empty string.
    r.numCourt = (numCourt.isEmpty() && m_base.numCourt.isNull()) ? QVariant() : QVariant(numCourt);
    r.userId = m_lawyer->currentIndex() >= 0 ? m_lawyer->currentData() : QVariant();
    r.secret = m_secret->isChecked();
    return r;
}

// Edits skip check(), so only textsFit and the fee check apply to them. readAmount validates the
// fee text here, and collect parses it again with parseNumber.
void TF_ADD_AFFAIRE::save()
{
    if (m_add && !check())
        return;
    if (!dlg::textsFit(this, title()))
        return;
    double fee = 0;
    if (!isAssistant() && !dlg::readAmount(m_fee, title(), &fee))
        return;
    const CaseRecord rec = collect();
    CaseStore store(m_data.db());
    qint64 afId = rec.afId;
    try {
        if (m_add) {
            std::optional<FirstHearing> hearing;
            // A first hearing is inserted only when the hearing fields are shown; behind the
            // cover, none is written.
            if (courtInfoNow())
                hearing = FirstHearing{m_hearingDate->date(), m_cause->currentText()};
            const NewCaseResult res = store.insertCase(rec, m_numero, hearing);
            afId = res.afId;
            m_data.RefrechIDRetard();
            // The proposed number was taken in the meantime; the message names the proposed number
            // and the year/number actually saved.
            if (res.numberChanged)
                prompter().information(this, title(),
                                       QStringLiteral("الرقم %1 استعمل لقضية اخرى في نفس الوقت، تم حفظ القضية تحت الرقم %2/%3")
                                           .arg(m_numero)
                                           .arg(res.year)
                                           .arg(res.number));
            m_add = false;
        } else {
            store.updateCase(rec);
        }
    } catch (const DbError &e) {
        showDbError(this, title(), e);
        return;
    }
    // Setting m_done before close keeps closeEvent from also emitting cancelled; saved is emitted
    // before the window goes away.
    m_done = true;
    emit saved(afId);
    close();
}

void TF_ADD_AFFAIRE::cancel()
{
    close();
}

void TF_ADD_AFFAIRE::closeEvent(QCloseEvent *event)
{
    // Any close without a successful save, whether the cancel button or the title-bar close, emits
    // cancelled exactly once.
    if (!m_done) {
        m_done = true;
        emit cancelled();
    }
    QWidget::closeEvent(event);
}

bool TF_ADD_AFFAIRE::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // The cover and the toggle react to a mouse release; the toggle, which can take focus, also
    // reacts to Space and Enter below.
    if ((watched == m_cover || watched == m_toggle) && t == QEvent::MouseButtonRelease) {
        toggleCourtInfo();
        return true;
    }
    if (watched == m_toggle && t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            toggleCourtInfo();
            return true;
        }
    }
    if (watched == m_clientName && t == QEvent::MouseButtonRelease) {
        chooseClient();
        return true;
    }
    // Returning false lets the focus event still reach the chamber list while focus moves on to
    // the class combo.
    if (watched == m_nature && t == QEvent::FocusIn && m_class->currentIndex() < 0) {
        m_class->setFocus();
        return false;
    }
    if (watched == m_fee && t == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys without text, such as arrows and Delete, and Backspace ("\b") pass through. Any
        // other non-digit, like "." or "-", is swallowed.
        if (!text.isEmpty() && text != QStringLiteral("\b")) {
            for (const QChar c : text)
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return true;   // only digits and Backspace are typed
        }
    }
    if (watched == m_court && t == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Keys that type text open the new-court dialog; Enter, Tab and the
        // keys that move through the list keep their usual meaning.
        if (!ke->text().isEmpty() && ke->text().at(0).isPrint()) {
            // The key is swallowed, so the typed character is not searched in the court list.
            addCourt();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TF_ADD_AFFAIRE *TF_ADD_AFFAIRE::openNew(TFData &data, QWidget *parent)
{
    auto *w = new TF_ADD_AFFAIRE(data, parent);
    // Deleted when closed and shown as its own top-level window even when it has a parent.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->prepareNew();
    w->show();
    return w;
}

TF_ADD_AFFAIRE *TF_ADD_AFFAIRE::openEdit(TFData &data, qint64 afId, QWidget *parent)
{
    auto *w = new TF_ADD_AFFAIRE(data, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    // The failed window is deleted before it is ever shown, so closeEvent and cancelled never run
    // for it.
    if (!w->prepareEdit(afId)) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace maktab
