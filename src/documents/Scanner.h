#pragma once
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace maktab {

// A scanner as the source list shows it.
struct ScanDevice {
    QString name;      // the backend's device name, e.g. "test:0"
    QString product;   // vendor and model, as the user knows the machine
    // What the source list shows: the model and the device, so two scanners of
    // one model can be told apart.
    QString label() const { return product == name ? name : product + QStringLiteral(" — ") + name; }
};

// One setting of a scanner that the user may change before a scan.
struct ScanOption {
    enum class Kind { Bool, Int, Fixed, Text };
    QString name;        // the backend's option name, e.g. "resolution"
    QString title;       // the backend's own title
    Kind kind = Kind::Int;
    QVariant value;      // bool, int, double or QString
    QStringList textChoices;     // Text: the allowed values
    QList<double> numberChoices; // Int/Fixed: a list of allowed values
    bool hasRange = false;       // Int/Fixed: min..max
    double min = 0;
    double max = 0;
    QString unit;                // "dpi", "mm", "%", ...
};

// Scanners through SANE: list them, read their settings and acquire one page
// as an image. One instance holds the library for its lifetime.
class Scanner {
public:
    Scanner();
    ~Scanner();
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    // False when the scanner library could not be started.
    bool isAvailable() const { return m_available; }

    // The scanners attached now (asks the backends again every time).
    QList<ScanDevice> devices() const;

    // The settings of `device` a user may change; empty with `error` set when it cannot be opened.
    QList<ScanOption> options(const QString &device, QString *error = nullptr) const;

    // Scans one page of `device` with `settings` (option name to value) applied
    // first; further pages (a document feeder) are cancelled. A null image with
    // `error` set on failure.
    QImage acquire(const QString &device, const QMap<QString, QVariant> &settings = {},
                   QString *error = nullptr) const;

private:
    bool m_available = false;
};

} // namespace maktab
