#include "documents/NewPleading.h"

#include "documents/DocumentUi.h"
#include "documents/MergeFields.h"
#include "documents/TCHOIX_TEMPLATE.h"
#include "documents/TOleRpContainer.h"
#include "documents/TemplateStore.h"
#include "ui/Prompter.h"

namespace maktab {

TOleRpContainer *startNewPleading(const QSqlDatabase &db, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return nullptr;
    TCHOIX_TEMPLATE chooser(db, parent);
    if (prompter().exec(&chooser) != QDialog::Accepted)
        return nullptr;
    const qint64 templateId = chooser.templateId();
    const QString name = chooser.documentName();
    QByteArray bytes;
    QHash<QString, QString> fields;
    if (!docui::storeCall(parent, chooser.windowTitle(), [&] {
            bytes = TemplateStore(db).bytes(templateId);
            fields = MergeFields::forCase(db, afId);
        }))
        return nullptr;
    return TOleRpContainer::openNew(db, afId, name, MergeFields::fill(bytes, fields), parent);
}

} // namespace maktab
