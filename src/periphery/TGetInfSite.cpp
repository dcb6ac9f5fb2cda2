/*
 * A modal dialog that opens a court lookup page in an embedded browser, with its own
 * off-the-record profile, and types the case's login into pages of that site. run takes the page
 * address from the configuration and the login from the database, then shows the window. The first
 * show starts the load. Each finished load either emits pageChecked with false or runs a fill
 * script whose result is emitted.
 */
#include "periphery/TGetInfSite.h"

#include "core/Config.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace maktab {

TGetInfSite::TGetInfSite(const QUrl &lookupPage, const CourtLogin &login, QWidget *parent)
    : QDialog(parent)
    , m_lookupPage(lookupPage)
    , m_login(login)
    // Off the record: the court session's cookies and cache never reach the disk.
    , m_profile(new QWebEngineProfile(this))
{
    setObjectName(QStringLiteral("TGetInfSite"));
    setWindowTitle(caption());
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    m_view->setAccessibleName(caption());
    m_view->setPage(new QWebEnginePage(m_profile, m_view));
    connect(m_view->page(), &QWebEnginePage::loadFinished, this, &TGetInfSite::pageLoaded);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    resize(1100, 680);
}

TGetInfSite::~TGetInfSite()
{
    // The page must go before its profile.
    delete m_view;
}

bool TGetInfSite::run(TFData &data, qint64 afId, QWidget *parent)
{
    const QUrl page = courtsite::lookupPage(data.config().courtSite());
    if (!page.isValid()) {
        prompter().warning(parent, caption(),
                           QStringLiteral("لم يُضبط عنوان موقع المحاكم في إعدادات البرنامج، اطلب ذلك من مسؤول المكتب"));
        return false;
    }
    std::optional<CourtLogin> login;
    // dbCall reports a database error itself; a case with no login returns false here with no
    // message of its own.
    if (!dbCall(parent, caption(), [&] { login = CourtLookupStore(data.db()).open(afId); }) || !login)
        return false;
    TGetInfSite window(page, *login, parent);
    prompter().exec(&window);
    return false; // nothing the lists show has changed
}

void TGetInfSite::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The page loads on the first show only, so showing the window again does not reload it.
    if (!m_started) {
        m_started = true;
        m_view->load(m_lookupPage);
    }
}

void TGetInfSite::pageLoaded(bool ok)
{
    QWebEnginePage *page = m_view->page();
    const QUrl url = page->url();
    // Credentials go to documents of the court's own site only; the script
    // checks the document's origin again when it runs.
    if (!ok || !courtsite::sameSite(url, m_lookupPage)) {
        emit pageChecked(url, false);
        return;
    }
    // The script's result arrives later; the guard drops it if the dialog has been destroyed by
    // then.
    QPointer<TGetInfSite> self(this);
    page->runJavaScript(courtsite::fillScript(m_login, courtsite::origin(m_lookupPage)),
                        QWebEngineScript::ApplicationWorld, [self, url](const QVariant &filled) {
                            if (self)
                                emit self->pageChecked(url, filled.toBool());
                        });
}

} // namespace maktab
