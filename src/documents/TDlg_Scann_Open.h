#pragma once
// Adds an attachment to a case: a page from the scanner or a file from the computer.
#include "documents/TScanner_import.h"

#include <QDialog>
#include <QSqlDatabase>
#include <optional>

namespace maktab {

class Prompter;

class TDlg_Scann_Open : public QDialog {
    Q_OBJECT
public:
    // `caseId` -1: the case is asked for (through the picker set below).
    TDlg_Scann_Open(QSqlDatabase db, Prompter &prompter, qint64 caseId = -1, QWidget *parent = nullptr);

    void setCasePicker(AttachmentCasePicker picker) { m_picker = std::move(picker); }

    // "استراد من الماسح الضوئي": the scanner window, then this dialog closes.
    void fromScanner();
    // "استراد من المكتب": case, name, file; stored and copied into the case folder.
    void fromComputer();

private:
    std::optional<qint64> chooseCase();

    QSqlDatabase m_db;
    Prompter &m_prompter;
    qint64 m_caseId;
    AttachmentCasePicker m_picker;
};

} // namespace maktab
