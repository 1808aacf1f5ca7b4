#pragma once
// The module's options dialog, opened by the errand list's "Opcije": the options page on its one
// tab, "U redu" to store what it shows, "Otkaži" to leave the stored options as they are.
// Callers show it with korvel::ShowModalForm, which frees it once it has closed.

#include <memory>

#include <QDialog>

class QPushButton;
class QTabWidget;
class QWidget;

namespace Ui {
class TransportOptionsForm;
}

namespace transport {

class TTransportOptionTabFrame;

class TTransportOptionsForm : public QDialog {
    Q_OBJECT
public:
    // Fills the page from the stored options; an error of the settings store reaches the caller.
    explicit TTransportOptionsForm(QWidget *parent = nullptr);
    ~TTransportOptionsForm() override;

private:
    std::unique_ptr<Ui::TransportOptionsForm> ui;

public:
    QTabWidget *const PageControl;
    QWidget *const GeneralTS;
    TTransportOptionTabFrame *const FOptionTab;
    QWidget *const BottomPanel;
    QPushButton *const OKButton;
    QPushButton *const CancelButton;

private:
    // Stores the page, then closes; when the store fails the error is shown and the dialog
    // stays open with what the user typed.
    void OKButtonClick();
};

} // namespace transport
