#pragma once
// The MariaDB driver over Connector/C: utf8mb4 with utf8mb4_croatian_ci, backslash an ordinary
// character, strict mode.

#include <memory>
#include <string>

#include "dataset/Connection.h"

namespace dataset {

struct MariaDbSettings {
    std::string host = "127.0.0.1"; // ignored when socket is set
    unsigned port = 3306;
    std::string socket;             // a Unix socket path, or empty for TCP
    std::string database;
    std::string user;
    std::string password;           // never logged or shown
};

DATASET_EXPORT std::unique_ptr<Connection> createMariaDbConnection(const MariaDbSettings &settings);

} // namespace dataset
