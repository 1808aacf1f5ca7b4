/*
 * Gives data modules their common groundwork: creation clears and rebuilds the field validations
 * before the relations, and dataset events come here to check a record before it is posted and to
 * confirm a deletion. The connection is held as a plain pointer and may be null until set;
 * RequireConnection turns that into a connection error.
 */
#include "host/CustomDM.h"

#include "dataset/Error.h"
#include "host/CommonResourceString.h"
#include "widgets/MessageDialogs.h"

namespace korvel {

dataset::Connection &RequireConnection(dataset::Connection *connection)
{
    if (!connection)
        throw dataset::DatabaseError(dataset::ErrorCategory::Connection,
                                     "Veza sa bazom podataka nije otvorena.");
    return *connection;
}

TCustomDM::TCustomDM() = default;
TCustomDM::~TCustomDM() = default;

void TCustomDM::DataModuleCreate()
{
    FieldValidations.clear();
    CreateFieldValidations();
    CreateRelations();
}

void TCustomDM::SetZConnection(dataset::Connection *connection) { connection_ = connection; }

std::int32_t TCustomDM::GetLastInsertID()
{
    return static_cast<std::int32_t>(RequireConnection(connection_).lastInsertId());
}

void TCustomDM::CommonBeforePost(dataset::Query &dataSet)
{
    if (Validator)
        Validator->Validate(dataSet);
}

void TCustomDM::CommonBeforeDelete(dataset::Query &dataSet)
{
    // Cached deletions can still be taken back, so they need no question.
    if (dataSet.cachedUpdates())
        return;
    if (!widgets::ConfirmDestructive(_CMN_DELETE_PROMT))
        dataset::abortOperation();
}

} // namespace korvel
