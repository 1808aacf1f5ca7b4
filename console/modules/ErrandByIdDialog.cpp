/*
 * Looks up a transport errand by a typed id and either shows its record or opens it through the
 * transport module. Both buttons go through ReadErrand first, which gives the one warning for an
 * unknown id. Neither handler closes the window, so several ids can be tried in turn. The
 * transport module is used without a null check and must be given.
 */
#include "modules/ErrandByIdDialog.h"

#include <limits>

#include <QPushButton>
#include <QSpinBox>

#include "host/CommonResourceString.h"
#include "modules/TransportServices.h"
#include "ui_ErrandByIdDialog.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"

namespace korvel::console {

TErrandByIdDialog::TErrandByIdDialog(IRef<ITransportModule> transport, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TErrandByIdDialog>()),
      transport_(std::move(transport))
{
    ui_->setupUi(this);
    // A QSpinBox stops at 99 by default; the full int range lets larger ids be typed.
    ui_->IdSE->setMaximum(std::numeric_limits<int>::max());
    // Guarded because Qt does not support exceptions that leave a slot, and reading an errand may
    // throw.
    connect(ui_->ShowButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { ShowButtonClick(); }); });
    connect(ui_->OpenButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { OpenButtonClick(); }); });
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // With the text selected, the first digit typed replaces the initial value.
    ui_->IdSE->selectAll();
    ui_->IdSE->setFocus();
}

// Defined here, where the Ui class is complete; unique_ptr cannot delete the type that the header
// only declares.
TErrandByIdDialog::~TErrandByIdDialog() = default;

QSpinBox *TErrandByIdDialog::IdSE() const { return ui_->IdSE; }
QPushButton *TErrandByIdDialog::ShowButton() const { return ui_->ShowButton; }
QPushButton *TErrandByIdDialog::OpenButton() const { return ui_->OpenButton; }

bool TErrandByIdDialog::ReadErrand(TTransportErrandDesc &errand)
{
    const int id = ui_->IdSE->value();
    if (transport_->GetTransportErrand(id, errand))
        return true;
    widgets::ShowWarning(FormatText("Putni nalog sa id-om %d ne postoji.", {std::to_string(id)}));
    return false;
}

void TErrandByIdDialog::ShowButtonClick()
{
    TTransportErrandDesc errand;
    if (ReadErrand(errand))
        ShowErrandRecord(errand, QStringLiteral("Putni nalog"), this);
}

void TErrandByIdDialog::OpenButtonClick()
{
    // The module opens nothing for an unknown id and says nothing; the console says it.
    TTransportErrandDesc errand;
    // The record read here serves only as proof that the errand exists; the module is given the id
    // alone.
    if (ReadErrand(errand))
        transport_->OpenTransportErrand(ui_->IdSE->value());
}

} // namespace korvel::console
