/*
 * Builds a dialog that asks for a new template's name, with the field limited through
 * dlg::limitToColumn to the formular table's fo_nom column. Acceptance goes through the check
 * registered with dlg::onAccept, which refuses an empty trimmed name, warns and puts the focus
 * back in the field. Callers read name() once the dialog is accepted.
 */
#include "documents/TADD_Template.h"

#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TADD_Template::TADD_Template(const QSqlDatabase &db, QWidget *parent) : dlg::CheckedDialog(parent), m_name(new QLineEdit(this))
{
    dlg::setUp(this, "TADD_Template", QStringLiteral("اضافة ناموذج جديد"));
    auto *lay = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("عملية اضافة نموذج تمكنك من اضافة قالب جديد لنوع ما من المستندات\r\n"
                                           " المستعملة في المكتب تحت الاسم المدخل"),
                            this);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto *label = new QLabel(QStringLiteral("اسم القالب الجديد :"), this);
    label->setBuddy(m_name);
    lay->addWidget(label);
    m_name->setObjectName(QStringLiteral("EditTemplateName"));
    m_name->setPlaceholderText(QStringLiteral("ادخل اسم النموذج"));
    m_name->setToolTip(QStringLiteral("ادخل اسم النموذج"));
    dlg::limitToColumn(m_name, db, QStringLiteral("formular"), QStringLiteral("fo_nom"));
    lay->addWidget(m_name);
    auto *create = new QPushButton(QStringLiteral("انشاء القالب"), this);
    create->setObjectName(QStringLiteral("BtnCreate"));
    create->setFlat(true);
    create->setStyleSheet(QStringLiteral("QPushButton { color: #1a55a6; text-decoration: underline; }"));
    lay->addWidget(create, 0, Qt::AlignLeft);
    // A template without a name could not be told apart in the chooser.
    dlg::onAccept(this, [this] {
        if (!name().isEmpty())
            return true;
        prompter().warning(this, windowTitle(), QStringLiteral("ادخل اسم النموذج"));
        m_name->setFocus();
        return false;
    });
    // The button goes through dlg::tryAccept rather than accept(), so the empty-name check above
    // guards it too.
    connect(create, &QPushButton::clicked, this, [this] { dlg::tryAccept(this); });
    resize(520, 200);
}

// Trimmed, so a name of only spaces counts as empty and is refused; "  Lease " yields "Lease".
QString TADD_Template::name() const { return m_name->text().trimmed(); }

} // namespace maktab
