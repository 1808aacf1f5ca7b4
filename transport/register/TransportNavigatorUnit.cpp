#include "register/TransportNavigatorUnit.h"

#include <algorithm>


#include "data/TransportDMUnit.h"
#include "dataset/DateTime.h"
#include "dataset/Error.h"
#include "host/CommonResourceString.h"
#include "host/ConsoleServices.h"
#include "host/ModuleIntf.h"
#include "shell/TransportRegistration.h"
#include "shell/TransportResourceString.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/LoadProgress.h"
#include "widgets/ValueListEditor.h"

namespace transport {
namespace {

enum class Fill { Typed, Date, Status, Vehicle, Partner };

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

// Newest errand date first; among errands of one date, the higher id first.
constexpr const char *kNewestFirst = "transporterranddate DESC, transporterrandid DESC";

QString key(const char *name) { return QString::fromLatin1(name); }

bool digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view text)
{
    int n = 0;
    for (const char c : text)
        n = n * 10 + (c - '0');
    return n;
}

} // namespace

std::string SearchDateText(const std::string &text)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    std::string_view date(text);
    date.remove_prefix(std::min(date.find_first_not_of(kBlanks), date.size()));
    date.remove_suffix(date.size() - std::min(date.find_last_not_of(kBlanks) + 1, date.size()));
    if (const auto iso = dataset::parseIsoDate(date); iso && date.size() == 10)
        return dataset::toIsoDate(*iso);
    // dd.mm.yyyy, the way a Serbian user writes a date, maybe with the final dot.
    if (date.ends_with('.'))
        date.remove_suffix(1);
    const std::size_t first = date.find('.');
    const std::size_t second = first == std::string_view::npos ? first : date.find('.', first + 1);
    if (second == std::string_view::npos)
        return {};
    const std::string_view day = date.substr(0, first);
    const std::string_view month = date.substr(first + 1, second - first - 1);
    const std::string_view year = date.substr(second + 1);
    if (!digits(day) || day.size() > 2 || !digits(month) || month.size() > 2 || !digits(year) ||
        year.size() != 4)
        return {};
    if (!dataset::isValidDate(number(year), number(month), number(day)))
        return {};
    return dataset::toIsoDate(dataset::encodeDate(number(year), number(month), number(day)));
}

TTransportNavigatorForm::TTransportNavigatorForm(QWidget *parent) : TCustomNavigatorForm(parent)
{
    setObjectName(QStringLiteral("TransportNavigatorForm"));
    for (const SearchKey &row : kSearchKeys)
        SearchVLE->insertRow(key(row.key));
    SearchVLE->onEditButtonClick = [this] { SearchVLEEditButtonClick(); };
    SearchVLE->onKeyPress = [this](QChar &typed) { SearchVLEKeyPress(typed); };
    SetSearchProps();
}

TTransportNavigatorForm::~TTransportNavigatorForm() = default;

void TTransportNavigatorForm::SetSearchProps()
{
    for (const SearchKey &row : kSearchKeys) {
        widgets::ItemProp props;
        props.keyCaption = QString::fromUtf8(row.caption);
        switch (row.fill) {
        case Fill::Typed:
            break;
        case Fill::Date:
        case Fill::Partner:
            props.editStyle = widgets::CellButton::Ellipsis;
            break;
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
    if (row >= 0 && SearchVLE->key(row) == key(kVehicleKey))
        typed = QChar();
}

void TTransportNavigatorForm::SearchVLEEditButtonClick()
{
    const int row = SearchVLE->row();
    if (row < 0)
        return;
    const QString current = SearchVLE->key(row);
    for (const SearchKey &searchKey : kSearchKeys) {
        if (current != key(searchKey.key))
            continue;
        switch (searchKey.fill) {
        case Fill::Date:
            PickDate(current);
            break;
        case Fill::Vehicle:
            PickVehicle();
            break;
        case Fill::Partner:
            PickPartner(current);
            break;
        case Fill::Typed:
        case Fill::Status:
            break;
        }
    }
}

void TTransportNavigatorForm::PickDate(const QString &dateKey)
{
    dataset::TDateTime date = dataset::now();
    if (korvel::GetDate(date))
        SearchVLE->setValues(dateKey, QString::fromStdString(dataset::toIsoDate(date)));
}

void TTransportNavigatorForm::PickVehicle()
{
    if (Filled(key(kVehicleKey))) {
        switch (korvel::ChangeOptions()) {
        case 0: // choose again
            break;
        case 1: // clear
            SearchVLE->setValues(key(kVehicleKey), QString());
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
    const auto partners = korvel::GetSnapin<korvel::IPartnerModule>(GlobalConsole.get());
    if (!partners)
        return;
    korvel::TPartnerDesc partner;
    if (partners->GetPartner(partner))
        SearchVLE->setValues(partnerKey, QString::fromStdString(partner.Name.str()));
}

std::string TTransportNavigatorForm::SearchDate(const QString &dateKey, const char *caption) const
{
    const std::string date = SearchDateText(SearchText(dateKey));
    if (date.empty())
        throw dataset::DatabaseError(
            dataset::ErrorCategory::Validation,
            korvel::FormatText(korvel::_CMN_FIELD_INVALIDE_ERR, {caption}) +
                " Datum se upisuje kao dd.mm.gggg (na primer 05.03.2024).");
    return date;
}

korvel::TSearchSQL TTransportNavigatorForm::ParseSQL()
{
    korvel::TSearchSQL sql(TTransportDM::TransportErrandSQLText(""));
    const auto prefix = [&](const char *name, const char *column) {
        if (Filled(key(name)))
            sql.AddPrefix(column, SearchText(key(name)));
    };
    // The number has an index of its own, which the search uses.
    if (Filled(key("number")))
        sql.AddIndexedPrefix("te.number", SearchText(key("number")),
                             TransportDM->TransportErrandZQ.fieldByName("number").size());
    if (Filled(key("datefrom")))
        sql.Add("te.transporterranddate >=", dataset::Value(SearchDate(key("datefrom"), _TRAN_DATEFROM)));
    if (Filled(key("dateto")))
        sql.Add("te.transporterranddate <=", dataset::Value(SearchDate(key("dateto"), _TRAN_DATETO)));
    prefix("userfirstname", "u.firstname");
    prefix("userlastname", "u.lastname");
    prefix("driverfirstname", "e.firstname");
    prefix("driverlastname", "e.lastname");
    if (Filled(key("status"))) {
        const std::string status = SearchText(key("status"));
        if (status == korvel::_ERRAND_STATUS_CLOSED_CAPTION)
            sql.Add("te.status = 'z'");
        else if (status == korvel::_ERRAND_STATUS_ACTIVE_CAPTION)
            sql.Add("te.status = 'a'");
    }
    prefix("partner", "p.name");
    prefix("transporter", "tp.name");
    if (FVehicleID > 0)
        sql.Add("te.vehicleid = " + std::to_string(FVehicleID));
    return sql;
}

void TTransportNavigatorForm::FindButtonClick()
{
    TCustomNavigatorForm::FindButtonClick();
    // Before the dataset closes: a date that is no date ends the search with the list as it was.
    const korvel::TSearchSQL sql = ParseSQL();
    dataset::Query &errands = TransportDM->TransportErrandZQ;
    const widgets::TLoadProgress loading(errands, QStringLiteral("Učitano putnih naloga: %1"));
    errands.close();
    sql.AssignTo(errands);
    errands.open();
    errands.setSortedFields(kNewestFirst);
    errands.first();
}

} // namespace transport
