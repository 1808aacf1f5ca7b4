#include "register/TransportErrandSearch.h"

#include <algorithm>
#include <string_view>

#include "data/TransportDMUnit.h"
#include "dataset/DateTime.h"
#include "dataset/Error.h"
#include "host/CommonResourceString.h"
#include "shell/TransportResourceString.h"

namespace transport {
namespace {

// The cell's text; empty for a key that is not filled.
const std::string &cell(const TransportErrandSearchCells &cells, std::string_view key)
{
    static const std::string empty;
    const auto it = cells.find(key);
    return it == cells.end() ? empty : it->second;
}

// The date of a date key as "yyyy-mm-dd"; a text that is no date ends the search with a message.
std::string SearchDate(const std::string &text, const char *caption)
{
    const std::string date = SearchDateText(text);
    if (date.empty())
        throw dataset::DatabaseError(
            dataset::ErrorCategory::Validation,
            korvel::FormatText(korvel::_CMN_FIELD_INVALIDE_ERR, {caption}) +
                " Datum se upisuje kao dd.mm.gggg (na primer 05.03.2024).");
    return date;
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
    const auto typed = dataset::parseTypedDate(date);
    return typed ? dataset::toIsoDate(*typed) : std::string();
}

korvel::TSearchSQL TransportErrandSearchSQL(const TransportErrandSearchCells &cells,
                                            std::int32_t vehicleId, int numberWidth)
{
    korvel::TSearchSQL sql(TTransportDM::TransportErrandSQLText(""));
    const auto prefix = [&](const char *key, const char *column) {
        if (const std::string &text = cell(cells, key); !text.empty())
            sql.AddPrefix(column, text);
    };
    // The number has an index of its own, which the search uses.
    if (const std::string &text = cell(cells, "number"); !text.empty())
        sql.AddIndexedPrefix("te.number", text, numberWidth);
    if (const std::string &text = cell(cells, "datefrom"); !text.empty())
        sql.Add("te.transporterranddate >=", dataset::Value(SearchDate(text, _TRAN_DATEFROM)));
    if (const std::string &text = cell(cells, "dateto"); !text.empty())
        sql.Add("te.transporterranddate <=", dataset::Value(SearchDate(text, _TRAN_DATETO)));
    prefix("userfirstname", "u.firstname");
    prefix("userlastname", "u.lastname");
    prefix("driverfirstname", "e.firstname");
    prefix("driverlastname", "e.lastname");
    // Only the status captions themselves choose a status; other text adds no condition.
    const std::string &status = cell(cells, "status");
    if (status == korvel::_ERRAND_STATUS_CLOSED_CAPTION)
        sql.Add("te.status = 'z'");
    else if (status == korvel::_ERRAND_STATUS_ACTIVE_CAPTION)
        sql.Add("te.status = 'a'");
    prefix("partner", "p.name");
    prefix("transporter", "tp.name");
    if (vehicleId > 0)
        sql.Add("te.vehicleid =", dataset::Value(std::int64_t{vehicleId}));
    // Newest first, as the list shows it: the rows come in their final order, the first ones
    // first (the index on the date, which carries the key, serves it).
    sql.SetOrderBy("te.transporterranddate DESC, te.transporterrandid DESC");
    return sql;
}

} // namespace transport
