#pragma once
// Client-side filter expressions over a dataset's rows: comparisons of a field with a literal
// (=, <>, <, <=, >, >=, and LIKE with '%' and '_'), IS NULL / IS NOT NULL, combined with AND,
// OR, NOT and parentheses. Example: "our = 'y' AND (mass > 1000 OR registrationarea = 'BG')".

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dataset/FieldType.h"
#include "dataset/Value.h"

namespace dataset {

struct FieldRef {
    int index;      // position of the field's value in a row
    FieldType type; // how literals and values are compared
};
using FieldResolver = std::function<std::optional<FieldRef>(std::string_view name)>;

// The cells of one row as a filter reads them.
class DATASET_EXPORT FilterRow {
public:
    virtual ~FilterRow();
    virtual Value cell(int index) const = 0;
};

class DATASET_EXPORT Filter {
public:
    // Throws DatabaseError (Validation) with a Serbian message on a syntax error or unknown field.
    static Filter compile(std::string_view expression, const FieldResolver &resolve);
    Filter();
    ~Filter();
    Filter(Filter &&) noexcept;
    Filter &operator=(Filter &&) noexcept;

    bool matches(const std::vector<Value> &row) const; // an empty filter matches everything
    bool matches(const FilterRow &row) const;

private:
    struct Node;
    std::unique_ptr<Node> root_;
};

// Typed comparison used by filters and sorts: null before everything; numbers numerically;
// text (also dates, which are ISO text) by collateCompare; mixed kinds by their text.
DATASET_EXPORT int compareValues(const Value &a, const Value &b, FieldType type);

// A sort specification such as "transporterranddate DESC, transporterrandid DESC".
struct SortKey {
    FieldRef field;
    bool descending = false;
};
// Throws DatabaseError (Validation) on an unknown field or a bad direction word.
DATASET_EXPORT std::vector<SortKey> parseSortSpec(std::string_view spec,
                                                  const FieldResolver &resolve);

} // namespace dataset
