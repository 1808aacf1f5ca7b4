#pragma once
// Inside the library: the cursors of the MariaDB connection over the rows of the text protocol
// and of prepared statements, and the handles of Connector/C that they and the connection own.

#include <mysql.h>

#include <memory>

#include "dataset/Connection.h"
#include "dataset/Error.h"

namespace dataset::mariadb {

struct ResultDeleter {
    void operator()(MYSQL_RES *r) const { mysql_free_result(r); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;
struct StmtDeleter {
    void operator()(MYSQL_STMT *s) const { mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtDeleter>;

// What a cursor raises when the server refused while rows came in: the connection's error,
// which notes a lost connection (the next statement connects again) and words the message.
class EngineErrors {
public:
    virtual DatabaseError refusal(unsigned code, const char *text) = 0;

protected:
    ~EngineErrors() = default;
};

// A statement that produced no result set.
std::unique_ptr<Cursor> emptyCursor();

// Rows of the text protocol, stored on the client or, when `streamedFrom` is given, read
// from the server one at a time: cells are read in place.
std::unique_ptr<Cursor> textCursor(ResultPtr result, MYSQL *streamedFrom, EngineErrors &errors);

// Rows of the binary protocol (a prepared statement), stored on the client or streamed from
// the server, fetched into buffers bound once per query: numbers as numbers, the rest as text
// in one shared buffer. `meta` is the statement's result metadata.
std::unique_ptr<Cursor> binaryCursor(StmtPtr stmt, ResultPtr meta, bool stored,
                                     EngineErrors &errors);

} // namespace dataset::mariadb
