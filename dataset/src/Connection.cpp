#include "dataset/Connection.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "ConflictRerun.h"
#include "dataset/SqlDriver.h"

namespace dataset {
namespace {

// The Transaction objects alive, innermost last. Everything runs on the user-interface
// thread; each thread keeps its own list all the same.
thread_local std::vector<Transaction *> activeTransactions;
thread_local std::uint64_t lastSerial = 0;

} // namespace

Cursor::~Cursor() = default;

void Cursor::cells(std::span<const int> columns, std::span<const CellWant> want, CellRef *out) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        out[i] = cell(columns[i], want[i]);
}
Connection::~Connection() = default;

std::unique_ptr<Cursor> Connection::stream(std::string_view sql, std::span<const Value> args)
{
    return query(sql, args);
}

const SqlDriver &Connection::driver() const { return sqlDriver(dialect()); }

std::unique_ptr<Connection> Connection::another() const { return nullptr; }

void Connection::interrupt() {}

Transaction::Transaction(Connection &connection) : connection_(connection), serial_(++lastSerial)
{
    if (connection_.inTransaction()) {
        const auto outer =
            std::find_if(activeTransactions.rbegin(), activeTransactions.rend(),
                         [&](const Transaction *t) { return &t->connection_ == &connection_; });
        outer_ = outer == activeTransactions.rend() ? nullptr : *outer;
        // Named by depth, so that the same few statement texts come again (and stay prepared).
        const auto depth =
            std::count_if(activeTransactions.begin(), activeTransactions.end(),
                          [&](const Transaction *t) { return &t->connection_ == &connection_; });
        const std::string name = "korvel_savepoint_" + std::to_string(depth + 1);
        connection_.execute(connection_.driver().sqlStatement(StatementKind::Savepoint, name));
        savepoint_ = name;
    } else {
        connection_.startTransaction();
    }
    activeTransactions.push_back(this);
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            if (nested()) {
                const SqlDriver &driver = connection_.driver();
                connection_.execute(
                    driver.sqlStatement(StatementKind::RollbackToSavepoint, savepoint_));
                connection_.execute(
                    driver.sqlStatement(StatementKind::ReleaseSavepoint, savepoint_));
            } else {
                connection_.rollback();
            }
        } catch (...) {
            // A lost connection has rolled back already; nothing else can be done here.
        }
        for (auto undo = undos_.rbegin(); undo != undos_.rend(); ++undo) {
            try {
                (*undo)();
            } catch (...) {
                // What could not be put back stays as the work left it.
            }
        }
    }
    std::erase(activeTransactions, this);
}

void Transaction::commit()
{
    if (nested())
        connection_.execute(
            connection_.driver().sqlStatement(StatementKind::ReleaseSavepoint, savepoint_));
    else
        connection_.commit();
    done_ = true;
    std::vector<std::function<void()>> hooks = std::move(committed_);
    committed_.clear();
    std::vector<std::function<void()>> undos = std::move(undos_);
    undos_.clear();
    if (nested() && outer_) {
        for (auto &hook : hooks)
            outer_->committed_.push_back(std::move(hook));
        for (auto &undo : undos)
            outer_->undos_.push_back(std::move(undo));
        return;
    }
    for (const auto &hook : hooks)
        hook();
}

void Transaction::whenCommitted(std::function<void()> done)
{
    committed_.push_back(std::move(done));
}

void Transaction::whenRolledBack(std::function<void()> undo) { undos_.push_back(std::move(undo)); }

Transaction *Transaction::innermost(const Connection &connection)
{
    for (auto t = activeTransactions.rbegin(); t != activeTransactions.rend(); ++t)
        if (&(*t)->connection_ == &connection)
            return *t;
    return nullptr;
}

namespace {

// A refusal about the data that may come of a conflict the engine was settling at that moment:
// on a cluster, a transaction that another node's write is undoing can see that write, or lose
// its own rows, before it learns that it was undone.
bool mayComeOfAConflict(const DatabaseError &error)
{
    switch (error.category()) {
    case ErrorCategory::Constraint:
    case ErrorCategory::Validation:
    case ErrorCategory::Conflict: return true;
    default: return false;
    }
}

// Raises the conflict when the engine has undone the whole transaction meanwhile: the next
// statement says so, or the transaction is no longer open after it.
void raiseIfUndoneByAConflict(Connection &connection, const DatabaseError &refusal)
{
    try {
        connection.query("SELECT 1")->next();
    } catch (const DatabaseError &e) {
        if (e.category() == ErrorCategory::Deadlock)
            throw;
        return;
    }
    if (!connection.inTransaction())
        throw DatabaseError(ErrorCategory::Deadlock, engineCauseMessage(EngineCause::LockWait),
                            refusal.engineCode(), refusal.details());
}

} // namespace

void runTransaction(Connection &connection, const std::function<void(Transaction &)> &work)
{
    detail::rerunOnConflict(connection, !connection.inTransaction(), [&] {
        Transaction transaction(connection);
        try {
            work(transaction);
        } catch (const DatabaseError &e) {
            if (!transaction.nested() && mayComeOfAConflict(e))
                raiseIfUndoneByAConflict(connection, e);
            throw;
        }
        transaction.commit();
    });
}

namespace detail {

void pauseBeforeRerun(int run, std::chrono::steady_clock::time_point deadline)
{
    thread_local std::minstd_rand jitter(std::random_device{}());
    const int most = 1 << std::clamp(run, 0, 7);
    const auto pause =
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(jitter));
    std::this_thread::sleep_until(std::min(std::chrono::steady_clock::now() + pause, deadline));
}

} // namespace detail

} // namespace dataset
