#pragma once
#include <QObject>
#include <QProcess>
#include <QString>
#include <atomic>
#include <memory>

class QTemporaryDir;

namespace maktab {

// The word processor (LibreOffice Writer) driven as a process: empty documents,
// conversions by file name, and editing sessions in a window of its own.
// MAKTAB_WORD_PROCESSOR names another program with the same command line
// (tests put a stand-in there).
class WordProcessor {
public:
    // The program to start; empty when none is installed.
    static QString program();
    static bool available() { return !program().isEmpty(); }

    // The user's words when the word processor cannot be started.
    static QString startFailedText();

    // Writes an empty right-to-left document to `path`, in the format its name ends with.
    static bool createEmpty(const QString &path, QString *error = nullptr);
    // Writes `from` converted to the format `to` ends with (.doc, .docx, .odt, .pdf,
    // .txt as UTF-8). False, with `to` untouched, when the conversion fails or
    // `cancel` turns true (the converter is then stopped).
    static bool convert(const QString &from, const QString &to, QString *error = nullptr,
                        const std::atomic_bool *cancel = nullptr);

    // Removes the lock file a killed editor left beside `path`.
    static void removeStaleLock(const QString &path);

    // A fresh profile folder seeded so no first-start dialogs appear.
    static bool seedProfile(const QString &dir);
    // The profile argument for `dir`.
    static QString profileArgument(const QString &dir);
};

// One editing session: the document opens in the word processor's own window;
// finished() once that program has ended (the user closed it).
class EditSession : public QObject {
    Q_OBJECT
public:
    explicit EditSession(QObject *parent = nullptr);
    ~EditSession() override;

    // False, with `error` set, when the word processor cannot be started.
    bool start(const QString &path, QString *error = nullptr);
    bool isRunning() const;
    QString path() const { return m_path; }

signals:
    void finished(bool normalExit);

private:
    void cleanUp();

    QProcess *m_process = nullptr;
    std::unique_ptr<QTemporaryDir> m_profile;
    QString m_path;
};

} // namespace maktab
