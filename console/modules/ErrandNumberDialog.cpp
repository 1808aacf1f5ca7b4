/*
 * Shows the errand number that the transport module gives for a chosen date. Each change of the
 * date runs ProposeNumber, which empties the number field, asks the module and fills in the
 * answer. The transport module is called without a null check, so it must be given.
 */
#include "modules/ErrandNumberDialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>

#include "dataset/DateTime.h"
#include "ui_ErrandNumberDialog.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ReadOnlyLook.h"

namespace korvel::console {

TErrandNumberDialog::TErrandNumberDialog(IRef<ITransportModule> transport, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TErrandNumberDialog>()),
      transport_(std::move(transport))
{
    ui_->setupUi(this);
    ui_->DateDE->setLocale(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    ui_->DateDE->setDate(QDate::currentDate());
    widgets::SetReadOnlyLook(ui_->NumberE, true);
    widgets::SetButtonCaptions(ui_->ButtonBox);
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after today's date is set, so building the dialog does not yet ask the module for
    // a number.
    connect(ui_->DateDE, &QDateEdit::dateChanged, this,
            [this] { widgets::RunGuarded([this] { ProposeNumber(); }); });
    ui_->DateDE->setFocus();
}

// Needs the complete Ui class, which only this source file includes.
TErrandNumberDialog::~TErrandNumberDialog() = default;

QDateEdit *TErrandNumberDialog::DateDE() const { return ui_->DateDE; }
QLineEdit *TErrandNumberDialog::NumberE() const { return ui_->NumberE; }

void TErrandNumberDialog::ProposeNumber()
{
    // Emptied first: if the call below throws, the field must not keep the number of the date
    // chosen before.
    ui_->NumberE->clear();
    const QDate date = ui_->DateDE->date();
    const std::string number = transport_->GetTransportErrandNumber(
        dataset::encodeDate(date.year(), date.month(), date.day()));
    ui_->NumberE->setText(QString::fromStdString(number));
}

} // namespace korvel::console
