#pragma once
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace maktab {

// A judicial action (service, enforcement, warning...) carried out on a case.
struct JudicialAction {
    qint64 id = -1;
    QString numero;
    QString huissier;
    QString typeAction;
    QVariant clientId;
    qint64 caseId = -1;
    QDate dateRequest;
    QString requester;
    QString address;
    QString status = QStringLiteral("جاري");
};

class ActionStore {
public:
    explicit ActionStore(QSqlDatabase db) : m_db(std::move(db)) {}

    QList<JudicialAction> ofCase(qint64 caseId) const;
    qint64 insert(const JudicialAction &a);   // the new row's key
    void update(const JudicialAction &a);

    static QStringList types();
    static QStringList statuses();

private:
    QSqlDatabase m_db;
};

} // namespace maktab
