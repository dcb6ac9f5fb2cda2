#include "login/TFOfficePassword.h"

#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVBoxLayout>

namespace maktab {

namespace {

const QString kCaption = QStringLiteral("كلمة مرور قاعدة بيانات المكتب");

enum class Probe { Connected, Refused, Unreachable };

Probe probe(const DbParams &params)
{
    static int counter = 0;
    const QString name = QStringLiteral("office_password_probe_%1").arg(++counter);
    Probe outcome = Probe::Unreachable;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(params.host);
        db.setPort(params.port);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setConnectOptions(officeConnectOptions(params.host));
        if (db.open())
            outcome = Probe::Connected;
        // 1045: access denied (a wrong password, or no TLS where the account needs it).
        else if (db.lastError().nativeErrorCode() == QLatin1String("1045"))
            outcome = Probe::Refused;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

} // namespace

TFOfficePassword::TFOfficePassword(QWidget *parent)
    : QDialog(parent)
{
    dlg::setUp(this, "FOfficePassword", kCaption);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("رفض الجهاز الرئيسي كلمة مرور قاعدة البيانات المحفوظة في هذا الجهاز.\n"
                                           "اكتب كلمة مرور قاعدة بيانات المكتب كما تظهر في إعدادات البرنامج على الجهاز الرئيسي."),
                            this);
    text->setObjectName(QStringLiteral("LblOfficePasswordText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    m_password = dlg::lineEdit(form, QStringLiteral("كلمة المرور"), "EdOfficePassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setLayoutDirection(Qt::LeftToRight);
    layout->addLayout(form);
    dlg::addButtons(this, layout);
    setMinimumWidth(460);
}

QString TFOfficePassword::password() const { return m_password->text(); }

void TFOfficePassword::accept()
{
    if (m_password->text().isEmpty()) {
        prompter().warning(this, kCaption, QStringLiteral("اكتب كلمة المرور"));
        m_password->setFocus();
        return;
    }
    QDialog::accept();
}

bool TFOfficePassword::connectAsking(QWidget *parent, Config &config, DbParams params)
{
    if (probe(params) != Probe::Refused)
        return true;
    TFOfficePassword dialog(parent);
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return false;
    params.password = dialog.password();
    if (probe(params) != Probe::Connected) {
        prompter().error(parent, kCaption, QStringLiteral("رفض الجهاز الرئيسي كلمة المرور هذه، تأكد منها في إعدادات البرنامج على الجهاز الرئيسي"));
        return false;
    }
    config.setDbPassword(params.password);
    return true;
}

} // namespace maktab
