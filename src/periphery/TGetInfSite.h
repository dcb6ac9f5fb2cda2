#pragma once
// The case's page on the courts' web site, opened in an embedded browser with the case's login typed in.
#include "periphery/CourtLookup.h"

#include <QDialog>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineView;

namespace maktab {

class TFData;

// The case's page on the courts' web site, with the case's login already
// typed in for the user to submit.
class TGetInfSite : public QDialog {
    Q_OBJECT
public:
    // Shows `lookupPage`; documents of its site get `login` filled in.
    TGetInfSite(const QUrl &lookupPage, const CourtLogin &login, QWidget *parent = nullptr);
    ~TGetInfSite() override;

    // The case grid's "عرض حالة القضية من الموقع": stamps the case's last lookup
    // and shows the window modally. False when it could not be shown.
    static bool run(TFData &data, qint64 afId, QWidget *parent);

    QWebEngineView *browser() const { return m_view; }
    static QString caption() { return QStringLiteral("معلومات القضية في الموقع"); }

signals:
    // After each document finished loading: whether the login was written into it.
    void pageChecked(const QUrl &url, bool filled);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void pageLoaded(bool ok);

    QUrl m_lookupPage;
    CourtLogin m_login;
    bool m_started = false;
    QWebEngineProfile *m_profile;
    QWebEngineView *m_view;
};

} // namespace maktab
