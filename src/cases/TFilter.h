#pragma once
// "Advanced search": finds cases by one field (number, archive number, hearing date...) and state.
#include "core/BoundQuery.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace maktab {

class TFData;

// The advanced search: one field, one state, a text; at most 10 cases. The
// results go to whichever list shows them (signal searched()).
class TFilter : public QWidget {
    Q_OBJECT
public:
    explicit TFilter(TFData &data, QWidget *parent = nullptr);

    // A non-modal window that stays on top and frees itself when closed.
    static TFilter *open(TFData &data, QWidget *parent = nullptr);

public slots:
    void search();

signals:
    void searched(const maktab::BoundQuery &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void optionChosen(int id);

    TFData &m_data;
    QButtonGroup *m_options;
    QComboBox *m_state;
    QLineEdit *m_text;
};

} // namespace maktab
