/*
 * Creates a self-signed TLS certificate and private key pair in one folder by running the openssl
 * program, and leaves an existing pair alone on later calls. ensure() has openssl write both files
 * under temporary names and moves them to their final names only after a successful run, so
 * exists() never reports a pair that a failed run left half written.
 */
#include "provisioning/ServerCertificate.h"

#include "platform/Processes.h"

#include <QDir>
#include <QFile>

namespace maktab {

ServerCertificate::ServerCertificate(const QString &folder)
    : m_folder(QDir::cleanPath(folder))
{
}

QString ServerCertificate::certificateFile() const { return m_folder + QStringLiteral("/server-cert.pem"); }
QString ServerCertificate::keyFile() const { return m_folder + QStringLiteral("/server-key.pem"); }
bool ServerCertificate::exists() const { return QFile::exists(certificateFile()) && QFile::exists(keyFile()); }

bool ServerCertificate::ensure(QString *error)
{
    if (exists())
        return true;
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot create ") + m_folder);
    // Permissions are set even when the folder already existed, and the result is not checked.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString openssl = platform::findProgram(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return fail(QStringLiteral("openssl not found"));
    // openssl writes to these .part names, so a run that fails or is cut off never leaves a file
    // under the final names.
    const QString keyPart = keyFile() + QStringLiteral(".part");
    const QString certPart = certificateFile() + QStringLiteral(".part");
    QFile::remove(keyPart);
    QFile::remove(certPart);
    const platform::RunResult r = platform::runAndWait(
        openssl,
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
         QStringLiteral("-nodes"), QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("3650"),
         QStringLiteral("-subj"), QStringLiteral("/CN=office database server"), QStringLiteral("-keyout"), keyPart,
         QStringLiteral("-out"), certPart},
        m_folder, 120000);
    if (!r.ok() || !QFile::exists(keyPart) || !QFile::exists(certPart)) {
        QFile::remove(keyPart);
        QFile::remove(certPart);
        return fail(QString::fromLocal8Bit(r.output).trimmed() + r.error);
    }
    // The server reads the key as the same user; nobody else does.
    QFile::setPermissions(keyPart, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The old files are removed first because QFile::rename does not overwrite an existing target.
    // If the key is renamed but the certificate is not, exists() stays false and the next ensure()
    // makes a whole new pair.
    QFile::remove(keyFile());
    QFile::remove(certificateFile());
    if (!QFile::rename(keyPart, keyFile()) || !QFile::rename(certPart, certificateFile()))
        return fail(QStringLiteral("cannot keep the certificate in ") + m_folder);
    return true;
}

} // namespace maktab
