#pragma once
// Asked when the main window closes: quit the program or log in as another user.
#include <QDialog>

namespace maktab {

// Shown instead of closing the main window: end the program or log another
// account in. The result of exec() is the choice; the signals say the same.
class TFChoixClose : public QDialog {
    Q_OBJECT
public:
    enum Choice { Cancelled = 0, EndProgram = 1, ChangeUser = 2 };

    // `openPleadings`: pleading windows still open, named in the question (stored before ending).
    explicit TFChoixClose(QWidget *parent = nullptr, int openPleadings = 0);

signals:
    void endProgramRequested();   // "انهاء البرنامج"
    void changeUserRequested();   // "تغيير المستخدم": the owner runs the login again
};

} // namespace maktab
