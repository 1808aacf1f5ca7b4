#pragma once
// The one error type of the dataset layer. The message is what a user reads (Serbian where
// it comes from our own checks, the engine's text where it comes from the database).

#include <stdexcept>
#include <string>

#include "dataset/dataset_export.h"

namespace dataset {

enum class ErrorCategory {
    Connection,   // cannot connect, connection lost
    Statement,    // the engine refused a statement (syntax, unknown column, ...)
    Constraint,   // unique index, foreign key, not-null, check
    Required,     // a required field is empty
    Validation,   // a value does not fit its field (too long, not a date, ...)
    State,        // an operation that the dataset's state does not allow
    Abort,        // a handler stopped the operation on purpose; shown to nobody
    Conflict,     // the row was deleted or its key changed by another user meanwhile
};

class DATASET_EXPORT DatabaseError : public std::runtime_error {
public:
    DatabaseError(ErrorCategory category, const std::string &message, int engineCode = 0);
    ~DatabaseError() override;
    ErrorCategory category() const { return category_; }
    int engineCode() const { return engineCode_; }

private:
    ErrorCategory category_;
    int engineCode_;
};

// Stops the current operation silently (a "No" to a confirmation, for example).
[[noreturn]] DATASET_EXPORT void abortOperation();

} // namespace dataset
