#pragma once
// "Enter the verdict": the text and date of the judgment or decision given in a case.
#include <QDate>
#include "ui/DialogParts.h"

#include <QDialog>

class QDateEdit;
class QPlainTextEdit;

class QSqlDatabase;

namespace maktab {

// "ادخال الحكم او القرار الصادر": the operative text and date of the verdict of case `afId`.
class TFVERDICT : public dlg::CheckedDialog {
    Q_OBJECT
public:
    TFVERDICT(const QSqlDatabase &db, qint64 afId, QWidget *parent = nullptr,
              const QDate &today = QDate::currentDate());
    qint64 caseKey() const { return m_afId; }
    QString text() const;
    QDate date() const;

private:
    qint64 m_afId;
    QPlainTextEdit *m_text;
    QDateEdit *m_date;
};

} // namespace maktab
