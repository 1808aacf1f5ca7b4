#pragma once
// A persistent field of a query dataset: what the owner declares about a result column (type,
// size in characters, label, required, display format, text handlers) and typed access to the
// value in the dataset's current row.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dataset/DateTime.h"
#include "dataset/FieldType.h"
#include "dataset/Value.h"

namespace dataset {

class Query;
class Field;

// Gives the text of a field; displayText is true for showing, false for editing.
using GetTextHandler = std::function<void(Field &field, std::string &text, bool displayText)>;
// Takes a text typed by the user and stores it into the field.
using SetTextHandler = std::function<void(Field &field, std::string_view text)>;

struct FieldDef {
    FieldDef(std::string name_, FieldType type_ = FieldType::String, int size_ = 0,
             std::string label_ = {}, bool required_ = false, std::string displayFormat_ = {},
             bool readOnly_ = false)
        : name(std::move(name_)), type(type_), size(size_), label(std::move(label_)),
          required(required_), displayFormat(std::move(displayFormat_)), readOnly(readOnly_)
    {}
    std::string name;
    FieldType type;
    int size;          // characters; 0 = no limit
    std::string label; // shown in grids, editors and messages; the name when empty
    bool required;
    std::string displayFormat; // a number or date picture ("0.###", "dd.mm.yyyy hh:nn")
    bool readOnly;
};

class DATASET_EXPORT Field {
public:
    Field(Query &dataSet, FieldDef def, int index);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    const std::string &fieldName() const { return def_.name; }
    FieldType dataType() const { return def_.type; }
    int size() const { return def_.size; }
    const std::string &displayLabel() const { return def_.label.empty() ? def_.name : def_.label; }
    bool required() const { return def_.required; }
    void setRequired(bool required) { def_.required = required; }
    const std::string &displayFormat() const { return def_.displayFormat; }
    void setDisplayFormat(std::string format) { def_.displayFormat = std::move(format); }
    bool readOnly() const { return def_.readOnly; }
    void setReadOnly(bool readOnly) { def_.readOnly = readOnly; }
    int index() const { return index_; }
    Query &dataSet() const { return dataSet_; }
    // True for a column of the dataset's base table, which a post writes back.
    bool isWritable() const { return writable_; }

    // The value in the current row (or, while a grid paints, in the row it asks for).
    Value value() const;
    bool isNull() const { return value().isNull(); }
    std::string asString() const;
    std::int32_t asInteger() const;
    std::int64_t asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;       // 'y' is true
    TDateTime asDateTime() const; // 0 when null
    // The value as read from the database, before this row's pending changes.
    Value oldValue() const;

    // Setters put the dataset's current row into its edit buffer; the dataset must be in
    // edit or insert state. Values are converted to the field's type or refused with a
    // Validation error in Serbian that names the field.
    void setValue(Value value);
    void setString(std::string_view text) { setValue(Value(text)); }
    void setInteger(std::int64_t v) { setValue(Value(v)); }
    void setFloat(double v) { setValue(Value(v)); }
    void setBoolean(bool v) { setValue(Value(v ? "y" : "n")); }
    void setDateTime(TDateTime v);
    void clear() { setValue(Value()); }

    // Text for editing and for showing: the handler when set, else the value formatted by
    // type and display format.
    std::string text() const;
    std::string displayText() const;
    // Text typed by a user: the handler when set, else parsed by type ("" gives null).
    void setText(std::string_view text);

    GetTextHandler onGetText;
    SetTextHandler onSetText;

private:
    friend class Query;
    std::string formatted(bool display) const;
    Value converted(Value value) const;

    Query &dataSet_;
    FieldDef def_;
    int index_;
    bool writable_ = false;
};

} // namespace dataset
