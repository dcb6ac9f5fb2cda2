/*
 * Lets the user pick a scanner, scan one page, look at it and save it under a name as an
 * attachment of a case. The constructor lays out the device list, the picture and the name field,
 * then fills the device list through reloadSources(). scan() can first show TScanOptions, then
 * runs the scanner's acquire on a worker thread while a local event loop keeps the window
 * painting, and puts the result in m_image and the picture. save() needs a name and an image, asks
 * for a case when none was given, and stores the page through AttachmentImport before accepting.
 */
#include "documents/TScanner_import.h"

#include "documents/AttachmentImport.h"
#include "documents/DocumentStore.h"
#include "documents/Scanner.h"
#include "documents/TScanOptions.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("استراد وثيقة من الماسح الضوئي");
}

// The scanned page, drawn whole in the space it has.
class ScanPicture : public QWidget {
public:
    ScanPicture()
    {
        setObjectName(QStringLiteral("Image1"));
        setAccessibleName(QStringLiteral("الوثيقة الممسوحة"));
        setMinimumSize(200, 200);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
    }
    void setImage(const QImage &img)
    {
        m_image = img;
        update();
    }

protected:
    // The image is scaled to fit with its aspect ratio kept, then centred. A 1000×2000 image in a
    // 400×400 widget is drawn at 200×400 starting at x = 100.
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter p(this);
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

TScanner_import::TScanner_import(QSqlDatabase db, qint64 caseId, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_caseId(caseId)
{
    dlg::setUp(this, "TScanner_import", kTitle);
    resize(900, 680);

    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("اختيار الماسح الضوئي"));
    m_sources = new QComboBox;
    m_sources->setObjectName(QStringLiteral("ComboSources"));
    m_sources->setMinimumWidth(260);
    label->setBuddy(m_sources);
    auto *withOptions = new QPushButton(QStringLiteral("معاينة الوثيقة"));
    withOptions->setObjectName(QStringLiteral("BtnScanOptions"));
    auto *direct = new QPushButton(QStringLiteral("مسح بدون معاينة"));
    direct->setObjectName(QStringLiteral("BtnScan"));
    auto *reload = new QPushButton(QStringLiteral("تحديث قائمة الطابعات"));
    reload->setObjectName(QStringLiteral("BtnReload"));
    top->addWidget(label);
    top->addWidget(m_sources);
    top->addWidget(withOptions);
    top->addWidget(direct);
    top->addWidget(reload);
    top->addStretch();

    m_picture = new ScanPicture;

    auto *bottom = new QHBoxLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("EditName"));
    m_name->setPlaceholderText(QStringLiteral("تسمية الوثيقة"));
    m_name->setAccessibleName(QStringLiteral("تسمية الوثيقة"));
    dlg::limitToColumn(m_name, m_db, QStringLiteral("annexe"), QStringLiteral("an_nom"));
    auto *saveBtn = new QPushButton(QStringLiteral("حفظ الوثيقة"));
    saveBtn->setObjectName(QStringLiteral("BtnSave"));
    bottom->addWidget(m_name, 1);
    bottom->addWidget(saveBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_picture, 1);
    lay->addLayout(bottom);

    connect(withOptions, &QPushButton::clicked, this, [this] { scan(true); });
    connect(direct, &QPushButton::clicked, this, [this] { scan(false); });
    connect(reload, &QPushButton::clicked, this, &TScanner_import::reloadSources);
    connect(saveBtn, &QPushButton::clicked, this, &TScanner_import::save);

    // The scanner is created before reloadSources(), which reads its devices. When the scanner is
    // unavailable the message is shown and the device list stays empty.
    m_scanner = std::make_unique<Scanner>();
    if (!m_scanner->isAvailable())
        prompter().error(this, kTitle, QStringLiteral("Twain is not installed."));
    reloadSources();
}

TScanner_import::~TScanner_import() = default;

void TScanner_import::showEvent(QShowEvent *e)
{
    // Each showing starts from a blank name and no picture, so save() refuses until a new page is
    // scanned.
    m_name->clear();
    m_image = QImage();
    m_picture->setImage(m_image);
    QDialog::showEvent(e);
}

void TScanner_import::reloadSources()
{
    m_sources->clear();
    if (!m_scanner->isAvailable())
        return;
    // Each entry shows the device's label and carries its name as data, which scan() passes to the
    // scanner.
    for (const ScanDevice &d : m_scanner->devices())
        m_sources->addItem(d.label(), d.name);
    if (m_sources->count() > 0)
        m_sources->setCurrentIndex(0);
}

void TScanner_import::scan(bool withOptions)
{
    // An empty device list leaves the index at -1, for example when the scanner is unavailable.
    if (m_sources->currentIndex() < 0) {
        prompter().warning(this, kTitle, QStringLiteral("اختر الماسح الضوئي اولا"));
        m_sources->setFocus();
        return;
    }
    const QString device = m_sources->currentData().toString();
    QMap<QString, QVariant> settings;
    QString error;
    if (withOptions) {
        const QList<ScanOption> options = m_scanner->options(device, &error);
        // An empty option list with no error text is not a failure: the scan goes ahead without
        // any settings.
        if (options.isEmpty() && !error.isEmpty()) {
            prompter().errorDetail(this, kTitle, QStringLiteral("تعذر الاتصال بالماسح الضوئي"), error);
            return;
        }
        TScanOptions dlg(options, this);
        // When the device offers none of the shared settings the form is skipped. Cancelling the
        // form cancels the scan.
        if (!dlg.isEmpty()) {
            if (prompter().exec(&dlg) != QDialog::Accepted)
                return;
            settings = dlg.values();
        }
    }
    // The scanner works on its own thread, so the window keeps painting while the page comes.
    QImage img;
    {
        // The worker writes img and error by reference, and both are read only after join(). The
        // quit is queued: if acquire finishes before wait.exec() starts, the quit waits in the
        // queue and still ends the loop. Disabling the dialog and excluding user input keep
        // another click from starting a second scan meanwhile.
        QEventLoop wait;
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::thread worker([&] {
            img = m_scanner->acquire(device, settings, &error);
            QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
        });
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    }
    // A null image means the scan failed; the scanner's error text goes into the detail.
    if (img.isNull()) {
        prompter().errorDetail(this, kTitle, QStringLiteral("تعذر مسح الوثيقة، تأكد من تشغيل الماسح الضوئي"),
                               error);
        return;
    }
    m_image = img;
    m_picture->setImage(m_image);
}

void TScanner_import::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_name->setFocus();
        return;
    }
    if (!dlg::textsFit(this, kTitle))
        return;
    if (m_image.isNull()) {
        prompter().warning(this, kTitle, QStringLiteral("لا توجد وثيقة ممسوحة، قم بمسح الوثيقة اولا"));
        return;
    }
    qint64 caseId = m_caseId;
    // A negative case key means no case was given. With no picker set, or when the picker is
    // cancelled, nothing is saved.
    if (caseId < 0) {
        const std::optional<qint64> picked = m_picker ? m_picker(this) : std::nullopt;
        if (!picked)
            return;
        caseId = *picked;
    }
    // Only a successful store closes the dialog. On either error the dialog stays open with its
    // name and image, so the user can adjust and save again.
    try {
        AttachmentImport(m_db).storeScan(caseId, name, m_image);
    } catch (const DocumentTooLarge &e) {
        prompter().warning(this, kTitle, e.arabic());
        return;
    } catch (const DbError &e) {
        showDbError(this, kTitle, e);
        return;
    }
    accept();
}

} // namespace maktab
