#include "register/GetTransportErrandUnit.h"

#include <algorithm>
#include <string>

#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>

#include "data/TransportDMUnit.h"
#include "dataset/Query.h"
#include "host/CustomDM.h"
#include "host/DBIniFile.h"
#include "host/ModalForm.h"
#include "register/TransportNavigatorUnit.h"
#include "register/TransportViewerUnit.h"
#include "ui_GetTransportErrandUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ValueListEditor.h"

namespace transport {
namespace {

// The console's own setting (not one of the module's options): pickers open maximized.
constexpr const char *kAppearanceSection = "Appearance";
constexpr const char *kGetWindowKey = "GetWindow";

// The designer's sizes at scale 1.
constexpr QSize kClientSize(720, 480);
constexpr int kNavigatorPanelWidth = 221;
constexpr int kKeyColumnWidth = 94;
constexpr int kFindButtonWidth = 62;

// The record from the current row of an errand query (the data module's, or one over the same
// statement); null ids give 0 and null texts the empty text.
void FillTransportErrandDesc(korvel::TTransportErrandDesc &errand, const dataset::Query &q)
{
    errand.TransportErrandID = q.fieldByName("transporterrandid").asInteger();
    errand.EmployeeID = q.fieldByName("employeeid").asInteger();
    errand.VehicleID = q.fieldByName("vehicleid").asInteger();
    errand.UserID = q.fieldByName("userid").asInteger();
    errand.TransportErrandDate = q.fieldByName("transporterranddate").asDateTime();
    errand.Number = q.fieldByName("number").asString();
    errand.TransportRelation = q.fieldByName("transportrelation").asString();
    errand.Driver = q.fieldByName("driver").asString();
    errand.Vehicle = q.fieldByName("vehicle").asString();
    errand.Publisher = q.fieldByName("username").asString();
    errand.Status = q.fieldByName("status").asString();
}

bool HasErrands(const dataset::Query &q) { return q.active() && !q.isEmpty(); }

std::unique_ptr<Ui::GetTransportErrandForm> SetUp(QDialog *form)
{
    auto ui = std::make_unique<Ui::GetTransportErrandForm>();
    ui->setupUi(form);
    return ui;
}

} // namespace

bool TransportErrandGet(korvel::TTransportErrandDesc &errand)
{
    auto form = std::make_unique<TGetTransportErrandForm>();
    const korvel::TDBIniFile settings(korvel::RequireConnection(TransportDM->ZConnection()));
    if (settings.ReadBool(kAppearanceSection, kGetWindowKey, false))
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    TGetTransportErrandForm *shown = form.release();
    korvel::ShowModalForm(shown);
    if (!shown->FSelected)
        return false;
    FillTransportErrandDesc(errand, TransportDM->TransportErrandZQ);
    return true;
}

bool TransportErrandGet(std::int32_t id, korvel::TTransportErrandDesc &errand)
{
    // Not the shared errand dataset: the tab's list stays as it is.
    dataset::Query q(TransportDM->ZConnection());
    q.setSql(TTransportDM::TransportErrandSQL("WHERE te.transporterrandid = :transporterrandid"));
    q.setParam("transporterrandid", dataset::Value(std::int64_t{id}));
    q.open();
    if (q.isEmpty())
        return false;
    FillTransportErrandDesc(errand, q);
    return true;
}

TGetTransportErrandForm::TGetTransportErrandForm(QWidget *parent)
    : QDialog(parent), ui(SetUp(this)), Splitter(ui->Splitter), NavigatorPanel(ui->NavigatorPanel),
      FNavigator(ui->FNavigator), ViewerPanel(ui->ViewerPanel), FViewer(ui->FViewer),
      BottomPanel(ui->BottomPanel), Bevel(ui->Bevel), OKButton(ui->OKButton),
      CancelButton(ui->CancelButton)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The designer's size, within the screen on a small one; centred on the screen.
    const QScreen *screen = this->screen();
    const QRect available =
        screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), kClientSize);
    resize(kClientSize.boundedTo(available.size()));
    move(available.center() - rect().center());

    // The navigator panel keeps its width while the window grows; the list takes the rest.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes(
        {kNavigatorPanelWidth, width() - kNavigatorPanelWidth - Splitter->handleWidth()});
    // The designer's key column, wider where this font needs more for the captions.
    widgets::TValueListEditor *keys = FNavigator->SearchVLE;
    keys->resizeColumnToContents(0);
    keys->setColumnWidth(0, std::max(kKeyColumnWidth, keys->columnWidth(0)));
    FNavigator->FindButton->setFixedWidth(kFindButtonWidth);

    // A double click on the list accepts its row here, where on the tab it opens the editor;
    // Enter in the list goes on to the dialog, whose default button is OK.
    FViewer->DBG->onDblClick = [this](widgets::GridCoord) { OKButtonClick(); };
    FViewer->DBG->onKeyDown = nullptr;
    connect(OKButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    FormCreate();
    FNavigator->SearchVLE->setFocus();
}

TGetTransportErrandForm::~TGetTransportErrandForm() = default;

void TGetTransportErrandForm::FormCreate()
{
    FSelected = false;
    FViewer->EnableCommands();
}

void TGetTransportErrandForm::OKButtonClick()
{
    if (!HasErrands(TransportDM->TransportErrandZQ))
        return;
    FSelected = true;
    accept();
}

void TGetTransportErrandForm::CancelButtonClick() { reject(); }

} // namespace transport
