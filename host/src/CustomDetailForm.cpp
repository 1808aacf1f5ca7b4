/*
 * A dialog for editing details whose OK, Apply and Cancel buttons run as commands. OK applies
 * through RunApply and then accepts; Cancel rejects. Both end in done(), which lets the form close
 * only if FormCloseQuery agrees, and that asks the user while ChangesPending() still answers true.
 * The base answers false there, so Apply stays disabled and closing asks nothing.
 */
#include "host/CustomDetailForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include "host/CommonResourceString.h"
#include "ui_CustomDetailForm.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"

namespace korvel {
namespace {

// Runs in the constructor's initializer list, because the members after `ui` are initialised from
// the widgets it creates.
std::unique_ptr<Ui::CustomDetailForm> setUp(QDialog *form)
{
    auto ui = std::make_unique<Ui::CustomDetailForm>();
    ui->setupUi(form);
    return ui;
}

} // namespace

TCustomDetailForm::TCustomDetailForm(QWidget *parent)
    : QDialog(parent), ui(setUp(this)), PageControl(ui->PageControl), GeneralTS(ui->GeneralTS),
      BottomPanel(ui->BottomPanel), OKButton(ui->OKButton), ApplyButton(ui->ApplyButton),
      CancelButton(ui->CancelButton), ActionList(this),
      CustomOK(ActionList.add(QStringLiteral("CustomOK"), QStringLiteral("&U redu"))),
      CustomApply(ActionList.add(QStringLiteral("CustomApply"), QStringLiteral("&Primeni"))),
      CustomCancel(ActionList.add(QStringLiteral("CustomCancel"), QStringLiteral("&Otkaži")))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    CustomOK->onExecute = [this](widgets::TAction &) { CustomOKExecute(); };
    CustomApply->onExecute = [this](widgets::TAction &) { CustomApplyExecute(); };
    CustomApply->onUpdate = [this](widgets::TAction &) { CustomApplyUpdate(); };
    CustomCancel->onExecute = [this](widgets::TAction &) { CustomCancelExecute(); };
    CustomOK->connectButton(OKButton);
    CustomApply->connectButton(ApplyButton);
    CustomCancel->connectButton(CancelButton);
    CustomApply->setEnabled(false);
}

TCustomDetailForm::~TCustomDetailForm() = default;

bool TCustomDetailForm::ChangesPending() { return false; }

void TCustomDetailForm::CustomApplyExecute() {}

void TCustomDetailForm::CustomApplyUpdate() { CustomApply->setEnabled(ChangesPending()); }

void TCustomDetailForm::CustomOKExecute()
{
    // accept() passes through done(), so changes still pending after the apply bring up the save
    // question.
    if (RunApply())
        accept();
}

void TCustomDetailForm::CustomCancelExecute() { reject(); }

void TCustomDetailForm::DiscardChanges() {}

bool TCustomDetailForm::RunApply()
{
    // The enabled state is refreshed first; a stale "disabled" would count as nothing to apply and
    // answer true.
    CustomApply->update();
    if (!CustomApply->enabled())
        return true;
    return CustomApply->execute();
}

bool TCustomDetailForm::FormCloseQuery()
{
    if (!ChangesPending())
        return true;
    switch (widgets::MessageDlg(_CMN_SAVE_CHANGES_PROMT, widgets::MsgType::Confirmation,
                                widgets::MsgButtons::YesNoCancel)) {
    case widgets::MsgResult::Yes: return RunApply();
    // The form closes after No, so any undoing has to happen in DiscardChanges; the base does
    // nothing.
    case widgets::MsgResult::No: DiscardChanges(); return true;
    default: return false;
    }
}

void TCustomDetailForm::done(int result)
{
    // Stays false unless the query runs to its end, so an error while saving leaves the form open.
    bool mayClose = false;
    widgets::RunGuarded([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        QDialog::done(result);
}

void TCustomDetailForm::AddBottomButton(QPushButton *button, BottomSide side)
{
    auto *layout = static_cast<QHBoxLayout *>(BottomPanel->layout());
    // In a QDialog an auto-default button can be pressed by Enter; an added button must not take
    // that from the others.
    button->setAutoDefault(false);
    // Inserting before the spacer or before OK keeps the buttons of each side in the order they
    // were added.
    const int at =
        side == BottomSide::Left ? layout->indexOf(ui->BottomSpacer) : layout->indexOf(OKButton);
    layout->insertWidget(at, button);
}

void TCustomDetailForm::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button's key, so it runs Cancel's command rather than closing directly.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CustomCancel->execute();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvel
