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

private:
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

QTEST_MAIN(TstMaktabctl)
#include "tst_maktabctl.moc"
