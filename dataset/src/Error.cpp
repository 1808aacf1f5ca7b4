#include "dataset/Error.h"

namespace dataset {

DatabaseError::DatabaseError(ErrorCategory category, const std::string &message, int engineCode)
    : std::runtime_error(message), category_(category), engineCode_(engineCode)
{
}

DatabaseError::~DatabaseError() = default;

void abortOperation() { throw DatabaseError(ErrorCategory::Abort, "Operacija je prekinuta."); }

} // namespace dataset
