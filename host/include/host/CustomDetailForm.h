#pragma once
// The console's base of a detail window: a page control whose first page GeneralTS receives
// the derived form's content, above a bottom panel with OK, Apply and Cancel. The buttons run
// the actions CustomOK, CustomApply and CustomCancel; a derived form supplies the save, the
// discard and the pending test, and the base turns them into the usual behaviour:
//
// - Apply is enabled, when idle, exactly while ChangesPending() holds; it runs the save.
// - OK saves through CustomApply when something is pending, then closes; a failed save keeps
//   the window open.
// - Cancel and Esc close the window; closing by any means asks _CMN_SAVE_CHANGES_PROMT (Yes,
//   No, Cancel) while changes are pending: Yes saves through CustomApply and closes (a failed
//   save keeps it open), No discards and closes, Cancel keeps the window as it is.
//
// Callers show such a form with ShowModalForm, which frees it once it has closed.

#include <memory>

#include <QDialog>

#include "host/host_export.h"
#include "widgets/Actions.h"

class QPushButton;
class QTabWidget;

namespace Ui {
class CustomDetailForm;
}

namespace korvel {

class HOST_EXPORT TCustomDetailForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomDetailForm(QWidget *parent = nullptr);
    ~TCustomDetailForm() override;

    // Closes with the result unless the close question keeps the window open.
    void done(int result) override;

private:
    std::unique_ptr<Ui::CustomDetailForm> ui;

public:
    QTabWidget *const PageControl;
    QWidget *const GeneralTS;
    QWidget *const BottomPanel;
    QPushButton *const OKButton;
    QPushButton *const ApplyButton;
    QPushButton *const CancelButton;
    widgets::TActionList ActionList;
    widgets::TAction *const CustomOK;
    widgets::TAction *const CustomApply;
    widgets::TAction *const CustomCancel;

    // Executes CustomApply: the save runs when something is pending. False when the save ran
    // and raised an error (already shown); true when it completed or nothing was pending.
    bool RunApply();

protected:
    // Whether anything is unsaved; the base has nothing.
    virtual bool ChangesPending();
    // The save; errors end it at the failing step and reach the error display.
    virtual void CustomApplyExecute();
    // Enables Apply exactly while ChangesPending() holds.
    virtual void CustomApplyUpdate();
    // Saves (RunApply) and closes with Accepted when the save did not fail.
    virtual void CustomOKExecute();
    // Closes with Rejected; the close question decides about pending changes.
    virtual void CustomCancelExecute();
    // Drops whatever is pending (the question's No); the base has nothing to drop.
    virtual void DiscardChanges();
    // Whether the window may close now; asks the question while changes are pending.
    virtual bool FormCloseQuery();

    // Places a button in the bottom panel: at the left edge, or at the right before OK.
    enum class BottomSide { Left, Right };
    void AddBottomButton(QPushButton *button, BottomSide side);

    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace korvel
