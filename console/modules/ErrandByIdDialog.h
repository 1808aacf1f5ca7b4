#pragma once
// The console's window for one transport errand by its id, as another module holds ids:
// "&Prikaži" reads the errand and shows its record, "&Otvori" opens it in the transport
// module's editor. An id that no errand has is said in a warning.

#include <memory>

#include <QDialog>

#include "host/TransportIntf.h"

class QPushButton;
class QSpinBox;

namespace Ui {
class TErrandByIdDialog;
}

namespace korvel::console {

class TErrandByIdDialog : public QDialog {
    Q_OBJECT
public:
    TErrandByIdDialog(IRef<ITransportModule> transport, QWidget *parent = nullptr);
    ~TErrandByIdDialog() override;

    QSpinBox *IdSE() const;
    QPushButton *ShowButton() const;
    QPushButton *OpenButton() const;

private:
    // The errand of the id field; false, after the warning, when there is none.
    bool ReadErrand(TTransportErrandDesc &errand);
    void ShowButtonClick();
    void OpenButtonClick();

    std::unique_ptr<Ui::TErrandByIdDialog> ui_;
    IRef<ITransportModule> transport_;
};

} // namespace korvel::console
