#pragma once
#include <QString>

namespace maktab {

// A folder of the user's own (mode 0700, created when missing) below the
// application's data folder: `name` is one path segment.
QString privateDir(const QString &name);

// Where option files with passwords and other short-lived files go.
QString privateTempDir();

// Removes what a killed run left behind: option files and restore copies in
// the private temporary folder and, from earlier versions, in the system's
// temporary folder. Files younger than `minAgeSecs` may belong to a run in
// progress and stay.
void removeStaleTempFiles(int minAgeSecs = 120);

} // namespace maktab
