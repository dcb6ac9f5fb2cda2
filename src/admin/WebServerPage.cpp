/*
 * Edits the web server address and access token used for synchronisation. The address is kept in
 * the configuration under addressKey and is also copied into m_data.BaseURL. The token is written
 * to the bureau row in the database and is never put back into the field; the page only shows
 * whether one is stored. save validates the address, stores any newly typed token, stores the
 * address and then calls load to refresh the field, placeholder and state line.
 */
#include "admin/WebServerPage.h"

#include "core/Config.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("سرفر الويب");
}

WebServerPage::WebServerPage(TFData &data, QWidget *parent)
    : QWidget(parent), m_data(data), m_address(new QLineEdit(this)), m_token(new QLineEdit(this)), m_state(new QLabel(this))
{
    setObjectName(QStringLiteral("WebServerPage"));
    m_address->setObjectName(QStringLiteral("EdtWebAddress"));
    m_address->setLayoutDirection(Qt::LeftToRight);
    m_address->setPlaceholderText(QStringLiteral("https://"));
    m_token->setObjectName(QStringLiteral("EdtWebToken"));
    m_token->setLayoutDirection(Qt::LeftToRight);
    m_token->setEchoMode(QLineEdit::Password);
    m_state->setObjectName(QStringLiteral("LblWebState"));
    m_state->setWordWrap(true);
    auto *save = new QPushButton(QStringLiteral("حفظ"), this);
    save->setObjectName(QStringLiteral("BtnSaveWebServer"));
    connect(save, &QPushButton::clicked, this, &WebServerPage::save);

    auto *explain = new QLabel(QStringLiteral("عنوان سرفر الويب ورمز الدخول الذي يقدمه البرنامج عند مزامنة البيانات معه. "
                                              "لا تعمل المزامنة مع سرفر الويب ما دام أحدهما فارغاً."),
                               this);
    explain->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("عنوان السرفر :"), m_address);
    form->addRow(QStringLiteral("رمز الدخول :"), m_token);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addLayout(form);
    layout->addWidget(m_state);
    layout->addWidget(save, 0, Qt::AlignLeft);
    layout->addStretch(1);
    load();
}

QString WebServerPage::addressProblem(const QString &address)
{
    // An empty address is accepted, so clearing the field is allowed; the state line then reports
    // synchronisation as stopped.
    if (address.isEmpty())
        return {};
    const QUrl url(address, QUrl::StrictMode);
    // localhost is compared by name because QHostAddress cannot parse a host name. A numeric
    // loopback host, such as an IPv4 127.x address or ::1, is detected through QHostAddress
    // instead.
    const bool loopback = url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(url.host()).isLoopback();
    // A plain http address passes only when its host is loopback; http to any other host is
    // refused. Text with no scheme is also refused, because it yields an empty host or a scheme
    // that is not https.
    if (!url.isValid() || url.host().isEmpty()
        || !(url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && loopback)))
        return QStringLiteral("عنوان سرفر الويب غير صالح: يجب أن يبدأ بـ https:// (ولا يُقبل http:// إلا لهذا الجهاز).");
    return {};
}

void WebServerPage::load()
{
    m_address->setText(m_data.config().value(addressKey()).toString());
    // The token field is cleared on every load, so a typed token never stays visible after a save
    // or reload.
    m_token->clear();
    QString token;
    // The token is only read when a database is connected. A DbError is swallowed, which leaves
    // the token empty, so the page still opens and reports synchronisation as stopped.
    if (m_data.isConnected()) {
        try {
            token = m_data.GetAccessToken();
        } catch (const DbError &) {
        }
    }
    // The token itself is never shown again.
    m_token->setPlaceholderText(token.isEmpty() ? QString() : QStringLiteral("محفوظ — اكتب رمزاً جديداً لتغييره"));
    m_state->setText(m_address->text().isEmpty() || token.isEmpty()
                         ? QStringLiteral("المزامنة مع سرفر الويب متوقفة حتى يُضبط العنوان ورمز الدخول.")
                         : QStringLiteral("المزامنة مع سرفر الويب مفعّلة."));
}

bool WebServerPage::save()
{
    // The address is trimmed before validation, so leading or trailing spaces are not stored.
    const QString address = m_address->text().trimmed();
    if (const QString problem = addressProblem(address); !problem.isEmpty()) {
        prompter().error(this, kTitle, problem);
        m_address->setFocus();
        return false;
    }
    const QString token = m_token->text().trimmed();
    // A blank token field leaves the stored token unchanged.
    if (!token.isEmpty()) {
        try {
            sql::exec(m_data.db(), QStringLiteral("UPDATE bureau SET access_token = ? WHERE id = 1"), {token});
        } catch (const DbError &) {
            prompter().error(this, kTitle, QStringLiteral("تعذّر حفظ رمز الدخول في قاعدة البيانات. أعد المحاولة."));
            // Returning here, before the address is written, keeps the address and the token as
            // they were when the token write fails.
            return false;
        }
    }
    m_data.config().setValue(addressKey(), address);
    m_data.BaseURL = address;
    // Reloading updates the placeholder and state line to reflect the token and address just
    // saved.
    load();
    prompter().information(this, kTitle, QStringLiteral("تم حفظ إعدادات سرفر الويب."));
    return true;
}

} // namespace maktab
