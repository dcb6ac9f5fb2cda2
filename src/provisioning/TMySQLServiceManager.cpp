/*
 * Sets up, starts, stops and checks a private database server that lives under basePath/mysql.
 * Initialize() runs five steps in a fixed order: data folder, my.ini, system tables plus accounts,
 * service definition file, then start. Any step can throw StepError, which stops the steps that
 * follow and is written to FLogs. The shared state is FPort, chosen by choosePort() and recorded
 * in the service file, and Config, which holds the port, office account, password and network
 * flag. Verifier_les_User() later confirms that the running server is this workstation's own,
 * upgrades an old my.ini, resets the office accounts and removes accounts that have no password.
 */
#include "provisioning/TMySQLServiceManager.h"

#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "db/SchemaRunner.h"
#include "platform/Processes.h"
#include "provisioning/ServerCertificate.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace maktab {

namespace {

// A database name as a GRANT pattern: '_' and '%' are wildcards there.
QString grantPattern(const QString &name)
{
    QString p = name;
    // Example: "office_db" becomes "office\_db"; unescaped, the pattern would also match a
    // database such as "officeXdb".
    p.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    p.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return p;
}

// A step's failure; its text becomes the log line after "❌ خطأ: ".
class StepError : public std::runtime_error {
public:
    // The QString copy keeps the message exactly as given. what() carries a std::string conversion
    // of the same text, which Initialize uses only for exceptions that are not StepErrors.
    explicit StepError(const QString &message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// The horizontal rule, 41 copies of one character, that frames the start and end summaries in the
// log.
const QString kRule = QString(41, QChar(0x2550));
// Bounds both the wait for a started server to answer and the init-file run in
// createApplicationAccount.
constexpr int kStartTimeoutMs = 60000;

QString sqlLiteral(const QString &s)
{
    // Backslashes are escaped before quotes; in the other order the backslash added before each
    // quote would itself be doubled. Example: it's becomes 'it\'s'.
    QString out = s;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isPlainAccountName(const QString &s)
{
    // One to 80 letters, digits, underscores, dots or hyphens. The account name is spliced into
    // SQL text, so anything else is refused before any statement is built.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.\\-]{1,80}$"));
    return re.match(s).hasMatch();
}

QString randomSecret()
{
    // 57 symbols; sizeof includes the terminating NUL, hence the minus one, so bounded() picks an
    // index from 0 to 56. Each secret is 28 symbols drawn from the system random generator.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < 28; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return s;
}

// The administrator of this workstation's own server, reached on loopback.
DbParams localAdmin(int port, const QString &user, const QString &password)
{
    DbParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = port;
    p.user = user;
    p.password = password;
    // No database is selected, so the connection does not depend on the office database existing.
    p.database.clear();
    return p;
}

// Paths in my.ini are quoted so that a folder name containing spaces stays one value.
QString quotedPath(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

const QString kServeNetworkKey = QStringLiteral("OfficeServer/ServeNetwork");
// Hosts of this workstation itself: the office account needs no TLS from them.
const char *const kLocalHosts[] = {"localhost", "127.0.0.1", "::1"};

// Example: user office on host % gives 'office'@'%'.
QString account(const QString &user, const QString &host) { return sqlLiteral(user) + QLatin1Char('@') + sqlLiteral(host); }

QString canonicalFolder(const QString &path)
{
    // canonicalFilePath() resolves symbolic links and returns an empty string for a path that does
    // not exist; the cleaned original is used in that case.
    const QString c = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(c.isEmpty() ? path : c);
}

} // namespace

TMySQLServiceManager::TMySQLServiceManager(Config &config, const QString &basePath)
    : m_config(config)
    , FBasePath(QDir::cleanPath(basePath))
{
    // FPort starts as the configured port; choosePort() may move it.
    FPort = m_config.port();
}

QString TMySQLServiceManager::defaultBasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/maktab");
}

void TMySQLServiceManager::setProgramFolders(const QStringList &dirs, bool searchSystem)
{
    m_programDirs = dirs;
    // With searchSystem set, serverProgram() also looks in the bundled bin folder first and then
    // in the system search path.
    m_searchSystem = searchSystem;
}

QString TMySQLServiceManager::serverFolder() const { return FBasePath + QStringLiteral("/mysql"); }
QString TMySQLServiceManager::dataFolder() const { return serverFolder() + QStringLiteral("/data"); }
QString TMySQLServiceManager::configFile() const { return serverFolder() + QStringLiteral("/my.ini"); }
QString TMySQLServiceManager::pidFile() const { return serverFolder() + QStringLiteral("/mysqld.pid"); }
QString TMySQLServiceManager::adminFile() const { return serverFolder() + QStringLiteral("/admin.cnf"); }
// The service file is named after FServiceName and is this workstation's record of the server: its
// presence drives serviceExists() and ownsServer(), and its Port entry drives recordedPort().
QString TMySQLServiceManager::serviceFile() const { return serverFolder() + QLatin1Char('/') + FServiceName + QStringLiteral(".service"); }
QString TMySQLServiceManager::tlsFolder() const { return serverFolder() + QStringLiteral("/tls"); }
// The temporary folder sits inside the data folder, which is why my.ini lists .tmp in
// ignore-db-dirs.
QString TMySQLServiceManager::tmpFolder() const { return dataFolder() + QStringLiteral("/.tmp"); }

void TMySQLServiceManager::makeTmpFolder()
{
    // Called both before my.ini is written and before each start, so the tmpdir named in the file
    // exists whenever a server reads it; mkpath succeeds on a folder that already exists.
    QDir().mkpath(tmpFolder());
    QFile::setPermissions(tmpFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// False while the key is absent; writeConfigFile stores a value the first time it runs.
bool TMySQLServiceManager::servesOfficeNetwork() const { return m_config.value(kServeNetworkKey, false).toBool(); }
void TMySQLServiceManager::setServesOfficeNetwork(bool on) { m_config.setValue(kServeNetworkKey, on); }

QString TMySQLServiceManager::socketFile() const
{
    const QString inFolder = serverFolder() + QStringLiteral("/mysqld.sock");
    // A Unix socket path is limited to about a hundred bytes.
    if (inFolder.toLocal8Bit().size() < 100)
        return inFolder;
    // Example: a base path long enough to push the socket path to 100 bytes or more gives
    // QDir::tempPath() + "/maktab-" + the first 12 hex digits of the SHA-1 of FBasePath + ".sock".
    // The same base path always maps to the same name.
    const QByteArray h = QCryptographicHash::hash(FBasePath.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir::tempPath() + QStringLiteral("/maktab-") + QString::fromLatin1(h) + QStringLiteral(".sock");
}

QString TMySQLServiceManager::serverProgram() const
{
    QStringList dirs = m_programDirs;
    if (m_searchSystem)
        dirs.prepend(serverFolder() + QStringLiteral("/bin"));
    return platform::findProgram(platform::serverProgramName(), dirs, m_searchSystem);
}

void TMySQLServiceManager::Log(const QString &message)
{
    // Each entry is prefixed with the wall-clock time as [HH:mm:ss]; empty messages still get a
    // prefix and show as spacer lines.
    FLogs << QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ")
                 + message;
}

QStringList TMySQLServiceManager::userArgs() const
{
    // The server refuses to run as root unless told to.
    return platform::runningAsRoot() ? QStringList{QStringLiteral("--user=root")} : QStringList{};
}

// ---------------------------------------------------------------- state

bool TMySQLServiceManager::serviceExists() const { return QFile::exists(serviceFile()); }

bool TMySQLServiceManager::isRunning() const
{
    QFile f(pidFile());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A missing pid file means not running; unreadable content converts to pid 0.
    const qint64 pid = QString::fromLatin1(f.readAll()).trimmed().toLongLong();
    // Its command line names our configuration file: a reused pid is not our server.
    return platform::processAlive(pid, QStringLiteral("--defaults-file=") + configFile());
}

bool TMySQLServiceManager::ping(int port, int timeoutMs)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!s.waitForConnected(timeoutMs))
        return false;
    if (!s.waitForReadyRead(timeoutMs))
        return false;
    // read(5) returns fewer bytes when only part of the greeting has arrived, and the check below
    // then answers false.
    const QByteArray greeting = s.read(5);
    // Packet header (4 bytes) then the protocol version 10, or an error packet (0xff).
    return greeting.size() == 5 && (greeting.at(4) == 10 || static_cast<unsigned char>(greeting.at(4)) == 0xff);
}

bool TMySQLServiceManager::portBusy(int port)
{
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        // First, something already accepts connections on loopback at this port.
        if (s.waitForConnected(500))
            return true;
    }
    QTcpServer probe;
    // Second, listening on every address also catches a port held only on another interface, where
    // the loopback connect above fails.
    const bool free = probe.listen(QHostAddress::Any, quint16(port));
    probe.close();
    return !free;
}

int TMySQLServiceManager::recordedPort() const
{
    QSettings def(serviceFile(), QSettings::IniFormat);
    // 0 when there is no service file or no Port entry.
    return def.value(QStringLiteral("Service/Port"), 0).toInt();
}

void TMySQLServiceManager::recordPort()
{
    // Before installService() has written the service file there is nothing to update;
    // installService() stores FPort itself.
    if (!serviceExists())
        return;
    QSettings def(serviceFile(), QSettings::IniFormat);
    def.setValue(QStringLiteral("Service/Port"), FPort);
    def.sync();
}

void TMySQLServiceManager::choosePort()
{
    // A server of ours that is already running keeps its recorded port, even if Config names
    // another.
    if (isRunning() && recordedPort() > 0) {
        FPort = recordedPort();
    } else {
        // The configured port (3306 at first) unless another server holds it.
        int p = m_config.port();
        // Example: 3306 and 3307 busy, 3308 free gives 3308. After 65535 the search wraps to 1025,
        // and at most 200 busy ports are skipped; after that the last port reached is kept.
        for (int tries = 0; tries < 200 && portBusy(p); ++tries)
            p = p < 65535 ? p + 1 : 1025;
        FPort = p;
    }
    // The chosen port is stored in Config, so later runs and connections use it.
    if (m_config.port() != FPort)
        m_config.setPort(FPort);
}

// ---------------------------------------------------------------- steps

void TMySQLServiceManager::Initialize()
{
    // The log is rebuilt on each run, and the caller reads the outcome only from it, since
    // Initialize() returns nothing. The order matters: my.ini needs the port, initialisation runs
    // the server with my.ini, and the start uses the service file.
    FLogs.clear();
    try {
        choosePort();
        Log(kRule);
        Log(QStringLiteral("🚀 بدء التثبيت والتهيئة"));
        Log(QStringLiteral("المنفذ: ") + QString::number(FPort));
        Log(QStringLiteral("اسم الخدمة: ") + FServiceName);
        Log(kRule);
        Log(QString());

        Log(QString());
        Log(QStringLiteral("📍 الخطوة 1️⃣: إنشاء مجلد البيانات..."));
        createDataFolder();
        Log(QString());
        Log(QStringLiteral("📍 الخطوة 2️⃣: إنشاء ملف الإعدادات..."));
        writeConfigFile();
        Log(QString());
        Log(QStringLiteral("📍 الخطوة 3️⃣: تهيئة قاعدة البيانات..."));
        initialiseDatabase();
        Log(QString());
        Log(QStringLiteral("📍 الخطوة 4️⃣: تثبيت خدمة Windows..."));
        installService();
        Log(QString());
        Log(QStringLiteral("📍 الخطوة 5️⃣: تشغيل خادم MySQL..."));
        startService();

        Log(QString());
        Log(kRule);
        Log(QStringLiteral("✅ تمت جميع الخطوات بنجاح!"));
        Log(QStringLiteral("الخدمة: ") + FServiceName);
        Log(QStringLiteral("المنفذ: ") + QString::number(FPort));
        Log(kRule);
    } catch (const StepError &e) {
        Log(QStringLiteral("❌ خطأ: ") + e.text);
    } catch (const std::exception &e) {
        Log(QStringLiteral("❌ خطأ: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Log(QStringLiteral("❌ خطأ: ") + QStringLiteral("?"));
    }
}

void TMySQLServiceManager::createDataFolder()
{
    QDir dir;
    if (!QFileInfo::exists(serverFolder()) && !dir.mkpath(serverFolder()))
        throw StepError(QStringLiteral("❌ فشل إنشاء مجلد mysql"));
    // An existing data folder is kept as it is; its permissions are set only when it is created
    // here.
    if (QFileInfo::exists(dataFolder()))
        return;
    if (!dir.mkpath(dataFolder()))
        throw StepError(QStringLiteral("❌ فشل إنشاء مجلد البيانات"));
    // The data folder holds the office's data: nobody else reads it.
    QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Log(QStringLiteral("✓ تم إنشاء مجلد البيانات: ") + dataFolder());
}

void TMySQLServiceManager::writeConfigFile()
{
    const QString program = serverProgram();
    // The installation prefix: the folder above the one holding the server program.
    QString basedir = program.isEmpty() ? serverFolder() : QFileInfo(QFileInfo(program).absolutePath()).absolutePath();
    if (!basedir.endsWith(QLatin1Char('/')))
        basedir += QLatin1Char('/');
    // A server set up before the network setting existed keeps listening everywhere, as it did.
    if (!m_config.value(kServeNetworkKey).isValid())
        setServesOfficeNetwork(QFileInfo::exists(dataFolder() + QStringLiteral("/mysql")));
    ServerCertificate certificate(tlsFolder());
    QString certError;
    // A certificate failure is logged and setup goes on; the ssl lines are then left out of
    // my.ini, and only this workstation can connect.
    if (certificate.ensure(&certError))
        Log(QStringLiteral("✓ شهادة التشفير جاهزة: ") + certificate.certificateFile());
    else
        Log(QStringLiteral("⚠️  تعذر إنشاء شهادة التشفير، لن تقبل الأجهزة الأخرى: ") + certError);
    const QString port = QString::number(FPort);
    QStringList lines = {
        QStringLiteral("[mysqld]"),
        QStringLiteral("port=") + port,
        QStringLiteral("basedir=") + quotedPath(basedir),
        QStringLiteral("datadir=") + quotedPath(dataFolder()),
        QStringLiteral("socket=") + quotedPath(socketFile()),
        QStringLiteral("pid-file=") + quotedPath(pidFile()),
        QStringLiteral("log-error=") + quotedPath(serverFolder() + QStringLiteral("/error.log")),
        QStringLiteral("character-set-server=utf8mb4"),
        QStringLiteral("collation-server=utf8mb4_general_ci"),
        QStringLiteral("default-time-zone=+00:00"),
        QStringLiteral("max_allowed_packet=64M"),
        QStringLiteral("sql_mode=STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION"),
        QStringLiteral("skip-name-resolve"),
        QStringLiteral("tmpdir=") + quotedPath(tmpFolder()),
        // The temporary folder is no database.
        QStringLiteral("ignore-db-dirs=.tmp"),
        QStringLiteral("bind-address=") + (servesOfficeNetwork() ? QStringLiteral("*") : QStringLiteral("127.0.0.1")),
    };
    if (certificate.exists())
        lines << QStringLiteral("ssl-cert=") + quotedPath(certificate.certificateFile())
              << QStringLiteral("ssl-key=") + quotedPath(certificate.keyFile())
              << QStringLiteral("tls-version=TLSv1.2,TLSv1.3");
    lines << QStringList{
        QString(),
        QStringLiteral("[client]"),
        QStringLiteral("port=") + port,
        QStringLiteral("socket=") + quotedPath(socketFile()),
        QStringLiteral("default-character-set=utf8mb4"),
        QString(),
        QStringLiteral("[mysql]"),
        QStringLiteral("default-character-set=utf8mb4"),
    };
    // The folder must exist before any server reads the tmpdir line written below.
    makeTmpFolder();
    QFile f(configFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StepError(QStringLiteral("❌ فشل إنشاء my.ini: ") + f.errorString());
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    f.close();
    Log(QStringLiteral("✓ تم إنشاء my.ini بنجاح: ") + configFile());
}

void TMySQLServiceManager::runConsole(const QString &program, const QStringList &arguments,
                                      const QString &workingDir, bool *ok)
{
    // Console steps may take up to five minutes.
    const platform::RunResult r = platform::runAndWait(program, arguments, workingDir, 300000);
    if (!r.started)
        throw StepError(QStringLiteral("❌ فشل تنفيذ الأمر: ") + program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    const QStringList lines = QString::fromLocal8Bit(r.output).split(QLatin1Char('\n'));
    QStringList shown;
    // Carriage returns are stripped and trailing blank lines dropped, so output ending in CR LF
    // prints no empty boxed lines.
    for (QString l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        shown << l;
    }
    while (!shown.isEmpty() && shown.last().isEmpty())
        shown.removeLast();
    if (!shown.isEmpty()) {
        Log(QString());
        Log(QStringLiteral("┌─ نتيجة الأمر ─────────────────────────"));
        for (const QString &l : shown)
            Log(QStringLiteral("│ ") + l);
        Log(QStringLiteral("└────────────────────────────────────────"));
    }
    *ok = r.ok();
}

void TMySQLServiceManager::initialiseDatabase()
{
    const QString program = serverProgram();
    if (program.isEmpty())
        throw StepError(QStringLiteral("❌ لم يتم العثور على ") + platform::serverProgramName());
    // Existing system tables end the step at once, so createApplicationAccount() runs only on a
    // first initialisation.
    if (QFileInfo::exists(dataFolder() + QStringLiteral("/mysql"))) {
        Log(QStringLiteral("✓ قاعدة البيانات موجودة بالفعل"));
        return;
    }
    QStringList dirs = m_programDirs;
    // The install tool is looked for first beside the server program, so the two come from the
    // same installation.
    dirs.prepend(QFileInfo(program).absolutePath());
    const QString installDb = platform::findProgram(platform::installDbProgramName(), dirs, m_searchSystem);
    if (installDb.isEmpty())
        throw StepError(QStringLiteral("❌ لم يتم العثور على ") + platform::installDbProgramName());

    Log(QStringLiteral("⏳ جاري تهيئة قاعدة البيانات..."));
    QStringList args{QStringLiteral("--defaults-file=") + configFile(), QStringLiteral("--datadir=") + dataFolder(),
                     QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")};
    args << userArgs();
    bool ok = false;
    runConsole(installDb, args, serverFolder(), &ok);
    // A zero exit status alone is not enough: the mysql folder must exist as well.
    if (!ok || !QFileInfo::exists(dataFolder() + QStringLiteral("/mysql"))) {
        // A half-initialised folder would pass for a finished one at the next run.
        QDir(dataFolder() + QStringLiteral("/mysql")).removeRecursively();
        throw StepError(QStringLiteral("❌ فشل تهيئة قاعدة البيانات"));
    }
    Log(QStringLiteral("✓ تمت تهيئة قاعدة البيانات بنجاح"));
    createApplicationAccount();
}

void TMySQLServiceManager::writeAdminFile(const QString &password, const QString &path, const QString &user)
{
    // An empty path means the standard administrator file; giveAdministratorPassword passes a
    // pending path instead.
    const QString target = path.isEmpty() ? adminFile() : path;
    const QByteArray text = QByteArrayLiteral("[client]\nuser=") + user.toUtf8() + QByteArrayLiteral("\npassword=")
                            + password.toUtf8() + '\n';
    if (!platform::writePrivateFile(target, text))
        throw StepError(QStringLiteral("❌ فشل إنشاء ملف المسؤول: ") + target);
}

bool TMySQLServiceManager::readAdminFile(QString *user, QString *password) const
{
    QFile f(adminFile());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *user = QStringLiteral("root");
    password->clear();
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("user"))
            *user = value;
        else if (key == QLatin1String("password"))
            *password = value;
    }
    return true;
}

QString TMySQLServiceManager::nativePasswordHash(const QString &password)
{
    // SHA-1 of the UTF-8 password, then SHA-1 of that digest, written as 40 uppercase hex digits
    // after '*': the stored form that IDENTIFIED BY PASSWORD accepts.
    const QByteArray once = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha1);
    return QLatin1Char('*') + QString::fromLatin1(twice.toHex().toUpper());
}

void TMySQLServiceManager::createApplicationAccount()
{
    Log(QStringLiteral("⏳ جاري إنشاء المستخدم RumoUser..."));
    const QString user = m_config.dbUser();
    const QString database = m_config.databaseName();
    if (!isPlainAccountName(user) || !db::isValidDatabaseName(database))
        throw StepError(QStringLiteral("❌ اسم الحساب أو قاعدة البيانات غير صالح"));
    // A new office gets its own database password; one already stored (an office
    // joining its existing workstations) stays.
    if (!m_config.hasDbPassword()) {
        // The office password goes into Config before any SQL is built, so the accounts below are
        // made with it.
        m_config.setDbPassword(randomSecret());
        Log(QStringLiteral("✓ تم إنشاء كلمة مرور قاعدة بيانات المكتب"));
    }
    const QString adminPassword = randomSecret();
    // The administrator file is written before the server sets that password, so the password is
    // already on disk whenever an account uses it.
    writeAdminFile(adminPassword);

    // Only password hashes go into the file; it is removed once the server has read it.
    const QString adminHash = sqlLiteral(nativePasswordHash(adminPassword));
    QStringList sqlLines{QStringLiteral("SET NAMES utf8mb4;")};
    for (const QString &st : officeAccountStatements(user, database, nativePasswordHash(m_config.dbPassword())))
        sqlLines << st + QLatin1Char(';');
    // Each loopback root account gets the new administrator password; IF EXISTS skips hosts the
    // fresh installation has no account for.
    for (const char *host : kLocalHosts)
        sqlLines << QStringLiteral("ALTER USER IF EXISTS 'root'@'%1' IDENTIFIED BY PASSWORD %2;")
                        .arg(QLatin1String(host), adminHash);
    // SHUTDOWN ends the init run, so runAndWait returns instead of waiting out its timeout.
    sqlLines << QStringLiteral("FLUSH PRIVILEGES;") << QStringLiteral("SHUTDOWN;");
    const QString initFile = serverFolder() + QStringLiteral("/init_user.sql");
    if (!platform::writePrivateFile(initFile, (sqlLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        throw StepError(QStringLiteral("❌ فشل إنشاء ملف ") + initFile);

    // The server runs the file and stops by itself; no network while it does.
    QStringList args{QStringLiteral("--defaults-file=") + configFile(), QStringLiteral("--datadir=") + dataFolder(),
                     QStringLiteral("--init-file=") + initFile,
                     QStringLiteral("--log-error=") + serverFolder() + QStringLiteral("/init_user.log"),
                     QStringLiteral("--skip-networking")};
    args << userArgs();
    // This run uses --skip-networking, so the accounts are set while no other host can connect.
    const platform::RunResult r = platform::runAndWait(serverProgram(), args, serverFolder(), kStartTimeoutMs);
    // The file is removed before the result is checked, so the password hashes are not left on
    // disk even when the run fails.
    QFile::remove(initFile);
    if (!r.started)
        throw StepError(QStringLiteral("فشل تشغيل ") + platform::serverProgramName() + QStringLiteral(": ") + r.error);
    if (!r.ok())
        throw StepError(QStringLiteral("❌ فشل إنشاء المستخدم RumoUser"));
    Log(QStringLiteral("✓ تم إنشاء المستخدم RumoUser بنجاح"));
}

void TMySQLServiceManager::installService()
{
    const QString program = serverProgram();
    if (program.isEmpty())
        throw StepError(QStringLiteral("❌ لم يتم العثور على ") + platform::serverProgramName());
    // An existing service file is kept unchanged; its recorded port is refreshed later by
    // recordPort() when the server starts.
    if (serviceExists()) {
        Log(QStringLiteral("⚠️  الخدمة ") + FServiceName + QStringLiteral(" موجودة بالفعل"));
        Log(QStringLiteral("✓ تم تخطي تثبيت الخدمة"));
        return;
    }
    Log(QStringLiteral("⏳ جاري تثبيت خدمة Windows: ") + FServiceName);
    {
        // The scope ends before the step is logged, so QSettings has written and checked the file
        // by then.
        QSettings def(serviceFile(), QSettings::IniFormat);
        def.setValue(QStringLiteral("Service/Name"), FServiceName);
        def.setValue(QStringLiteral("Service/Program"), program);
        def.setValue(QStringLiteral("Service/DefaultsFile"), configFile());
        def.setValue(QStringLiteral("Service/DataDir"), dataFolder());
        def.setValue(QStringLiteral("Service/Port"), FPort);
        def.sync();
        if (def.status() != QSettings::NoError)
            throw StepError(QStringLiteral("❌ فشل تثبيت الخدمة ") + FServiceName);
    }
    Log(QStringLiteral("✓ تم تثبيت الخدمة ") + FServiceName + QStringLiteral(" بنجاح"));
}

bool TMySQLServiceManager::startServer(QString *error)
{
    // A server that is already running counts as started; it is not restarted with new arguments.
    if (isRunning())
        return true;
    const QString program = serverProgram();
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("server program not found");
        return false;
    }
    QStringList args{QStringLiteral("--defaults-file=") + configFile(), QStringLiteral("--datadir=") + dataFolder(),
                     QStringLiteral("--port=") + QString::number(FPort)};
    args << userArgs();
    // The server gets the data folder and port on its command line as well as in my.ini.
    makeTmpFolder();
    qint64 pid = 0;
    QString why;
    if (!platform::startDetached(program, args, serverFolder(), &pid, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // The port is recorded once the process is started, before it answers, so a server that is
    // still starting up is found on its real port.
    recordPort();
    // It answers within a fraction of a second, longer after a crash recovery.
    QDeadlineTimer deadline(kStartTimeoutMs);
    // Polls about every 100 ms with a 500 ms ping until the deadline. A process that has already
    // exited ends the wait at once with its own message.
    while (!deadline.hasExpired()) {
        if (ping(FPort, 500))
            return true;
        if (!platform::processAlive(pid)) {
            if (error)
                *error = QStringLiteral("the server stopped at once");
            return false;
        }
        QThread::msleep(100);
    }
    if (error)
        *error = QStringLiteral("the server did not answer");
    return false;
}

void TMySQLServiceManager::startService()
{
    if (serverProgram().isEmpty())
        throw StepError(QStringLiteral("❌ لم يتم العثور على ") + platform::serverProgramName());
    Log(QStringLiteral("⏳ جاري التحقق من حالة خدمة MySQL..."));
    const bool exists = serviceExists();
    if (exists && isRunning()) {
        Log(QStringLiteral("✓ خدمة MySQL قيد التشغيل بالفعل"));
        return;
    }
    QString why;
    // Both branches start the server the same way and differ only in what they log.
    if (exists) {
        Log(QStringLiteral("⏳ جاري تشغيل خدمة MySQL الموقوفة..."));
        if (startServer(&why)) {
            Log(QStringLiteral("✓ تم تشغيل الخدمة ") + FServiceName + QStringLiteral(" بنجاح"));
            return;
        }
        Log(QStringLiteral("⚠️  فشل تشغيل الخدمة. تأكد من تشغيل البرنامج كمسؤول"));
    } else {
        Log(QStringLiteral("⏳ جاري تشغيل خادم MySQL في الخلفية..."));
        if (startServer(&why)) {
            Log(QStringLiteral("✓ تم تشغيل خادم MySQL بنجاح على المنفذ ") + QString::number(FPort));
            return;
        }
    }
    // A server that does not run is not a success: show why from its own log.
    QFile log(serverFolder() + QStringLiteral("/error.log"));
    if (log.open(QIODevice::ReadOnly)) {
        const QStringList tail = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Only the last five non-empty lines are shown. Example: 12 lines give indices 7 to 11.
        for (int i = std::max<qsizetype>(0, tail.size() - 5); i < tail.size(); ++i)
            Log(QStringLiteral("│ ") + tail.at(i));
    }
    throw StepError(QStringLiteral("❌ فشل تشغيل خادم MySQL") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

bool TMySQLServiceManager::stopServer(QString *error)
{
    if (!isRunning())
        return true;
    // The pid is read before shutdown so the wait below can follow that process.
    QFile f(pidFile());
    qint64 pid = 0;
    if (f.open(QIODevice::ReadOnly))
        pid = QString::fromLatin1(f.readAll()).trimmed().toLongLong();
    // The admin tool is looked for beside the server program, then in the given folders, then in
    // the system path.
    const QString admin = platform::findProgram(platform::adminProgramName(),
                                                QStringList{QFileInfo(serverProgram()).absolutePath()} + m_programDirs,
                                                true);
    if (admin.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 not found").arg(platform::adminProgramName());
        return false;
    }
    // The recorded port is preferred over FPort, since it is where the running server listens.
    const int port = recordedPort() > 0 ? recordedPort() : FPort;
    // The password stays in the 0600 option file; the command line carries none.
    const platform::RunResult r = platform::runAndWait(
        admin,
        {QStringLiteral("--defaults-extra-file=") + adminFile(), QStringLiteral("--protocol=tcp"),
         QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=") + QString::number(port),
         QStringLiteral("shutdown")},
        serverFolder(), 60000);
    if (!r.ok()) {
        if (error)
            *error = QString::fromLocal8Bit(r.output).trimmed() + r.error;
        return false;
    }
    QDeadlineTimer deadline(60000);
    // Waits up to 60 s for the process to exit. Success means it is gone, not just that the
    // shutdown command was accepted.
    while (!deadline.hasExpired() && platform::processAlive(pid))
        QThread::msleep(100);
    return !platform::processAlive(pid);
}

// ---------------------------------------------------------------- account check

QStringList TMySQLServiceManager::officeAccountStatements(const QString &user, const QString &database,
                                                          const QString &hash)
{
    // Four statements for each of four hosts, sixteen in all. CREATE ... IF NOT EXISTS followed by
    // ALTER means an existing account also gets the current password and TLS rule. The same list
    // goes into the init file and is run again by checkOwnAccounts().
    const QString h = sqlLiteral(hash);
    QStringList out;
    auto add = [&](const QString &host, const char *tls) {
        const QString a = account(user, host);
        out << QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY PASSWORD %2").arg(a, h)
            << QStringLiteral("ALTER USER %1 IDENTIFIED BY PASSWORD %2 REQUIRE %3").arg(a, h, QLatin1String(tls))
            << QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO %2").arg(grantPattern(database), a)
            // Restores load into a scratch database beside the office before swapping it in.
            << QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO %2")
                   .arg(grantPattern(db::restoreScratchName(database)), a);
    };
    for (const char *host : kLocalHosts)
        add(QLatin1String(host), "NONE");
    // Every other host reaches the office only through TLS.
    add(QStringLiteral("%"), "SSL");
    return out;
}

bool TMySQLServiceManager::ownsServer(QStringList *findings) const
{
    bool own = true;
    auto found = [&](const QString &what) {
        own = false;
        if (findings)
            *findings << what;
    };
    // Without a service file nothing else can be compared, so the check stops here. Every other
    // mismatch is collected before answering.
    if (!serviceExists()) {
        found(QStringLiteral("لا يوجد تعريف لخادم هذا الجهاز: ") + serviceFile());
        return false;
    }
    // Example: a Config port of 3307 and a recorded 3306 give a finding naming both.
    if (recordedPort() != m_config.port())
        found(QStringLiteral("المنفذ %1 ليس منفذ خادم هذا الجهاز (%2)").arg(m_config.port()).arg(recordedPort()));
    if (!isRunning())
        found(QStringLiteral("ملف العملية لا يدل على خادم هذا الجهاز قيد التشغيل: ") + pidFile());
    if (!QFile::exists(adminFile()))
        found(QStringLiteral("لا يوجد ملف المسؤول: ") + adminFile());
    return own;
}

void TMySQLServiceManager::upgradeConfig()
{
    QFile f(configFile());
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = f.readAll();
    f.close();
    // Each key is searched with its leading newline; the file always starts with [mysqld], so a
    // key line is never the first line.
    const bool tls = text.contains("\nssl-cert=");
    const bool ownTmp = text.contains("\ntmpdir=");
    if (tls && ownTmp)
        return;
    // Written by an older version: without TLS other hosts cannot come in, without
    // its own temporary folder another server's start breaks running queries.
    // The server starts again with the new file once.
    try {
        writeConfigFile();
    } catch (const StepError &e) {
        m_findings << e.text;
        return;
    }
    QString why;
    // The server is restarted only when a certificate exists or the old file already had one. &&
    // stops at the first failure, so a failed stop means no start, and why holds the reason.
    const bool restarted = (tls || ServerCertificate(tlsFolder()).exists()) && stopServer(&why) && startServer(&why);
    // One finding is recorded for each thing that was missing, each with the same restart outcome.
    if (!tls)
        m_findings << (restarted ? QStringLiteral("أعيد تشغيل خادم هذا الجهاز بالتشفير")
                                 : QStringLiteral("تعذر تشغيل خادم هذا الجهاز بالتشفير: ") + why);
    if (!ownTmp)
        m_findings << (restarted ? QStringLiteral("أعيد تشغيل خادم هذا الجهاز بمجلد مؤقت خاص به")
                                 : QStringLiteral("تعذر تشغيل خادم هذا الجهاز بمجلد مؤقت خاص به: ") + why);
}

bool TMySQLServiceManager::renewOfficePassword(QString *error)
{
    const QString old = m_config.dbPassword();
    // The new password is stored in Config first because the account check sets the server to
    // whatever Config holds.
    m_config.setDbPassword(randomSecret());
    // The account check sets the office account to the password of the settings.
    QString why;
    // Success needs the check to reach the accounts and every statement in it to succeed;
    // Verifier_les_User() can return true while reporting failures in why.
    if (Verifier_les_User(&why) && why.isEmpty())
        return true;
    m_config.setDbPassword(old);
    // Put the server back on the old password too.
    Verifier_les_User();
    if (error)
        *error = why.isEmpty() ? m_findings.join(QLatin1Char('\n')) : why;
    return false;
}

bool TMySQLServiceManager::Verifier_les_User(QString *error)
{
    m_findings.clear();
    auto report = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString user = m_config.dbUser();
    const QString database = m_config.databaseName();
    // Both names are checked before any SQL is built.
    if (!isPlainAccountName(user) || !db::isValidDatabaseName(database))
        return report(QStringLiteral("invalid account or database name"));
    // A server this workstation did not set up is another administrator's: no account is touched.
    if (!ownsServer(&m_findings))
        return report(m_findings.join(QLatin1Char('\n')));
    // An outdated my.ini is rewritten, and the server restarted, before the accounts are touched.
    upgradeConfig();
    QString adminUser = QStringLiteral("root");
    QString adminPassword;
    // When the file cannot be read, root with an empty password is tried.
    readAdminFile(&adminUser, &adminPassword);

    static int counter = 0;
    // Each call registers its connection under a new name, since QSqlDatabase keeps connections in
    // one registry by name.
    const QString conn = QStringLiteral("maktab_account_check_%1").arg(++counter);
    bool checked = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn);
        // The connection goes to the recorded port, where this workstation's server was started.
        setOfficeParams(db, localAdmin(recordedPort(), adminUser, adminPassword), 3);
        if (!db.open()) {
            m_findings << QStringLiteral("تعذر الاتصال بخادم هذا الجهاز بحساب المسؤول");
            report(db.lastError().text());
        } else {
            // The data folder tells the server apart from another one that took the port.
            QString datadir;
            {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT @@datadir")) && q.next())
                    datadir = q.value(0).toString();
            }
            // Example: a server started from another folder that happens to hold the port reports
            // a different @@datadir and is left untouched.
            if (canonicalFolder(datadir) != canonicalFolder(dataFolder())) {
                m_findings << QStringLiteral("الخادم على المنفذ %1 يستعمل مجلد بيانات آخر: %2").arg(recordedPort()).arg(datadir);
                report(m_findings.join(QLatin1Char('\n')));
            } else {
                checked = true;
                QStringList failures;
                checkOwnAccounts(conn, adminUser, adminPassword, &failures);
                if (error)
                    *error = failures.join(QLatin1Char('\n'));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    // true means the accounts were checked; problems found during the check come back in error,
    // not in the return value.
    return checked;
}

void TMySQLServiceManager::checkOwnAccounts(const QString &connection, const QString &adminUser,
                                            const QString &adminPassword, QStringList *failures)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // Each failing statement adds its error to failures and the rest still run.
    auto run = [&](const QString &statement) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            *failures << q.lastError().text();
            return false;
        }
        return true;
    };
    const QString user = m_config.dbUser();
    const QString database = m_config.databaseName();
    // Too wide rights are taken back first; the statements below give the right ones.
    QStringList officeHosts{QStringLiteral("%")};
    for (const char *host : kLocalHosts)
        officeHosts << QLatin1String(host);
    for (const QString &host : officeHosts)
        QSqlQuery(db).exec(QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(account(user, host)));
    // After the revoke, the statements give back exactly the office rights and set the current
    // password and TLS rule.
    for (const QString &st : officeAccountStatements(user, database, nativePasswordHash(m_config.dbPassword())))
        run(st);

    // Accounts that open without a password, except the server's own (locked
    // internal accounts, roles).
    QList<QPair<QString, QString>> open;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral(
                "SELECT User, Host FROM mysql.global_priv "
                "WHERE IFNULL(JSON_VALUE(Priv, '$.authentication_string'), '') = '' "
                "AND IFNULL(JSON_VALUE(Priv, '$.plugin'), 'mysql_native_password') "
                "    IN ('mysql_native_password', 'mysql_old_password') "
                "AND JSON_VALUE(Priv, '$.auth_or') IS NULL "
                "AND IFNULL(JSON_VALUE(Priv, '$.account_locked'), 'false') <> 'true' "
                "AND IFNULL(JSON_VALUE(Priv, '$.is_role'), 'false') <> 'true' "
                "AND User <> 'mariadb.sys'"))) {
            while (q.next())
                open << qMakePair(q.value(0).toString(), q.value(1).toString());
        } else {
            *failures << q.lastError().text();
        }
    }
    bool administratorOpen = false;
    // Only the administrator on a loopback host survives this, and it gets a password below; every
    // other passwordless account, such as an anonymous one or root on '%', is dropped.
    for (const auto &[u, h] : open) {
        const bool localHost = std::any_of(std::begin(kLocalHosts), std::end(kLocalHosts),
                                           [&](const char *l) { return h == QLatin1String(l); });
        if (u == adminUser && localHost) {
            administratorOpen = true;
            continue;
        }
        run(QStringLiteral("DROP USER %1").arg(account(u, h)));
    }
    if (administratorOpen)
        giveAdministratorPassword(connection, adminUser, adminPassword, failures);
    // Runs last, after any administrator password change.
    run(QStringLiteral("FLUSH PRIVILEGES"));
}

bool TMySQLServiceManager::giveAdministratorPassword(const QString &connection, const QString &adminUser,
                                                     const QString &adminPassword, QStringList *failures)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // The administrator's accounts on this workstation, each named; those that
    // have no password yet get the new one.
    QStringList hosts;
    {
        QSqlQuery q(db);
        // Only loopback accounts of the administrator that still lack a password are picked up.
        q.prepare(QStringLiteral("SELECT Host FROM mysql.global_priv WHERE User = ? "
                                 "AND IFNULL(JSON_VALUE(Priv, '$.authentication_string'), '') = '' "
                                 "AND Host IN ('localhost', '127.0.0.1', '::1')"));
        q.addBindValue(adminUser);
        if (!q.exec()) {
            *failures << q.lastError().text();
            return false;
        }
        while (q.next())
            hosts << q.value(0).toString();
    }
    // The password of the administrator file when it has one (this connection proved it), else a new one.
    const bool fresh = adminPassword.isEmpty();
    const QString secret = fresh ? randomSecret() : adminPassword;
    const QString pending = adminFile() + QStringLiteral(".new");
    // A new secret goes to a pending file before any account changes, so it is on disk before the
    // server requires it.
    if (fresh) {
        try {
            writeAdminFile(secret, pending, adminUser);
        } catch (const StepError &e) {
            *failures << e.text;
            return false;
        }
    }
    QStringList changed;
    // The hosts actually changed are remembered so a failure can set just those back.
    for (const QString &host : hosts) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("ALTER USER %1 IDENTIFIED BY PASSWORD %2")
                       .arg(account(adminUser, host), sqlLiteral(nativePasswordHash(secret)))))
            changed << host;
        else
            *failures << q.lastError().text();
    }
    // Kept only once a new connection opens with it.
    bool proved = false;
    {
        // A separate connection name, so the checking connection stays open alongside it.
        const QString probeName = connection + QStringLiteral("_probe");
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), probeName);
            setOfficeParams(probe, localAdmin(recordedPort(), adminUser, secret), 3);
            // The probe must open a fresh session with the new secret before anything is kept.
            proved = probe.open();
            probe.close();
        }
        QSqlDatabase::removeDatabase(probeName);
    }
    // rename() replaces the file in one step: there is always a whole administrator file.
    if (proved && (!fresh || std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(adminFile()).constData()) == 0))
        return true;
    // Not proved: the accounts go back to how they were, the old file stays.
    for (const QString &host : changed)
        QSqlQuery(db).exec(QStringLiteral("ALTER USER %1 IDENTIFIED BY PASSWORD ''").arg(account(adminUser, host)));
    // The pending file is removed whether or not it was written.
    QFile::remove(pending);
    *failures << QStringLiteral("the administrator's new password was refused; left as it was");
    return false;
}

} // namespace maktab
