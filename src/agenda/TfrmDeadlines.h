#pragma once
// The deadlines window: running and done legal deadlines, edited in place.
#include "agenda/DeadlineStore.h"
#include "agenda/WorkingDays.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabBar;
class QTableView;

namespace maktab {

class TFData;
namespace agenda {
class OptionalDateEdit;
}

// The deadlines window ("إدارة المواعيد النهائية"): running and done deadlines,
// edited in place. A typed deadline on a non-working day gets a hint with the
// next working day.
class TfrmDeadlines : public QDialog {
    Q_OBJECT
public:
    TfrmDeadlines(TFData &data, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    // 0 running, 1 done.
    int tabIndex() const;
    void setTabIndex(int index);
    const QList<DeadlineRecord> &rows() const { return m_rows; }
    int currentRow() const;
    void setCurrentRow(int row);
    bool isEditing() const { return m_editing; }
    // Shows the deadline's tab, selects it and starts editing it; false when it is gone.
    bool focusDeadline(quint64 id);

    void addDeadline();     // "إضافة"
    void editDeadline();    // "تعديل"
    bool saveDeadline();    // "حفظ"; false when refused or not stored (still editing)
    void cancelEdit();      // "إلغاء"
    void deleteDeadline();  // "حذف"
    // Reloads the tab's list keeping the current deadline when it is still listed.
    void reload();

signals:
    // A deadline was stored or deleted.
    void changed();

protected:
    void reject() override;
    bool event(QEvent *event) override;

private:
    void load(quint64 selectId, bool tellErrors = true);
    void setEditing(bool on);
    void showRecord(const DeadlineRecord &r);
    DeadlineRecord recordFromFields() const;
    void onCurrentChanged();
    void updateHint();
    // Saves a row still being edited when the window closes; false keeps it open.
    bool finishBeforeClose();

    TFData &m_data;
    QDate m_today;
    WorkingDays m_calendar;
    bool m_editing = false;
    DeadlineRecord m_current;
    QList<DeadlineRecord> m_rows;

    QTabBar *m_tabs;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QLineEdit *m_title;
    QLineEdit *m_number;
    QComboBox *m_type;
    agenda::OptionalDateEdit *m_base;
    QLineEdit *m_duration;
    agenda::OptionalDateEdit *m_deadline;
    QLabel *m_hint;
    QPushButton *m_applyHint;
    QPlainTextEdit *m_note;
    QCheckBox *m_done;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_save;
    QPushButton *m_cancel;
};

} // namespace maktab
