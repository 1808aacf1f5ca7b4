/*
 * Turns the results of MariaDB statements into Cursor objects: an empty one, one over rows of the
 * text protocol, and one over rows of a prepared statement. The connection runs the statement and
 * passes its handles to a factory function at the end, and the cursor owns them from then on. A
 * caller must get true from next() before reading cells, and text views must be used before the
 * following next(). Engine failures go through EngineErrors::refusal, where the connection also
 * records a loss or an undone transaction, so that object must outlive its cursors.
 */
#include "MariaDbCursors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "SqlText.h"

namespace dataset::mariadb {
namespace {

// Decides both how a cell is fetched and what it becomes when the caller asks for no particular
// type. Decimal is apart from Text because it arrives as text but reads as a double; Float is
// apart from Real because it has to pass through widen().
enum class Kind : unsigned char { Int, Real, Float, Decimal, Text };

// Types without a case of their own, dates and blobs among them, are read as text. A YEAR counts
// as an integer.
Kind kindOf(enum_field_types type)
{
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: return Kind::Int;
    case MYSQL_TYPE_DOUBLE: return Kind::Real;
    case MYSQL_TYPE_FLOAT: return Kind::Float;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return Kind::Decimal;
    default: return Kind::Text;
    }
}

// A FLOAT column read through the binary protocol: the shortest text of the float read as a
// double, so that 1.1 reads as 1.1 on both protocols.
double widen(float f)
{
    // A plain cast of the float 1.1 gives 1.1000000238418579, whereas its shortest text, "1.1",
    // parses to the double 1.1. The shortest form of a float fits easily in 32 characters, so the
    // conversion does not run out of room.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
}

// A statement that produced no result set.
class EmptyCursor final : public Cursor {
public:
    int columnCount() const override { return 0; }
    const std::string &columnName(int) const override
    {
        // With a column count of zero, every index is out of range. The value getters below answer
        // as for NULL instead of throwing.
        throw DatabaseError(ErrorCategory::State, "Nema kolona.");
    }
    bool next() override { return false; }
    bool isNull(int) const override { return true; }
    std::int64_t getInt(int) const override { return 0; }
    double getDouble(int) const override { return 0; }
    std::string_view getText(int) const override { return {}; }
    Value get(int) const override { return {}; }
    CellRef cell(int, CellWant) const override { return {}; }
};

CellRef intCell(std::int64_t i)
{
    CellRef c;
    c.kind = CellRef::Kind::Int;
    c.i = i;
    return c;
}

CellRef realCell(double d)
{
    CellRef c;
    c.kind = CellRef::Kind::Real;
    c.d = d;
    return c;
}

CellRef textCell(std::string_view text)
{
    CellRef c;
    c.kind = CellRef::Kind::Text;
    c.text = text;
    return c;
}

// Copies the names, since the field array belongs to the result handle. Both cursors can then
// return references that live as long as the cursor itself.
std::vector<std::string> namesOf(MYSQL_RES *meta)
{
    std::vector<std::string> names;
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    for (unsigned i = 0; i < mysql_num_fields(meta); ++i)
        names.emplace_back(fields[i].name, fields[i].name_length);
    return names;
}

// Rows of the text protocol, stored on the client or, when `streamedFrom` is given, read
// from the server one at a time: cells are read in place.
class TextCursor final : public Cursor {
public:
    TextCursor(ResultPtr result, MYSQL *streamedFrom, EngineErrors &errors)
        : result_(std::move(result)), names_(namesOf(result_.get())), streamedFrom_(streamedFrom),
          errors_(errors)
    {
        // Reads from result_, not from the parameter, which is empty after the move. For the same
        // reason result_ must stay declared before names_, whose initializer already uses it.
        const MYSQL_FIELD *fields = mysql_fetch_fields(result_.get());
        for (std::size_t i = 0; i < names_.size(); ++i)
            kinds_.push_back(kindOf(fields[i].type));
    }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    const std::string &columnName(int column) const override
    {
        return names_[static_cast<std::size_t>(column)];
    }

    bool next() override
    {
        row_ = mysql_fetch_row(result_.get());
        if (!row_) {
            // A null row means either the end or a failure. Only a streamed result can fail here,
            // as a stored one is already complete; for that one the connection's error code is not
            // consulted, because it may belong to a later statement.
            if (streamedFrom_ && mysql_errno(streamedFrom_) != 0)
                throw errors_.refusal(mysql_errno(streamedFrom_), mysql_error(streamedFrom_));
            return false;
        }
        // The lengths hold for the current row only, so they are fetched again with each one. They
        // are needed because a cell may contain zero bytes.
        lengths_ = mysql_fetch_lengths(result_.get());
        return true;
    }

    bool isNull(int column) const override { return row_[column] == nullptr; }
    std::int64_t getInt(int column) const override { return detail::textToInt(getText(column)); }
    double getDouble(int column) const override { return detail::textToDouble(getText(column)); }

    std::string_view getText(int column) const override
    {
        const char *cell = row_[column];
        return cell ? std::string_view(cell, lengths_[column]) : std::string_view();
    }

    Value get(int column) const override
    {
        if (!row_[column])
            return {};
        switch (kinds_[static_cast<std::size_t>(column)]) {
        case Kind::Int: return getInt(column);
        case Kind::Text: return getText(column);
        // Real, Float and Decimal all become a double, so a DECIMAL with more digits than a double
        // holds is rounded here. getText() still returns the digits as the server sent them.
        default: return getDouble(column);
        }
    }

    CellRef cell(int column, CellWant want) const override
    {
        if (!row_[column])
            return {};
        const std::string_view text(row_[column], lengths_[column]);
        const Kind kind = kinds_[static_cast<std::size_t>(column)];
        // An explicit wish wins over the column's kind; Natural follows the kind. A DECIMAL cell
        // "12.50" gives the integer path for Int, the real 12.5 for Natural, and the untouched
        // "12.50" for Text.
        if (want == CellWant::Int || (want == CellWant::Natural && kind == Kind::Int))
            return intCell(detail::textToInt(text));
        if (want == CellWant::Real || (want == CellWant::Natural && kind != Kind::Text))
            return realCell(detail::textToDouble(text));
        return textCell(text);
    }

    void cells(std::span<const int> columns, std::span<const CellWant> want,
               CellRef *out) const override
    {
        // The qualified name calls this class's cell() directly, without a virtual call for each
        // cell. Both want and out must hold at least as many elements as columns.
        for (std::size_t i = 0; i < columns.size(); ++i)
            out[i] = TextCursor::cell(columns[i], want[i]);
    }

private:
    ResultPtr result_;
    std::vector<std::string> names_;
    // Null when the rows are stored on the client; otherwise the connection they are read from,
    // which must stay open while reading.
    MYSQL *streamedFrom_;
    EngineErrors &errors_;
    std::vector<Kind> kinds_;
    MYSQL_ROW row_ = nullptr;
    unsigned long *lengths_ = nullptr;
};

// Rows of the binary protocol (a prepared statement), stored on the client or streamed from
// the server, fetched into buffers bound once per query: numbers as numbers, the rest as text
// in one shared buffer.
class BinaryCursor final : public Cursor {
public:
    // Works in two passes: the first lays out the text columns in one buffer, the second binds
    // addresses. The binds point into columns_ and buffer_, so neither may be resized after this.
    // Two stored text columns with longest cells of 5 and 40 bytes get offsets 0 and 32, and a
    // buffer of 72.
    BinaryCursor(StmtPtr stmt, ResultPtr meta, bool stored, EngineErrors &errors)
        : stmt_(std::move(stmt)), meta_(std::move(meta)), names_(namesOf(meta_.get())),
          errors_(errors)
    {
        const std::size_t n = names_.size();
        const MYSQL_FIELD *fields = mysql_fetch_fields(meta_.get());
        columns_.resize(n);
        binds_.resize(n);
        scratch_.resize(n);
        std::size_t size = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Column &c = columns_[i];
            c.kind = kindOf(fields[i].type);
            if (c.kind == Kind::Decimal || c.kind == Kind::Text) {
                // Stored rows tell their longest cell (max_length); streamed ones only the
                // column's width, which a longer cell overflows into the scratch string.
                // Dates need room for "yyyy-mm-dd hh:mm:ss.ffffff", which the library writes.
                c.offset = size;
                // A streamed column 10 bytes wide gets 32 bytes, one of 800 gets 800, and a
                // LONGTEXT gets 1024 instead of the gigabytes its declared width would ask for.
                c.capacity = stored ? std::max<std::size_t>(fields[i].max_length, 32)
                                    : std::clamp<std::size_t>(fields[i].length, 32, 1024);
                size += c.capacity;
            }
        }
        buffer_.resize(size);
        for (std::size_t i = 0; i < n; ++i) {
            Column &c = columns_[i];
            MYSQL_BIND &b = binds_[i];
            b.is_null = &c.null;
            b.length = &c.length;
            b.error = &c.error;
            b.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
            switch (c.kind) {
            case Kind::Int:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &c.i;
                break;
            case Kind::Real:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &c.d;
                break;
            case Kind::Float:
                b.buffer_type = MYSQL_TYPE_FLOAT;
                b.buffer = &c.f;
                break;
            // Decimal and Text share this branch, so a DECIMAL keeps its exact digits until
            // somebody asks for a number.
            default:
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = buffer_.data() + c.offset;
                b.buffer_length = c.capacity;
            }
        }
        if (mysql_stmt_bind_result(stmt_.get(), binds_.data()))
            fail();
    }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    const std::string &columnName(int column) const override
    {
        return names_[static_cast<std::size_t>(column)];
    }

    bool next() override
    {
        const int rc = mysql_stmt_fetch(stmt_.get());
        if (rc == MYSQL_NO_DATA)
            return false;
        // A return of 1 is an error, while truncation still delivers a row, with the cut cells
        // marked through their error flags.
        if (rc == 1)
            fail();
        // Must come before fetchTruncated(), which sets the flag anew. If a cell of 2000 bytes
        // were followed by one of 5 and the flag stayed set, getText() would return the earlier
        // row's text from the scratch string.
        for (Column &c : columns_)
            c.overflow = false;
        if (rc == MYSQL_DATA_TRUNCATED)
            fetchTruncated();
        return true;
    }

    bool isNull(int column) const override { return col(column).null; }

    std::int64_t getInt(int column) const override
    {
        const Column &c = col(column);
        // Null is tested before the number is used, because the bound variable may still hold an
        // earlier row's value. Reals are rounded to the nearest integer, halves away from zero:
        // 2.5 gives 3 and -2.5 gives -3.
        switch (c.kind) {
        case Kind::Int: return c.null ? 0 : c.i;
        case Kind::Real:
        case Kind::Float: return c.null ? 0 : static_cast<std::int64_t>(std::llround(realOf(c)));
        default: return detail::textToInt(getText(column));
        }
    }

    double getDouble(int column) const override
    {
        const Column &c = col(column);
        switch (c.kind) {
        case Kind::Int: return c.null ? 0 : static_cast<double>(c.i);
        case Kind::Real:
        case Kind::Float: return c.null ? 0 : realOf(c);
        default: return detail::textToDouble(getText(column));
        }
    }

    std::string_view getText(int column) const override
    {
        const Column &c = col(column);
        if (c.null)
            return {};
        // One scratch string per column, so views of two numeric columns in the same row do not
        // disturb each other. Asking again for the same numeric column rewrites its string.
        std::string &scratch = scratch_[static_cast<std::size_t>(column)];
        switch (c.kind) {
        case Kind::Int: scratch = std::to_string(c.i); return scratch;
        case Kind::Real:
        case Kind::Float: scratch = detail::formatDouble(realOf(c)); return scratch;
        default:
            // The buffer holds just the beginning of such a cell, while c.length is its full
            // length; a view built from the two would run past the column's share of the buffer.
            if (c.overflow)
                return scratch;
            return {buffer_.data() + c.offset, c.length};
        }
    }

    Value get(int column) const override
    {
        const Column &c = col(column);
        if (c.null)
            return {};
        switch (c.kind) {
        case Kind::Int: return c.i;
        case Kind::Real:
        case Kind::Float: return realOf(c);
        case Kind::Decimal: return detail::textToDouble(getText(column));
        default: return getText(column);
        }
    }

    CellRef cell(int column, CellWant want) const override
    {
        const Column &c = col(column);
        if (c.null)
            return {};
        // An explicit wish goes through the getters and their conversions; Natural leaves the
        // switch and is settled by the column's kind below.
        switch (want) {
        case CellWant::Int: return intCell(getInt(column));
        case CellWant::Real: return realCell(getDouble(column));
        case CellWant::Text: return textCell(getText(column));
        case CellWant::Natural: break;
        }
        switch (c.kind) {
        case Kind::Int: return intCell(c.i);
        case Kind::Real:
        case Kind::Float: return realCell(realOf(c));
        case Kind::Decimal: return realCell(detail::textToDouble(getText(column)));
        default: return textCell(getText(column));
        }
    }

    void cells(std::span<const int> columns, std::span<const CellWant> want,
               CellRef *out) const override
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            out[i] = BinaryCursor::cell(columns[i], want[i]);
    }

private:
    // The target of one column's bind: the library writes null, error, length and one of the
    // numbers on a fetch. Offset and capacity have a meaning only for Decimal and Text, whose
    // bytes lie in buffer_.
    struct Column {
        Kind kind = Kind::Text;
        bool overflow = false; // this row's text did not fit and sits in the scratch string
        my_bool null = 0;
        my_bool error = 0;
        unsigned long length = 0;
        std::size_t offset = 0;
        std::size_t capacity = 0;
        std::int64_t i = 0;
        double d = 0;
        float f = 0;
    };

    const Column &col(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    static double realOf(const Column &c) { return c.kind == Kind::Float ? widen(c.f) : c.d; }

    // Only when a cell is longer than the stored rows promised; read it again in full.
    void fetchTruncated()
    {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            Column &c = columns_[i];
            if (!c.error || c.null || (c.kind != Kind::Text && c.kind != Kind::Decimal))
                continue;
            std::string &scratch = scratch_[i];
            // The fetch reports the full length even when the buffer was too small. A streamed
            // cell of 3000 bytes in a column with 1024 bytes of room makes this string 3000 long,
            // and the cell is read again from offset 0.
            scratch.resize(c.length);
            // A bind of its own leaves those set up in the constructor in place for the following
            // rows.
            MYSQL_BIND b{};
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = scratch.data();
            b.buffer_length = scratch.size();
            if (mysql_stmt_fetch_column(stmt_.get(), &b, static_cast<unsigned>(i), 0))
                fail();
            c.overflow = true;
        }
    }

    // A streamed row that the connection failed to bring leaves the error on the connection,
    // not on the statement.
    [[noreturn]] void fail() const
    {
        MYSQL_STMT *stmt = stmt_.get();
        // The statement's own error comes first. Its connection pointer is tested because it can
        // be null once the connection has been closed.
        if (mysql_stmt_errno(stmt) == 0 && stmt->mysql && mysql_errno(stmt->mysql) != 0)
            throw errors_.refusal(mysql_errno(stmt->mysql), mysql_error(stmt->mysql));
        throw errors_.refusal(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
    }

    StmtPtr stmt_;
    // Declared before names_, which is initialized from it.
    ResultPtr meta_;
    std::vector<std::string> names_;
    std::vector<Column> columns_;
    std::vector<MYSQL_BIND> binds_;
    EngineErrors &errors_;
    std::vector<char> buffer_;
    mutable std::vector<std::string> scratch_; // text of numbers, overflowing cells
};

} // namespace

std::unique_ptr<Cursor> emptyCursor() { return std::make_unique<EmptyCursor>(); }

// Pass the connection only for a result obtained with mysql_use_result. Until such a result is
// read to its end or freed, the connection cannot run another statement.
std::unique_ptr<Cursor> textCursor(ResultPtr result, MYSQL *streamedFrom, EngineErrors &errors)
{
    return std::make_unique<TextCursor>(std::move(result), streamedFrom, errors);
}

// With stored set, the rows must already be on the client, with updating of max_length switched on
// beforehand and the metadata taken afterwards, since the text buffers are sized from it.
std::unique_ptr<Cursor> binaryCursor(StmtPtr stmt, ResultPtr meta, bool stored,
                                     EngineErrors &errors)
{
    return std::make_unique<BinaryCursor>(std::move(stmt), std::move(meta), stored, errors);
}

} // namespace dataset::mariadb
