#pragma once
// Not a window: add, edit, rename and delete a template, shared by the template chooser and the settings.
#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace maktab {

// The template operations shared by the template chooser and the settings
// window: each asks what it needs, tells the user the outcome and returns
// true when the templates changed.
class TemplateOps {
public:
    // Name, then an empty document written in the word processor, then stored
    // with `ext` ("doc" from the settings window, empty from the chooser).
    static bool add(QWidget *parent, const QSqlDatabase &db, const QString &ext = QString());
    // The template opened in the word processor and stored back; name and key stay.
    static bool edit(QWidget *parent, const QSqlDatabase &db, qint64 id);
    // A file chosen on disk, looked at in the word processor, becomes the template's content.
    static bool replace(QWidget *parent, const QSqlDatabase &db, qint64 id);
    static bool rename(QWidget *parent, const QSqlDatabase &db, qint64 id);
    // After confirmation; the row stays, marked deleted.
    static bool remove(QWidget *parent, const QSqlDatabase &db, qint64 id);

    static QString title() { return QStringLiteral("النماذج"); }
};

} // namespace maktab
