#pragma once
// A database value as the dataset layer carries it: null, a 64-bit integer, a double or UTF-8 text.
// Dates travel as text "yyyy-mm-dd", date-times as "yyyy-mm-dd hh:nn:ss", flags as "y"/"n".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "dataset/dataset_export.h"

namespace dataset {

class DATASET_EXPORT Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t{v}) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char *v) : v_(std::string(v)) {}

    bool isNull() const { return v_.index() == 0; }
    bool isInt() const { return v_.index() == 1; }
    bool isDouble() const { return v_.index() == 2; }
    bool isText() const { return v_.index() == 3; }

    std::int64_t asInt() const; // text is parsed; null gives 0; a bad text throws DatabaseError
    double asDouble() const;    // text is parsed with '.' as the decimal point; null gives 0
    std::string asText() const; // numbers in plain C form; null gives ""
    const std::string &text() const { return std::get<3>(v_); } // only when isText()

    // Exact equality of kind and content (1 and 1.0 differ; use compareValues for typed
    // comparison).
    bool operator==(const Value &o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

} // namespace dataset
