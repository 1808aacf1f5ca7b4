#include "dataset/MariaDb.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include "BindCheck.h"
#include "ConflictRerun.h"
#include "DriverRegistry.h"
#include "SqlText.h"
#include "StatementCache.h"
#include "dataset/Error.h"
#include "dataset/SqlDriver.h"

namespace dataset {
namespace {

// Strict checks of values and dates, and backslash an ordinary character in literals.
constexpr const char *kSessionSetup =
    "SET NAMES utf8mb4 COLLATE utf8mb4_croatian_ci, SESSION sql_mode = "
    "'STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
    "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'";
// The trust store of the system, for servers whose certificate no CA file setting names.
constexpr const char *kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";
// NO_BACKSLASH_ESCAPES leaves LIKE's default escape at backslash (an empty ESCAPE means
// backslash too), so every LIKE gets an escape character that user text never holds.
constexpr std::string_view kLikeEscape = " ESCAPE CHAR(0)";

enum class Kind : unsigned char { Int, Real, Float, Decimal, Text };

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

// The transaction was undone to settle a conflict: a deadlock, or on a Galera cluster a commit
// that lost to another node's (certification failure, or aborted by a replicated write).
constexpr unsigned kDeadlock = 1213;

ErrorCategory categoryOf(unsigned code)
{
    switch (code) {
    case kDeadlock: return ErrorCategory::Deadlock;
    case 1062: // duplicate key
    case 1451: // row is referenced
    case 1452: // referenced row missing
    case 1048: // column cannot be null
    case 1364: // field has no default
    case 4025: // check constraint
        return ErrorCategory::Constraint;
    case 1406: // data too long
    case 1292: // incorrect date or number
    case 1264: // out of range
    case 1366: // incorrect value for column
    case 1265: // data truncated
        return ErrorCategory::Validation;
    case 2002: // cannot connect (socket)
    case 2003: // cannot connect (TCP)
    case 2005: // unknown host
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2026: // TLS failed, or the TLS connection broke
    case 2055: // lost connection (reading)
    case 1927: // connection was killed
    case 4031: // disconnected for inactivity
    case 1045: // access denied
    case 1044: // no access to the database
    case 1049: // unknown database
    case 1040: // too many connections
    case 1053: // server shutdown
        return ErrorCategory::Connection;
    default: return ErrorCategory::Statement;
    }
}

// Codes after which the connection is gone; the next statement connects again.
bool loses(unsigned code)
{
    return code == 2006 || code == 2013 || code == 2026 || code == 2055 || code == 1927 ||
           code == 4031 || code == 1053;
}

EngineCause causeOf(unsigned code)
{
    switch (code) {
    case 1044: // no access to the database
    case 1045: // wrong user or password
    case 1142: // command denied on a table
    case 1143: // command denied on a column
    case 1227: // a privilege is missing
    case 1698: // access denied (no password)
        return EngineCause::AccessDenied;
    case 1205: // lock wait timeout
    case kDeadlock: return EngineCause::LockWait;
    case 1036: // table is read only
    case 1290: // server runs read-only
    case 1792: // read-only transaction
        return EngineCause::ReadOnly;
    case 1021: // disk full
    case 1114: // table is full
        return EngineCause::DiskFull;
    default: return loses(code) ? EngineCause::LostConnection : EngineCause::Other;
    }
}

std::string leadOf(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Constraint: return "Podaci krše pravilo baze podataka.";
    case ErrorCategory::Validation: return "Vrednost ne odgovara polju.";
    case ErrorCategory::Connection: return "Greška u vezi sa serverom baze podataka.";
    default: return "Baza podataka je odbila naredbu.";
    }
}

// A FLOAT column read through the binary protocol: the shortest text of the float read as a
// double, so that 1.1 reads as 1.1 on both protocols.
double widen(float f)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
}

struct ResultDeleter {
    void operator()(MYSQL_RES *r) const { mysql_free_result(r); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;
struct StmtDeleter {
    void operator()(MYSQL_STMT *s) const { mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtDeleter>;

// A statement that produced no result set.
class EmptyCursor final : public Cursor {
public:
    int columnCount() const override { return 0; }
    const std::string &columnName(int) const override
    {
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

std::vector<std::string> namesOf(MYSQL_RES *meta)
{
    std::vector<std::string> names;
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    for (unsigned i = 0; i < mysql_num_fields(meta); ++i)
        names.emplace_back(fields[i].name, fields[i].name_length);
    return names;
}

// What a cursor raises when the server refused while rows came in: the connection's error,
// which notes a lost connection (the next statement connects again) and words the message.
class EngineErrors {
public:
    virtual DatabaseError refusal(unsigned code, const char *text) = 0;

protected:
    ~EngineErrors() = default;
};

// Rows of the text protocol, stored on the client or, when `streamedFrom` is given, read
// from the server one at a time: cells are read in place.
class TextCursor final : public Cursor {
public:
    TextCursor(ResultPtr result, MYSQL *streamedFrom, EngineErrors &errors)
        : result_(std::move(result)), names_(namesOf(result_.get())), streamedFrom_(streamedFrom),
          errors_(errors)
    {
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
            if (streamedFrom_ && mysql_errno(streamedFrom_) != 0)
                throw errors_.refusal(mysql_errno(streamedFrom_), mysql_error(streamedFrom_));
            return false;
        }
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
        default: return getDouble(column);
        }
    }

    CellRef cell(int column, CellWant want) const override
    {
        if (!row_[column])
            return {};
        const std::string_view text(row_[column], lengths_[column]);
        const Kind kind = kinds_[static_cast<std::size_t>(column)];
        if (want == CellWant::Int || (want == CellWant::Natural && kind == Kind::Int))
            return intCell(detail::textToInt(text));
        if (want == CellWant::Real || (want == CellWant::Natural && kind != Kind::Text))
            return realCell(detail::textToDouble(text));
        return textCell(text);
    }

private:
    ResultPtr result_;
    std::vector<std::string> names_;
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
        if (rc == 1)
            fail();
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
        std::string &scratch = scratch_[static_cast<std::size_t>(column)];
        switch (c.kind) {
        case Kind::Int: scratch = std::to_string(c.i); return scratch;
        case Kind::Real:
        case Kind::Float: scratch = detail::formatDouble(realOf(c)); return scratch;
        default:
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

private:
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
            scratch.resize(c.length);
            MYSQL_BIND b{};
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = scratch.data();
            b.buffer_length = scratch.size();
            if (mysql_stmt_fetch_column(stmt_.get(), &b, static_cast<unsigned>(i), 0))
                fail();
            c.overflow = true;
        }
    }

    [[noreturn]] void fail() const
    {
        throw errors_.refusal(mysql_stmt_errno(stmt_.get()), mysql_stmt_error(stmt_.get()));
    }

    StmtPtr stmt_;
    ResultPtr meta_;
    std::vector<std::string> names_;
    std::vector<Column> columns_;
    std::vector<MYSQL_BIND> binds_;
    EngineErrors &errors_;
    std::vector<char> buffer_;
    mutable std::vector<std::string> scratch_; // text of numbers, overflowing cells
};

class MariaDbConnection final : public Connection, private EngineErrors {
public:
    explicit MariaDbConnection(MariaDbSettings settings) : settings_(std::move(settings)) {}
    ~MariaDbConnection() override { close(); }

    Dialect dialect() const override { return Dialect::MariaDB; }
    bool connected() const override { return mysql_ && !lost_; }

    void open() override
    {
        if (connected())
            return;
        const bool reconnecting = lost_;
        close();
        // Until a new connection stands, a lost one stays lost: the next statement tries again.
        lost_ = reconnecting;
        started_ = std::chrono::steady_clock::now();
        const bool viaSocket = !settings_.socket.empty();
        const std::string where =
            viaSocket ? settings_.socket : settings_.host + ":" + std::to_string(settings_.port);
        const std::string refused =
            "Veza sa serverom baze podataka (" + where + ") nije uspostavljena.";
        // TLS whenever the server offers it; required, with the server's certificate checked,
        // for every server that is not on this machine.
        const bool tlsRequired =
            !viaSocket && (settings_.requireTls || !isLoopbackHost(settings_.host));
        std::string ca = settings_.sslCa;
        if (tlsRequired && ca.empty() && std::filesystem::exists(kSystemCertificates))
            ca = kSystemCertificates;
        if (tlsRequired && ca.empty())
            throw DatabaseError(ErrorCategory::Connection,
                                refused +
                                    " Za server van ovog računara potrebna je šifrovana veza (TLS) "
                                    "sa proverom sertifikata: zadajte sertifikat izdavaoca "
                                    "(--mariadb-ssl-ca).");
        MYSQL *m = mysql_init(nullptr);
        if (!m)
            throw DatabaseError(ErrorCategory::Connection,
                                "Nema dovoljno memorije za vezu sa bazom podataka.");
        const my_bool off = 0, on = 1;
        const unsigned timeout = std::max(1u, settings_.timeoutSeconds);
        const unsigned connectTimeout = std::min(timeout, 10u);
        mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        mysql_options(m, MYSQL_OPT_RECONNECT, &off); // reconnecting is ours, see ensureOpen
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        if (!viaSocket) {
            mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!ca.empty())
                mysql_options(m, MYSQL_OPT_SSL_CA, ca.c_str());
            if (tlsRequired) {
                mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
                mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
            }
        }
        // Found rows, not changed rows: an update that writes equal values still reports its row.
        if (!mysql_real_connect(m, viaSocket ? "localhost" : settings_.host.c_str(),
                                settings_.user.c_str(), settings_.password.c_str(),
                                settings_.database.empty() ? nullptr : settings_.database.c_str(),
                                settings_.port, viaSocket ? settings_.socket.c_str() : nullptr,
                                CLIENT_FOUND_ROWS)) {
            const unsigned code = mysql_errno(m);
            const std::string text = mysql_error(m);
            mysql_close(m);
            throw connectError(refused, code, text);
        }
        if (tlsRequired && !mysql_get_ssl_cipher(m)) {
            mysql_close(m);
            throw connectError(refused, 2026, {});
        }
        mysql_ = m;
        lost_ = false;
        try {
            runText(kSessionSetup);
        } catch (...) {
            close();
            lost_ = reconnecting;
            throw;
        }
    }

    void close() override
    {
        columns_.clear();
        // Prepared statements belong to the server session: a new connection prepares anew.
        statements_.clear();
        if (mysql_)
            mysql_close(mysql_);
        mysql_ = nullptr;
        lost_ = transactionOpen_ = false;
    }

    // A statement of its own (outside a transaction) that the engine undid to settle a
    // conflict runs again; inside one, the refusal goes to whoever runs the transaction.
    std::int64_t execute(std::string_view sql, std::span<const Value> args) override
    {
        return detail::rerunOnConflict(*this, !inTransaction(),
                                       [&] { return executeOnce(sql, args); });
    }

    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Value> args) override
    {
        return detail::rerunOnConflict(*this, !inTransaction(), [&] {
            ensureOpen();
            return cursor(detail::withLikeEscape(sql, kLikeEscape), args, true);
        });
    }

    // The rows come from the server as they are read, so that a large result never sits whole
    // in memory beside the caller's copy. Closing the cursor early reads the rest away.
    std::unique_ptr<Cursor> stream(std::string_view sql, std::span<const Value> args) override
    {
        ensureOpen();
        return cursor(sql, args, false);
    }

    std::int64_t lastInsertId() override { return lastInsertId_; }

    void startTransaction() override
    {
        if (inTransaction())
            throw DatabaseError(ErrorCategory::State, "Transakcija je već započeta.");
        execute("START TRANSACTION", {});
        transactionOpen_ = true;
    }

    void commit() override
    {
        if (!inTransaction())
            throw DatabaseError(ErrorCategory::State, "Nema započete transakcije.");
        execute("COMMIT", {});
        transactionOpen_ = false;
    }

    void rollback() override
    {
        // A transaction that the server undid (the connection was lost, or a conflict was
        // settled) is over there already; only now may the next statement run, or connect
        // again. A session still open is told to end it all the same.
        const bool lost = undoneCode_ != 0 && loses(undoneCode_);
        undoneCode_ = 0;
        if (!lost && serverInTransaction())
            execute("ROLLBACK", {});
        transactionOpen_ = false;
    }

    bool inTransaction() const override { return undoneCode_ != 0 || serverInTransaction(); }

    const std::vector<ColumnInfo> &tableColumns(std::string_view table) override
    {
        if (const auto it = columns_.find(table); it != columns_.end())
            return it->second;
        const Value name{table};
        auto cursor = query(
            "SELECT COLUMN_NAME, COLUMN_KEY, EXTRA, COLUMN_DEFAULT FROM information_schema.COLUMNS "
            "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
            {&name, 1});
        std::vector<ColumnInfo> columns;
        while (cursor->next()) {
            ColumnInfo c;
            c.name = std::string(cursor->getText(0));
            c.primaryKey = cursor->getText(1) == "PRI";
            c.unique = cursor->getText(1) == "UNI";
            c.autoIncrement = cursor->getText(2).find("auto_increment") != std::string_view::npos;
            // The engine reports literals as SQL text ('it''s', 12, NULL), expressions as calls.
            if (!cursor->isNull(3))
                c.defaultValue = detail::parseDefaultLiteral(cursor->getText(3), true);
            columns.push_back(std::move(c));
        }
        if (columns.empty())
            return noColumns_;
        return columns_.emplace(std::string(table), std::move(columns)).first->second;
    }

private:
    bool serverInTransaction() const
    {
        unsigned status = 0;
        return connected() &&
               mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
               (status & SERVER_STATUS_IN_TRANS) != 0;
    }

    // Statements with values are prepared once per text and kept for the next call.
    std::int64_t executeOnce(std::string_view sql, std::span<const Value> args)
    {
        ensureOpen();
        MYSQL_STMT *stmt = statements_.find(sql);
        if (!stmt) {
            const std::string text = detail::withLikeEscape(sql, kLikeEscape);
            if (!args.empty() || mayHavePlaceholders(text))
                stmt = statements_.add(sql, prepare(text));
            else
                return executeText(text);
        }
        bindAndExecute(stmt, args);
        if (mysql_stmt_field_count(stmt) > 0) {
            const bool failed = mysql_stmt_store_result(stmt) != 0;
            mysql_stmt_free_result(stmt);
            if (failed)
                fail(stmt);
        }
        noteInsertId(mysql_stmt_insert_id(stmt));
        const my_ulonglong rows = mysql_stmt_affected_rows(stmt);
        return rows == static_cast<my_ulonglong>(-1) ? 0 : static_cast<std::int64_t>(rows);
    }

    // Connects again after a lost connection, unless it was lost inside a transaction: then,
    // as after a transaction that the server undid to settle a conflict, every statement fails
    // until the transaction is rolled back, so that nothing of it is written without the rest.
    void ensureOpen()
    {
        if (undoneCode_ != 0)
            throw engineError(categoryOf(undoneCode_), causeOf(undoneCode_),
                              "Izmene u toku nisu sačuvane.", static_cast<int>(undoneCode_), {});
        if (lost_)
            open();
        if (!mysql_)
            throw DatabaseError(ErrorCategory::Connection, "Veza sa bazom podataka nije otvorena.");
        started_ = std::chrono::steady_clock::now();
    }

    DatabaseError connectError(const std::string &refused, unsigned code,
                               const std::string &text) const
    {
        std::string what;
        if (code == 2026)
            what = " Šifrovana veza (TLS) nije uspostavljena: proverite da server nudi TLS i da je "
                   "njegov sertifikat potpisao izdavalac iz --mariadb-ssl-ca.";
        else if (code == 2002 || code == 2003 || code == 2005)
            what = " Proverite adresu i port servera i da li server radi.";
        const EngineCause cause = what.empty() ? causeOf(code) : EngineCause::Other;
        return engineError(ErrorCategory::Connection, cause, refused + what, static_cast<int>(code),
                           scrub(text));
    }

    // Text with a '?' goes through a prepared statement even without values, so that a
    // missing value is reported as such and not as a syntax error.
    static bool mayHavePlaceholders(std::string_view sql)
    {
        return sql.find('?') != std::string_view::npos;
    }

    void runText(std::string_view sql)
    {
        if (mysql_real_query(mysql_, sql.data(), static_cast<unsigned long>(sql.size())))
            fail();
    }

    // A statement of the text protocol without values.
    std::int64_t executeText(std::string_view text)
    {
        runText(text);
        const ResultPtr rows(mysql_store_result(mysql_));
        if (!rows && mysql_field_count(mysql_) != 0)
            fail();
        noteInsertId(mysql_insert_id(mysql_));
        const my_ulonglong changed = mysql_affected_rows(mysql_);
        return changed == static_cast<my_ulonglong>(-1) ? 0 : static_cast<std::int64_t>(changed);
    }

    StmtPtr prepare(std::string_view sql)
    {
        StmtPtr stmt(mysql_stmt_init(mysql_));
        if (!stmt)
            fail();
        if (mysql_stmt_prepare(stmt.get(), sql.data(), static_cast<unsigned long>(sql.size())))
            fail(stmt.get());
        return stmt;
    }

    // Rows stored on the client first, or streamed from the server as they are read.
    std::unique_ptr<Cursor> cursor(std::string_view text, std::span<const Value> args, bool stored)
    {
        if (args.empty() && !mayHavePlaceholders(text)) {
            runText(text);
            ResultPtr result(stored ? mysql_store_result(mysql_) : mysql_use_result(mysql_));
            if (!result) {
                if (mysql_field_count(mysql_) != 0)
                    fail();
                noteInsertId(mysql_insert_id(mysql_));
                return std::make_unique<EmptyCursor>();
            }
            return std::make_unique<TextCursor>(std::move(result), stored ? nullptr : mysql_,
                                                static_cast<EngineErrors &>(*this));
        }
        StmtPtr stmt = prepare(text);
        bindAndExecute(stmt.get(), args);
        if (mysql_stmt_field_count(stmt.get()) == 0) {
            noteInsertId(mysql_stmt_insert_id(stmt.get()));
            return std::make_unique<EmptyCursor>();
        }
        if (stored) {
            const my_bool updateMaxLength = 1;
            mysql_stmt_attr_set(stmt.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
            if (mysql_stmt_store_result(stmt.get()))
                fail(stmt.get());
        }
        ResultPtr meta(mysql_stmt_result_metadata(stmt.get()));
        if (!meta)
            fail(stmt.get());
        return std::make_unique<BinaryCursor>(std::move(stmt), std::move(meta), stored,
                                              static_cast<EngineErrors &>(*this));
    }

    // Executes with every value bound by type; nothing is spliced into the text.
    void bindAndExecute(MYSQL_STMT *stmt, std::span<const Value> args)
    {
        const unsigned long expected = mysql_stmt_param_count(stmt);
        if (expected != args.size())
            detail::throwParameterCount(expected, args.size());
        std::vector<MYSQL_BIND> binds(args.size());
        std::vector<std::int64_t> ints(args.size());
        std::vector<double> reals(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            const Value &v = args[i];
            detail::checkBindable(v);
            MYSQL_BIND &b = binds[i];
            if (v.isNull()) {
                b.buffer_type = MYSQL_TYPE_NULL;
            } else if (v.isInt()) {
                ints[i] = v.asInt();
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &ints[i];
            } else if (v.isDouble()) {
                reals[i] = v.asDouble();
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &reals[i];
            } else {
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = const_cast<char *>(v.text().data());
                b.buffer_length = v.text().size();
            }
        }
        if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()))
            fail(stmt);
        if (mysql_stmt_execute(stmt))
            fail(stmt);
    }

    void noteInsertId(my_ulonglong id)
    {
        if (id != 0)
            lastInsertId_ = static_cast<std::int64_t>(id);
    }

    DatabaseError refusal(unsigned code, const char *engineText) override
    {
        const std::string text = scrub(engineText);
        // On a cluster a replicated write can undo the open transaction while one of its
        // statements runs, which then fails for what the undoing took away (its own new parent
        // row, say): such a refusal is the conflict's.
        if (transactionOpen_ && undoneCode_ == 0 && !loses(code) && code != kDeadlock &&
            transactionUndone())
            code = kDeadlock;
        EngineCause cause = causeOf(code);
        if (transactionOpen_ && undoneCode_ == 0 && (loses(code) || code == kDeadlock))
            undoneCode_ = code;
        if (loses(code)) {
            lost_ = true;
            // A loss after waiting the whole timeout is a server that stopped answering.
            const auto waited = std::chrono::steady_clock::now() - started_;
            if (waited >= std::chrono::seconds(std::max(1u, settings_.timeoutSeconds)) -
                              std::chrono::milliseconds(200))
                cause = EngineCause::Timeout;
        }
        const ErrorCategory category = categoryOf(code);
        return engineError(category, cause, leadOf(category), static_cast<int>(code), text);
    }

    // Whether the server has ended the transaction open here by itself; asked after a refusal.
    bool transactionUndone()
    {
        constexpr std::string_view probe = "SELECT @@in_transaction";
        if (mysql_real_query(mysql_, probe.data(), static_cast<unsigned long>(probe.size())) != 0)
            return mysql_errno(mysql_) == kDeadlock;
        const ResultPtr result(mysql_store_result(mysql_));
        const MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
        return row && row[0] && std::string_view(row[0]) == "0";
    }
    [[noreturn]] void fail() { throw refusal(mysql_errno(mysql_), mysql_error(mysql_)); }
    [[noreturn]] void fail(MYSQL_STMT *stmt)
    {
        throw refusal(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
    }

    // The engine's texts never carry the password; this keeps it so if one ever did.
    std::string scrub(std::string message) const
    {
        const std::string &secret = settings_.password;
        if (secret.size() < 4) // too short to tell from ordinary text
            return message;
        for (std::size_t at; (at = message.find(secret)) != std::string::npos;)
            message.replace(at, secret.size(), "***");
        return message;
    }

    MariaDbSettings settings_;
    MYSQL *mysql_ = nullptr;
    bool lost_ = false;
    bool transactionOpen_ = false; // started here and not yet committed or rolled back
    unsigned undoneCode_ = 0;      // why the server undid the open one; cleared by rollback()
    std::chrono::steady_clock::time_point started_; // of the statement running
    std::int64_t lastInsertId_ = 0;
    std::map<std::string, std::vector<ColumnInfo>, std::less<>> columns_;
    const std::vector<ColumnInfo> noColumns_;
    detail::StatementCache<MYSQL_STMT, StmtDeleter> statements_;
};

// The engine's own forms: a row of defaults, and LIKE's escape.
class MariaDbSqlDriver final : public SqlDriver {
public:
    std::string_view likeEscape() const override { return kLikeEscape; }

protected:
    std::string_view defaultRowClause() const override { return " () VALUES ()"; }
};

} // namespace

bool isLoopbackHost(std::string_view host)
{
    return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

namespace detail {

const SqlDriver &mariaDbSqlDriver()
{
    static const MariaDbSqlDriver driver;
    return driver;
}

} // namespace detail

std::unique_ptr<Connection> createMariaDbConnection(const MariaDbSettings &settings)
{
    return std::make_unique<MariaDbConnection>(settings);
}

} // namespace dataset
