/*
 * Builds the options dialog around its one page, filling that page on construction and writing it
 * back when the OK button is clicked.
 */
#include "options/TransportOptionsUnit.h"

#include <QPushButton>
#include <QScreen>

#include "options/TransportOptionsTabUnit.h"
#include "ui_TransportOptionsUnit.h"
#include "widgets/ErrorDisplay.h"

namespace transport {
namespace {

// Runs inside the constructor's initializer list, because the const widget pointers are copied
// from the generated form; `ui` must therefore stay declared before them.
std::unique_ptr<Ui::TransportOptionsForm> setUp(QDialog *form)
{
    auto ui = std::make_unique<Ui::TransportOptionsForm>();
    ui->setupUi(form);
    return ui;
}

} // namespace

TTransportOptionsForm::TTransportOptionsForm(QWidget *parent)
    : QDialog(parent), ui(setUp(this)), PageControl(ui->PageControl), GeneralTS(ui->GeneralTS),
      FOptionTab(ui->FOptionTab), BottomPanel(ui->BottomPanel), OKButton(ui->OKButton),
      CancelButton(ui->CancelButton)
{
    // A fixed dialog border: the client area keeps its size.
    setFixedSize(size());
    connect(OKButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FOptionTab->OptionsToControls();
    // Centred on the screen, not on the window that opened it.
    if (const QScreen *screen =
            parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TTransportOptionsForm::~TTransportOptionsForm() = default;

void TTransportOptionsForm::OKButtonClick()
{
    // An exception from the store skips accept() and ends in the RunGuarded of the click handler,
    // so this order must stay.
    FOptionTab->ControlsToOptions();
    accept();
}

} // namespace transport
