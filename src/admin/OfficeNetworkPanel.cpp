/*
 * Builds the settings page that decides whether this workstation's database server serves the rest
 * of the office, and that shows the office database password, address, port and certificate
 * fingerprint other workstations need. The constructor reads the current state once from a
 * TMySQLServiceManager built from the config and the server base, and each handler builds a fresh
 * one so it acts on the stored setting rather than on what the widgets show. Every handler first
 * passes isAdministrator, and the renew and serve handlers also require runsOwnServer. Changing
 * the serve setting closes the connection, stops the server and emits restartRequested, so the
 * caller must restart the application.
 */
#include "admin/OfficeNetworkPanel.h"

#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "provisioning/ServerIdentity.h"
#include "provisioning/ServerCertificate.h"
#include "provisioning/TMySQLServiceManager.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

namespace {
// Window title shared by every prompt this page raises.
const QString kTitle = QStringLiteral("شبكة المكتب");

// This workstation's addresses on the office network (IPv4, not loopback).
QString officeAddresses()
{
    // Collects every non-loopback IPv4 address of every interface, so a workstation with several
    // network cards lists them all.
    QStringList out;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            out << a.toString();
    // With no such address the row shows a dash; otherwise the addresses are joined with an Arabic
    // comma.
    return out.isEmpty() ? QStringLiteral("—") : out.join(QStringLiteral(" ، "));
}

// A read-only value row: caption, then the value left to right, selectable.
QLabel *valueRow(QVBoxLayout *layout, QWidget *parent, const QString &caption, const char *name)
{
    // The value is a separate label made the caption's buddy, so the caption's shortcut moves
    // focus to it. It is forced left to right because addresses and fingerprints read that way
    // inside the Arabic layout.
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(caption, parent);
    auto *value = new QLabel(parent);
    value->setObjectName(QString::fromLatin1(name));
    value->setLayoutDirection(Qt::LeftToRight);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    label->setBuddy(value);
    row->addWidget(label);
    row->addWidget(value, 1);
    layout->addLayout(row);
    return value;
}
}

OfficeNetworkPanel::OfficeNetworkPanel(TFData &data, const QString &serverBase, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_base(serverBase.isEmpty() ? TMySQLServiceManager::defaultBasePath() : serverBase)
{
    setObjectName(QStringLiteral("OfficeNetworkPanel"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("يمكن للأجهزة الأخرى في المكتب الاتصال بقاعدة البيانات في هذا الجهاز عند تفعيل خدمة شبكة المكتب.\n"
                                           "تتصل الأجهزة الأخرى عبر اتصال مشفر وبكلمة مرور قاعدة بيانات المكتب أدناه."),
                            this);
    text->setObjectName(QStringLiteral("LblNetworkText"));
    text->setWordWrap(true);
    layout->addWidget(text);

    m_serve = new QCheckBox(QStringLiteral("خدمة شبكة المكتب"), this);
    m_serve->setObjectName(QStringLiteral("ChkServeNetwork"));
    // The box starts from the setting the service manager has stored, not from any default.
    m_serve->setChecked(TMySQLServiceManager(m_data.config(), m_base).servesOfficeNetwork());
    layout->addWidget(m_serve);

    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("كلمة مرور قاعدة بيانات المكتب"), this);
    // Only a mask is shown at first; the real password appears only after showPassword passes the
    // administrator check.
    m_password = new QLineEdit(QStringLiteral("••••••••"), this);
    m_password->setObjectName(QStringLiteral("EdOfficePassword"));
    m_password->setReadOnly(true);
    m_password->setLayoutDirection(Qt::LeftToRight);
    caption->setBuddy(m_password);
    auto *show = new QPushButton(QStringLiteral("إظهار"), this);
    show->setObjectName(QStringLiteral("BtnShowOfficePassword"));
    show->setAccessibleName(QStringLiteral("إظهار كلمة مرور قاعدة بيانات المكتب"));
    row->addWidget(caption);
    row->addWidget(m_password, 1);
    row->addWidget(show);
    layout->addLayout(row);
    // An office still on the published password that every copy of the program knows.
    m_renew = new QPushButton(QStringLiteral("استبدال كلمة المرور الافتراضية بكلمة مرور جديدة"), this);
    m_renew->setObjectName(QStringLiteral("BtnRenewOfficePassword"));
    layout->addWidget(m_renew);

    // What another workstation types, and what its lawyer compares at the first connection.
    TMySQLServiceManager manager(m_data.config(), m_base);
    auto *address = valueRow(layout, this, QStringLiteral("عنوان هذا الجهاز"), "LblServerAddress");
    auto *port = valueRow(layout, this, QStringLiteral("المنفذ"), "LblServerPort");
    auto *print = valueRow(layout, this, QStringLiteral("بصمة شهادة هذا الجهاز"), "LblCertificateFingerprint");
    address->setText(officeAddresses());
    port->setText(QString::number(manager.port()));
    // An empty fingerprint, meaning no certificate file to read, is shown as a "no certificate
    // yet" message.
    const QString fingerprint = serverid::fingerprintOfFile(ServerCertificate(manager.tlsFolder()).certificateFile());
    print->setText(fingerprint.isEmpty() ? QStringLiteral("لا توجد شهادة بعد") : fingerprint);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("LblNetworkNote"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    layout->addStretch();

    // Renewal is offered only when this workstation runs the server and the configured password
    // still equals Config::kDefaultDbPassword.
    m_renew->setVisible(runsOwnServer() && m_data.config().dbPassword() == Config::kDefaultDbPassword);
    // A workstation using another machine's server has nothing of its own to show or serve, so its
    // values become dashes, the box is disabled and the note says where the setting lives.
    if (!runsOwnServer()) {
        for (QLabel *l : {address, port, print})
            l->setText(QStringLiteral("—"));
        m_serve->setEnabled(false);
        m_note->setText(QStringLiteral("هذا الجهاز متصل بجهاز رئيسي: تضبط خدمة شبكة المكتب في إعدادات الجهاز الرئيسي."));
    }
    // clicked, not toggled: only the user's click changes the setting.
    connect(m_serve, &QCheckBox::clicked, this, &OfficeNetworkPanel::setServeNetwork);
    connect(show, &QPushButton::clicked, this, &OfficeNetworkPanel::showPassword);
    connect(m_renew, &QPushButton::clicked, this, &OfficeNetworkPanel::renewPassword);
}

bool OfficeNetworkPanel::runsOwnServer() const
{
    // Both are needed: the configured host must be this workstation per isThisWorkstation, and the
    // local service must exist.
    return isThisWorkstation(m_data.config().dbParams().host)
           && TMySQLServiceManager(m_data.config(), m_base).serviceExists();
}

bool OfficeNetworkPanel::isAdministrator()
{
    // A failed lookup shows the database error and refuses. Class 1 is refused with a warning, and
    // any other class passes.
    int cls = 1;
    try {
        cls = m_data.GetUserClasse();
    } catch (const DbError &e) {
        prompter().errorDetail(this, kTitle, QStringLiteral("تعذر التحقق من صلاحيات المستخدم"), e.message());
        return false;
    }
    if (cls == 1) {
        prompter().warning(this, kTitle, QStringLiteral("إعدادات شبكة المكتب خاصة بالمحامي"));
        return false;
    }
    return true;
}

void OfficeNetworkPanel::showPassword()
{
    if (!isAdministrator())
        return;
    // The field stays read-only; only its text changes from the mask to the configured password.
    m_password->setText(m_data.config().dbPassword());
}

void OfficeNetworkPanel::renewPassword()
{
    // runsOwnServer is checked first because it raises no prompt, so a workstation without its own
    // server is refused silently before any permission dialog.
    if (!runsOwnServer() || !isAdministrator())
        return;
    if (!prompter().question(this, kTitle,
                             QStringLiteral("ستنشأ كلمة مرور جديدة لقاعدة بيانات المكتب بدل كلمة المرور الافتراضية.\n"
                                            "تطلب الأجهزة الأخرى كلمة المرور الجديدة مرة واحدة عند تشغيلها، وتقرؤها في هذه الصفحة.\n"
                                            "هل تريد المتابعة؟")))
        return;
    QString why;
    // On failure the manager's reason is shown and the method returns before the connection is
    // touched.
    if (!TMySQLServiceManager(m_data.config(), m_base).renewOfficePassword(&why)) {
        prompter().errorDetail(this, kTitle, QStringLiteral("تعذر تغيير كلمة مرور قاعدة بيانات المكتب، بقيت كما كانت"), why);
        return;
    }
    // The application's own connection opens again with the new password, so every
    // connection it opens later (worker threads) uses it too.
    DbParams params = m_data.connectionParams();
    // Takes the current connection parameters and swaps in the password now held in the config.
    params.password = m_data.config().dbPassword();
    m_data.openConnection(params);
    // Once renewed, the button no longer applies, and the field goes back to the mask so the new
    // password shows only through "Show".
    m_renew->setVisible(false);
    m_password->setText(QStringLiteral("••••••••"));
    prompter().information(this, kTitle, QStringLiteral("تم تغيير كلمة مرور قاعدة بيانات المكتب. اضغط \"إظهار\" لقراءتها."));
}

void OfficeNetworkPanel::setServeNetwork(bool on)
{
    TMySQLServiceManager manager(m_data.config(), m_base);
    // The click has already toggled the box, so it is reset to the stored setting first. Every
    // early return then leaves the box matching the setting.
    const bool was = manager.servesOfficeNetwork();
    m_serve->setChecked(was);
    // For example, clicking an unchecked box gives on = true; if the stored setting is already
    // true, nothing is done.
    if (on == was || !runsOwnServer() || !isAdministrator())
        return;
    if (!prompter().question(this, kTitle,
                             QStringLiteral("سيتوقف خادم قاعدة البيانات ويعاد تشغيل البرنامج لتطبيق هذا الإعداد.\nهل تريد المتابعة؟")))
        return;
    // The setting is written before the server stops, so it is in place whether or not the stop
    // succeeds.
    manager.setServesOfficeNetwork(on);
    m_serve->setChecked(on);
    // The server reads its listening address at start: the next start of the application starts it again.
    QString why;
    // The application's connection is closed before its server is stopped.
    m_data.closeConnection();
    if (!manager.stopServer(&why))
        prompter().errorDetail(this, kTitle,
                               QStringLiteral("تعذر إيقاف خادم قاعدة البيانات، سيطبق الإعداد عند تشغيله من جديد"), why);
    // Emitted even when stopping failed, because the new setting is already stored and takes
    // effect at the next start.
    emit restartRequested();
}

} // namespace maktab
