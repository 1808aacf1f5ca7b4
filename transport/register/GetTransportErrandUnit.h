#pragma once
// The errand picker that other modules use: the errand search beside the errand list in a
// modal window, and the reading of one errand by its id without a window. Both answer with the
// errand's description record. The window works on the data module's errand dataset, so a
// search made in it is what the tab's list shows afterwards, too.

#include <cstdint>
#include <memory>

#include <QDialog>

#include "host/TransportIntf.h"

class QFrame;
class QPushButton;
class QSplitter;

namespace Ui {
class GetTransportErrandForm;
}

namespace transport {

class TTransportNavigatorForm;
class TTransportViewerForm;

// Shows the picker modally (maximized when the console's setting "GetWindow" of section
// "Appearance" is on). True with the record filled from the accepted row; false, the record
// untouched, when the window was closed without accepting one. Needs the module's connection.
bool TransportErrandGet(korvel::TTransportErrandDesc &errand);
// Reads the errand with that id on a query of its own, leaving the errand dataset as it is. True
// with the record filled; false, the record untouched, when no errand has that id.
bool TransportErrandGet(std::int32_t id, korvel::TTransportErrandDesc &errand);

class TGetTransportErrandForm : public QDialog {
    Q_OBJECT
public:
    explicit TGetTransportErrandForm(QWidget *parent = nullptr);
    ~TGetTransportErrandForm() override;

private:
    std::unique_ptr<Ui::GetTransportErrandForm> ui;

public:
    QSplitter *const Splitter;
    QWidget *const NavigatorPanel;
    TTransportNavigatorForm *const FNavigator;
    QWidget *const ViewerPanel;
    TTransportViewerForm *const FViewer;
    QWidget *const BottomPanel;
    QFrame *const Bevel;
    QPushButton *const OKButton;
    QPushButton *const CancelButton;

    // True once the user has accepted a row.
    bool FSelected = false;

private:
    void FormCreate();
    // Accepts the list's current row and closes; nothing while the list is closed or empty.
    void OKButtonClick();
    void CancelButtonClick();
};

} // namespace transport
