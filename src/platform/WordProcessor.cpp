/*
 * Drives an external office program (soffice or libreoffice) for two jobs: headless format
 * conversion and opening a document for editing. Each run gets a fresh temporary profile, seeded
 * with settings that turn off first-run prompts and passed through profileArgument, so a separate
 * instance does the work. convert copies the input into a private work folder. It then waits for
 * the converted file, with a timeout and an optional cancel flag. createEmpty converts an empty
 * right-to-left flat document into the requested format. EditSession starts the editor and watches
 * it; when the editor ends, the session removes the lock file and the profile.
 */
#include "platform/WordProcessor.h"

#include "core/PrivateDirs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace maktab {

namespace {

constexpr int kConvertTimeoutMs = 120000;

// The version the profile claims to have run, so no "what's new" bar appears.
QString productVersion(const QString &program)
{
    // Symlinks are resolved first, so bootstraprc is looked for beside the real program file and
    // not beside a link to it.
    const QString dir = QFileInfo(QFileInfo(program).canonicalFilePath()).absolutePath();
    QFile rc(dir + QStringLiteral("/bootstraprc"));
    if (rc.open(QIODevice::ReadOnly)) {
        // The pattern takes the first major.minor after ProductKey=, so a line "ProductKey=Office
        // 7.6.2" gives "7.6". Without the file or a match, the fixed fallback is returned.
        static const QRegularExpression key(QStringLiteral("^ProductKey=\\D*(\\d+\\.\\d+)"),
                                            QRegularExpression::MultilineOption);
        const auto m = key.match(QString::fromUtf8(rc.readAll()));
        if (m.hasMatch())
            return m.captured(1);
    }
    return QStringLiteral("7.4");
}

QString filterFor(const QString &suffix)
{
    // The suffix is compared in lower case, so "Report.DOCX" gets the docx filter. An unsupported
    // suffix gives an empty string, which convert rejects.
    const QString s = suffix.toLower();
    if (s == QLatin1String("doc"))
        return QStringLiteral("doc:MS Word 97");
    if (s == QLatin1String("docx"))
        return QStringLiteral("docx:MS Word 2007 XML");
    if (s == QLatin1String("odt"))
        return QStringLiteral("odt:writer8");
    if (s == QLatin1String("pdf"))
        return QStringLiteral("pdf:writer_pdf_Export");
    if (s == QLatin1String("txt"))
        return QStringLiteral("txt:Text (encoded):UTF8");
    return {};
}

// An empty flat document whose paragraphs run right to left.
const char kEmptyDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties style:writing-mode="rl-tb" fo:text-align="end"/>
   <style:text-properties style:font-name-complex="Arial" fo:language="ar" style:language-complex="ar" style:country-complex="DZ" style:font-size-complex="14pt"/>
  </style:default-style>
 </office:styles>
 <office:body><office:text><text:p/></office:text></office:body>
</office:document>
)";

} // namespace

QString WordProcessor::program()
{
    // The environment variable takes precedence. An executable path is used as it is; otherwise
    // the name is looked up on the search path. If that fails, the result is empty, with no
    // fallback to the usual names.
    const QString chosen = qEnvironmentVariable("MAKTAB_WORD_PROCESSOR");
    if (!chosen.isEmpty())
        return QFileInfo(chosen).isExecutable() ? chosen : QStandardPaths::findExecutable(chosen);
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString WordProcessor::startFailedText()
{
    return QStringLiteral("حدث خطاء اثناء فتح برنامج الوورد");
}

bool WordProcessor::seedProfile(const QString &dir)
{
    const QString user = dir + QStringLiteral("/user");
    if (!QDir().mkpath(user))
        return false;
    const QString version = productVersion(program());
    const QString xcu = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" oor:op=\"fuse\">"
        "<value>false</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
        "<value>false</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
        "<value>%1</value></prop></item>\n"
        // Its menus and dialogs in Arabic (with the Arabic language pack installed).
        "<item oor:path=\"/org.openoffice.Office.Linguistic/General\"><prop oor:name=\"UILocale\" oor:op=\"fuse\">"
        "<value>ar</value></prop></item>\n"
        // Saving a .doc asks nothing about the format.
        "<item oor:path=\"/org.openoffice.Office.Common/Save/Document\"><prop oor:name=\"WarnAlienFormat\" "
        "oor:op=\"fuse\"><value>false</value></prop></item>\n"
        "</oor:items>\n").arg(version);
    QFile f(user + QStringLiteral("/registrymodifications.xcu"));
    // True only when the file opened and at least one byte was written; a file already there is
    // overwritten.
    return f.open(QIODevice::WriteOnly) && f.write(xcu.toUtf8()) > 0;
}

QString WordProcessor::profileArgument(const QString &dir)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
}

void WordProcessor::removeStaleLock(const QString &path)
{
    const QFileInfo fi(path);
    // The lock sits beside the document: /docs/Report.doc has /docs/.~lock.Report.doc#. A missing
    // lock is not an error.
    QFile::remove(fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() + QLatin1Char('#'));
}

bool WordProcessor::convert(const QString &from, const QString &to, QString *error, const std::atomic_bool *cancel)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString prog = program();
    if (prog.isEmpty())
        return fail(QStringLiteral("no word processor installed"));
    // The target format comes from the destination's suffix, so the caller chooses it by naming
    // the file.
    const QString filter = filterFor(QFileInfo(to).suffix());
    if (filter.isEmpty())
        return fail(QStringLiteral("unknown target format"));
    // Own profile and output folder: a running editor would otherwise take the job and return at once.
    QTemporaryDir work(privateTempDir() + QStringLiteral("/convert-XXXXXX"));
    // The work folder, with the profile and output inside it, is removed when convert returns on
    // any path.
    if (!work.isValid() || !seedProfile(work.filePath(QStringLiteral("profile"))))
        return fail(QStringLiteral("cannot make a working folder"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    // The input under a plain name of ours, so the output name is known.
    const QString input = work.filePath(QStringLiteral("in.") + QFileInfo(from).suffix());
    // Copying the input under the fixed name in.<suffix> fixes the output name: for a.docx to
    // b.pdf, the converter reads in.docx and writes out/in.pdf.
    if (!QFile::copy(from, input))
        return fail(QStringLiteral("cannot read the document"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(prog, {profileArgument(work.filePath(QStringLiteral("profile"))), QStringLiteral("--headless"),
                   QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                   outDir, input});
    if (!p.waitForStarted())
        return fail(p.errorString());
    QElapsedTimer waited;
    waited.start();
    // With a cancel flag, the wait is cut into 100 ms slices, so the flag is checked about ten
    // times a second. Without one, a single wait covers the whole timeout. The elapsed timer
    // bounds both cases at two minutes.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(cancel ? 100 : kConvertTimeoutMs)) {
        const bool cancelled = cancel && cancel->load();
        if (cancelled || waited.elapsed() > kConvertTimeoutMs) {
            p.kill();
            // The killed process is waited for, so it is gone before the work folder is removed.
            p.waitForFinished();
            return fail(cancelled ? QStringLiteral("conversion stopped") : QStringLiteral("conversion timed out"));
        }
    }
    // The converter reports success even when it wrote nothing.
    const QString out = outDir + QStringLiteral("/in.") + QFileInfo(to).suffix();
    // The exit code, the file's presence and its non-zero size are all checked; the converter's
    // merged output becomes the error text.
    if (p.exitCode() != 0 || !QFileInfo(out).isFile() || QFileInfo(out).size() == 0)
        return fail(QStringLiteral("conversion failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed());
    // QFile::copy does not overwrite, so any existing destination is removed first.
    QFile::remove(to);
    if (!QFile::copy(out, to))
        return fail(QStringLiteral("cannot write the converted document"));
    return true;
}

bool WordProcessor::createEmpty(const QString &path, QString *error)
{
    QTemporaryDir work(privateTempDir() + QStringLiteral("/empty-XXXXXX"));
    const QString flat = work.filePath(QStringLiteral("empty.fodt"));
    QFile f(flat);
    if (!work.isValid() || !f.open(QIODevice::WriteOnly) || f.write(kEmptyDocument) <= 0) {
        if (error)
            *error = QStringLiteral("cannot make a working folder");
        return false;
    }
    // The file is closed so its content is flushed before the converter reads it; the target
    // format follows the suffix of path.
    f.close();
    return convert(flat, path, error);
}

EditSession::EditSession(QObject *parent) : QObject(parent) {}

EditSession::~EditSession()
{
    // The editor window stays with the user; only our watch ends.
    if (m_process) {
        // The process is disconnected first, so the finished handler, which captures this, can no
        // longer run.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            // Deleting a running QProcess would kill the editor. So it is detached from this
            // object and deletes itself once it finishes.
            m_process->setParent(nullptr);
            QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
            m_process = nullptr;
            m_profile.release(); // the running editor still uses it
        }
    }
}

bool EditSession::start(const QString &path, QString *error)
{
    // A running session is left as it is and reported as started, even if path names another
    // document.
    if (isRunning())
        return true;
    const QString prog = WordProcessor::program();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (prog.isEmpty())
        return fail(QStringLiteral("no word processor installed"));
    // Each session gets a fresh profile, which replaces any profile from an earlier run.
    m_profile = std::make_unique<QTemporaryDir>(privateTempDir() + QStringLiteral("/edit-XXXXXX"));
    if (!m_profile->isValid() || !WordProcessor::seedProfile(m_profile->path()))
        return fail(QStringLiteral("cannot make a profile folder"));
    // A lock file left from an earlier run is removed before the editor opens the document.
    WordProcessor::removeStaleLock(path);
    m_path = path;
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    // On exit the lock and the profile are cleared before finished is emitted; its value is true
    // only for a normal exit.
    connect(m_process, &QProcess::finished, this, [this](int, QProcess::ExitStatus status) {
        cleanUp();
        emit finished(status == QProcess::NormalExit);
    });
    m_process->start(prog, {WordProcessor::profileArgument(m_profile->path()), QStringLiteral("--nologo"),
                            QStringLiteral("--norestore"), QStringLiteral("--writer"), path});
    if (!m_process->waitForStarted()) {
        const QString why = m_process->errorString();
        // On a failed start, the process and its profile are dropped, which leaves the session
        // idle for another start.
        m_process->deleteLater();
        m_process = nullptr;
        m_profile.reset();
        return fail(why);
    }
    return true;
}

bool EditSession::isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

void EditSession::cleanUp()
{
    // The lock is removed in case the editor left it behind, and resetting the profile deletes its
    // temporary folder.
    WordProcessor::removeStaleLock(m_path);
    m_profile.reset();
}

} // namespace maktab
