/*
 * Registers this computer with a sync account on the TQoSyncClient it is given. The form starts
 * from the client's stored address and phone, and the office name is editable only when a new
 * account is requested. registerDevice is handed to dlg::onAccept as the accept check. It
 * validates the fields, then calls Register (for a new account), Login and ActivateDevice in that
 * order. At the first problem it shows a message, focuses the field and returns false.
 */
#include "sync/TFSyncRegister.h"

#include "sync/TQoSyncClient.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace maktab::sync {

namespace {
const QString kTitle = QStringLiteral("تسجيل الجهاز");
// A name kept by the service, not in the office database.
constexpr int kNameLength = 200;
} // namespace

TFSyncRegister::TFSyncRegister(TQoSyncClient &client, QWidget *parent) : dlg::CheckedDialog(parent), m_client(client)
{
    dlg::setUp(this, "TFSyncRegister", kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("سجّل هذا الجهاز في حساب المزامنة الخاص بالمكتب ليتبادل البيانات مع بقية أجهزته."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    // The address and phone are sized by their sync_config columns through dlg::limitToColumn and
    // prefilled from the client.
    edtServer = dlg::lineEdit(form, QStringLiteral("عنوان خادم المزامنة :"), "edtServer");
    dlg::limitToColumn(edtServer, client.database(), QStringLiteral("sync_config"), QStringLiteral("base_url"));
    // Addresses read left to right inside the right-to-left form.
    edtServer->setLayoutDirection(Qt::LeftToRight);
    edtServer->setPlaceholderText(QStringLiteral("https://"));
    edtServer->setText(client.FBaseURL);
    edtPhone = dlg::lineEdit(form, QStringLiteral("رقم الهاتف :"), "edtPhone");
    dlg::limitToColumn(edtPhone, client.database(), QStringLiteral("sync_config"), QStringLiteral("owner_phone"));
    edtPhone->setText(client.FOwnerPhone);
    edtPassword = dlg::lineEdit(form, QStringLiteral("كلمة المرور :"), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    chkNewAccount = new QCheckBox(QStringLiteral("إنشاء حساب جديد للمكتب"), this);
    chkNewAccount->setObjectName(QStringLiteral("chkNewAccount"));
    form->addRow(QString(), chkNewAccount);
    edtName = dlg::lineEdit(form, QStringLiteral("اسم المكتب :"), "edtName", kNameLength);
    edtName->setEnabled(false);
    // The name field follows the checkbox, so it is filled only for a new account.
    connect(chkNewAccount, &QCheckBox::toggled, edtName, &QWidget::setEnabled);
    dlg::addButtons(this, layout, QStringLiteral("تسجيل الجهاز"));
    dlg::onAccept(this, [this] { return registerDevice(); });
    resize(520, sizeHint().height());
}

bool TFSyncRegister::registerDevice()
{
    const QString server = edtServer->text().trimmed();
    // Requires http or https and a host: "sync.example" without a scheme has no host and is
    // refused.
    const QUrl url(server);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        prompter().warning(this, kTitle, QStringLiteral("اكتب عنوان خادم المزامنة كاملاً، مثل https://sync.example"));
        edtServer->setFocus();
        return false;
    }
    const QString phone = edtPhone->text().trimmed();
    // The phone is trimmed, while the password is taken exactly as typed.
    if (phone.isEmpty() || edtPassword->text().isEmpty()) {
        prompter().warning(this, kTitle, QStringLiteral("اكتب رقم الهاتف وكلمة المرور."));
        (phone.isEmpty() ? edtPhone : edtPassword)->setFocus();
        return false;
    }
    const bool newAccount = chkNewAccount->isChecked();
    if (newAccount && edtName->text().trimmed().isEmpty()) {
        prompter().warning(this, kTitle, QStringLiteral("اكتب اسم المكتب للحساب الجديد."));
        edtName->setFocus();
        return false;
    }
    try {
        // Set before any request, because transfer reads the address from FBaseURL. It stays set
        // if the calls below fail.
        m_client.FBaseURL = server;
        if (newAccount)
            m_client.Register(edtName->text().trimmed(), phone, edtPassword->text());
        // Login returns false when the reply has no token, while transport and HTTP errors arrive
        // as SyncError.
        if (!m_client.Login(phone, edtPassword->text())) {
            prompter().warning(this, kTitle, QStringLiteral("رفض الخادم رقم الهاتف أو كلمة المرور."));
            return false;
        }
        m_client.ActivateDevice(m_client.computerIdentifier(), TQoSyncClient::computerName());
    } catch (const SyncError &e) {
        // Non-2xx replies raise messages beginning "HTTP <status>", so a 401 is shown as refused
        // credentials. The detail falls back to the message.
        const QString text = e.message().startsWith(QLatin1String("HTTP 401"))
                                 ? QStringLiteral("رفض الخادم رقم الهاتف أو كلمة المرور.")
                                 : QStringLiteral("تعذّر تسجيل الجهاز لدى خادم المزامنة.");
        prompter().errorDetail(this, kTitle, text, e.detail().isEmpty() ? e.message() : e.detail());
        return false;
    }
    // FDeviceIndex was set by ActivateDevice from the service's reply.
    prompter().information(this, kTitle, QStringLiteral("تم تسجيل هذا الجهاز في حساب المزامنة (الجهاز رقم %1).")
                                             .arg(m_client.FDeviceIndex));
    return true;
}

} // namespace maktab::sync
