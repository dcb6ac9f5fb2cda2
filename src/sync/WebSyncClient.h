#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace maktab {

// The three requests of the web synchronisation, answered before returning.
// Create and use it in one thread. Secure addresses use TLS 1.2 or later
// with the certificate checked; the token is never written anywhere.
class WebSyncClient {
public:
    WebSyncClient(const QString &baseUrl, const QString &token, int timeoutMs = 60000);
    ~WebSyncClient();

    // Posts one batch (a JSON array) of `webTable`; false with `error` set on failure.
    bool upload(const QString &webTable, const QByteArray &arrJson, QString *error);
    // The rows changed on the web since `lastSync`: the reply body (a JSON array); false on failure.
    bool download(const QString &webTable, const QString &lastSync, QByteArray *body, QString *error);
    // Stamps the web side; its reply is not read.
    void setLastSync();

private:
    QNetworkRequest request(const QString &path) const;
    bool finish(QNetworkReply *reply, QByteArray *body, QString *error);

    QString m_base;
    QByteArray m_token;
    int m_timeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_net;
};

} // namespace maktab
