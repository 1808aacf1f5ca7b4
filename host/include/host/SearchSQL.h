#pragma once
// The statement of a search: a fixed select followed by a WHERE clause of the conditions that
// the user's filled keys call for, joined with AND. Every value that comes from the user is a
// bound parameter (":search1", ":search2", ... in order), never part of the text.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset/Value.h"
#include "host/host_export.h"

namespace dataset {
class Query;
}

namespace korvel {

class HOST_EXPORT TSearchSQL {
public:
    // `select` is the statement without WHERE clause.
    explicit TSearchSQL(std::string select = {});

    // A condition made only of fixed text ("te.status = 'z'").
    void Add(std::string condition);
    // A comparison with a bound value; `left` is the column and the operator
    // ("te.transporterranddate >="), the parameter follows it.
    void Add(std::string_view left, dataset::Value value);
    // `column` LIKE the text followed by "%": values that begin with the text. "%" and "_" in
    // the text keep their pattern meaning.
    void AddPrefix(std::string_view column, std::string_view text);
    // The same, and beside it the range of the column's order that holds every value the
    // pattern matches, so that an index on the column is used (SQLite reads every row for a
    // LIKE otherwise). `width` is the column's width in characters. The range follows the
    // console's text order (dataset/Collation.h); it is left out when the text starts with a
    // wildcard. The pattern is then matched against CONCAT(column), which no engine takes for
    // an index range of its own, so that the rows found never depend on the engine's plan.
    void AddIndexedPrefix(std::string_view column, std::string_view text, int width);

    // The order of the rows ("te.transporterranddate DESC, ..."); none when empty.
    void SetOrderBy(std::string order) { order_ = std::move(order); }

    const std::vector<std::string> &Conditions() const { return conditions_; }
    // The parameters by name, in the order they appear in the text.
    const std::vector<std::pair<std::string, dataset::Value>> &Params() const { return params_; }
    // "WHERE a AND b ..."; empty without conditions.
    std::string Where() const;
    // The select, then the WHERE clause if there is one, then the order if one is set.
    std::string Text() const;

    // Gives the (closed) query this statement and binds the values.
    void AssignTo(dataset::Query &query) const;

private:
    std::string select_;
    std::vector<std::string> conditions_;
    std::vector<std::pair<std::string, dataset::Value>> params_;
    std::string order_;
};

} // namespace korvel
