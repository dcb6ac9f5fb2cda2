/*
 * Builds the advanced-search panel and turns its choices into a case query. A radio option picks
 * the field, a combo picks the case state, and a line edit holds the text. Any change to one of
 * the three calls search(), which builds the query with CaseStore::filterQuery for the current
 * user and sends it out through searched(); the panel never runs the query itself.
 */
#include "cases/TFilter.h"

#include "cases/CaseStore.h"
#include "core/TFData.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace maktab {

namespace {
// Each pair is a radio label and the example added to the placeholder. A pair's index becomes its
// button id, and search() casts that id to CaseStore::FilterField, so this order must follow that
// enum's order.
const QList<QPair<QString, QString>> kOptions = {
    {QStringLiteral("عدد القضية"), QStringLiteral(" Ex:2017/1205")},
    {QStringLiteral("رقم الارشيف"), QStringLiteral(" Ex:2011/60")},
    {QStringLiteral("تاريخ الجلسة"), QStringLiteral(" Ex:2017/10/25")},
    {QStringLiteral("اسم المندوب"), QStringLiteral(" Ex: محمد")},
    {QStringLiteral("اسم الجهة"), QStringLiteral(" Ex: Court D'Alger")},
    {QStringLiteral("الضد"), QStringLiteral(" Ex: أحمد")}};
} // namespace

TFilter::TFilter(TFData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("TFilter"));
    setWindowTitle(QStringLiteral("بحث متخصص"));
    setLayoutDirection(Qt::RightToLeft);

    auto *box = new QGroupBox(QStringLiteral("خيارات البحث"));
    box->setObjectName(QStringLiteral("RadioGroup1"));
    auto *grid = new QGridLayout(box);
    m_options = new QButtonGroup(this);
    for (int i = 0; i < kOptions.size(); ++i) {
        auto *rb = new QRadioButton(kOptions[i].first);
        rb->setObjectName(QStringLiteral("Option%1").arg(i));
        m_options->addButton(rb, i);
        // Three per row: with six options, option 4 goes to row 1, column 1.
        grid->addWidget(rb, i / 3, i % 3);
    }
    // Checking the first option means checkedId() has a valid id from the start.
    m_options->button(0)->setChecked(true);

    m_state = new QComboBox;
    m_state->setObjectName(QStringLiteral("ComboState"));
    m_state->addItems({QStringLiteral("جميع الحالات"), QStringLiteral("بدون ترقيم"), QStringLiteral("موجلة"),
                       QStringLiteral("مفصول فيها"), QStringLiteral("مؤرشفة")});
    auto *stateLabel = new QLabel(QStringLiteral("حالة القضية : "));
    stateLabel->setBuddy(m_state);

    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("EditText"));
    m_text->setAccessibleName(QStringLiteral("نص البحث"));
    m_text->installEventFilter(this);

    auto *row = new QGridLayout;
    row->addWidget(stateLabel, 0, 0);
    row->addWidget(m_state, 0, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(row);
    lay->addWidget(m_text);

    connect(m_options, &QButtonGroup::idClicked, this, &TFilter::optionChosen);
    // The combo's index is passed to filterQuery as the state, so the item order here matters.
    connect(m_state, &QComboBox::currentIndexChanged, this, &TFilter::search);
    connect(m_text, &QLineEdit::textChanged, this, &TFilter::search);
    // Sets the first placeholder. Its search() call stops early because the text is still empty.
    optionChosen(0);
}

TFilter *TFilter::open(TFData &data, QWidget *parent)
{
    auto *f = new TFilter(data, parent);
    f->setAttribute(Qt::WA_DeleteOnClose);
    // A floating tool window that stays above the main window.
    f->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    f->show();
    return f;
}

void TFilter::optionChosen(int id)
{
    // Guards the kOptions lookup, for example against the -1 that a button group uses for "no
    // button".
    if (id < 0 || id >= kOptions.size())
        return;
    m_text->setPlaceholderText(QStringLiteral("بحث بـ : ") + kOptions[id].first + kOptions[id].second);
    search();
}

void TFilter::search()
{
    const QString text = m_text->text();
    const int field = m_options->checkedId();
    // An empty search text emits nothing, so clearing the box keeps the last results shown.
    if (text.isEmpty() || field < 0)
        return;
    emit searched(CaseStore::filterQuery(static_cast<CaseStore::FilterField>(field), m_state->currentIndex(), text,
                                         m_data.GetUserID().toInt()));
}

bool TFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Select-all is queued to run after the focus event is handled, so the line edit's own focus
    // and click handling cannot undo the selection; the event itself is passed on.
    if (watched == m_text && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_text, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

} // namespace maktab
