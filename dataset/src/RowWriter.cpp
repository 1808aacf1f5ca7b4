/*
 * Turns row changes into INSERT, UPDATE and DELETE statements with arguments and runs them on the
 * connection. A write gathers column names in columns_ and their values at the same positions in
 * args_, then asks for the statement text, which is built again only when the kind or the columns
 * differ from the previous write. A batch of pending changes goes through the same writes,
 * deletions first, and a refused update or insert leads to lookups that try to name the colliding
 * field. The connection, table name and fields are held by reference and must outlive the writer.
 */
#include "RowWriter.h"

#include "SqlText.h"

namespace dataset::detail {
namespace {

[[noreturn]] void stateError(const std::string &message)
{
    throw DatabaseError(ErrorCategory::State, message);
}

// An update or delete by key that found no row: someone else deleted it or changed its key.
void requireTouched(std::int64_t rows)
{
    if (rows == 0)
        throw DatabaseError(ErrorCategory::Conflict,
                            "Zapis je u međuvremenu obrisao ili izmenio drugi korisnik. "
                            "Osvežite podatke pa pokušajte ponovo.");
}

} // namespace

RowWriter::RowWriter(Connection &connection, const std::string &table,
                     const std::vector<std::unique_ptr<Field>> &fields, int keyIndex,
                     bool keyAutoIncrement)
    : connection_(connection), table_(table), fields_(fields), key_(keyIndex),
      keyAutoIncrement_(keyAutoIncrement)
{}

const std::string &RowWriter::statement(StatementKind kind, std::string_view key)
{
    // The key is not compared: it is the name of the field at key_, or empty for an insert, so the
    // kind already settles it. lastColumns_ holds views, not copies, so the field names must stay
    // alive and unchanged between writes.
    if (lastStatement_.empty() || kind != lastKind_ || columns_ != lastColumns_) {
        lastStatement_ = connection_.driver().sqlStatement(kind, table_, columns_, key);
        lastKind_ = kind;
        lastColumns_ = columns_;
    }
    return lastStatement_;
}

void RowWriter::setArg(std::size_t i, const Value &value)
{
    // args_ grows but is never shrunk, so values of a longer earlier statement may remain at its
    // end. That is why each call passes an explicit count beside args_.data().
    if (args_.size() <= i)
        args_.resize(i + 1);
    args_[i] = value;
}

std::int64_t RowWriter::insert(const std::vector<Value> &values, const std::vector<bool> &assigned)
{
    if (table_.empty())
        stateError("Upit nema osnovnu tabelu u koju bi se upisao novi zapis.");
    columns_.clear();
    for (const auto &f : fields_) {
        const auto i = static_cast<std::size_t>(f->index());
        // A null is written only when it was assigned. An untouched null cell is left out, so the
        // column gets its default from the database.
        if (!f->isWritable() || !(assigned[i] || !values[i].isNull()))
            continue;
        // A null key is left out even when it was assigned, which lets the engine generate one.
        if (f->index() == key_ && values[i].isNull())
            continue;
        setArg(columns_.size(), values[i]);
        columns_.push_back(f->fieldName());
    }
    connection_.execute(statement(StatementKind::Insert), {args_.data(), columns_.size()});
    return connection_.lastInsertId();
}

const Value &RowWriter::keyOf(const std::vector<Value> &values, const char *missing) const
{
    // The sign is tested first because a key_ of -1 cast to an index would be out of range.
    if (key_ < 0 || values[static_cast<std::size_t>(key_)].isNull())
        stateError(missing);
    return values[static_cast<std::size_t>(key_)];
}

void RowWriter::update(const std::vector<Value> &before, const std::vector<Value> &after)
{
    columns_.clear();
    for (const auto &f : fields_) {
        const auto i = static_cast<std::size_t>(f->index());
        if (!f->isWritable() || before[i] == after[i])
            continue;
        setArg(columns_.size(), after[i]);
        columns_.push_back(f->fieldName());
    }
    // This comes before the key is looked up, so an unchanged row without a key raises no error.
    if (columns_.empty())
        return;
    // The key follows the changed values: with two changed columns they are arguments 0 and 1 and
    // the key is argument 2, hence the size + 1 below. It is taken from `before`, so a row whose
    // key itself was edited is still found.
    setArg(columns_.size(), keyOf(before, "Zapis nema ključ po kome bi se izmena upisala."));
    const std::string &key = fields_[static_cast<std::size_t>(key_)]->fieldName();
    requireTouched(connection_.execute(statement(StatementKind::Update, key),
                                       {args_.data(), columns_.size() + 1}));
}

void RowWriter::remove(const std::vector<Value> &values)
{
    setArg(0, keyOf(values, "Zapis nema ključ po kome bi se obrisao."));
    const std::string &name = fields_[static_cast<std::size_t>(key_)]->fieldName();
    // Leftover columns of an earlier write would make the texts differ; with none, consecutive
    // deletions share one statement.
    columns_.clear();
    requireTouched(connection_.execute(statement(StatementKind::Delete, name), {args_.data(), 1}));
}

std::vector<std::pair<RowId, std::int64_t>> RowWriter::apply(RowStore &store)
{
    std::vector<std::pair<RowId, std::int64_t>> newKeys;
    // Deleting first frees unique values that a changed or new row of the same batch may take
    // over. Errors here are not explained, as a deletion brings no new value.
    store.forEachChange([&](RowId, RowChange &c) {
        if (c.op == RowOp::Deleted)
            remove(c.original);
    });
    store.forEachChange([&](RowId id, RowChange &c) {
        try {
            if (c.op == RowOp::Modified) {
                update(c.original, c.values);
            } else if (c.op == RowOp::Inserted) {
                const std::int64_t key = insert(c.values, c.assigned);
                // A key is reported only for a row that had none; a row with its own key already
                // holds the right value.
                if (key_ >= 0 && c.values[static_cast<std::size_t>(key_)].isNull() &&
                    keyAutoIncrement_)
                    newKeys.emplace_back(id, key);
            }
        } catch (const DatabaseError &e) {
            // This never returns, so the first refusal ends the walk. A modified row passes its
            // original key, a new row a null one.
            explainRefusal(e, c.values,
                           c.op == RowOp::Modified && key_ >= 0
                               ? c.original[static_cast<std::size_t>(key_)]
                               : Value());
        }
    });
    return newKeys;
}

void RowWriter::explainRefusal(const DatabaseError &error, const std::vector<Value> &values,
                               const Value &ownKey)
{
    if (error.category() != ErrorCategory::Constraint || table_.empty())
        throw error;
    try {
        const std::string_view key =
            key_ >= 0 && !ownKey.isNull()
                ? std::string_view(fields_[static_cast<std::size_t>(key_)]->fieldName())
                : std::string_view();
        for (const ColumnInfo &column : connection_.tableColumns(table_)) {
            const Field *f = nullptr;
            for (const auto &candidate : fields_) {
                if (column.unique && equalsNoCase(candidate->fieldName(), column.name)) {
                    f = candidate.get();
                    break;
                }
            }
            // A null cell cannot be the cause sought here, since SQL equality does not match null.
            if (!f || values[static_cast<std::size_t>(f->index())].isNull())
                continue;
            std::vector<Value> args{values[static_cast<std::size_t>(f->index())]};
            const std::string_view name = f->fieldName();
            // The own key is added only when its column name is given too, so the arguments match
            // the statement.
            if (!key.empty())
                args.push_back(ownKey);
            auto cursor = connection_.query(connection_.driver().sqlStatement(
                                                StatementKind::CountEqual, table_, {&name, 1}, key),
                                            args);
            if (cursor->next() && cursor->getInt(0) > 0)
                throw DatabaseError(ErrorCategory::Constraint,
                                    "Vrednost \"" + args.front().asText() + "\" polja \"" +
                                        f->displayLabel() + "\" već postoji u bazi; upišite drugu.",
                                    error.engineCode());
        }
    } catch (const DatabaseError &explained) {
        // The explanation thrown inside the try lands here as well, and its Constraint category is
        // what lets it out.
        if (explained.category() == ErrorCategory::Constraint)
            throw;
        // The lookup itself failed (a lost connection): the original refusal stands.
    }
    throw error;
}

} // namespace dataset::detail
