/*
 * Checks whether this workstation can log in to the office database server, and asks for the
 * password through this dialog when the server refuses the stored one. connectAsking is the entry
 * point. For a remote host it first compares the server's TLS certificate with the recorded one,
 * and sends a server with no recorded certificate to firstConnection. After that it uses probe to
 * sort a trial login into connected, refused or unreachable. Only a refused probe opens the
 * dialog. A password the server accepts is saved in Config, and each failure is reported through
 * the prompter before returning false.
 */
#include "login/TFOfficePassword.h"

#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "provisioning/ServerIdentity.h"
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

// Opens a throwaway connection with the database name cleared, so it tests only the server login
// and not whether the office database exists yet; any failure other than access denied counts as
// unreachable.
Probe probe(const DbParams &params)
{
    // Each call numbers its own connection name, so one probe never reuses a connection registered
    // by another.
    static int counter = 0;
    const QString name = QStringLiteral("office_password_probe_%1").arg(++counter);
    Probe outcome = Probe::Unreachable;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        DbParams server = params;
        server.database.clear();
        setOfficeParams(db, server);
        if (db.open())
            outcome = Probe::Connected;
        // 1045: access denied (a wrong password, or no TLS where the account needs it).
        else if (db.lastError().nativeErrorCode() == QLatin1String("1045"))
            outcome = Probe::Refused;
        db.close();
    }
    // The QSqlDatabase handle lives in the inner block so it is destroyed before removeDatabase
    // runs; Qt warns when a connection is removed while a handle still refers to it.
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

} // namespace

// Reached only when no certificate is recorded for this host and port, so the password is always
// asked here with the fingerprint shown, even if the stored one would be accepted.
bool TFOfficePassword::firstConnection(QWidget *parent, Config &config, DbParams params)
{
    const QSslCertificate presented = serverid::fetchCertificate(params.host, params.port);
    if (presented.isNull())
        return true; // unreachable, or no TLS: the caller's connection fails and says so
    TFOfficePassword dialog(parent, serverid::fingerprint(presented));
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return false;
    // Recorded first, so the password goes only to a server holding the key of
    // the certificate shown; forgotten again when that server refuses it.
    if (!recordCertificate(params.host, params.port, presented.toPem())) {
        prompter().error(parent, kCaption, QStringLiteral("تعذر حفظ شهادة الجهاز الرئيسي في هذا الجهاز"));
        return false;
    }
    params.password = dialog.password();
    if (probe(params) != Probe::Connected) {
        forgetCertificate(params.host, params.port);
        prompter().error(parent, kCaption, QStringLiteral("رفض الجهاز الرئيسي كلمة المرور هذه، تأكد منها في إعدادات البرنامج على الجهاز الرئيسي"));
        return false;
    }
    config.setDbPassword(params.password);
    return true;
}

const QString TFOfficePassword::kCertificateChanged = QStringLiteral(
    "شهادة الجهاز الرئيسي لا تطابق الشهادة المسجلة في هذا الجهاز عند أول اتصال به، فقد يكون جهازاً آخر ينتحل صفته.\n"
    "لم ترسل كلمة المرور. تحقق من عنوان الجهاز الرئيسي أو اتصل بالمسؤول.");

// An empty fingerprint gives the refused-password wording and no fingerprint row; a non-empty one
// gives the first-connection wording and a selectable left-to-right fingerprint label.
TFOfficePassword::TFOfficePassword(QWidget *parent, const QString &fingerprint)
    : QDialog(parent)
{
    dlg::setUp(this, "FOfficePassword", kCaption);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(fingerprint.isEmpty()
                                ? QStringLiteral("رفض الجهاز الرئيسي كلمة مرور قاعدة البيانات المحفوظة في هذا الجهاز.\n"
                                                 "اكتب كلمة مرور قاعدة بيانات المكتب كما تظهر في إعدادات البرنامج على الجهاز الرئيسي.")
                                : QStringLiteral("هذا أول اتصال بهذا الجهاز الرئيسي. قارن البصمة أدناه بالبصمة الظاهرة في صفحة \"شبكة المكتب\" "
                                                 "في إعدادات البرنامج على الجهاز الرئيسي: إن اختلفت فلا تكتب كلمة المرور.\n"
                                                 "ثم اكتب كلمة مرور قاعدة بيانات المكتب كما تظهر في الصفحة نفسها."),
                            this);
    text->setObjectName(QStringLiteral("LblOfficePasswordText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    if (!fingerprint.isEmpty()) {
        auto *print = new QLabel(fingerprint, this);
        print->setObjectName(QStringLiteral("LblServerFingerprint"));
        print->setLayoutDirection(Qt::LeftToRight);
        print->setWordWrap(true);
        print->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *caption = new QLabel(QStringLiteral("بصمة شهادة الجهاز الرئيسي"), this);
        caption->setBuddy(print);
        form->addRow(caption, print);
    }
    m_password = dlg::lineEdit(form, QStringLiteral("كلمة المرور"), "EdOfficePassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setLayoutDirection(Qt::LeftToRight);
    layout->addLayout(form);
    dlg::addButtons(this, layout);
    setMinimumWidth(460);
}

QString TFOfficePassword::password() const { return m_password->text(); }

// An empty password keeps the dialog open with a warning, so password() is never empty after
// Accepted.
void TFOfficePassword::accept()
{
    if (m_password->text().isEmpty()) {
        prompter().warning(this, kCaption, QStringLiteral("اكتب كلمة المرور"));
        m_password->setFocus();
        return;
    }
    QDialog::accept();
}

// False for this workstation, for a host and port with nothing recorded, and for a server that
// presents no certificate; only a fingerprint that differs from the recorded file's counts as a
// change.
bool TFOfficePassword::certificateChanged(const DbParams &params)
{
    if (isThisWorkstation(params.host) || !hasRecordedCertificate(params.host, params.port))
        return false;
    const QSslCertificate presented = serverid::fetchCertificate(params.host, params.port);
    return !presented.isNull()
           && serverid::fingerprint(presented)
                  != serverid::fingerprintOfFile(recordedCertificateFile(params.host, params.port));
}

bool TFOfficePassword::connectAsking(QWidget *parent, Config &config, DbParams params)
{
    // The local server skips the certificate checks and goes straight to the probe.
    if (!isThisWorkstation(params.host)) {
        if (certificateChanged(params)) {
            prompter().error(parent, kCaption, kCertificateChanged);
            return false;
        }
        if (!hasRecordedCertificate(params.host, params.port))
            return firstConnection(parent, config, params);
    }
    // Connected and Unreachable both return true without asking; an unreachable server is left for
    // the caller's own connection attempt to report.
    if (probe(params) != Probe::Refused)
        return true;
    TFOfficePassword dialog(parent);
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return false;
    params.password = dialog.password();
    // A second refusal or a lost connection ends here, so the password is asked at most once per
    // call.
    if (probe(params) != Probe::Connected) {
        prompter().error(parent, kCaption, QStringLiteral("رفض الجهاز الرئيسي كلمة المرور هذه، تأكد منها في إعدادات البرنامج على الجهاز الرئيسي"));
        return false;
    }
    config.setDbPassword(params.password);
    return true;
}

} // namespace maktab
