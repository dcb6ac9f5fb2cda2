#include "documents/TReportAffaire.h"

#include "documents/CaseDocumentsPanel.h"
#include "ui/WindowFit.h"

#include <QVBoxLayout>

namespace maktab {

TReportAffaire::TReportAffaire(const QSqlDatabase &db, qint64 afId, QWidget *parent)
    : QDialog(parent), m_panel(new CaseDocumentsPanel(db, CaseDocumentsPanel::Place::DocumentsWindow, this))
{
    setObjectName(QStringLiteral("TReportAffaire"));
    setWindowTitle(QStringLiteral("وثائق القضية"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_panel);
    resize(720, 460);
    ui::fitToScreen(this);
    m_panel->setCase(afId);
}

void TReportAffaire::done(int r)
{
    // The pleadings opened from here are stored before the list goes.
    if (m_panel->closeDocumentWindows())
        QDialog::done(r);
}

} // namespace maktab
