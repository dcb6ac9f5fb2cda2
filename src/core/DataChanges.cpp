#include "core/DataChanges.h"

#include <QTimer>

namespace maktab {

DataChanges &DataChanges::instance()
{
    static DataChanges hub;
    return hub;
}

void DataChanges::notify() { emit instance().changed(); }

void DataChanges::follow(QObject *owner, std::function<void()> reload)
{
    // Several writes of one command (case, hearing, payment) reload once.
    auto *pending = new QTimer(owner);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, owner, std::move(reload));
    QObject::connect(&instance(), &DataChanges::changed, pending, qOverload<>(&QTimer::start));
}

} // namespace maktab
