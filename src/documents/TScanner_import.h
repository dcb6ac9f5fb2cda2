#pragma once
// Scans one page from a scanner, shows it, and stores it, named, as an attachment of a case.
#include <QDialog>
#include <QImage>
#include <QSqlDatabase>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;

namespace maktab {

class Scanner;
class ScanPicture;

// Chooses the case a new attachment belongs to: its af_id, or nothing when cancelled.
using AttachmentCasePicker = std::function<std::optional<qint64>(QWidget *parent)>;

class TScanner_import : public QDialog {
    Q_OBJECT
public:
    // `caseId` -1: the case is asked for on saving (through `picker`).
    TScanner_import(QSqlDatabase db, qint64 caseId, QWidget *parent = nullptr);
    ~TScanner_import() override;

    void setCasePicker(AttachmentCasePicker picker) { m_picker = std::move(picker); }
    QImage image() const { return m_image; }

    void reloadSources();
    // With `withOptions`, the scanner's settings are offered first.
    void scan(bool withOptions);
    void save();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QSqlDatabase m_db;
    qint64 m_caseId;
    AttachmentCasePicker m_picker;
    std::unique_ptr<Scanner> m_scanner;
    QImage m_image;
    QComboBox *m_sources;
    QLineEdit *m_name;
    ScanPicture *m_picture;
};

} // namespace maktab
