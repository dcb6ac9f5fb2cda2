#pragma once
#include "core/DbParams.h"

#include <QStringList>
#include <QTextStream>

namespace maktab::cli {

// "sync register|now|status ..." (`args` after "sync"); returns the exit status.
int runSync(const QStringList &args, const DbParams &params, QTextStream &out, QTextStream &err);

} // namespace maktab::cli
