#pragma once
// Inside the library: running work again that the engine undid to settle a conflict with
// another transaction (ErrorCategory::Deadlock).

#include "dataset/Connection.h"
#include "dataset/Error.h"

namespace dataset::detail {

// Waits a random time of up to 2^run milliseconds (at most 128), so that workstations that
// collided do not collide again at once.
void pauseBeforeRerun(int run);

// Runs `work`. When it raises ErrorCategory::Deadlock and `undoneWhole` holds (the engine
// undid all of the work, none of it belongs to a transaction of the caller), it runs `work`
// again after a pause, at most kConflictReruns times, noting each re-run on the connection.
template <class Work>
auto rerunOnConflict(Connection &connection, bool undoneWhole, Work &&work) -> decltype(work())
{
    for (int run = 1;; ++run) {
        try {
            return work();
        } catch (const DatabaseError &e) {
            if (!undoneWhole || e.category() != ErrorCategory::Deadlock || run > kConflictReruns)
                throw;
        }
        connection.noteConflictRerun();
        pauseBeforeRerun(run);
    }
}

} // namespace dataset::detail
