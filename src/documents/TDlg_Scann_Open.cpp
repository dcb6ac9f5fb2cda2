/*
 * Offers two ways to add an attachment to a case: a page through the TScanner_import window, or a
 * file from disk through AttachmentImport. The case is fixed at construction or, when caseId is
 * negative, asked for through the picker set with setCasePicker, which fromScanner hands on to the
 * scanner window. Both paths end this dialog with accept or reject, so the caller learns from
 * exec() whether an attachment was added.
 */
#include "documents/TDlg_Scann_Open.h"

#include "documents/AttachmentImport.h"
#include "documents/DocumentStore.h"
#include "documents/TFUpload.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("اضافة مرفق");
const QString kFailed = QStringLiteral("لم يتم تحميل الملف الرجاء المحاولة مرة اخرى");
} // namespace

TDlg_Scann_Open::TDlg_Scann_Open(QSqlDatabase db, Prompter &prompter, qint64 caseId, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_prompter(prompter)
    , m_caseId(caseId)
{
    dlg::setUp(this, "TDlg_Scann_Open", QString());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *scanner = new QPushButton(QStringLiteral("استراد من الماسح الضوئي"));
    scanner->setObjectName(QStringLiteral("BtnFromScanner"));
    auto *computer = new QPushButton(QStringLiteral("استراد من المكتب"));
    computer->setObjectName(QStringLiteral("BtnFromComputer"));
    for (QPushButton *b : {scanner, computer})
        b->setMinimumSize(200, 80);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(scanner);
    lay->addWidget(computer);

    connect(scanner, &QPushButton::clicked, this, &TDlg_Scann_Open::fromScanner);
    connect(computer, &QPushButton::clicked, this, &TDlg_Scann_Open::fromComputer);
}

std::optional<qint64> TDlg_Scann_Open::chooseCase()
{
    // Any id of zero or more is taken as given; without a picker a negative id yields no case and
    // the import is abandoned.
    if (m_caseId >= 0)
        return m_caseId;
    return m_picker ? m_picker(this) : std::nullopt;
}

void TDlg_Scann_Open::fromScanner()
{
    TScanner_import scanner(m_db, m_caseId, this);
    scanner.setCasePicker(m_picker);
    const int result = m_prompter.exec(&scanner);
    // Any result of the scanner window other than Accepted closes this dialog as rejected.
    done(result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
}

void TDlg_Scann_Open::fromComputer()
{
    const std::optional<qint64> caseId = chooseCase();
    if (!caseId) {
        reject();
        return;
    }
    // The attachment name is limited to the annexe table's an_nom column.
    TFUpload upload(m_db, QStringLiteral("annexe"), this);
    if (m_prompter.exec(&upload) != QDialog::Accepted) {
        reject();
        return;
    }
    const QString name = upload.name();
    // From here every path ends in reject() or accept().
    hide();
    const QString path = m_prompter.openFileName(this, QStringLiteral("اختيار مرفق "), QString(), QString());
    if (path.isEmpty()) {
        reject();
        return;
    }
    try {
        // A false return and each caught exception all reject: a too-large document shows the
        // exception's own Arabic text, a database error shows kFailed with the error as detail.
        if (!AttachmentImport(m_db).importFile(*caseId, name, path)) {
            m_prompter.warning(this, kTitle, kFailed);
            reject();
            return;
        }
    } catch (const DocumentTooLarge &e) {
        m_prompter.warning(this, kTitle, e.arabic());
        reject();
        return;
    } catch (const DbError &e) {
        m_prompter.errorDetail(this, kTitle, kFailed, dbErrorDetail(e.message()));
        reject();
        return;
    }
    accept();
}

} // namespace maktab
