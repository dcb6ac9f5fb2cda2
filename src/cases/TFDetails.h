#pragma once
// The case details window: one case's fields, people, hearings and judicial actions on one screen.
#include "cases/ActionStore.h"
#include "cases/DetailsStore.h"
#include "cases/HearingStore.h"

#include <QDialog>
#include <QHash>
#include <QVector>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace maktab {

class CaseDocumentsPanel;
class DbError;

class TFData;

// "تفاصيل حول القضية": one case on one screen. Case fields and people lists are
// written by "تاكيد المعلومات"; hearing and judicial-action changes are stored at once.
class TFDetails : public QDialog {
    Q_OBJECT
public:
    // Picks a date for a hearing; none when the picker was cancelled.
    using DatePicker = std::function<std::optional<QDate>(QWidget *parent, const QDate &current)>;

    TFDetails(TFData &data, const QString &caseKey, QWidget *parent = nullptr);

    void setDatePicker(DatePicker picker) { m_datePicker = std::move(picker); }

    qint64 caseKey() const { return m_afId; }
    bool loaded() const { return m_loaded; }
    // (date, cause, Re_id) of the hearing at a position, as listed.
    struct Delay {
        QDate date;
        QString cause;
        qint64 reId = -1;
    };
    const QVector<Delay> &TDelay() const { return m_delays; }
    void setdelay(const QDate &date, const QString &text, int pos, qint64 reId);
    int GetIndexItem() const { return m_openIndex; }

public slots:
    bool Save_inf();
    void addAction();
    void editAction();
    void removeSelectedPerson();
    void openHearing(int pos);

signals:
    void saved(qint64 afId);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void buildUi();
    bool Select_AFF();
    void loadHearings();
    void loadDocuments();
    void loadActions();
    CaseDetails collect() const;
    void saveCause(qint64 reId, const QString &text);
    void changeDate(qint64 reId);
    void deleteHearing(qint64 reId);
    int positionOf(qint64 reId) const;
    void showDbError(const DbError &e);
    std::optional<QDate> pickDate(const QDate &current);

    TFData &m_data;
    qint64 m_afId = -1;
    bool m_loaded = false;
    CaseDetails m_case;
    QVector<Delay> m_delays;
    QHash<int, QString> m_headTexts;   // section titles without their open/closed mark
    int m_openIndex = -1;
    QList<JudicialAction> m_actions;
    DatePicker m_datePicker;

    QListWidget *m_clients = nullptr;
    QListWidget *m_adversaries = nullptr;
    QListWidget *m_witnesses = nullptr;
    QListWidget *m_activeList = nullptr;
    QComboBox *m_capacity;
    QComboBox *m_class;
    QLabel *m_natureLabel;
    QLineEdit *m_nature;
    QLineEdit *m_numCourt;
    QLineEdit *m_court;
    QPlainTextEdit *m_subject;
    QDateEdit *m_verdictDate;
    QPlainTextEdit *m_verdict;
    QWidget *m_hearingsBox;
    QVBoxLayout *m_hearingsLayout;
    QLabel *m_noHearing;
    QPlainTextEdit *m_notes;
    QLineEdit *m_fee;
    QTableWidget *m_actionsGrid;
    CaseDocumentsPanel *m_documents;
    QLabel *m_title;
};

} // namespace maktab
