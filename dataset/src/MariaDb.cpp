#include "dataset/MariaDb.h"

#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "BindCheck.h"
#include "ConflictRerun.h"
#include "DriverRegistry.h"
#include "MariaDbCursors.h"
#include "MariaDbErrors.h"
#include "SqlText.h"
#include "StatementCache.h"
#include "dataset/Error.h"
#include "dataset/SqlDriver.h"

namespace dataset {
namespace {

using namespace mariadb;

// Strict checks of values and dates, and backslash an ordinary character in literals. Reads
// inside a transaction see what others committed meanwhile (as SQLite's, whose transaction
// holds the write lock): a save that checks whether a number is taken sees it taken.
constexpr const char *kSessionSetup =
    "SET NAMES utf8mb4 COLLATE utf8mb4_croatian_ci, SESSION sql_mode = "
    "'STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
    "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION', SESSION tx_isolation = 'READ-COMMITTED'";
// The trust store of the system, for servers whose certificate no CA file setting names.
constexpr const char *kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";
// NO_BACKSLASH_ESCAPES leaves LIKE's default escape at backslash (an empty ESCAPE means
// backslash too), so every LIKE gets an escape character that user text never holds.
constexpr std::string_view kLikeEscape = " ESCAPE CHAR(0)";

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
        interrupted_ = false; // what ended an earlier statement does not end this connection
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
        mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
        // Found rows, not changed rows: an update that writes equal values still reports its row.
        const bool connected = connect(m, viaSocket ? "localhost" : settings_.host.c_str(),
                                       viaSocket ? settings_.socket.c_str() : nullptr);
        if (!connected) {
            const unsigned code = mysql_errno(m);
            const std::string text = mysql_error(m);
            mysql_close(m);
            if (interrupted_)
                throw DatabaseError(ErrorCategory::Connection,
                                    refused + " Povezivanje je prekinuto.");
            throw connectError(refused, code, text);
        }
        if (tlsRequired && !mysql_get_ssl_cipher(m)) {
            mysql_close(m);
            throw connectError(refused, 2026, {});
        }
        {
            const std::lock_guard lock(handleMutex_);
            mysql_ = m;
        }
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
        {
            const std::lock_guard lock(handleMutex_);
            if (mysql_)
                mysql_close(mysql_);
            mysql_ = nullptr;
        }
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
            auto rows = cursor(detail::withLikeEscape(sql, kLikeEscape), args, true);
            // Read inside a transaction that the server ended meanwhile (a cluster node undid
            // it during the read): the rows are of no transaction of ours, the row it had just
            // written missing from them, and the undoing is the conflict it is.
            refuseWhenUndone();
            return rows;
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
        transactionOpen_ = false;
        if (lost || !serverInTransaction())
            return;
        try {
            execute("ROLLBACK", {});
        } catch (const DatabaseError &) {
            // A server that refuses to end the transaction (a cluster node cut off from the
            // others refuses every statement) keeps it open: the session is given up, which
            // ends the transaction there, and the next statement connects anew. Kept, the
            // next transaction would run inside the stale one.
            lost_ = true;
            throw;
        }
    }

    // A transaction started here is open until it is committed or rolled back here, whatever
    // the server says meanwhile.
    bool inTransaction() const override
    {
        return transactionOpen_ || undoneCode_ != 0 || serverInTransaction();
    }

    std::unique_ptr<Connection> another() const override
    {
        return std::make_unique<MariaDbConnection>(settings_);
    }

    // The socket is shut under the statement, which fails at once (a connection that is still
    // being made waits out its connect timeout); the next statement takes the connection for
    // lost, also when the statement had ended before.
    void interrupt() override
    {
        const std::lock_guard lock(handleMutex_);
        interrupted_ = true;
        if (mysql_)
            mariadb_cancel(mysql_);
    }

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

    // Connects in steps (Connector/C's calls that do not block), waiting for the server a few
    // hundredths of a second at a time, so that interrupt() also ends a connection that a
    // stalled server never answers. Answers whether it connected.
    bool connect(MYSQL *m, const char *host, const char *socket)
    {
        MYSQL *done = nullptr;
        int status = mysql_real_connect_start(
            &done, m, host, settings_.user.c_str(), settings_.password.c_str(),
            settings_.database.empty() ? nullptr : settings_.database.c_str(), settings_.port,
            socket, CLIENT_FOUND_ROWS);
        while (status != 0) {
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(mysql_get_timeout_value_ms(m));
            pollfd wanted{mysql_get_socket(m), 0, 0};
            if (status & MYSQL_WAIT_READ)
                wanted.events |= POLLIN;
            if (status & MYSQL_WAIT_WRITE)
                wanted.events |= POLLOUT;
            if (status & MYSQL_WAIT_EXCEPT)
                wanted.events |= POLLPRI;
            int happened = 0;
            while (happened == 0) {
                if (interrupted_)
                    return false;
                if (::poll(&wanted, 1, 20) > 0) {
                    if (wanted.revents & (POLLIN | POLLERR | POLLHUP))
                        happened |= MYSQL_WAIT_READ;
                    if (wanted.revents & (POLLOUT | POLLERR | POLLHUP))
                        happened |= MYSQL_WAIT_WRITE;
                    if (wanted.revents & POLLPRI)
                        happened |= MYSQL_WAIT_EXCEPT;
                    happened &= status;
                } else if ((status & MYSQL_WAIT_TIMEOUT) &&
                           std::chrono::steady_clock::now() >= deadline) {
                    happened = MYSQL_WAIT_TIMEOUT;
                }
            }
            status = mysql_real_connect_cont(&done, m, happened);
        }
        return done != nullptr;
    }

    // Connects again after a lost connection, unless it was lost inside a transaction: then,
    // as after a transaction that the server undid to settle a conflict, every statement fails
    // until the transaction is rolled back, so that nothing of it is written without the rest.
    void ensureOpen()
    {
        if (interrupted_.exchange(false)) {
            // A statement was ended from outside: whatever it left on the wire, the connection is
            // cut, and a transaction open on it is over.
            if (transactionOpen_ && undoneCode_ == 0)
                undoneCode_ = kServerLost;
            lost_ = true;
        }
        refuseWhenUndone();
        if (lost_)
            open();
        if (!mysql_)
            throw DatabaseError(ErrorCategory::Connection, "Veza sa bazom podataka nije otvorena.");
        started_ = std::chrono::steady_clock::now();
    }

    // A transaction of ours that the server has ended by itself, while a statement of it
    // still answered (on a cluster, a replicated write undid it during a read), was undone to
    // settle a conflict: nothing more of it may run, least of all on its own, until it is
    // rolled back here.
    void refuseWhenUndone()
    {
        if (transactionOpen_ && undoneCode_ == 0 && connected() && !serverInTransaction())
            undoneCode_ = kDeadlock;
        if (undoneCode_ != 0)
            throw engineError(categoryOf(undoneCode_), causeOf(undoneCode_),
                              "Izmene u toku nisu sačuvane.", static_cast<int>(undoneCode_), {});
    }

    DatabaseError connectError(const std::string &refused, unsigned code,
                               const std::string &text) const
    {
        std::string what;
        if (code == 2026) {
            const std::string why = tlsRefusalMessage(text, settings_.host, settings_.sslCa);
            what = " Šifrovana veza (TLS) nije uspostavljena: " +
                   (why.empty() ? "proverite da server nudi TLS i da je njegov sertifikat "
                                  "potpisao izdavalac iz --mariadb-ssl-ca."
                                : why);
        } else if (code == 2002 || code == 2003 || code == 2005) {
            what = " Proverite adresu i port servera i da li server radi.";
        }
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
                return emptyCursor();
            }
            return textCursor(std::move(result), stored ? nullptr : mysql_,
                              static_cast<EngineErrors &>(*this));
        }
        StmtPtr stmt = prepare(text);
        bindAndExecute(stmt.get(), args);
        if (mysql_stmt_field_count(stmt.get()) == 0) {
            noteInsertId(mysql_stmt_insert_id(stmt.get()));
            return emptyCursor();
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
        return binaryCursor(std::move(stmt), std::move(meta), stored,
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
        if (code == kNotPrimary)
            return engineError(
                ErrorCategory::Connection, EngineCause::Other,
                leadOf(ErrorCategory::Connection) + " " +
                    notPrimaryMessage(settings_.host + ":" + std::to_string(settings_.port)),
                static_cast<int>(code), text);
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
    std::mutex handleMutex_; // mysql_ as interrupt() on another thread sees it
    std::atomic<bool> interrupted_{false};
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

    // With a LIMIT the optimizer reads an ordered join through the index that gives the order;
    // a search whose rows are rare stops after a tenth of a second instead of reading on.
    std::string firstRowsStatement(std::string_view sql, std::size_t rows) const override
    {
        return "SET STATEMENT max_statement_time = 0.1 FOR " + std::string(sql) + " LIMIT " +
               std::to_string(rows);
    }
    std::vector<std::string_view> snapshotStatements() const override
    {
        return {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"};
    }

protected:
    std::string_view defaultRowClause() const override { return " () VALUES ()"; }
    std::string keyTakenClause(std::string_view) const override
    {
        return " ON DUPLICATE KEY UPDATE ";
    }
    std::string insertedValueOf(std::string_view column) const override
    {
        return "VALUES(" + std::string(column) + ")";
    }
};

} // namespace

bool isLoopbackHost(std::string_view host)
{
    if (host == "localhost")
        return true;
    // Only a literal address tells: a name, however it begins, may resolve to any machine.
    if (host.find('\0') != std::string_view::npos)
        return false;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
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
