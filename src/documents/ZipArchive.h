#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace maktab::zip {

// One member of a zip archive (the container of .docx and .odt documents).
struct Entry {
    QString name;
    QByteArray data;
    bool stored = false;   // kept uncompressed (an .odt's "mimetype" must be)
};

// The members in archive order; nothing when `archive` is not a zip this reader
// understands (stored or deflated members, no zip64).
std::optional<QList<Entry>> read(const QByteArray &archive);

// A zip archive of `entries`, in that order.
QByteArray write(const QList<Entry> &entries);

} // namespace maktab::zip
