#pragma once
// Not a window: reads and writes the office's word-processor templates.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace maktab {

// A word-processor template of the office (table formular).
struct TemplateRow {
    qint64 id = -1;
    QString name;
    QString path;
    int type = 0;
    QString ext;
    QDateTime createdAt;
};

// Statements of the templates; every write announces itself to the open lists.
class TemplateStore {
public:
    explicit TemplateStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Templates of `type` not deleted, oldest first.
    QList<TemplateRow> list(int type = 0) const;
    // The template, deleted or not (a pleading may still be made from a template deleted meanwhile).
    std::optional<TemplateRow> row(qint64 id) const;
    // Its file; throws DbError when the row is missing.
    QByteArray bytes(qint64 id) const;

    // A new template of kind 0 with an empty path; `ext` is stored as given (may be empty).
    qint64 add(const QString &name, const QByteArray &bytes, const QString &ext = QString());
    // New content; the name and key stay.
    void replaceBytes(qint64 id, const QByteArray &bytes);
    void rename(qint64 id, const QString &name);
    void markDeleted(qint64 id);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
