#pragma once
#include <QObject>
#include <exception>
#include <functional>

namespace maktab {

// One application-wide notice that office data was saved, so every open list
// shows it: the stores call notify() after a write, the lists follow().
class DataChanges : public QObject {
    Q_OBJECT
public:
    static DataChanges &instance();
    static void notify();
    // Runs `reload` once after one or more notices, when the event loop next
    // runs, for as long as `owner` lives.
    static void follow(QObject *owner, std::function<void()> reload);

signals:
    void changed();
};

} // namespace maktab

namespace maktab {

// Opens a store's write: when the write returns normally (no exception), the
// open lists hear of it.
class ChangeNotice {
public:
    ChangeNotice() : m_exceptions(std::uncaught_exceptions()) {}
    ~ChangeNotice()
    {
        if (std::uncaught_exceptions() == m_exceptions)
            DataChanges::notify();
    }
    ChangeNotice(const ChangeNotice &) = delete;
    ChangeNotice &operator=(const ChangeNotice &) = delete;

private:
    int m_exceptions;
};

} // namespace maktab
