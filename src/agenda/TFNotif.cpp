/*
 * Reminder dialog built once from the given FilingDue rows, with one check box per case inside a
 * scroll area and each box carrying its case's id in the "af_id" property. The single button
 * accepts the dialog; the caller then reads checkedIds. The window stays on top of other windows.
 */
#include "agenda/TFNotif.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace maktab {

TFNotif::TFNotif(const QVector<FilingDue> &rows, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FNotif"));
    setWindowTitle(QStringLiteral("تنبيه"));
    setLayoutDirection(Qt::RightToLeft);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("هناك قضايا في المكتب تقترب من تاريخ اخر اجل لايداع الملفات الى الجهة"), this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    QFont big = text->font();
    big.setPointSize(12);
    big.setBold(true);
    text->setFont(big);
    layout->addWidget(text);

    // Many cases scroll instead of growing the dialog past the screen.
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(area);
    auto *listLayout = new QVBoxLayout(list);
    QFont boxFont(QStringLiteral("Andalus"));
    boxFont.setPointSize(12);
    for (const FilingDue &row : rows) {
        // The caption joins the court number and the client name; the case id goes into the object
        // name, the tooltip and the af_id property.
        auto *box = new QCheckBox(QStringLiteral("قضية رقم ") + row.numCourt + QStringLiteral(" للسيد :") + row.clientName, list);
        box->setObjectName(QStringLiteral("CheckBox") + QString::number(row.id));
        box->setToolTip(QString::number(row.id));
        box->setProperty("af_id", row.id);
        box->setFont(boxFont);
        box->setMinimumSize(415, 30);
        listLayout->addWidget(box);
        // m_boxes keeps the boxes in row order, which is the order checkedIds returns.
        m_boxes << box;
    }
    listLayout->addStretch();
    area->setWidget(list);
    layout->addWidget(area, 1);

    auto *clear = new QPushButton(QStringLiteral("حذف التذكير من القــائمة"), this);
    clear->setObjectName(QStringLiteral("sButton1"));
    connect(clear, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(clear);

    // The height starts at 200 and grows by 35 per case, capped at 600: 3 cases give 305, and 12
    // give 620, cut to 600.
    resize(480, std::min(600, 200 + 35 * int(rows.size())));
}

// Reads each ticked box's af_id property back as a 64-bit key.
QList<qint64> TFNotif::checkedIds() const
{
    QList<qint64> ids;
    for (QCheckBox *box : m_boxes)
        if (box->isChecked())
            ids << box->property("af_id").toLongLong();
    return ids;
}

} // namespace maktab
