#include "core/Config.h"
#include "platform/Processes.h"
#include "provisioning/TMySQLServiceManager.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

namespace {

// Log lines without their "[hh:mm:ss] " prefix.
QStringList messages(const QStringList &logs)
{
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList out;
    for (const QString &l : logs) {
        QString m = l;
        m.remove(stamp);
        out << m;
    }
    return out;
}

QString adminPassword(const TMySQLServiceManager &m)
{
    QFile f(m.adminFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("password="))
            return QString::fromUtf8(line.mid(9));
    return {};
}

QSqlDatabase connectAs(const QString &name, int port, const QString &user, const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setUserName(user);
    db.setPassword(password);
    db.open();
    return db;
}

// Stops a private server left running by a failed check.
struct StopAtEnd {
    TMySQLServiceManager *m;
    ~StopAtEnd() { if (m) m->stopServer(); }
};

} // namespace

class TstProvisioning : public QObject {
    Q_OBJECT
private slots:
    void provisionsChecksStopsAndRestarts();
    void missingServerProgramEndsAtStepThree();
};

void TstProvisioning::provisionsChecksStopsAndRestarts()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    Config config(base.path() + QStringLiteral("/settings"));
    config.setDatabaseName(QStringLiteral("office_p"));
    config.setDbPassword(QStringLiteral("S3cret'pass"));

    // Another program holds the configured port: the server moves to a free one.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const int held = holder.serverPort();
    config.setPort(held);

    TMySQLServiceManager first(config, base.path());
    StopAtEnd guard{&first};
    first.Initialize();
    const QStringList log1 = messages(first.GetLogs());
    QVERIFY2(!log1.join('\n').contains(QStringLiteral("❌")), qPrintable(log1.join('\n')));
    for (const QString &step : {QStringLiteral("📍 الخطوة 1️⃣: إنشاء مجلد البيانات..."),
                                QStringLiteral("📍 الخطوة 2️⃣: إنشاء ملف الإعدادات..."),
                                QStringLiteral("📍 الخطوة 3️⃣: تهيئة قاعدة البيانات..."),
                                QStringLiteral("📍 الخطوة 4️⃣: تثبيت خدمة Windows..."),
                                QStringLiteral("📍 الخطوة 5️⃣: تشغيل خادم MySQL..."),
                                QStringLiteral("✓ تمت تهيئة قاعدة البيانات بنجاح"),
                                QStringLiteral("✓ تم إنشاء المستخدم RumoUser بنجاح"),
                                QStringLiteral("✓ تم تثبيت الخدمة MySQL_QO بنجاح"),
                                QStringLiteral("✓ تم تشغيل الخدمة MySQL_QO بنجاح")})
        QVERIFY2(log1.contains(step), qPrintable(step));
    QCOMPARE(log1.at(log1.size() - 4), QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
    // Header, and the initialisation program's output framed in the log.
    const QString rule(41, QChar(0x2550));
    QCOMPARE(log1.mid(0, 6), (QStringList{rule, QStringLiteral("🚀 بدء التثبيت والتهيئة"),
                                         QStringLiteral("المنفذ: %1").arg(first.port()),
                                         QStringLiteral("اسم الخدمة: MySQL_QO"), rule, QString()}));
    QCOMPARE(log1.last(), rule);
    const qsizetype frame = log1.indexOf(QStringLiteral("┌─ نتيجة الأمر ─────────────────────────"));
    QVERIFY(frame > 0);
    QVERIFY(log1.at(frame + 1).startsWith(QStringLiteral("│ ")));
    QVERIFY(log1.contains(QStringLiteral("└────────────────────────────────────────")));
    QVERIFY(first.port() != held);
    QCOMPARE(config.port(), first.port());
    QCOMPARE(log1.at(log1.size() - 2), QStringLiteral("المنفذ: %1").arg(first.port()));
    QVERIFY(first.isRunning());
    QVERIFY(!QFile::exists(first.serverFolder() + QStringLiteral("/init_user.sql")));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::exists(first.adminFile()));
    QCOMPARE(QFile::permissions(first.adminFile()) & others, QFileDevice::Permissions());
    QVERIFY(!adminPassword(first).isEmpty());
    QFile cnf(first.configFile());
    QVERIFY(cnf.open(QIODevice::ReadOnly));
    const QByteArray cnfText = cnf.readAll();
    QVERIFY(cnfText.contains("max_allowed_packet=64M"));
    QVERIFY(cnfText.contains(QByteArray("port=") + QByteArray::number(first.port())));

    {
        // The application account reaches its office database and nothing else.
        QSqlDatabase app = connectAs(QStringLiteral("app"), first.port(), QStringLiteral("RumoUser"),
                                   QStringLiteral("S3cret'pass"));
        QVERIFY2(app.isOpen(), qPrintable(app.lastError().text()));
        QVERIFY(QSqlQuery(app).exec(QStringLiteral("CREATE DATABASE office_p")));
        QVERIFY(!QSqlQuery(app).exec(QStringLiteral("CREATE DATABASE other_db")));
        // The root account no longer opens without a password.
        QSqlDatabase open = connectAs(QStringLiteral("noPassword"), first.port(), QStringLiteral("root"), QString());
        QVERIFY(!open.isOpen());
        app.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("app"));
    QSqlDatabase::removeDatabase(QStringLiteral("noPassword"));

    {
        // Account check: a stray password-less account and too wide rights are put right.
        QSqlDatabase admin = connectAs(QStringLiteral("admin"), first.port(), QStringLiteral("root"), adminPassword(first));
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("CREATE USER 'stray'@'%'")));
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'%'")));
        QString error;
        QVERIFY2(first.Verifier_les_User(&error), qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("SELECT User, Host FROM mysql.user WHERE authentication_string = '' "
                                      "AND is_role = 'N' AND User <> 'mariadb.sys'")));
        QStringList passwordless;
        while (q.next())
            passwordless << q.value(0).toString() + '@' + q.value(1).toString();
        QVERIFY2(passwordless.isEmpty(), qPrintable(passwordless.join(", ")));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = 'mariadb.sys'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(QStringLiteral("SHOW GRANTS FOR 'RumoUser'@'%'")));
        QStringList grants;
        while (q.next())
            grants << q.value(0).toString();
        // '_' is escaped: in a grant it would match any character.
        QVERIFY2(grants.join('\n').contains(QStringLiteral("GRANT ALL PRIVILEGES ON `office\\_p`.*")), qPrintable(grants.join('\n')));
        QVERIFY2(grants.join('\n').contains(QStringLiteral("GRANT ALL PRIVILEGES ON `office\\_p\\_restore`.*")),
                 qPrintable(grants.join('\n')));
        QVERIFY2(grants.join('\n').contains(QStringLiteral("GRANT USAGE ON *.*")), qPrintable(grants.join('\n')));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));

    // A second run finds everything in place and the server running.
    TMySQLServiceManager second(config, base.path());
    second.Initialize();
    const QStringList log2 = messages(second.GetLogs());
    QVERIFY2(log2.contains(QStringLiteral("✓ قاعدة البيانات موجودة بالفعل")), qPrintable(log2.join('\n')));
    QVERIFY(!log2.contains(QStringLiteral("⏳ جاري إنشاء المستخدم RumoUser...")));
    QVERIFY(log2.contains(QStringLiteral("⚠️  الخدمة MySQL_QO موجودة بالفعل")));
    QVERIFY(log2.contains(QStringLiteral("✓ تم تخطي تثبيت الخدمة")));
    QVERIFY(log2.contains(QStringLiteral("✓ خدمة MySQL قيد التشغيل بالفعل")));
    QVERIFY(!log2.join('\n').contains(QStringLiteral("✓ تم إنشاء مجلد البيانات")));
    QCOMPARE(log2.at(log2.size() - 4), QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
    QCOMPARE(second.port(), first.port());

    // Stopped, it is started again by the next run.
    QString error;
    QVERIFY2(second.stopServer(&error), qPrintable(error));
    QVERIFY(!second.isRunning());
    QVERIFY(!TMySQLServiceManager::ping(first.port()));
    TMySQLServiceManager third(config, base.path());
    third.Initialize();
    const QStringList log3 = messages(third.GetLogs());
    QVERIFY2(log3.contains(QStringLiteral("⏳ جاري تشغيل خدمة MySQL الموقوفة...")), qPrintable(log3.join('\n')));
    QVERIFY(log3.contains(QStringLiteral("✓ تم تشغيل الخدمة MySQL_QO بنجاح")));
    QCOMPARE(log3.at(log3.size() - 4), QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
    QVERIFY(TMySQLServiceManager::ping(third.port()));
    QVERIFY2(third.stopServer(&error), qPrintable(error));
}

void TstProvisioning::missingServerProgramEndsAtStepThree()
{
    QTemporaryDir base;
    QTemporaryDir emptyBin;
    Config config(base.path() + QStringLiteral("/settings"));
    TMySQLServiceManager m(config, base.path());
    m.setProgramFolders({emptyBin.path()}, false);
    m.Initialize();
    const QStringList log = messages(m.GetLogs());
    QVERIFY(log.join('\n').contains(QStringLiteral("✓ تم إنشاء مجلد البيانات: ") + m.dataFolder()));
    QVERIFY(log.contains(QStringLiteral("✓ تم إنشاء my.ini بنجاح: ") + m.configFile()));
    QVERIFY(log.contains(QStringLiteral("📍 الخطوة 3️⃣: تهيئة قاعدة البيانات...")));
    QCOMPARE(log.last(), QStringLiteral("❌ خطأ: ❌ لم يتم العثور على ") + platform::serverProgramName());
    QVERIFY(!log.contains(QStringLiteral("📍 الخطوة 4️⃣: تثبيت خدمة Windows...")));
    QVERIFY(!m.serviceExists());
}

QTEST_GUILESS_MAIN(TstProvisioning)
#include "tst_provisioning.moc"
