// The document module's numbering. A number is the document type, the year of the document's
// date and a counter of four or more digits, joined by dashes: "R-2026-0001". The counter runs
// per type and year in table `documentcounter`; the second code and the warehouse do not split
// it. A number is taken by updating the counter row, which the database locks until the commit,
// so two consoles on one database never take the same number; on a cluster, where the nodes do
// not wait for each other's locks, the commit that loses is undone and taken again. Taken inside
// the caller's transaction, the number goes with it: written with the document or not at all.
// Taken on its own, a number whose document is not written afterwards stays unused.

#include <cstdio>

#include "dataset/DateTime.h"
#include "dataset/Error.h"
#include "dataset/SqlDriver.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {
namespace {

std::int64_t scalar(dataset::Connection &connection, std::string_view sql,
                    std::span<const dataset::Value> args)
{
    auto cursor = connection.query(sql, args);
    if (!cursor->next())
        throw dataset::DatabaseError(dataset::ErrorCategory::State,
                                     "Brojač dokumenata nije pronađen.");
    return cursor->getInt(0);
}

// The next counter of that type and year, within the caller's transaction. One statement
// takes it, making the year's row with the first number, so that it holds the row's lock alone
// and never a lock on the gap where the row would go: on a cluster a replicated write waiting
// for such a gap lock could not undo the transaction holding it, and both would hang.
std::int64_t takeCounter(dataset::Connection &connection, std::string_view type, int year)
{
    const dataset::Value key[] = {dataset::Value(type), dataset::Value(year)};
    const std::string_view counterKey[] = {"documenttype", "numberyear"};
    connection.execute(
        "INSERT INTO documentcounter (documenttype, numberyear, lastnumber) VALUES (?, ?, 1)" +
            connection.driver().onKeyTaken(counterKey) + "lastnumber = lastnumber + 1",
        key);
    return scalar(
        connection,
        "SELECT lastnumber FROM documentcounter WHERE documenttype = ? AND numberyear = ?", key);
}

// Inside the caller's transaction the counter goes with the caller's commit (and a conflict
// that undoes it is the caller's to run again); on its own it is a transaction of its own.
std::int64_t nextCounter(dataset::Connection &connection, std::string_view type, int year)
{
    std::int64_t counter = 0;
    dataset::runTransaction(
        connection, [&](dataset::Transaction &) { counter = takeCounter(connection, type, year); });
    return counter;
}

class TDocumentModule final : public TInterfacedObject<IDocumentModule> {
public:
    explicit TDocumentModule(dataset::Connection &connection) : connection_(connection) {}

    std::string GetNewDocumentNumber(std::string_view documentType, std::string_view,
                                     dataset::TDateTime date, std::int32_t) override
    {
        const int year = dataset::decodeDateTime(date).year;
        const std::int64_t counter = nextCounter(connection_, documentType, year);
        char tail[32];
        std::snprintf(tail, sizeof tail, "-%04d-%04lld", year, static_cast<long long>(counter));
        return std::string(documentType) + tail;
    }

private:
    dataset::Connection &connection_;
};

} // namespace

IRef<IDocumentModule> CreateDocumentModule(dataset::Connection &connection)
{
    return IRef<IDocumentModule>(new TDocumentModule(connection));
}

} // namespace korvel::console
