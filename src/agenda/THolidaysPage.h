#pragma once
// The settings window's calendar page: weekly rest days and the public and court holidays.
#include "agenda/WorkingDays.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace maktab {

class TFData;

// The settings window's office calendar page: weekly rest days, whether
// deadlines move off non-working days, and the public and court holidays.
class THolidaysPage : public QWidget {
    Q_OBJECT
public:
    explicit THolidaysPage(TFData &data, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    // Reads the settings and the holidays (adding the Hijri ones not added yet).
    void load();
    const QList<Holiday> &holidays() const { return m_holidays; }
    void setCurrentRow(int row);

    void saveSettings();     // "حفظ الإعدادات"
    void addHoliday();       // "إضافة"
    void updateHoliday();    // "تعديل"
    void removeHoliday();    // "حذف"

private:
    int currentRow() const;
    bool readHoliday(Holiday *h);
    void showHoliday();
    void fill(int selectId);

    TFData &m_data;
    QDate m_today;
    QList<Holiday> m_holidays;
    QList<QCheckBox *> m_rest;   // Monday .. Sunday
    QCheckBox *m_extend;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QDateEdit *m_date;
    QLineEdit *m_name;
    QCheckBox *m_yearly;
};

} // namespace maktab
