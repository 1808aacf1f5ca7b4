#pragma once
// A connection whose statements run on a thread of their own, so that the thread that uses the
// datasets (the window's) never blocks on the database: it waits through the thread seam
// (Wait.h), which keeps the window alive and lets the user end a long wait. An ended wait
// interrupts the statement (Connection::interrupt), which then fails with Abort; on MariaDB
// the connection is dropped and connects again at the next statement. Everything else is the
// wrapped connection's, which only that thread touches.

#include <memory>
#include <type_traits>

#include "dataset/Connection.h"

namespace dataset {

class DATASET_EXPORT ThreadedConnection final : public Connection {
public:
    explicit ThreadedConnection(std::unique_ptr<Connection> inner);
    ~ThreadedConnection() override;
    ThreadedConnection(const ThreadedConnection &) = delete;
    ThreadedConnection &operator=(const ThreadedConnection &) = delete;

    Dialect dialect() const override { return dialect_; }
    bool connected() const override;
    void open() override;
    void close() override;
    std::int64_t execute(std::string_view sql, std::span<const Value> args = {}) override;
    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Value> args = {}) override;
    std::unique_ptr<Cursor> stream(std::string_view sql, std::span<const Value> args = {}) override;
    std::int64_t lastInsertId() override;
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    const std::vector<ColumnInfo> &tableColumns(std::string_view table) override;
    std::unique_ptr<Connection> another() const override { return inner_->another(); }
    void interrupt() override { inner_->interrupt(); }

    // Runs `work` on the connection's thread and waits for it (on that thread itself: at once).
    // It raises what `work` raised, or Abort when the user ended the wait first.
    template <class F>
    void run(F &&work) const
    {
        using Work = std::remove_reference_t<F>;
        runWork([](void *w) { (*static_cast<Work *>(w))(); },
                const_cast<void *>(static_cast<const void *>(&work)));
    }

private:
    // The work as a function and what it works on, both alive while the caller waits.
    void runWork(void (*call)(void *), void *work) const;

    class Worker;
    class ForwardingCursor;

    std::unique_ptr<Connection> inner_;
    Dialect dialect_;
    std::unique_ptr<Worker> worker_;
};

} // namespace dataset
