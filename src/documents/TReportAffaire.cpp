#include "documents/TReportAffaire.h"

#include "documents/CaseDocumentsPanel.h"
#include "documents/DocSearchBox.h"
#include "ui/WindowFit.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace maktab {

TReportAffaire::TReportAffaire(const QSqlDatabase &db, qint64 afId, QWidget *parent, const QString &userId)
    : QDialog(parent), m_panel(new CaseDocumentsPanel(db, CaseDocumentsPanel::Place::DocumentsWindow, this))
{
    setObjectName(QStringLiteral("TReportAffaire"));
    setWindowTitle(QStringLiteral("وثائق القضية"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_panel, 1);
    // A match opens as the list's own preview does, so its window is kept with the others.
    auto *search = new DocSearchBox(db, userId, this);
    search->setCase(afId);
    lay->addWidget(search);
    connect(search, &DocSearchBox::openRequested, this, [this](DocKind kind, qint64 id) {
        m_panel->reload();
        for (int r = 0; r < m_panel->list()->rowCount(); ++r) {
            m_panel->list()->setCurrentCell(r, 0);
            const auto row = m_panel->current();
            if (row && row->kind == kind && row->id == id) {
                m_panel->preview();
                return;
            }
        }
    });
    resize(720, 520);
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
