#include "host/SearchSQL.h"

#include "dataset/Query.h"

namespace korvel {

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
    return text;
}

void TSearchSQL::AssignTo(dataset::Query &query) const
{
    query.setSql({Text()});
    for (const auto &[name, value] : params_)
        query.setParam(name, value);
}

} // namespace korvel
