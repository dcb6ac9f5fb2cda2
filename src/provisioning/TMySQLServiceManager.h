#pragma once
// Not a window: sets up, starts and stops this workstation's private database server.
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
    QString tlsFolder() const;      // B/mysql/tls: the server's certificate and key (0700)
    // B/mysql/data/.tmp (0700): the server's own temporary folder. A server deletes
    // every #sql* file of its temporary folder when it starts, so a shared one lets
    // any other server starting on this machine break the office's running queries.
    QString tmpFolder() const;

    // Whether the server listens on the office network (all addresses) or on
    // 127.0.0.1 only. A new office starts without; a server set up before this
    // setting existed keeps listening as it did. Takes effect at the next start.
    bool servesOfficeNetwork() const;
    void setServesOfficeNetwork(bool on);

    QString serverProgram() const;

    bool serviceExists() const;
    // The pid file names a live server process.
    bool isRunning() const;
    // A database server answers on 127.0.0.1:`port`.
    static bool ping(int port, int timeoutMs = 1000);
    // Something already listens on `port` (or it cannot be bound).
    static bool portBusy(int port);

    // The port this workstation's own server was set up with; 0 when it has none.
    int recordedPort() const;

    // Starts the private server detached and waits until it answers; true when it does.
    bool startServer(QString *error = nullptr);
    // Asks the private server to stop and waits for its process to end.
    bool stopServer(QString *error = nullptr);

    // Whether the server answering on the configured port is the one this
    // workstation set up: its definition, its recorded port, its live pid file and
    // its administrator file all agree. Adds what it found to `findings`.
    bool ownsServer(QStringList *findings) const;

    // Account check, only on the server this workstation set up (anything else is
    // left untouched and only reported in findings()): the office account exists
    // with the configured password and every privilege on the office database only,
    // for this workstation without TLS and for other hosts with TLS only; no other
    // account without a password remains, except the server's own internal ones;
    // an administrator without a password gets one, kept in the administrator file
    // only once a new connection proved it; a server set up without TLS starts
    // again with it. False when nothing was checked.
    bool Verifier_les_User(QString *error = nullptr);
    const QStringList &findings() const { return m_findings; }

    // Creates or puts right the office account `user` (password hash `hash`) with
    // its rights on `database` and its restore scratch database.
    static QStringList officeAccountStatements(const QString &user, const QString &database, const QString &hash);

    // Gives the office account a new random password, on this workstation's own
    // server and in the settings; the settings keep the old one when the server
    // could not be changed. Other workstations are asked for it at their next start.
    bool renewOfficePassword(QString *error = nullptr);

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
    void writeAdminFile(const QString &password, const QString &path = QString(),
                        const QString &user = QStringLiteral("root"));
    void upgradeConfig();
    void makeTmpFolder();
    void checkOwnAccounts(const QString &connection, const QString &adminUser, const QString &adminPassword,
                          QStringList *failures);
    bool giveAdministratorPassword(const QString &connection, const QString &adminUser, const QString &adminPassword,
                                   QStringList *failures);
    bool readAdminFile(QString *user, QString *password) const;
    void recordPort();

    Config &m_config;
    int FPort = 3306;
    QString FServiceName = QStringLiteral("MySQL_QO");
    QString FBasePath;
    QStringList FLogs;
    QStringList m_findings;
    QStringList m_programDirs;
    bool m_searchSystem = true;
};

} // namespace maktab
