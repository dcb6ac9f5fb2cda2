#pragma once
// "Change account" from the main window's menu: chooses which lawyer's cases the main window shows.
#include <QDialog>

class QComboBox;

namespace maktab {

class TFData;

// Account choice of the main window's menu: whose cases to look at.
class TChangeCompt : public QDialog {
    Q_OBJECT
public:
    explicit TChangeCompt(TFData &data, QWidget *parent = nullptr);
    QString choice() const;

    // Shows the dialog; on the button, tells which account was chosen and
    // returns true. The choice changes nothing else.
    static bool run(TFData &data, QWidget *parent);

    static QString allCases() { return QStringLiteral("جميع قضايا المكتب"); }

private:
    QComboBox *m_list;
};

} // namespace maktab
