#pragma once
#include <QSqlDatabase>

class QWidget;

namespace maktab {

class TOleRpContainer;

// Starts a new pleading for a case: the template chooser, then the pleading's
// window on a copy of the template with the case's fields filled in.
// Nothing when the user cancels or the template cannot be read.
TOleRpContainer *startNewPleading(const QSqlDatabase &db, qint64 afId, QWidget *parent);

} // namespace maktab
