#pragma once
// Inside the library: running work again that the engine undid to settle a conflict with
// another transaction (ErrorCategory::Deadlock).

#include <chrono>

#include "dataset/Connection.h"
#include "dataset/Error.h"

namespace dataset::detail {

// Waits a random time of up to 2^run milliseconds (at most 128), so that workstations that
// collided do not collide again at once; never past `deadline`.
void pauseBeforeRerun(int run, std::chrono::steady_clock::time_point deadline);

// Runs `work`. When it raises ErrorCategory::Deadlock and `undoneWhole` holds (the engine
// undid all of the work, none of it belongs to a transaction of the caller), it runs `work`
// again after a pause, as long as kConflictRerunTime has not passed since it began, noting
// each re-run on the connection.
template <class Work>
auto rerunOnConflict(Connection &connection, bool undoneWhole, Work &&work) -> decltype(work())
{
    const auto deadline = std::chrono::steady_clock::now() + kConflictRerunTime;
    for (int run = 1;; ++run) {
        try {
            return work();
        } catch (const DatabaseError &e) {
            if (!undoneWhole || e.category() != ErrorCategory::Deadlock ||
                std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        connection.noteConflictRerun();
        pauseBeforeRerun(run, deadline);
    }
}

} // namespace dataset::detail
