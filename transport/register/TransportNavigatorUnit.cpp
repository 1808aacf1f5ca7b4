#include "register/TransportNavigatorUnit.h"

#include <QApplication>

#include "data/TransportDMUnit.h"
#include "dataset/DateTime.h"
#include "dataset/Format.h"
#include "host/CommonResourceString.h"
#include "host/ConsoleServices.h"
#include "host/ModuleIntf.h"
#include "register/TransportErrandSearch.h"
#include "shell/TransportRegistration.h"
#include "shell/TransportResourceString.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/ValueListEditor.h"
#include "widgets/WindowGeometry.h"

namespace transport {
namespace {

// How a row gets its value. It decides both the cell's button in SetSearchProps and the dialog
// that SearchVLEEditButtonClick opens, so a new kind needs a case in both.
enum class Fill { Typed, Date, Status, Vehicle, Partner };

// The key must be spelled as TransportErrandSearchSQL looks it up; a name unknown there adds no
// condition and raises no error.
struct SearchKey {
    const char *key;
    const char *caption;
    Fill fill;
};

// The rows of the search grid, top to bottom.
constexpr SearchKey kSearchKeys[] = {
    {"number", _TRAN_NUMBER, Fill::Typed},
    {"datefrom", _TRAN_DATEFROM, Fill::Date},
    {"dateto", _TRAN_DATETO, Fill::Date},
    {"status", _TRAN_STATUS, Fill::Status},
    {"userfirstname", _TRAN_USER_FNAME, Fill::Typed},
    {"userlastname", _TRAN_USER_LNAME, Fill::Typed},
    {"vehicle", _TRAN_VEHICLE, Fill::Vehicle},
    {"driverfirstname", _TRAN_DRIV_FNAME, Fill::Typed},
    {"driverlastname", _TRAN_DRIV_LNAME, Fill::Typed},
    {"partner", _TRAN_PARTNER, Fill::Partner},
    {"transporter", _TRAN_TRANSPORTER, Fill::Partner},
};

constexpr const char *kVehicleKey = "vehicle";
// Where the picked vehicle's id is kept beside the keys.
constexpr const char *kVehicleIdKey = "vehicleid";
// A day as the user types it.
constexpr const char *kTypedDate = "dd.mm.yyyy";

// Newest errand date first; among errands of one date, the higher id first.
constexpr const char *kNewestFirst = "transporterranddate DESC, transporterrandid DESC";

QString key(const char *name) { return QString::fromLatin1(name); }

// The wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

TTransportNavigatorForm::TTransportNavigatorForm(QWidget *parent) : TCustomNavigatorForm(parent)
{
    setObjectName(QStringLiteral("TransportNavigatorForm"));
    for (const SearchKey &row : kSearchKeys)
        SearchVLE->insertRow(key(row.key));
    SearchVLE->onEditButtonClick = [this] { SearchVLEEditButtonClick(); };
    SearchVLE->onKeyPress = [this](QChar &typed) { SearchVLEKeyPress(typed); };
    SetSearchProps();
    RestoreSearchKeys();
}

TTransportNavigatorForm::~TTransportNavigatorForm() = default;

void TTransportNavigatorForm::SetSearchProps()
{
    for (const SearchKey &row : kSearchKeys) {
        widgets::ItemProp props;
        props.keyCaption = QString::fromUtf8(row.caption);
        switch (row.fill) {
        case Fill::Typed: break;
        case Fill::Date:
        // These cells are not made read-only: a date or a partner's name can be typed as well as
        // picked.
        case Fill::Partner: props.editStyle = widgets::CellButton::Ellipsis; break;
        case Fill::Vehicle:
            props.editStyle = widgets::CellButton::Ellipsis;
            props.readOnly = true;
            break;
        case Fill::Status:
            props.editStyle = widgets::CellButton::PickList;
            props.pickList = {QString::fromUtf8(korvel::_ERRAND_STATUS_ACTIVE_CAPTION),
                              QString::fromUtf8(korvel::_ERRAND_STATUS_CLOSED_CAPTION)};
            break;
        }
        SearchVLE->setItemProps(key(row.key), props);
    }
    TCustomNavigatorForm::SetSearchProps();
}

void TTransportNavigatorForm::SearchVLEKeyPress(QChar &typed)
{
    const int row = SearchVLE->row();
    // The key press arrives by reference, so replacing it with a null character is how typing is
    // refused.
    if (row >= 0 && SearchVLE->key(row) == key(kVehicleKey))
        typed = QChar();
}

void TTransportNavigatorForm::SearchVLEEditButtonClick()
{
    const int row = SearchVLE->row();
    if (row < 0)
        return;
    const QString current = SearchVLE->key(row);
    // The current row is matched by key name, not by its position. Rows filled by typing or from
    // the pick list have no dialog and fall through without effect.
    for (const SearchKey &searchKey : kSearchKeys) {
        if (current != key(searchKey.key))
            continue;
        switch (searchKey.fill) {
        case Fill::Date: PickDate(current); break;
        case Fill::Vehicle: PickVehicle(); break;
        case Fill::Partner: PickPartner(current); break;
        case Fill::Typed:
        case Fill::Status: break;
        }
    }
}

void TTransportNavigatorForm::PickDate(const QString &dateKey)
{
    // The dialog starts on the cell's day, else on today; the day goes in as one is typed.
    const std::string cellDay = SearchDateText(SearchText(dateKey));
    const auto day = dataset::parseIsoDate(cellDay);
    dataset::TDateTime date = day ? *day : dataset::now();
    if (korvel::GetDate(date))
        SearchVLE->setValues(dateKey,
                             QString::fromStdString(dataset::formatDateTime(kTypedDate, date)));
}

void TTransportNavigatorForm::ClearKey(const QString &clearedKey)
{
    TCustomNavigatorForm::ClearKey(clearedKey);
    if (clearedKey == key(kVehicleKey))
        FVehicleID = 0;
}

void TTransportNavigatorForm::PickVehicle()
{
    // A vehicle already chosen brings up a question first. Choosing again clears nothing
    // beforehand, so leaving the picker without a vehicle keeps the old cell and id.
    if (Filled(key(kVehicleKey))) {
        switch (korvel::ChangeOptions()) {
        case 0: // choose again
            break;
        case 1: // clear
            SearchVLE->setValues(key(kVehicleKey), QString());
            // The search filters by this id whenever it is above 0 and ignores the cell's text, so
            // clearing the cell alone would leave the old vehicle's condition in force.
            FVehicleID = 0;
            return;
        default: // leave it
            return;
        }
    }
    std::int32_t id = 0;
    std::string areaNumber, numberArea;
    if (GetVehicle(id, areaNumber, numberArea, false, true)) {
        FVehicleID = id;
        SearchVLE->setValues(key(kVehicleKey), QString::fromStdString(areaNumber));
    }
}

void TTransportNavigatorForm::PickPartner(const QString &partnerKey)
{
    // Without a partner module in the console the button does nothing.
    const auto partners = korvel::GetSnapin<korvel::IPartnerModule>(GlobalConsole.get());
    if (!partners)
        return;
    korvel::TPartnerDesc partner;
    // Only the name is kept, and the search takes it as a prefix: "Trans" also finds "Transport".
    if (partners->GetPartner(partner))
        SearchVLE->setValues(partnerKey, QString::fromStdString(partner.Name.str()));
}

korvel::TSearchSQL TTransportNavigatorForm::ParseSQL()
{
    TransportErrandSearchCells cells;
    for (const SearchKey &row : kSearchKeys)
        if (Filled(key(row.key)))
            cells.emplace(row.key, SearchText(key(row.key)));
    return TransportErrandSearchSQL(cells, FVehicleID,
                                    TransportDM->TransportErrandZQ.fieldByName("number").size());
}

void TTransportNavigatorForm::FindButtonClick()
{
    TCustomNavigatorForm::FindButtonClick();
    // Before the dataset closes: a date that is no date ends the search with the list as it was.
    const korvel::TSearchSQL sql = ParseSQL();
    dataset::Query &errands = TransportDM->TransportErrandZQ;
    // Busy until the first rows are in; the rest come in the background (the status bar counts
    // them), in the order of the statement, which the sort only confirms.
    const WaitCursor busy;
    errands.close();
    sql.AssignTo(errands);
    errands.open();
    errands.setSortedFields(kNewestFirst);
    errands.first();
    StoreSearchKeys();
    if (!errands.isEmpty())
        FocusErrandList();
}

QString TTransportNavigatorForm::StoredKey(const QString &name) const
{
    return QStringLiteral("search/") + objectName() + u'/' + name;
}

void TTransportNavigatorForm::StoreSearchKeys()
{
    for (const SearchKey &row : kSearchKeys)
        widgets::StoreText(StoredKey(key(row.key)), SearchVLE->values(key(row.key)));
    widgets::StoreText(StoredKey(key(kVehicleIdKey)), QString::number(FVehicleID));
}

void TTransportNavigatorForm::RestoreSearchKeys()
{
    for (const SearchKey &row : kSearchKeys)
        SearchVLE->setValues(key(row.key), widgets::StoredText(StoredKey(key(row.key))));
    FVehicleID = widgets::StoredText(StoredKey(key(kVehicleIdKey))).toInt();
    // A vehicle's text without its vehicle would search for nothing of it.
    if (FVehicleID <= 0 || SearchVLE->values(key(kVehicleKey)).isEmpty())
        ClearKey(key(kVehicleKey));
}

void TTransportNavigatorForm::FocusErrandList()
{
    // The list of this window that shows the errands: the tab's, or the picker's.
    for (widgets::TDBGrid *list : window()->findChildren<widgets::TDBGrid *>())
        if (list->dataSource() == &TransportDM->TransportErrandDS && list->isVisible()) {
            list->setFocus();
            return;
        }
}

} // namespace transport
