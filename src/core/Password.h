#pragma once
#include <QString>

namespace maktab::password {

// Argon2id hash in libsodium's self-describing text form.
QString hash(const QString &plain);
// True when `plain` matches `stored` (a hash made by hash()).
bool verify(const QString &stored, const QString &plain);

// Password of the two accounts of a new database.
inline constexpr const char *kDefault = "5183";

} // namespace maktab::password
