#pragma once
#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// Fields a template may hold between guillemets, such as «الموكل» or «Client»,
// filled from a case when a pleading is made from it.
class MergeFields {
public:
    // Every field name (Arabic and French) with its value for the case; empty
    // when the case is unknown. Names are kept in their normalized form.
    static QHash<QString, QString> forCase(const QSqlDatabase &db, qint64 afId);

    // The document with its fields filled: .docx and .odt content; anything
    // else, and a document without known fields, comes back byte for byte.
    static QByteArray fill(const QByteArray &document, const QHash<QString, QString> &values);

    // The fields of one XML part filled, also where the editor split a field's
    // text across several runs of one paragraph. Unchanged when none matched.
    static QString fillXml(const QString &xml, const QHash<QString, QString> &values);

    // How a field name is looked up: trimmed, inner blanks single, case folded.
    static QString normalize(const QString &name);
};

// The file type of document bytes by their content: ".docx", ".odt", ".doc",
// ".pdf", or empty when unknown.
QString documentFormat(const QByteArray &bytes);
// A pleading's extension: its format when .docx or .odt, else ".doc".
QString pleadingFormat(const QByteArray &bytes);

} // namespace maktab
