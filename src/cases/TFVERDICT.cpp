/*
 * Dialog that asks for the operative text and the date of a verdict for the case key it was given.
 * The date field starts at `today`, and the buttons come from dlg::addButtons.
 */
#include "cases/TFVERDICT.h"
#include "core/TextCut.h"

#include "ui/DialogParts.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace maktab {

TFVERDICT::TFVERDICT(qint64 afId, QWidget *parent, const QDate &today)
    : QDialog(parent)
    , m_afId(afId)
{
    dlg::setUp(this, "TFVERDICT", QStringLiteral("ادخال الحكم او القرار الصادر"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("MemoVerdict"));
    m_text->setTabChangesFocus(true);
    dlg::addRow(form, QStringLiteral("المنطوق"), m_text);
    m_date = dlg::dateEdit(form, QStringLiteral("التاريخ"), "DateVerdict", today);
    layout->addLayout(form);
    dlg::addButtons(this, layout);
}

// The text is trimmed and then passed to cutText with a limit of 255, so surrounding whitespace
// never counts toward that limit.
QString TFVERDICT::text() const { return cutText(m_text->toPlainText().trimmed(), 255); }
QDate TFVERDICT::date() const { return m_date->date(); }

} // namespace maktab
