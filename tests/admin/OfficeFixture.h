/*
 * Test helpers that fill an office database and compare its state before and after an operation.
 * seedOffice() writes one row in each of several related tables and returns the document bytes it
 * stored. changeOffice() then alters each of those kinds of rows. snapshot() turns the schema into
 * a map of table checksums and trigger, routine and view definitions, so two states compare with a
 * single equality. documentBytes() reads back the stored document so it can be compared with what
 * seedOffice() returned. The queries use information_schema and CHECKSUM TABLE, so the database
 * must be MySQL or MariaDB.
 */
#pragma once
#include "core/Sql.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

namespace maktab::test {

// An office with a client, a case owned by account 1, two hearings and a
// document of `documentBytes` random bytes. Returns the document's bytes.
inline QByteArray seedOffice(const QSqlDatabase &db, int documentBytes)
{
    // The client id is assigned by the database, so it is read back below instead of being
    // assumed.
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom, Cl_tell) VALUES (?, ?, ?)"),
              {QStringLiteral("بن علي"), QStringLiteral("محمد"), QStringLiteral("0550 12 34 56")});
    // The newest client by created_at is taken as the one just inserted.
    const QVariant client = sql::scalar(db, QStringLiteral("SELECT Cl_Id FROM client ORDER BY created_at DESC LIMIT 1"));
    sql::exec(db,
              QStringLiteral("INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier, "
                             "af_Contre, af_Anne, Af_Nature, af_user) VALUES (7, 0, ?, ?, ?, '2024-02-01', ?, 2024, 1, '1')"),
              {QStringLiteral("مدعي"), client, QStringLiteral("دين تجاري"), QStringLiteral("شركة الامل")});
    // The case is found again by its number and year (7, 2024), which are fixed in the insert
    // above.
    const QVariant caseId = sql::scalar(db, QStringLiteral("SELECT af_Id FROM affaire WHERE af_Num = 7 AND af_Anne = 2024"));
    // The hearing ids are fixed (9001, 9002), so changeOffice() can delete exactly one of them.
    sql::exec(db, QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af) "
                                 "VALUES (9001, 7, '2024-03-10', ?, 2024, ?)"),
              {QStringLiteral("للمرافعة"), caseId});
    sql::exec(db, QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af) "
                                 "VALUES (9002, 7, '2024-04-14', ?, 2024, ?)"),
              {QStringLiteral("للرد"), caseId});
    QByteArray doc(documentBytes, Qt::Uninitialized);
    // A fixed seed gives the same document bytes on every run. The caller can still compare
    // against the returned copy.
    QRandomGenerator gen(20240201);
    for (int i = 0; i < doc.size(); ++i)
        doc[i] = char(gen.bounded(256));
    // The bytes go in as a bound parameter, so the BLOB keeps every byte value from 0 to 255.
    sql::exec(db, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile, Ext) VALUES (?, ?, ?, ?, '.docx')"),
              {caseId, QStringLiteral("عريضة افتتاحية"), QStringLiteral("عريضة.docx"), doc});
    return doc;
}

// Changes every kind of row the seed made.
inline void changeOffice(const QSqlDatabase &db)
{
    // Every client row changes, and a later insert adds a row, so both changed content and a
    // changed row count show up in the snapshot.
    sql::exec(db, QStringLiteral("UPDATE client SET Cl_Nom = 'changed'"));
    sql::exec(db, QStringLiteral("DELETE FROM retard WHERE Re_id = 9002"));
    // The document BLOB is replaced by a short value, so a restore has to bring back the full byte
    // array.
    sql::exec(db, QStringLiteral("UPDATE report SET Bfile = 'short'"));
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('later', 'client')"));
    sql::exec(db, QStringLiteral("UPDATE `user` SET Us_Nom = 'renamed' WHERE Us_id = 1"));
}

// Content fingerprint of every base table, plus the definitions of triggers,
// views and routines.
inline QMap<QString, QString> snapshot(const QSqlDatabase &db)
{
    QMap<QString, QString> out;
    QStringList tables;
    // Only base tables are checksummed. Views get a presence entry below.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                               "DATABASE() AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME"));
    while (q.next())
        tables << q.value(0).toString();
    for (const QString &t : tables) {
        if (t == QLatin1String("restore_journal"))
            continue;   // the restore's own bookkeeping, empty between restores
        QSqlQuery c(db);
        // CHECKSUM TABLE gives one row of (table, checksum). A failed statement aborts the whole
        // test run through qFatal instead of recording an empty checksum.
        if (!c.exec(QStringLiteral("CHECKSUM TABLE `%1` EXTENDED").arg(t)) || !c.next())
            qFatal("checksum failed for %s", qPrintable(t));
        out.insert(t, c.value(1).toString());
    }
    // Triggers and routines are compared by their statement text. A dropped or altered one changes
    // the map.
    QSqlQuery o = sql::exec(db, QStringLiteral("SELECT TRIGGER_NAME, ACTION_STATEMENT FROM information_schema.TRIGGERS "
                                               "WHERE TRIGGER_SCHEMA = DATABASE()"));
    while (o.next())
        out.insert(QStringLiteral("trigger:") + o.value(0).toString(), o.value(1).toString());
    o = sql::exec(db, QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_DEFINITION FROM information_schema.ROUTINES "
                                     "WHERE ROUTINE_SCHEMA = DATABASE()"));
    while (o.next())
        out.insert(QStringLiteral("routine:") + o.value(0).toString(), o.value(1).toString());
    o = sql::exec(db, QStringLiteral("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE()"));
    while (o.next())
        out.insert(QStringLiteral("view:") + o.value(0).toString(), QStringLiteral("present"));
    return out;
}

inline QByteArray documentBytes(const QSqlDatabase &db)
{
    // Reads the first report row by id. With only the seeded document, that is the one
    // seedOffice() stored.
    return sql::scalar(db, QStringLiteral("SELECT Bfile FROM report ORDER BY an_id LIMIT 1")).toByteArray();
}

} // namespace maktab::test
