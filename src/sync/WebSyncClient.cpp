/*
 * Sends the web synchronisation's requests and waits for each answer before returning. request
 * gives every call the same Accept headers, bearer token, transfer timeout and TLS 1.2-or-later
 * setting. finish runs a local event loop until the reply ends, then turns it into a success flag,
 * an optional body and an optional error text. upload posts a form-encoded batch, download sends a
 * GET with query items, and setLastSync sends a GET whose outcome is ignored.
 */
#include "sync/WebSyncClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>

namespace maktab {

WebSyncClient::WebSyncClient(const QString &baseUrl, const QString &token, int timeoutMs)
    : m_base(baseUrl)
    , m_token(token.toUtf8())
    , m_timeoutMs(timeoutMs)
    , m_net(std::make_unique<QNetworkAccessManager>())
{
    while (m_base.endsWith(QLatin1Char('/')))
        m_base.chop(1);
}

WebSyncClient::~WebSyncClient() = default;

QNetworkRequest WebSyncClient::request(const QString &path) const
{
    QNetworkRequest r{QUrl(m_base + path)};
    r.setRawHeader("Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,");
    r.setRawHeader("Accept-Charset", "utf-8, *;q=0.8");
    r.setRawHeader("Authorization", "Bearer " + m_token);
    // When no data moves for this many milliseconds (60000 by default), Qt aborts the reply, and
    // finish then reports it as failed.
    r.setTransferTimeout(m_timeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    r.setSslConfiguration(tls);
    return r;
}

bool WebSyncClient::finish(QNetworkReply *reply, QByteArray *body, QString *error)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The finished signal will not fire again for a reply that has already ended, so the loop runs
    // only while the reply is still open. User input is not handled while it waits.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray data = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Success needs both no network error and a 2xx status, so a 304 fails. Status is 0 when no
    // HTTP answer came back.
    bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (!ok && error) {
        *error = status > 0 ? QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromUtf8(data.left(300)))
                            : reply->errorString();
    }
    if (ok && body)
        *body = data;
    // The reply is deleted on a later pass of the event loop, after its data has been read here.
    reply->deleteLater();
    return ok;
}

bool WebSyncClient::upload(const QString &webTable, const QByteArray &arrJson, QString *error)
{
    QNetworkRequest r = request(QStringLiteral("/dbtarvel_sync_up"));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Form encoding: every byte outside the unreserved set is percent-encoded.
    const QByteArray form = "arr_json=" + arrJson.toPercentEncoding() + "&table=" + webTable.toUtf8().toPercentEncoding();
    return finish(m_net->post(r, form), nullptr, error);
}

bool WebSyncClient::download(const QString &webTable, const QString &lastSync, QByteArray *body, QString *error)
{
    QUrl url(m_base + QStringLiteral("/dbtarvel_sync_down"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("last_sync"), lastSync);
    q.addQueryItem(QStringLiteral("table"), webTable);
    url.setQuery(q);
    // The empty path only builds the shared headers. The URL is then replaced by one whose query
    // (last_sync, table) QUrlQuery encodes.
    QNetworkRequest r = request(QString());
    r.setUrl(url);
    return finish(m_net->get(r), body, error);
}

void WebSyncClient::setLastSync()
{
    finish(m_net->get(request(QStringLiteral("/set_lastsync"))), nullptr, nullptr);
}

} // namespace maktab
