#pragma once
// Inside the library: writes a dataset's rows back to its base table by key, with the changed
// columns only, in the statements the connection's driver gives; and applies the pending
// cached changes of a store. A write that the engine refuses on a unique column is told in
// the user's words.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RowStore.h"
#include "dataset/Error.h"
#include "dataset/Field.h"
#include "dataset/SqlDriver.h"

namespace dataset::detail {

class RowWriter {
public:
    // keyIndex: the field of the key column, or -1; keyAutoIncrement: the engine assigns it.
    RowWriter(Connection &connection, const std::string &table,
              const std::vector<std::unique_ptr<Field>> &fields, int keyIndex,
              bool keyAutoIncrement);

    // Inserts the writable cells the row set or holds; answers the key the engine assigned.
    std::int64_t insert(const std::vector<Value> &values, const std::vector<bool> &assigned);
    // Writes the writable cells that differ, found by the key as read (`before`). Nothing
    // differs: nothing is written. The row is gone: Conflict.
    void update(const std::vector<Value> &before, const std::vector<Value> &after);
    void remove(const std::vector<Value> &values);

    // Writes every pending change of the store: deletions first, then changes and new rows in
    // reading order. Answers the keys the engine gave to new rows whose key it assigns; the
    // store itself is left as it is. The caller runs this inside a transaction.
    std::vector<std::pair<RowId, std::int64_t>> apply(RowStore &store);

    // Rethrows a refusal: a collision with another row on a unique column as "already exists"
    // naming the field, anything else as the engine gave it.
    [[noreturn]] void explainRefusal(const DatabaseError &error, const std::vector<Value> &values,
                                     const Value &ownKey);

private:
    const Value &keyOf(const std::vector<Value> &values, const char *missing) const;
    // The statement for these columns; the text of the last one is kept for the next row.
    const std::string &statement(StatementKind kind, std::string_view key = {});
    // Sets argument i, reusing the storage the previous row's value left there.
    void setArg(std::size_t i, const Value &value);

    Connection &connection_;
    const std::string &table_;
    const std::vector<std::unique_ptr<Field>> &fields_;
    int key_;
    bool keyAutoIncrement_;
    std::vector<std::string_view> columns_;
    std::vector<Value> args_;
    std::vector<std::string_view> lastColumns_;
    StatementKind lastKind_ = StatementKind::Insert;
    std::string lastStatement_;
};

} // namespace dataset::detail
