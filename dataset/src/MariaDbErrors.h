#pragma once
// Inside the library: what a MariaDB error code means to the connection that received it.

#include <string>
#include <string_view>

#include "dataset/Error.h"

namespace dataset::mariadb {

// The transaction was undone to settle a conflict: a deadlock, or on a Galera cluster a commit
// that lost to another node's (certification failure, or aborted by a replicated write).
constexpr unsigned kDeadlock = 1213;
// The connection to the server was lost while a statement ran.
constexpr unsigned kServerLost = 2013;

// A Galera node that is not in the cluster's primary component (cut off from the others) takes
// no statements until it is back.
constexpr unsigned kNotPrimary = 1047;

// The category of the error that the code reports.
ErrorCategory categoryOf(unsigned code);

// Codes after which the connection is gone; the next statement connects again.
bool loses(unsigned code);

// The cause behind the code that a user can do something about; Other when none.
EngineCause causeOf(unsigned code);

// The first sentence of the message for an error of the category.
std::string leadOf(ErrorCategory category);

// What the user reads when the node at `where` (host:port) is cut off from its cluster.
std::string notPrimaryMessage(const std::string &where);

// Why a TLS connection (error 2026) was refused, from the connector's text: the server offers
// no TLS, its certificate is for another name, or no trusted authority signed it (`ca` the CA
// file, empty for the system's). Empty when the text tells none of these.
std::string tlsRefusalMessage(std::string_view engineText, const std::string &host,
                              const std::string &ca);

} // namespace dataset::mariadb
