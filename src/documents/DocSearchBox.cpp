/*
 * Searches the text of stored documents and lists the matches. Typing restarts a 400 ms
 * single-shot timer, and when it fires, or Enter is pressed, search() asks DocTextStore for
 * matches, limited to m_caseId when one is set. It fills one top-level tree row per match, in
 * m_results order. A double click maps the row index back to m_results and emits openRequested
 * with that match's document. followOtherField and searchFor let another window's field drive the
 * box instead of its own field.
 */
#include "documents/DocSearchBox.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentUi.h"
#include "ui/Prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace maktab {

namespace {

// Column indexes in the same order as the header labels set in the constructor.
enum Column { ColName, ColCase, ColClient, ColSentence };

// Draws the sentence column's rich text (the matches marked).
class MarkedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        // The item is drawn with its text cleared, so background and selection look like any other
        // cell. The HTML is then laid out by a QTextDocument on top.
        initStyleOption(&o, index);
        const QString html = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        QTextDocument doc;
        doc.setDefaultFont(o.font);
        QTextOption to = doc.defaultTextOption();
        to.setTextDirection(Qt::RightToLeft);
        to.setWrapMode(QTextOption::NoWrap);
        doc.setDefaultTextOption(to);
        doc.setHtml(html);
        painter->save();
        const QRect r = o.rect.adjusted(4, 0, -4, 0);
        painter->setClipRect(r);
        // Right-aligned: the sentence starts at the right edge.
        const qreal w = doc.idealWidth();
        // Both branches come to r.right() - w. For example, with width 200 and w 260, the offset
        // is right - 200 - 60. The text's right end stays on the right edge and any overflow is
        // clipped on the left. Vertically the text is centred in the cell.
        painter->translate(r.right() - qMin<qreal>(w, r.width()) - (w > r.width() ? w - r.width() : 0),
                           r.top() + (r.height() - doc.size().height()) / 2);
        doc.drawContents(painter);
        painter->restore();
    }
};

} // namespace

DocSearchBox::DocSearchBox(const QSqlDatabase &db, const QString &userId, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_userId(userId)
{
    setObjectName(QStringLiteral("DocSearchBox"));
    setLayoutDirection(Qt::RightToLeft);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *caption = m_caption = new QLabel(label() + QStringLiteral(" :"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("EditDocSearch"));
    m_field->setPlaceholderText(QStringLiteral("كلمات من نص العريضة او المرفق"));
    m_field->setClearButtonEnabled(true);
    caption->setBuddy(m_field);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("LabelDocSearch"));
    row->addWidget(caption);
    row->addWidget(m_field, 1);
    row->addWidget(m_note);
    lay->addLayout(row);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListDocSearch"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("الوثيقة"), QStringLiteral("القضية"), QStringLiteral("الموكل"),
                             QStringLiteral("المقطع")});
    m_list->setAccessibleName(label());
    m_list->setItemDelegateForColumn(ColSentence, new MarkedDelegate(m_list));
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(ColName, 150);
    m_list->setColumnWidth(ColCase, 80);
    m_list->setColumnWidth(ColClient, 150);
    // The host's own list keeps the room; the matches take a few lines of it.
    m_list->setMaximumHeight(190);
    m_list->hide();
    lay->addWidget(m_list, 1);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(400);
    connect(m_pause, &QTimer::timeout, this, &DocSearchBox::search);
    // Each key restarts the timer, so a search runs once, 400 ms after typing stops.
    connect(m_field, &QLineEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    connect(m_field, &QLineEdit::returnPressed, this, &DocSearchBox::search);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Only top-level items exist and they were created in m_results order, so the index
        // selects the matching result.
        const int i = m_list->indexOfTopLevelItem(item);
        if (i >= 0 && i < m_results.size()) {
            const TextMatch &m = m_results.at(i);
            emit openRequested(m.kind, m.id, m.caseId, m.name);
        }
    });
}

QString DocSearchBox::markedSnippet(const doc_terms::Snippet &s)
{
    QString html;
    int at = 0;
    // Marks are (start, length) pairs taken in order. One starting inside the previous mark is
    // skipped. For example, with text "abcdef" and marks (1,2),(2,2): "a" plain, "bc" marked, at
    // becomes 3, the second mark is skipped, and "def" is plain.
    for (const auto &[b, n] : s.marks) {
        if (b < at)
            continue;
        // Each piece is escaped separately so document text cannot inject markup into the span.
        html += s.text.mid(at, b - at).toHtmlEscaped();
        html += QStringLiteral("<span style=\"background-color:#ffe066; font-weight:bold\">")
                + s.text.mid(b, n).toHtmlEscaped() + QStringLiteral("</span>");
        at = b + n;
    }
    html += s.text.mid(at).toHtmlEscaped();
    // Newlines become spaces because the delegate draws a single line without wrapping.
    return html.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void DocSearchBox::search()
{
    // Stops a pending timer so that Enter followed by the timeout does not search twice.
    m_pause->stop();
    const QString typed = m_field->text().trimmed();
    m_list->clear();
    m_results.clear();
    // A query with no usable terms clears the list and the note without calling the store.
    if (doc_terms::booleanQuery(typed).isEmpty()) {
        m_list->hide();
        m_note->clear();
        return;
    }
    // On a failed store call, the list has already been cleared and stays empty.
    if (!docui::storeCall(this, label(), [&] { m_results = DocTextStore(m_db).search(typed, m_userId, m_caseId); }))
        return;
    for (const TextMatch &m : std::as_const(m_results)) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(ColName, m.name);
        item->setText(ColCase, m.caseNumber);
        item->setText(ColClient, m.client);
        item->setText(ColSentence, markedSnippet(m.snippet));
        // The tooltip shows the plain sentence without the marking.
        item->setToolTip(ColSentence, m.snippet.text);
        item->setIcon(ColName, style()->standardIcon(m.kind == DocKind::Pleading ? QStyle::SP_FileIcon
                                                                                : QStyle::SP_FileDialogDetailedView));
    }
    m_note->setText(m_results.isEmpty() ? QStringLiteral("لا توجد وثيقة تحتوي هذه الكلمات")
                                        : QStringLiteral("%1 وثيقة").arg(m_results.size()));
    m_list->setVisible(!m_results.isEmpty());
}

void DocSearchBox::setCase(std::optional<qint64> caseId)
{
    m_caseId = caseId;
    // One case: its number and client are those of the window.
    m_list->setColumnHidden(ColCase, caseId.has_value());
    m_list->setColumnHidden(ColClient, caseId.has_value());
}

void DocSearchBox::followOtherField()
{
    // The whole box is hidden here; searchFor shows it again only when there are matches.
    m_field->hide();
    m_caption->setText(matchesTitle() + QStringLiteral(" :"));
    hide();
}

void DocSearchBox::searchFor(const QString &typed)
{
    // Blocks textChanged so setting the text does not also start the timer; the search runs
    // directly below.
    const QSignalBlocker quiet(m_field);
    m_field->setText(typed);
    search();
    // A hidden field means followOtherField was called.
    if (m_field->isHidden()) {
        // Under another field the panel takes room only when it has matches.
        m_caption->setVisible(!m_results.isEmpty());
        setVisible(!m_results.isEmpty());
    }
}

bool DocSearchBox::openAttachment(const QSqlDatabase &db, qint64 id, QWidget *parent)
{
    std::optional<DocumentRow> row;
    QByteArray bytes;
    // The bytes are fetched only when the row exists.
    if (!docui::storeCall(parent, label(), [&] {
            row = DocumentStore(db).row(DocKind::Attachment, id);
            if (row)
                bytes = DocumentStore(db).bytes(DocKind::Attachment, id);
        }))
        return false;
    // A missing attachment returns false without a message.
    if (!row)
        return false;
    const QString path = docui::newWorkingPath(QStringLiteral("TMPDoc"), row->ext);
    if (!writeOver(path, bytes) || !docui::openWithDesktop(path)) {
        prompter().error(parent, label(), QStringLiteral("تعذر فتح المستند"));
        return false;
    }
    return true;
}

} // namespace maktab
