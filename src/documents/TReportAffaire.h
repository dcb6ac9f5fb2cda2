#pragma once
// The documents of one case: its pleadings and attachments, and what is done to them.
#include <QDialog>
#include <QSqlDatabase>

namespace maktab {

class CaseDocumentsPanel;

class TReportAffaire : public QDialog {
    Q_OBJECT
public:
    // `userId`: whose case search it is (another lawyer's secret cases stay out).
    TReportAffaire(const QSqlDatabase &db, qint64 afId, QWidget *parent = nullptr, const QString &userId = QString());
    CaseDocumentsPanel *panel() const { return m_panel; }

    void done(int r) override;

private:
    CaseDocumentsPanel *m_panel;
};

} // namespace maktab
