#pragma once
// The scanner's settings (colour mode, resolution, area...) chosen before a scan.
#include "documents/Scanner.h"

#include <QDialog>
#include <QMap>
#include <QVariant>

namespace maktab {

class TScanOptions : public QDialog {
    Q_OBJECT
public:
    // Offers those of `options` every scanner shares (colour, resolution, area...).
    TScanOptions(const QList<ScanOption> &options, QWidget *parent = nullptr);
    bool isEmpty() const { return m_options.isEmpty(); }

    // Option name to value, for the settings the user changed.
    QMap<QString, QVariant> values() const;

private:
    QMap<QString, QWidget *> m_fields;
    QList<ScanOption> m_options;
};

} // namespace maktab
