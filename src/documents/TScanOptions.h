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
    TScanOptions(const QList<ScanOption> &options, QWidget *parent = nullptr);

    // Option name to value, for the settings the user changed.
    QMap<QString, QVariant> values() const;

private:
    QMap<QString, QWidget *> m_fields;
    QList<ScanOption> m_options;
};

} // namespace maktab
