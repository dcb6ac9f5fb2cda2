#pragma once
// The "About" window: the program's name and maker.
#include <QDialog>

namespace maktab {

// The About window: what the program is and who makes it.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget *parent = nullptr);
};

} // namespace maktab
