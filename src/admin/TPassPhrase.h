#pragma once
// Asks the pass phrase that opens, or seals, the encrypted copies of the backups.
#include "ui/DialogParts.h"

class QLineEdit;

namespace maktab {

// The backup pass phrase: asked (masked) to open an encrypted copy, or chosen
// twice to seal the copies of the scheduled backups.
class TPassPhrase : public dlg::CheckedDialog {
    Q_OBJECT
public:
    enum class Mode { Ask, Choose };
    explicit TPassPhrase(Mode mode, QWidget *parent = nullptr);
    QString phrase() const;

    // Shown through the prompter; empty when cancelled.
    static QString ask(QWidget *parent);
    static QString choose(QWidget *parent);
    static constexpr int kMinLength = 8;

private:
    Mode m_mode;
    QLineEdit *m_phrase;
    QLineEdit *m_again = nullptr;
};

} // namespace maktab
