#pragma once
#include <QString>

namespace maktab {

// The private server's TLS certificate and key, made once with the openssl
// program (a self-signed certificate; the key readable by its owner only).
class ServerCertificate {
public:
    // Files in `folder` (created 0700 when missing).
    explicit ServerCertificate(const QString &folder);

    QString certificateFile() const;
    QString keyFile() const;
    bool exists() const;

    // Makes the pair unless both files exist; false with a reason when it could not.
    bool ensure(QString *error = nullptr);

private:
    QString m_folder;
};

} // namespace maktab
