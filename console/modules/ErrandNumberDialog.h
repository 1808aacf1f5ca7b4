#pragma once
// The console's window for the number that the transport module proposes for a new errand of a
// date: the number follows the date as it is changed. The number is proposed, not reserved.

#include <memory>

#include <QDialog>

#include "host/TransportIntf.h"

class QDateEdit;
class QLineEdit;

namespace Ui {
class TErrandNumberDialog;
}

namespace korvel::console {

class TErrandNumberDialog : public QDialog {
    Q_OBJECT
public:
    // Starts on today, with no number shown until ProposeNumber runs.
    TErrandNumberDialog(IRef<ITransportModule> transport, QWidget *parent = nullptr);
    ~TErrandNumberDialog() override;

    QDateEdit *DateDE() const;
    QLineEdit *NumberE() const;

    // Asks the module for the number of the date shown. An error reaches the caller, the
    // number field left empty.
    void ProposeNumber();

private:
    std::unique_ptr<Ui::TErrandNumberDialog> ui_;
    IRef<ITransportModule> transport_;
};

} // namespace korvel::console
