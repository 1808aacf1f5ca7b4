#pragma once
// How the window's thread waits for the database (a statement on the connection's thread, the
// first rows of a load in the background; dataset/Wait.h): its windows keep painting and its
// timers run while user input waits; once a wait has taken a moment, a modal window says that
// the database has not answered yet, with "Otkaži", which ends the wait (the statement is
// interrupted). Work that other threads hand back runs among the window's events. Made once,
// on main's stack beside the QApplication; the seam goes with it.

#include <chrono>

#include "widgets/widgets_export.h"

namespace dataset {
class PendingWork;
}

namespace widgets {

class WIDGETS_EXPORT TDatabaseWait {
public:
    explicit TDatabaseWait(std::chrono::milliseconds moment = std::chrono::milliseconds(500));
    ~TDatabaseWait();
    TDatabaseWait(const TDatabaseWait &) = delete;
    TDatabaseWait &operator=(const TDatabaseWait &) = delete;

    // How long a wait goes before its window shows.
    static std::chrono::milliseconds moment();
    static void setMoment(std::chrono::milliseconds moment);

private:
    static void Wait(dataset::PendingWork &work);
};

} // namespace widgets
