#pragma once
// The MariaDB driver over Connector/C: utf8mb4 with utf8mb4_croatian_ci, backslash an ordinary
// character, strict mode. Over TCP it uses TLS whenever the server offers it, and requires it,
// with the server's certificate verified, for every server that is not on this machine. A
// server that does not answer within the timeout ends the statement with an error; after a lost
// connection the next statement connects again (not inside a transaction, which fails until it
// is rolled back). A statement of its own (outside a transaction) that the server undid to
// settle a conflict (a deadlock; on a Galera cluster, a commit that lost to another node's) runs
// again, within kConflictRerunTime; inside a transaction the refusal (ErrorCategory::
// Deadlock) has undone all of it, and every statement fails until it is rolled back.

#include <memory>
#include <string>
#include <string_view>

#include "dataset/Connection.h"

namespace dataset {

struct MariaDbSettings {
    std::string host = "127.0.0.1"; // ignored when socket is set
    unsigned port = 3306;
    std::string socket; // a Unix socket path, or empty for TCP
    std::string database;
    std::string user;
    std::string password;         // never logged or shown
    std::string sslCa;            // CA file to verify the server against; empty: the system's
    bool requireTls = false;      // require a verified TLS connection also on loopback
    unsigned timeoutSeconds = 30; // waiting for an answer of the server (connecting: at most 10)
};

// True for this machine alone: the name "localhost" and the literal addresses of 127.0.0.0/8
// and ::1. Any other name is a remote host, whatever address it resolves to.
DATASET_EXPORT bool isLoopbackHost(std::string_view host);

DATASET_EXPORT std::unique_ptr<Connection> createMariaDbConnection(const MariaDbSettings &settings);

} // namespace dataset
