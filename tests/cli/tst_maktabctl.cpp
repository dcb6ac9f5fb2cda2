#include "core/Sql.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

class TstMaktabctl : public QObject {
    Q_OBJECT
private slots:
    void createTwice();
    void badConnectionFails();
    void backupRestoreRoundTrip();
    void brokenRestoreLeavesDatabase();

private:
    QStringList connectionArgs(const DbParams &p);
    int ctl(const QStringList &args, QString *out = nullptr, QString *err = nullptr);
    QTemporaryDir m_dir;
};

int TstMaktabctl::ctl(const QStringList &args, QString *out, QString *err)
{
    QProcess p;
    p.start(qEnvironmentVariable("MAKTAB_BIN_DIR") + QStringLiteral("/maktabctl"), args);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TstMaktabctl::createTwice()
{
    const DbParams server = test::serverParams();
    const QString name = QStringLiteral("ctl_%1").arg(QCoreApplication::applicationPid());
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    QFile f(pwFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(server.password.toUtf8() + "\n");
    f.close();
    const QStringList args{QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("--host"), server.host,
                           QStringLiteral("--port"), QString::number(server.port), QStringLiteral("--user"),
                           server.user, QStringLiteral("--password-file"), pwFile, QStringLiteral("--database"), name};
    QString out, err;
    QCOMPARE(ctl(args, &out, &err), 0);

    DbParams p = server;
    p.database = name;
    QSqlDatabase db = test::openConnection(p, QStringLiteral("ctl"));
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('marker', '')"));

    QVERIFY(ctl(args, &out, &err) != 0);
    QVERIFY2(err.contains(QStringLiteral("already exists")), qPrintable(err));
    // The second run left the database untouched.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM client WHERE Cl_Nom = 'marker'")).toInt(), 1);
}

void TstMaktabctl::badConnectionFails()
{
    const DbParams server = test::serverParams();
    const QString pwFile = m_dir.filePath(QStringLiteral("wrong"));
    QFile f(pwFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not-the-password");
    f.close();
    QString out, err;
    const int status = ctl({QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("--port"),
                            QString::number(server.port), QStringLiteral("--password-file"), pwFile,
                            QStringLiteral("--database"), QStringLiteral("never_made")},
                           &out, &err);
    QVERIFY(status != 0);
    QVERIFY2(err.contains(QStringLiteral("Access denied")), qPrintable(err));
    QCOMPARE(ctl({QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("--database"),
                  QStringLiteral("bad`name")}, &out, &err), 2);
}

QStringList TstMaktabctl::connectionArgs(const DbParams &p)
{
    const QString pwFile = m_dir.filePath(QStringLiteral("server password"));
    QFile f(pwFile);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the password file");
    f.write(p.password.toUtf8() + "\n");
    return {QStringLiteral("--host"), p.host, QStringLiteral("--port"), QString::number(p.port),
            QStringLiteral("--user"), p.user, QStringLiteral("--password-file"), pwFile,
            QStringLiteral("--database"), p.database};
}

void TstMaktabctl::backupRestoreRoundTrip()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES (?, ?)"),
              {QStringLiteral("زبون قديم"), QStringLiteral("أحمد")});
    const QByteArray doc = QByteArray(300000, '\0') + QByteArray("\r\n'\"\\;\x1a end");
    sql::exec(db, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) VALUES (1, 'doc', 'doc.docx', ?)"),
              {doc});
    const QString file = m_dir.filePath(QStringLiteral("نسخة ليلية/office backup.qod"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));

    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), file} + connectionArgs(p), &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("backup written")), qPrintable(out + err));

    sql::exec(db, QStringLiteral("UPDATE client SET Cl_Nom = 'changed'"));
    sql::exec(db, QStringLiteral("DELETE FROM report"));

    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), file} + connectionArgs(p), &out, &err), 0);
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Cl_Nom FROM client")).toString(), QStringLiteral("زبون قديم"));
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Bfile FROM report")).toByteArray(), doc);

    // Onto a server without the office database: it is created, then filled.
    DbParams fresh = p;
    fresh.database = p.database + QStringLiteral("_new");
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), file} + connectionArgs(fresh), &out, &err), 0);
    QSqlDatabase other = test::openConnection(fresh, QStringLiteral("fresh"));
    QCOMPARE(sql::scalar(other, QStringLiteral("SELECT Cl_Nom FROM vclients")).toString(), QStringLiteral("زبون قديم"));
}

void TstMaktabctl::brokenRestoreLeavesDatabase()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    const QString file = m_dir.filePath(QStringLiteral("base.qod"));
    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), file} + connectionArgs(p), &out, &err), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // Cut inside the statement that fills the accounts.
    const QString cut = m_dir.filePath(QStringLiteral("cut.qod"));
    QFile c(cut);
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write(whole.left(whole.indexOf("INSERT INTO `user`") + 40));
    c.close();
    sql::exec(db, QStringLiteral("UPDATE `user` SET Us_Nom = 'kept'"));

    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), cut} + connectionArgs(p), &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("left as it was")) && err.contains(QStringLiteral("ERROR")), qPrintable(err));
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM `user` WHERE Us_Nom = 'kept'")).toInt(), 2);
    QCOMPARE(ctl({QStringLiteral("restore")}, &out, &err), 2);
}

QTEST_MAIN(TstMaktabctl)
#include "tst_maktabctl.moc"
