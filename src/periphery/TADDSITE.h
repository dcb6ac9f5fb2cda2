#pragma once
// The web-link form: a useful site's name and address.
#include "periphery/SiteStore.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QSqlDatabase;

namespace maktab {

// The link dialog: a web link's name and address, saved when confirmed.
class TADDSITE : public QDialog {
    Q_OBJECT
public:
    // `db` gives the fields their column lengths.
    TADDSITE(const QSqlDatabase &db, QWidget *parent = nullptr);

    void setRecord(const SiteRecord &rec);
    SiteRecord record() const;
    // Called with the record on confirm; a DbError keeps the dialog open.
    void setSaver(std::function<void(const SiteRecord &)> saver) { m_saver = std::move(saver); }

    static QString caption() { return QStringLiteral("اضافة وتعديل على موقع"); }

    void accept() override;

private:

    QString m_id;
    QLineEdit *m_name;
    QLineEdit *m_address;
    std::function<void(const SiteRecord &)> m_saver;
};

} // namespace maktab
