#include "dataset/Connection.h"

namespace dataset {

Cursor::~Cursor() = default;
Connection::~Connection() = default;

Transaction::Transaction(Connection &connection) : connection_(connection) { connection_.startTransaction(); }

Transaction::~Transaction()
{
    if (!done_) {
        try {
            connection_.rollback();
        } catch (...) {
            // A lost connection has rolled back already; nothing else can be done here.
        }
    }
}

void Transaction::commit()
{
    connection_.commit();
    done_ = true;
}

} // namespace dataset
