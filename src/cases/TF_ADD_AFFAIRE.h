#pragma once
// The case form: a new case or an existing one's client, opponents, court, subject and fees.
#include "cases/CaseStore.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace maktab {

class TFData;

// The case editor: a new case (with or without its court information) or an
// existing one. Not modal; reports its outcome with saved() / cancelled().
class TF_ADD_AFFAIRE : public QWidget {
    Q_OBJECT
public:
    explicit TF_ADD_AFFAIRE(TFData &data, QWidget *parent = nullptr);

    // Prepares a new case: lists filled, today's date, the current lawyer,
    // the office number proposed now, without court information.
    void prepareNew();
    // Loads case `afId` for editing; false (and a message) when it does not exist.
    bool prepareEdit(qint64 afId);

    bool isNew() const { return m_add; }
    bool courtInfoNow() const;   // false while the covering panel is shown
    int proposedNumber() const { return m_numero; }

    // Opens a new-case window that frees itself when closed.
    static TF_ADD_AFFAIRE *openNew(TFData &data, QWidget *parent = nullptr);
    // Opens an edit window on case `afId`; nullptr when the case does not exist.
    static TF_ADD_AFFAIRE *openEdit(TFData &data, qint64 afId, QWidget *parent = nullptr);

public slots:
    void save();
    void cancel();
    void toggleCourtInfo();
    void chooseClient();
    void addCourt();

signals:
    void saved(qint64 afId);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void fillLists();
    void fillNatures(int classPos);
    bool isAssistant() const;
    bool check();
    CaseRecord collect() const;
    void fail(QWidget *focus, const QString &message);
    QString title() const;

    TFData &m_data;
    bool m_add = false;
    bool m_done = false;
    int m_numero = 0;
    CaseRecord m_base;

    QLabel *m_numeroLabel;
    QComboBox *m_class;        // Combo_clasess
    QComboBox *m_nature;       // ComboNature
    QComboBox *m_capacity;     // sComboBox2
    QLineEdit *m_clientName;   // sEdit2
    QLineEdit *m_clientKey;    // sEdit6
    QLabel *m_feeLabel;
    QLineEdit *m_fee;          // sEdit3
    QLabel *m_feeUnit;
    QPlainTextEdit *m_subject; // sMemo1
    QDateEdit *m_dateDossier;  // sDateEdit1
    QPlainTextEdit *m_contre;  // sEdit4
    QPlainTextEdit *m_notes;   // sMemo2
    QComboBox *m_court;        // sComboBox4
    QLineEdit *m_numEnq;       // sEdit11
    QLineEdit *m_numCourt;     // sEdit5
    QDateEdit *m_hearingDate;  // sDateEdit2
    QComboBox *m_cause;        // sEdit7
    QComboBox *m_lawyer;       // sComboBox5
    QCheckBox *m_secret;       // sCheckBox1
    QStackedWidget *m_hearingArea;
    QFrame *m_cover;
    QLabel *m_toggle;
};

} // namespace maktab
