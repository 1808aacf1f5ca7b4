#pragma once
// The one error type of the dataset layer. The message is what a user reads, in Serbian; an
// error the engine reported keeps the engine's own text as details, for support.

#include <stdexcept>
#include <string>
#include <string_view>

#include "dataset/dataset_export.h"

namespace dataset {

enum class ErrorCategory {
    Connection, // cannot connect, connection lost
    Statement,  // the engine refused a statement (syntax, unknown column, ...)
    Constraint, // unique index, foreign key, not-null, check
    Required,   // a required field is empty
    Validation, // a value does not fit its field (too long, not a date, ...)
    State,      // an operation that the dataset's state does not allow
    Abort,      // a handler stopped the operation on purpose; shown to nobody
    Conflict,   // the row was deleted or its key changed by another user meanwhile
    Deadlock,   // the engine undid the whole transaction to settle a conflict with another
                // one (a deadlock; on a cluster, a commit that lost to another node's): run
                // again from its start, it can succeed
};

// The causes of engine errors that a user can do something about; each has a message of its
// own that says what to do.
enum class EngineCause {
    Other,
    Busy,           // another program or workstation holds the database for writing
    LockWait,       // another user holds the row (lock wait timeout, deadlock)
    LostConnection, // the server went away or closed the connection
    Timeout,        // the server did not answer in time
    DiskFull,
    ReadOnly,
    AccessDenied, // user, password or rights
};

class DATASET_EXPORT DatabaseError : public std::runtime_error {
public:
    // what() is the message followed, when there are details, by a line with them.
    DatabaseError(ErrorCategory category, const std::string &message, int engineCode = 0,
                  std::string details = {});
    ~DatabaseError() override;
    ErrorCategory category() const { return category_; }
    int engineCode() const { return engineCode_; }
    // The Serbian message alone.
    const std::string &message() const { return message_; }
    // The engine's text; empty for errors of our own checks.
    const std::string &details() const { return details_; }

private:
    ErrorCategory category_;
    int engineCode_;
    std::string message_;
    std::string details_;
};

// The message that says what to do about a cause; empty for EngineCause::Other.
DATASET_EXPORT std::string engineCauseMessage(EngineCause cause);

// An error reported by the engine: `lead` (what failed, ending in a full stop) followed by the
// message of its cause, with the engine's text as details.
DATASET_EXPORT DatabaseError engineError(ErrorCategory category, EngineCause cause,
                                         const std::string &lead, int engineCode,
                                         std::string_view engineText);

// Stops the current operation silently (a "No" to a confirmation, for example).
[[noreturn]] DATASET_EXPORT void abortOperation();

} // namespace dataset
