#include "dashboard/TFBureaux.h"

#include "core/TFData.h"

#include <QTimer>

namespace maktab {

TFBureaux::TFBureaux(TFData &data, QWidget *parent)
    : QMainWindow(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("FBureaux"));
    setLayoutDirection(Qt::RightToLeft);
    m_data.GS_NOM = QStringLiteral("TARVELOMAD");
    m_data.BaseURL = QStringLiteral("http://127.0.0.1:8080/api/win_v1");
}

void TFBureaux::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    if (!m_login)
        return;
    // Let the window finish showing before the modal login takes over.
    QTimer::singleShot(0, this, [this] {
        if (m_login())
            afterLogin();
        else
            emit loginRefused();
    });
}

void TFBureaux::afterLogin()
{
    setWindowTitle(m_data.GetUserName());
    showMaximized();
    emit loggedIn();
}

} // namespace maktab
