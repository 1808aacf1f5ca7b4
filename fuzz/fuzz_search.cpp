// Any texts in the errand search's keys through the builder of its statement. The statement's
// text depends only on which keys are filled and on the kind of text each holds, never on the
// text itself; its placeholders are its parameters, in order; a prefix key binds its text
// followed by "%"; the number's index range holds every number of its width that the number's
// prefix finds; a date key binds the calendar date it holds, or the search is refused with a
// message that names the first key without one.
//
// The input: one byte for the picked vehicle's id, then the cells of the eleven keys in the
// grid's order, separated by the byte 0x1E.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dataset/Collation.h"
#include "dataset/DateTime.h"
#include "dataset/Error.h"
#include "dataset/Sql.h"
#include "host/CommonResourceString.h"
#include "register/TransportErrandSearch.h"
#include "shell/TransportResourceString.h"

namespace {

using transport::TransportErrandSearchCells;

constexpr std::array<const char *, 11> kKeys = {
    "number",  "datefrom",        "dateto",         "status",  "userfirstname", "userlastname",
    "vehicle", "driverfirstname", "driverlastname", "partner", "transporter"};
constexpr int kNumberWidth = 30;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

const std::string &cellOf(const TransportErrandSearchCells &cells, const char *key)
{
    static const std::string empty;
    const auto it = cells.find(key);
    return it == cells.end() ? empty : it->second;
}

bool isDateKey(std::string_view key) { return key == "datefrom" || key == "dateto"; }

// A text of the same kind as the cell's, as far as the statement can tell: the status captions
// stay, a date is a date, a number keeps whether its prefix has a fixed beginning.
std::string sameKind(std::string_view key, const std::string &text)
{
    if (key == "status")
        return text == korvel::_ERRAND_STATUS_ACTIVE_CAPTION ||
                       text == korvel::_ERRAND_STATUS_CLOSED_CAPTION
                   ? text
                   : "?";
    if (isDateKey(key))
        return "2024-03-05";
    if (key == "number" && (text.front() == '%' || text.front() == '_'))
        return "%";
    return "x";
}

// The error of a date key without a date: it names the first such key, in the grid's order.
void checkRefusal(const TransportErrandSearchCells &cells, const dataset::DatabaseError &e)
{
    check(e.category() == dataset::ErrorCategory::Validation);
    const std::string &from = cellOf(cells, "datefrom");
    const bool fromRefused = !from.empty() && transport::SearchDateText(from).empty();
    const std::string caption = fromRefused ? transport::_TRAN_DATEFROM : transport::_TRAN_DATETO;
    check(e.message().find("\"" + caption + "\"") != std::string::npos);
}

void checkDate(const std::string &typed, const dataset::Value &bound)
{
    check(bound.isText());
    const std::string iso(bound.text());
    check(iso == transport::SearchDateText(typed));
    check(iso.size() == 10 && dataset::parseIsoDate(iso).has_value());
    check(transport::SearchDateText(iso) == iso);
}

// Every number of the column's width that the prefix finds lies within the range.
void checkRange(const std::string &typed, const std::string &low, const std::string &high,
                const TransportErrandSearchCells &cells)
{
    const std::string pattern = typed + "%";
    const std::string_view fixed = std::string_view(typed).substr(0, typed.find_first_of("%_"));
    check(dataset::collateCompare(low, high) <= 0);
    for (const auto &[key, tail] : cells) {
        const std::size_t room =
            kNumberWidth - std::min<std::size_t>(dataset::utf8Length(fixed), kNumberWidth);
        const std::string number =
            std::string(fixed) + std::string(dataset::utf8Prefix(tail, room));
        if (!dataset::collateLike(number, pattern))
            continue;
        check(dataset::collateCompare(low, number) <= 0);
        check(dataset::collateCompare(number, high) <= 0);
    }
}

void checkStatement(const TransportErrandSearchCells &cells, std::int32_t vehicleId,
                    const korvel::TSearchSQL &sql)
{
    // The text is that of cells of the same kinds, whatever they hold.
    TransportErrandSearchCells kinds;
    for (const auto &[key, text] : cells)
        kinds.emplace(key, sameKind(key, text));
    check(transport::TransportErrandSearchSQL(kinds, vehicleId, kNumberWidth).Text() == sql.Text());

    // One placeholder per parameter, in order.
    const dataset::PositionalSql positional = dataset::toPositional(sql.Text());
    check(positional.names.size() == sql.Params().size());
    for (std::size_t i = 0; i < positional.names.size(); ++i)
        check(positional.names[i] == sql.Params()[i].first);

    // Each parameter is what its condition asks of its key's cell.
    const auto &params = sql.Params();
    std::size_t next = 0;
    const auto column = [](std::string_view condition) {
        return condition.substr(0, condition.find(' '));
    };
    const std::pair<std::string_view, const char *> prefixes[] = {
        {"u.firstname", "userfirstname"},
        {"u.lastname", "userlastname"},
        {"e.firstname", "driverfirstname"},
        {"e.lastname", "driverlastname"},
        {"p.name", "partner"},
        {"tp.name", "transporter"},
        {"te.number", "number"},
        {"CONCAT(te.number)", "number"}};
    std::string low, high;
    for (const std::string &condition : sql.Conditions()) {
        if (condition.find(" :") == std::string::npos)
            continue;
        check(next < params.size());
        const dataset::Value &value = params[next++].second;
        const std::string_view on = column(condition);
        if (on == "te.transporterranddate") {
            checkDate(
                cellOf(cells, condition.find(">=") != std::string::npos ? "datefrom" : "dateto"),
                value);
            continue;
        }
        if (on == "te.vehicleid") {
            check(vehicleId > 0 && value.isInt() && value.asInt() == vehicleId);
            continue;
        }
        if (on == "te.number" && condition.find(" LIKE ") == std::string::npos) {
            (condition.find(">=") != std::string::npos ? low : high) = std::string(value.text());
            continue;
        }
        bool known = false;
        for (const auto &[prefixColumn, key] : prefixes) {
            if (on != prefixColumn)
                continue;
            check(condition.find(" LIKE ") != std::string::npos);
            check(value.isText() && value.text() == cellOf(cells, key) + "%");
            known = true;
        }
        check(known);
    }
    check(next == params.size());
    const std::string &number = cellOf(cells, "number");
    check(low.empty() == high.empty());
    check(low.empty() == (number.empty() || number.front() == '%' || number.front() == '_'));
    if (!low.empty())
        checkRange(number, low, high, cells);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto vehicleId = static_cast<std::int32_t>(static_cast<std::int8_t>(data[0]));
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    TransportErrandSearchCells cells;
    std::size_t at = 0;
    for (const char *key : kKeys) {
        if (at > rest.size())
            break;
        const std::size_t end = std::min(rest.find('\x1e', at), rest.size());
        const std::string text(rest.substr(at, end - at));
        // The grid's cells hold UTF-8 text.
        if (!dataset::isValidUtf8(text))
            return 0;
        if (!text.empty())
            cells.emplace(key, text);
        at = end + 1;
    }

    bool refused = false;
    try {
        checkStatement(cells, vehicleId,
                       transport::TransportErrandSearchSQL(cells, vehicleId, kNumberWidth));
    } catch (const dataset::DatabaseError &e) {
        checkRefusal(cells, e);
        refused = true;
    }
    // Refused exactly when a date key holds no date.
    bool dateMissing = false;
    for (const char *key : {"datefrom", "dateto"}) {
        const std::string &text = cellOf(cells, key);
        dateMissing = dateMissing || (!text.empty() && transport::SearchDateText(text).empty());
    }
    check(refused == dateMissing);
    return 0;
}
