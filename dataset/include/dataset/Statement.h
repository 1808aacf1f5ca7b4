#pragma once
// A statement for one-off lookups and writes: SQL with named parameters, bound by name,
// read forward. Frees its cursor when it goes out of scope.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"

namespace dataset {

class DATASET_EXPORT Statement {
public:
    explicit Statement(Connection &connection, std::string sql = {});
    ~Statement();

    void setSql(std::string sql);
    // Binds a named parameter (":name" in the text). Every named parameter must be bound.
    Statement &bind(const std::string &name, Value value);

    // Runs the query and stands on its first row (eof() when there is none).
    void open();
    bool eof() const { return eof_; }
    void next();
    Value value(int column) const;
    Value value(std::string_view column) const;
    int columnIndex(std::string_view column) const; // throws when unknown

    // Runs a statement without rows; answers the number of rows changed.
    std::int64_t execute();

private:
    std::vector<Value> positionalArgs() const;
    Connection &connection_;
    std::string sql_;
    std::vector<std::pair<std::string, Value>> params_;
    std::unique_ptr<Cursor> cursor_;
    bool eof_ = true;
};

} // namespace dataset
