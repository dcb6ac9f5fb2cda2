#pragma once
#include <QString>
#include <QStringList>

namespace maktab {

class Config;

// Sets up and runs this workstation's own database server: a private MariaDB
// server below the base folder B (B/mysql holds its configuration, data folder,
// pid file and socket), with its own port, started detached and stopped with
// the administration program. The "service" is the server's definition file;
// it is running when its pid file names a live server process.
class TMySQLServiceManager {
public:
    explicit TMySQLServiceManager(Config &config, const QString &basePath = defaultBasePath());

    // Maktab's data folder: ~/.local/share/maktab on Linux.
    static QString defaultBasePath();

    // Looks for the server programs only in `dirs` (and, with `searchSystem`, on the system).
    void setProgramFolders(const QStringList &dirs, bool searchSystem);

    // Runs the five steps; never raises: a failed step ends the run with a log line.
    void Initialize();
    const QStringList &GetLogs() const { return FLogs; }

    int port() const { return FPort; }
    QString serviceName() const { return FServiceName; }
    QString basePath() const { return FBasePath; }
    QString serverFolder() const;   // B/mysql
    QString dataFolder() const;     // B/mysql/data
    QString configFile() const;     // B/mysql/my.ini
    QString pidFile() const;
    QString socketFile() const;
    QString adminFile() const;      // 0600 client option file with the administrator's password
    QString serviceFile() const;    // the private server's definition

    QString serverProgram() const;

    bool serviceExists() const;
    // The pid file names a live server process.
    bool isRunning() const;
    // A database server answers on 127.0.0.1:`port`.
    static bool ping(int port, int timeoutMs = 1000);
    // Something already listens on `port` (or it cannot be bound).
    static bool portBusy(int port);

    // Starts the private server detached and waits until it answers; true when it does.
    bool startServer(QString *error = nullptr);
    // Asks the private server to stop and waits for its process to end.
    bool stopServer(QString *error = nullptr);

    // Account check of the local server: the application account exists with the
    // configured password and every privilege on the office database only; no
    // account without a password remains, except the server's own internal ones;
    // the account connected as is never dropped (it gets a password instead).
    // Connects as the administrator of the private server, or as "root" without a
    // password when no administrator file exists. False when it could not connect.
    bool Verifier_les_User(QString *error = nullptr);

    // "*" + hex SHA1(SHA1(password)): the server's native password hash.
    static QString nativePasswordHash(const QString &password);

private:
    void Log(const QString &message);
    void choosePort();
    void createDataFolder();
    void writeConfigFile();
    void initialiseDatabase();
    void createApplicationAccount();
    void installService();
    void startService();
    void runConsole(const QString &program, const QStringList &arguments, const QString &workingDir,
                    bool *ok);
    QStringList userArgs() const;
    void writeAdminFile(const QString &password);
    bool readAdminFile(QString *user, QString *password) const;
    void recordPort();
    int recordedPort() const;

    Config &m_config;
    int FPort = 3306;
    QString FServiceName = QStringLiteral("MySQL_QO");
    QString FBasePath;
    QStringList FLogs;
    QStringList m_programDirs;
    bool m_searchSystem = true;
};

} // namespace maktab
