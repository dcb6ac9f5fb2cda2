#pragma once
// An office with one case, the word processor replaced by the editor double,
// and the case folders and working files kept inside the test's own folder.
#include "cases/OfficeFixture.h"
#include "documents/DocumentStore.h"
#include "documents/TemplateStore.h"
#include "support/ScriptedPrompter.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QLineEdit>
#include <QtTest>

namespace maktab::test {

// A word-processor document as the template chooser stores it (an OLE file's signature first).
inline QByteArray oleDocument(const QByteArray &body)
{
    return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + body;
}

// Points the word processor at the double (or at `program`) for the test's lifetime.
struct EditorDouble {
    QByteArray saved = qgetenv("MAKTAB_WORD_PROCESSOR");
    explicit EditorDouble(const QString &program = QStringLiteral(MAKTAB_EDITOR_DOUBLE))
    {
        qputenv("MAKTAB_WORD_PROCESSOR", program.toUtf8());
        qunsetenv("EDITOR_DOUBLE_WAIT");
        qunsetenv("EDITOR_DOUBLE_TEXT");
    }
    ~EditorDouble()
    {
        if (saved.isEmpty())
            qunsetenv("MAKTAB_WORD_PROCESSOR");
        else
            qputenv("MAKTAB_WORD_PROCESSOR", saved);
    }
};

// Answers the template chooser: names the document and picks `templateName`.
inline void answerChooser(ScriptedPrompter &p, const QString &docName, const QString &templateName)
{
    p.answerDialog([=](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditDocumentName"))->setText(docName);
        auto *list = d->findChild<QTreeWidget *>(QStringLiteral("ListTemplates"));
        const auto found = list->findItems(templateName, Qt::MatchExactly, 0);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        d->findChild<QPushButton *>(QStringLiteral("BtnChoose"))->click();
        return d->result();
    });
}

// Answers the editing window: waits until the editor double has ended.
inline void answerEditing(ScriptedPrompter &p)
{
    p.answerDialog([](QDialog *d) {
        // A window still open after the wait is answered as rejected, which fails the test that expected it stored.
        if (!QTest::qWaitFor([d] { return d->result() == QDialog::Accepted; }, 20000))
            qWarning("the editing window did not end within 20 s");
        return d->result();
    });
}

} // namespace maktab::test
