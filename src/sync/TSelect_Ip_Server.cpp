/*
 * Lets the user choose between this workstation's own data and the main workstation's address, and
 * hands that choice to a DataSourceSwitch built from the same TFData and local port. Combo entry 0
 * is always the local data; entry 1 exists only when the switch reports a main address, so the
 * current index is what switchTo receives. confirm shows the outcome's message and closes the
 * dialog only after a successful switch.
 */
#include "sync/TSelect_Ip_Server.h"

#include "ui/Prompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kCaption = QStringLiteral("تغيير مصدر المعلومات");
}

TSelect_Ip_Server::TSelect_Ip_Server(TFData &data, int localPort, QWidget *parent)
    : QDialog(parent)
    , m_switch(data, localPort)
    , m_sources(new QComboBox(this))
{
    setObjectName(QStringLiteral("Select_Ip_Server"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);

    auto *text = new QLabel(QStringLiteral("يمكنك تغيير مصدر المعلومات الي يتم عرضها في البرنامج الى  عنوان جهاز \n"
                                           "متصل معك في نفس الشبكة او عرض المعلومات المسجلة على هذا الجهاز "),
                            this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    auto *label = new QLabel(QStringLiteral("عنوان الجهاز : "), this);
    label->setObjectName(QStringLiteral("Label2"));
    label->setBuddy(m_sources);

    m_sources->setObjectName(QStringLiteral("ComboBox1"));
    m_sources->addItem(QStringLiteral("عرض المعلومات المسجلة على هذا الجهاز"));
    // With no main address the list holds only the local entry, and index 1 can never be chosen.
    if (!m_switch.mainAddress().isEmpty())
        m_sources->addItem(m_switch.mainAddress());
    // Opens on the local entry, so pressing the default button without a choice asks for the local
    // data.
    m_sources->setCurrentIndex(0);
    m_sources->setMinimumWidth(300);

    auto *ok = new QPushButton(QStringLiteral("تاكيد الاختيار"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TSelect_Ip_Server::confirm);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_sources, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignLeft);
}

void TSelect_Ip_Server::confirm()
{
    QString serverText;
    // The combo index is passed as it stands; its meaning rests on the order in which the entries
    // were added above.
    const auto outcome = m_switch.switchTo(m_sources->currentIndex(), &serverText);
    if (outcome != DataSourceSwitch::Outcome::Switched) {
        // The user chooses again; the connection stays closed meanwhile.
        prompter().error(this, kCaption, DataSourceSwitch::messageFor(outcome));
        return;
    }
    // The same messageFor gives the success text; accept closes the dialog with Accepted, so the
    // caller can tell a completed switch from a closed window.
    prompter().information(this, kCaption, DataSourceSwitch::messageFor(outcome));
    accept();
}

} // namespace maktab
