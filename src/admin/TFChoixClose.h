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

    explicit TFChoixClose(QWidget *parent = nullptr);

signals:
    void endProgramRequested();   // "انهاء البرنامج"
    void changeUserRequested();   // "تغيير المستخدم": the owner runs the login again
};

} // namespace maktab
