#pragma once
// "Choose the client" of a new case: enter a new client or pick an existing one.
#include "clients/TFSelectClient.h"

#include <QDialog>
#include <optional>

class QLineEdit;

namespace maktab {

class TFData;

// The client chooser of a new case: a new client (entered and stored here)
// or an existing one (from the picker).
class TChoixClient : public QDialog {
    Q_OBJECT
public:
    explicit TChoixClient(TFData &data, QWidget *parent = nullptr);

    // The chosen client once the dialog ended with OK.
    std::optional<ClientPick> choice() const { return m_choice; }

    static std::optional<ClientPick> choose(TFData &data, QWidget *parent = nullptr);

private:
    void newClient();
    void existingClient();

    TFData &m_data;
    std::optional<ClientPick> m_choice;
    QLineEdit *m_key;   // hidden: the chosen key and name, as the opener reads them
    QLineEdit *m_name;
};

} // namespace maktab
