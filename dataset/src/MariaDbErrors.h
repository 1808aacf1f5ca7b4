#pragma once
// Inside the library: what a MariaDB error code means to the connection that received it.

#include <string>

#include "dataset/Error.h"

namespace dataset::mariadb {

// The transaction was undone to settle a conflict: a deadlock, or on a Galera cluster a commit
// that lost to another node's (certification failure, or aborted by a replicated write).
constexpr unsigned kDeadlock = 1213;
// The connection to the server was lost while a statement ran.
constexpr unsigned kServerLost = 2013;

// The category of the error that the code reports.
ErrorCategory categoryOf(unsigned code);

// Codes after which the connection is gone; the next statement connects again.
bool loses(unsigned code);

// The cause behind the code that a user can do something about; Other when none.
EngineCause causeOf(unsigned code);

// The first sentence of the message for an error of the category.
std::string leadOf(ErrorCategory category);

} // namespace dataset::mariadb
