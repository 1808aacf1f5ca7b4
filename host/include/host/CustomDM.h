#pragma once
// The console's data-module base: the borrowed database connection, the field checks and
// their validator, the common before-post and before-delete handlers, the last-insert id.

#include <cstdint>
#include <memory>

#include "dataset/Connection.h"
#include "dataset/Query.h"
#include "host/FieldValidation.h"

namespace korvel {

// The connection a lookup runs on; raises the console's error (Connection) when the module has
// not been handed one yet.
HOST_EXPORT dataset::Connection &RequireConnection(dataset::Connection *connection);

class HOST_EXPORT TCustomDM {
public:
    TCustomDM();
    virtual ~TCustomDM();
    TCustomDM(const TCustomDM &) = delete;
    TCustomDM &operator=(const TCustomDM &) = delete;

    // The base's creation step: builds the validation list and the relations.
    virtual void DataModuleCreate();
    // Hands the module the console's connection (not owned); its datasets use it from now on.
    virtual void SetZConnection(dataset::Connection *connection);
    dataset::Connection *ZConnection() const { return connection_; }
    // The key that the connection's last insert produced.
    std::int32_t GetLastInsertID();

    // Applies the validator to the row being posted.
    void CommonBeforePost(dataset::Query &dataSet);
    // A dataset that deletes at once asks for confirmation and stops on No; one with cached
    // updates deletes without asking, since the deletion can still be discarded.
    void CommonBeforeDelete(dataset::Query &dataSet);

protected:
    virtual void CreateFieldValidations() {}
    virtual void CreateRelations() {}

    TFieldValidations FieldValidations;
    std::unique_ptr<TValidator> Validator;

private:
    dataset::Connection *connection_ = nullptr;
};

} // namespace korvel
