#pragma once
// The dashboard's statements written as the office has always built them (text with
// the values spliced in, dates from CURDATE()). Kept to compare results and timings
// with the bound statements of the dashboard; "today" is the session variable @d.
#include <QString>

namespace maktab::literal {

inline QString withDay(QString s)
{
    s.replace(QStringLiteral("CURDATE()"), QStringLiteral("@d"));
    s.replace(QStringLiteral("current_date()"), QStringLiteral("@d"));
    return s;
}

inline const char *const kWeekFrom =
    " and (FDate >= DATE_ADD(DATE_SUB(CURDATE(), INTERVAL WEEKDAY(CURDATE()) DAY),INTERVAL IF(WEEKDAY(CURDATE()) >= 5, 7, 0) DAY) ";
inline const char *const kWeekTo =
    " AND FDate <  DATE_ADD(DATE_SUB(CURDATE(), INTERVAL WEEKDAY(CURDATE()) DAY),INTERVAL IF(WEEKDAY(CURDATE()) >= 5, 14, 7) DAY)) and Get_permission(af_id,";

inline QString counts(const QString &uid)
{
    const QString clauses[5] = {
        QStringLiteral(" and (FDate BETWEEN CURDATE() and DATE_ADD(CURDATE(),INTERVAL 30 DAY) ) and Get_permission(af_id,"),
        QString::fromLatin1(kWeekFrom) + QString::fromLatin1(kWeekTo),
        QStringLiteral(" and (FDate = DATE_ADD(CURDATE(),INTERVAL 1 DAY)) and  Get_permission(af_id,"),
        QStringLiteral(" and (FDate = CURDATE()) and  Get_permission(af_id,"),
        QStringLiteral(" and (FDate BETWEEN (date_sub(CURDATE(),INTERVAL 1 MONTH)) and DATE_ADD(current_date(), INTERVAL -1 DAY)) and Get_permission(af_id,"),
    };
    QString s = QStringLiteral("Select ");
    for (int i = 0; i < 5; ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QStringLiteral("(SELECT Count(*) FROM vaffaire WHERE deleted=0 and af_Arch <> 4 and ") + QStringLiteral(" af_user > 0 ")
             + clauses[i] + uid + QStringLiteral(") and  nbr_retard>0)");
    }
    return withDay(s);   // values in the order next 30 days, week, tomorrow, today, last month
}

inline QString tabList(int tab, const QString &uid)
{
    QString clause;
    switch (tab) {
    case 0: clause = QStringLiteral(" and (FDATE BETWEEN (date_sub(CURDATE(),INTERVAL 1 MONTH)) and DATE_ADD(current_date(), INTERVAL -1 DAY)) and Get_permission(af_id,"); break;
    case 1: clause = QStringLiteral(" and FDATE=CURDATE() and  Get_permission(af_id,"); break;
    case 2: clause = QStringLiteral(" and FDATE = DATE_ADD(CURDATE(),INTERVAL 1 DAY) and  Get_permission(af_id,"); break;
    case 3: clause = QString::fromLatin1(kWeekFrom) + QStringLiteral(" ") + QString::fromLatin1(kWeekTo).mid(1); break;
    case 4: clause = QStringLiteral(" and (FDATE BETWEEN CURDATE() and DATE_ADD(CURDATE(),INTERVAL 30 DAY))  and Get_permission(af_id,"); break;
    default: clause = QStringLiteral(" and (FDATE BETWEEN CURDATE() and DATE_ADD(CURDATE(),INTERVAL 7 DAY) ) and Get_permission(af_id,"); break;
    }
    return withDay(QStringLiteral("SELECT * From vaffaire WHERE af_Arch <> 4 and ") + QStringLiteral(" af_user > 0 ") + clause
                   + uid + QStringLiteral(") and  nbr_retard>0 order by FDATE asc"));
}

// `text` must hold no double quote or backslash (the old form breaks on them).
inline QString search(const QString &text, const QString &uid)
{
    return QStringLiteral("SELECT * from vaffaire where Get_permission(af_id,") + uid + QStringLiteral(") and ")
           + QStringLiteral(" af_user > 0 ")
           + QStringLiteral("  and Concat(af_Num,Clnom,Cl_Prenom,af_TypeClient,af_Contre,af_objectife,ifnull(Fnum,\"\"),"
                            "ifnull(af_NumCourt,\"\"),ifnull(FDATE,\"\"),ifnull(Af_Lieu,\"\"),ifnull(CONom,\"\")) LIKE \"%")
           + text + QStringLiteral("%\" order by FDATE asc");
}

} // namespace maktab::literal
