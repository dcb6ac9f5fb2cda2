#pragma once
// "Change the data source": work on this workstation's own data or on the main workstation's.
#include "sync/DataSourceSwitch.h"

#include <QDialog>

class QComboBox;

namespace maktab {

class TFData;

// Change of data source: work on this workstation's data or on the main workstation's.
class TSelect_Ip_Server : public QDialog {
    Q_OBJECT
public:
    TSelect_Ip_Server(TFData &data, int localPort, QWidget *parent = nullptr);

    QComboBox *sources() const { return m_sources; }

private:
    void confirm();

    DataSourceSwitch m_switch;
    QComboBox *m_sources;
};

} // namespace maktab
