#pragma once
// The transport module's one data module: the datasets over errands, their route items and
// products, and vehicles, with their rules, field checks, numbering and lookups. Every form of
// the module works on these datasets.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "host/CustomDM.h"

namespace transport {

class TTransportDM : public korvel::TCustomDM {
public:
    // Creates the datasets and their fields, builds the validation list and reads the options
    // (nothing, until a connection is set).
    TTransportDM();
    ~TTransportDM() override;

    void DataModuleCreate() override;
    void SetZConnection(dataset::Connection *connection) override;

    // The number pattern; empty until LoadOptions has read it.
    std::string TranErrNumFmt;

    dataset::Query TransportErrandZQ;
    dataset::Query TransportErrandItemZQ;
    dataset::Query TransportErrandProductZQ;
    dataset::Query VehicleZQ;
    dataset::DataSource TransportErrandDS{&TransportErrandZQ};
    dataset::DataSource TransportErrandItemDS{&TransportErrandItemZQ};
    dataset::DataSource TransportErrandProductDS{&TransportErrandProductZQ};
    dataset::DataSource VehicleDS{&VehicleZQ};

    // The proposed number of an errand of that date: the period's count plus one, or, when an
    // errand holds that number already (after a deletion), the first free number after it.
    // Empty when the pattern has no counter.
    std::string GetTransportErrandNum(dataset::TDateTime date);
    // The same for another pattern than the module's (one being typed in the options).
    std::string GetTransportErrandNum(const std::string &pattern, dataset::TDateTime date);
    // Posts the new row of the errand dataset, as the editor's save does. When its number is
    // still the untouched proposal and another errand took that number meanwhile, the row
    // gets the next free number of its date and is posted again (a bounded number of times).
    // Answers the number stored when it is not the proposal, else empty. A number the user
    // typed is refused as every post refuses it; on any refusal the row keeps its input.
    std::string PostNewTransportErrand(const std::string &proposedNumber);
    // For a save of the new row of the errand dataset after an earlier one failed: whether that
    // one stored the errand though it never learned so (the answer to its commit was lost), as
    // the errand that holds the row's save token tells. When it did, the row becomes that
    // stored errand, in edit with the input it has, and a number still the untouched proposal
    // becomes the number the errand was stored under. Answers that number when it is not the
    // proposal, else empty; nothing, and nothing changes, when no errand holds the token.
    std::optional<std::string> TakeStoredNewTransportErrand(const std::string &proposedNumber);
    // Writes a new invoice of the current errand, all of it or nothing, in one transaction:
    // the document row (its number the one NewDocumentNumber takes, one blank, the errand's
    // partner number) and a line for each product of the product list, in the list's order,
    // whose product still exists, numbered from 1 without gaps; the list stands on its first
    // row afterwards. When the engine undoes the transaction to settle a conflict with another
    // workstation, all of it is written again, under a number taken anew. Answers the new
    // document's key.
    std::int32_t
    CreateTransportErrandDocument(const std::string &Comment, std::int32_t PartnerID,
                                  std::int32_t WarehouseID, const std::string &CurrencyCode,
                                  const std::function<std::string()> &NewDocumentNumber);
    // Reads the number pattern from the settings store when a connection is set.
    void LoadOptions();
    // A user's id and display name from the console's security module (a new errand asks
    // without an id). Answers false, leaving both untouched, when the console has no
    // security module.
    bool GetUser(std::int32_t &ID, std::string &Name, bool WithoutID);
    // The stored status of an errand; empty when there is no such errand.
    std::string GetTransportErrandStatus(std::int64_t ID);
    // Takes what the database holds now for the current errand row, a stored one, into every
    // column but those named in `keep`, as if it had been read (see Query::takeStoredValue).
    void TakeStoredTransportErrand(std::int64_t ID, const std::set<std::string> &keep);
    // The latest active errand of a vehicle (latest date, then highest id); 0 when none.
    std::int32_t GetActiveVehicleTransportErrandID(std::int32_t VehicleID);
    // The errands, active or closed, whose vehicle or additional vehicle is this one: how many
    // there are, and the numbers of the newest `listed` of them, newest first.
    struct TVehicleErrands {
        std::int64_t count = 0;
        std::vector<std::string> numbers;
    };
    TVehicleErrands GetVehicleTransportErrands(std::int64_t VehicleID, int listed);
    // The invoices copied from an errand (document type "R"), oldest first: key and number.
    struct TErrandInvoice {
        std::int64_t id = 0;
        std::string number;
    };
    std::vector<TErrandInvoice> GetTransportErrandInvoices(std::int64_t ErrandID);

    // The errand query's text with a condition ("WHERE ..." or empty) in its last line.
    static std::vector<std::string> TransportErrandSQL(const std::string &condition);
    // The same query as one text, for statements of their own.
    static std::string TransportErrandSQLText(const std::string &condition);

    // Record rules, wired to the datasets' events.
    void TransportErrandZQNewRecord(dataset::Query &dataSet);
    void TransportErrandZQBeforePost(dataset::Query &dataSet);
    // The question before an errand is deleted: the generic one, or, when it was copied into
    // invoices, one that names them and says they are left without their errand.
    void TransportErrandZQBeforeDelete(dataset::Query &dataSet);
    void TransportErrandItemZQNewRecord(dataset::Query &dataSet);
    void VehicleZQNewRecord(dataset::Query &dataSet);
    // The question before a vehicle is deleted: the generic one, or, when errands use the
    // vehicle, one that names them and says what becomes of them.
    void VehicleZQBeforeDelete(dataset::Query &dataSet);
    void TransportErrandProductZQBeforePost(dataset::Query &dataSet);
    void TransportErrandProductZQBeforeDelete(dataset::Query &dataSet);
    // Closes the gap that deleting the product with sort D leaves: later products move up.
    void RecalcTransportErrandProductSortNum(std::int32_t D);

protected:
    void CreateFieldValidations() override;

private:
    void CreateFields();
    // True when a stored errand holds the number (as the unique index compares numbers).
    bool TransportErrandNumberStored(const std::string &number);
};

// The test of validation entry 2: the number is not empty and no other errand holds it.
bool TestUniqueNumber(dataset::Field &field);

// The module-wide data module, from module load to unload.
extern TTransportDM *TransportDM;

} // namespace transport
