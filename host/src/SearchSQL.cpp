#include "host/SearchSQL.h"

#include <algorithm>

#include "dataset/Collation.h"
#include "dataset/Query.h"

namespace korvel {
namespace {

// The character that weighs most in the text order (every character beyond the basic plane
// weighs the same, and more than any other), and the one that weighs least but counts.
constexpr std::string_view kHeaviest = "\xF4\x8F\xBF\xBF"; // U+10FFFF
constexpr std::string_view kLightest = "\t";

// Letters that begin a letter of two (dž, lj, nj): a text that goes on after them may weigh
// more there than the letter alone.
bool beginsDigraph(char c)
{
    return c == 'd' || c == 'D' || c == 'l' || c == 'L' || c == 'n' || c == 'N';
}

std::string repeated(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TSearchSQL::TSearchSQL(std::string select) : select_(std::move(select)) {}

void TSearchSQL::Add(std::string condition) { conditions_.push_back(std::move(condition)); }

void TSearchSQL::Add(std::string_view left, dataset::Value value)
{
    std::string name = "search";
    name += std::to_string(params_.size() + 1);
    std::string condition(left);
    condition += " :";
    condition += name;
    conditions_.push_back(std::move(condition));
    params_.emplace_back(std::move(name), std::move(value));
}

void TSearchSQL::AddPrefix(std::string_view column, std::string_view text)
{
    std::string left(column);
    left += " LIKE";
    std::string pattern(text);
    pattern += '%';
    Add(left, dataset::Value(std::move(pattern)));
}

void TSearchSQL::AddIndexedPrefix(std::string_view column, std::string_view text, int width)
{
    // The pattern is tested on each row the range gives, never by the engine's own range for
    // it: MariaDB's ends below the characters beyond the basic plane, and a plan through the
    // index lost the values that go on with one. Wrapped, the column serves the range alone.
    AddPrefix("CONCAT(" + std::string(column) + ")", text);
    const std::string_view fixed = text.substr(0, std::min(text.find_first_of("%_"), text.size()));
    if (fixed.empty())
        return;
    // Every matching value is the fixed beginning followed by at most `width` characters, each
    // weighing at least as much as the lightest and at most as much as the heaviest. The lower
    // bound goes on with light characters since a shorter text compares as if padded with
    // blanks, which weigh more than a tab.
    std::string low(fixed);
    low += repeated(kLightest, width);
    std::string high(fixed);
    if (beginsDigraph(high.back()))
        high.pop_back();
    high += repeated(kHeaviest, width);
    std::string from(column), to(column);
    Add(from + " >=", dataset::Value(std::move(low)));
    Add(to + " <=", dataset::Value(std::move(high)));
}

std::string TSearchSQL::Where() const
{
    std::string where;
    for (const std::string &condition : conditions_) {
        where += where.empty() ? "WHERE " : " AND ";
        where += condition;
    }
    return where;
}

std::string TSearchSQL::Text() const
{
    std::string text = select_;
    const std::string where = Where();
    if (!where.empty()) {
        text += '\n';
        text += where;
    }
    if (!order_.empty()) {
        text += "\nORDER BY ";
        text += order_;
    }
    return text;
}

void TSearchSQL::AssignTo(dataset::Query &query) const
{
    query.setSql({Text()});
    for (const auto &[name, value] : params_)
        query.setParam(name, value);
}

} // namespace korvel
