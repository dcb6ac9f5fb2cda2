#pragma once
#include <QtGlobal>
#include <functional>

class QWidget;

namespace maktab {

class TFData;

// The main window's commands on the case selected in its grid (and the case
// browser's hearing commands). Each takes the case key (0 or less: no current
// row, nothing happens) and returns true when the opener must reload its list
// and refresh its counters.
class CaseCommands {
public:
    // "عرض ملف القضية": the details window, modal.
    static bool view(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "تعديل معلومات القضية": the case editor, not modal; `afterSave` runs once it saved.
    static bool edit(TFData &data, qint64 afId, QWidget *parent = nullptr, std::function<void()> afterSave = {});
    // "تاجيل القضية الى ..": the postponement dialog, then the hearing (and the appointment).
    static bool postpone(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "اضافة حكم للقضية": the verdict dialog.
    static bool verdict(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "حذف الحــكم": back to pending after confirmation; the verdict date stays.
    static bool removeVerdict(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // A case without court information gets its number and first hearing.
    static bool completeCourtInfo(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "استئناف / طعـن": the case goes on before the next court; the former one is archived.
    static bool resume(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "أرشفة": the archive dialog.
    static bool archive(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "حذف القضية": after confirmation. Returns true whatever the answer.
    static bool remove(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "عرض مجلد القضية": creates the case folder when missing and opens it.
    static bool openFolder(TFData &data, qint64 afId, QWidget *parent = nullptr);

    // New case: the case editor, not modal. Once it saved, the details window
    // of the saved case opens, then `afterFollowUp` runs (reload and counters).
    static bool newCase(TFData &data, QWidget *parent = nullptr, std::function<void()> afterFollowUp = {});
    // New appointment, through the appointment editor installed below.
    static bool newAppointment(TFData &data, QWidget *parent = nullptr);

    // "عرض وثائق القضية": the case's documents window, modal.
    static bool documents(TFData &data, qint64 afId, QWidget *parent = nullptr);
    // "اضافة عريضة": the template chooser, then the pleading's own window (not modal).
    static bool newPleading(TFData &data, qint64 afId, QWidget *parent = nullptr);

    // Not built yet: each tells the user so.
    static bool print(TFData &data, qint64 afId, QWidget *parent = nullptr);
    static bool courtLookup(TFData &data, qint64 afId, QWidget *parent = nullptr);

    // The appointment editor (shows it modally and stores the appointment;
    // true when one was stored). Without one the user is told it is not available.
    using AppointmentEditor = std::function<bool(TFData &data, QWidget *parent)>;
    static void setAppointmentEditor(AppointmentEditor editor);
    // Opens a folder (default: the desktop's file manager); tests replace it.
    using FolderOpener = std::function<bool(const QString &folder)>;
    static void setFolderOpener(FolderOpener opener);

    static QString notAvailableMessage();
};

} // namespace maktab
