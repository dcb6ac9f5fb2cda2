#pragma once
#include "core/DbParams.h"

#include <QStringList>
#include <QTextStream>

namespace maktab::cli {

// Runs one administrator command (`args` without the program name);
// returns the process exit status. Messages go to `out` and `err`.
int run(const QStringList &args, QTextStream &out, QTextStream &err);

// Connection options shared by every command: --host, --port, --user,
// --password-file, --database. Unknown options are left in `rest`.
bool parseConnection(const QStringList &args, DbParams &params, QStringList &rest, QString *error);

} // namespace maktab::cli
