/*
 * Runs the data side of transport errands: four queries over errands, their items, their products
 * and vehicles, with defaults, checks and delete questions attached as event handlers. The
 * constructor makes the fields before anything looks them up. A new errand gets a proposed number
 * from GetTransportErrandNum, is saved by PostNewTransportErrand, which moves on when another
 * workstation took that number, and can be found again by its token through
 * TakeStoredNewTransportErrand. Items and products take their key from the current errand row.
 * Lookups use statements of their own, so they do not move the cursors of the queries.
 */
#include "data/TransportDMUnit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <random>
#include <thread>

#include <QUuid>

#include "data/TransportDMFields.h"
#include "data/TransportErrandNumber.h"
#include "data/TransportOptionKeys.h"
#include "dataset/Error.h"
#include "dataset/Statement.h"
#include "dataset/Text.h"
#include "host/CommonResourceString.h"
#include "host/DBIniFile.h"
#include "host/ModuleIntf.h"
#include "shell/TransportRegistration.h"
#include "shell/TransportResourceString.h"
#include "widgets/MessageDialogs.h"

namespace transport {

TTransportDM *TransportDM = nullptr;

namespace {

// How far a proposal steps past numbers in use, and how often a save takes the next free
// number when workstations keep taking its proposal first.
constexpr int kMaxNumberSteps = 1000;
// Counts all posts of one save, the first included: when the 200th is refused, its error goes to
// the caller.
constexpr int kMaxNewErrandPosts = 200;
// The longest wait, in milliseconds, before a save tries the next free number.
constexpr int kNewErrandWaitMs = 20;

// Taking the array by reference lets the compiler supply its length, so a table can grow without a
// count kept beside it.
template <std::size_t N>
void addFields(dataset::Query &query, const TransportFieldSpec (&specs)[N])
{
    for (const TransportFieldSpec &s : specs)
        query.addField({s.name, s.type, s.size, s.label, s.required, s.displayFormat});
}

double RoundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Holds the column name as a bare pointer, so the name must outlive the InsertRow call; string
// literals do.
struct ColumnValue {
    const char *column;
    dataset::Value value;
};

// How many numbers of the errands that use a vehicle its delete question names.
constexpr int kListedVehicleErrands = 5;

// "Vozilo koristi 1 putni nalog", "... koriste 3 putna naloga", "... koristi 5 putnih naloga":
// the count with the noun and verb in the forms Serbian gives that number.
std::string VehicleUsedBy(std::int64_t count)
{
    // The last digit chooses the form, and the last two digits take out the teens, which do not
    // follow it.
    const std::int64_t ones = count % 10;
    const std::int64_t tens = count % 100;
    const std::string n = std::to_string(count);
    // 1, 21 and 101 come here; 11 and 111 end in 1 too but fall through to the last form.
    if (ones == 1 && tens != 11)
        return "Vozilo koristi " + n + " putni nalog";
    // 3, 22 and 103 come here; 12, 13, 14 and 112 do not.
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return "Vozilo koriste " + n + " putna naloga";
    // The rest: 0, 5 to 20, 25 to 30, 111 and so on.
    return "Vozilo koristi " + n + " putnih naloga";
}

// Expects at least one errand. With 7 errands and 5 numbers listed, the text names the five and
// ends the list with "i još 2".
std::string VehicleInUseQuestion(const TTransportDM::TVehicleErrands &errands)
{
    std::string text = VehicleUsedBy(errands.count) + ": ";
    for (std::size_t i = 0; i < errands.numbers.size(); ++i)
        text += (i > 0 ? ", " : "") + errands.numbers[i];
    // The count and the numbers come from two separate queries, so an errand stored between them
    // can make the list longer than the count. The signed subtraction then gives a negative
    // number, and nothing is added to the text.
    const std::int64_t unnamed = errands.count - static_cast<std::int64_t>(errands.numbers.size());
    if (unnamed > 0)
        text += " i još " + std::to_string(unnamed);
    // Closed errands are mentioned because GetVehicleTransportErrands counts errands of every
    // status.
    text += errands.count == 1
                ? ". Ako ga obrišete, taj putni nalog ostaje bez vozila, i kad je zatvoren."
                : ". Ako ga obrišete, ti putni nalozi ostaju bez vozila, i zatvoreni među njima.";
    return text + "\n\nDa li ste sigurni da želite da obrišete vozilo?";
}

// "Putni nalog je kopiran u račun R-0001/26. ...": the invoices that would be left without the
// errand they were copied from.
std::string ErrandInInvoicesQuestion(const std::vector<TTransportDM::TErrandInvoice> &invoices)
{
    // TransportErrandZQBeforeDelete asks only when there is an invoice; an empty list would give
    // the plural text without a number.
    std::string numbers;
    for (const TTransportDM::TErrandInvoice &invoice : invoices)
        numbers += (numbers.empty() ? "" : ", ") + invoice.number;
    const std::string text =
        invoices.size() == 1 ? "Putni nalog je kopiran u račun " + numbers +
                                   ". Ako ga obrišete, taj račun ostaje bez svog putnog naloga."
                             : "Putni nalog je kopiran u račune " + numbers +
                                   ". Ako ga obrišete, ti računi ostaju bez svog putnog naloga.";
    return text + "\n\nDa li ste sigurni da želite da obrišete putni nalog?";
}

// Inserts one row: the column names are the code's own, every value is bound.
void InsertRow(dataset::Connection &connection, const char *table,
               std::initializer_list<ColumnValue> row)
{
    std::string columns;
    std::string marks;
    std::vector<dataset::Value> values;
    // Names, marks and values grow in one pass, which keeps the n-th mark, name and value
    // together. Two cells a and b give "(a, b) VALUES (?, ?)".
    for (const ColumnValue &cell : row) {
        columns += (columns.empty() ? "" : ", ") + std::string(cell.column);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(cell.value);
    }
    connection.execute(
        "INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" + marks + ")", values);
}

} // namespace

// The left joins keep an errand in the list when its driver, vehicle, user or partner is empty or
// no longer there; CONCAT then gives NULL for that display column. The condition follows the
// joins, so it must name errand columns with the alias te, and it is pasted in as text, so values
// belong in parameters such as :token.
std::vector<std::string> TTransportDM::TransportErrandSQL(const std::string &condition)
{
    return {
        "SELECT te.*,",
        "CONCAT(e.firstname,' ',e.lastname) AS driver,",
        "CONCAT(v.registrationarea,' ',v.registrationnumber) AS vehicle,",
        "CONCAT(u.firstname,' ',u.lastname) AS username,",
        "CONCAT(av.registrationnumber,' ',av.registrationarea) AS additionalvehicle,",
        "CONCAT(p.name,' ') AS partnername,",
        "CONCAT(tp.name,' ') AS transporterpartnername,",
        "CONCAT(tp2.name,' ') AS transporter2partnername",
        "FROM transporterrand AS te",
        "LEFT JOIN employee AS e ON te.employeeid = e.employeeid",
        "LEFT JOIN vehicle AS v ON te.vehicleid = v.vehicleid",
        "LEFT JOIN vehicle AS av ON te.additionalvehicleid = av.vehicleid",
        "LEFT JOIN user AS u ON te.userid = u.userid",
        "LEFT JOIN partner AS p ON te.partnerid = p.partnerid",
        "LEFT JOIN partner AS tp ON te.transporterpartnerid = tp.partnerid",
        "LEFT JOIN partner AS tp2 ON te.transporter2partnerid = tp2.partnerid",
        condition,
    };
}

// The same query as one string, for a Statement. The line break after each line keeps the last
// word of one from running into the first of the next.
std::string TTransportDM::TransportErrandSQLText(const std::string &condition)
{
    std::string text;
    for (const std::string &line : TransportErrandSQL(condition))
        text.append(line).append("\n");
    return text;
}

TTransportDM::TTransportDM()
{
    // The fields must exist before the validations and the event handlers look them up by name.
    CreateFields();
    DataModuleCreate();
}

TTransportDM::~TTransportDM() = default;

void TTransportDM::CreateFields()
{
    // No errand has the key -1, so the query opens empty until it is given another condition.
    TransportErrandZQ.setSql(TransportErrandSQL("WHERE te.transporterrandid = -1"));
    addFields(TransportErrandZQ, kTransportErrandFields);
    // A search over a large register shows its first rows at once and fills the rest while the
    // list is in use.
    TransportErrandZQ.setLoadInBackground(true);
    TransportErrandZQ.fieldByName("status").onGetText = [](dataset::Field &f, std::string &text,
                                                           bool) {
        // The texts of the two codes; anything else, and an empty list, show nothing.
        const std::string code = f.dataSet().isEmpty() ? std::string() : f.asString();
        text = code == "z"   ? korvel::_ERRAND_STATUS_CLOSED_CAPTION
               : code == "a" ? korvel::_ERRAND_STATUS_ACTIVE_CAPTION
                             : "";
    };
    // The handlers capture this module's address, so the module must not be moved while its
    // queries are in use.
    TransportErrandZQ.onNewRecord = [this](dataset::Query &q) { TransportErrandZQNewRecord(q); };
    TransportErrandZQ.beforePost = [this](dataset::Query &q) { TransportErrandZQBeforePost(q); };
    TransportErrandZQ.beforeDelete = [this](dataset::Query &q) {
        TransportErrandZQBeforeDelete(q);
    };

    TransportErrandItemZQ.setSql(
        {"SELECT * FROM transporterranditem", "WHERE transporterrandid = :IDTransportErrand"});
    addFields(TransportErrandItemZQ, kTransportErrandItemFields);
    // Posted and deleted items are held in the query until its updates are applied; the handlers
    // below already run at the post or delete itself.
    TransportErrandItemZQ.setCachedUpdates(true);
    TransportErrandItemZQ.onNewRecord = [this](dataset::Query &q) {
        TransportErrandItemZQNewRecord(q);
    };
    TransportErrandItemZQ.beforePost = [this](dataset::Query &q) { CommonBeforePost(q); };
    TransportErrandItemZQ.beforeDelete = [this](dataset::Query &q) { CommonBeforeDelete(q); };

    // The inner join leaves out a row whose product is no longer in the product table.
    TransportErrandProductZQ.setSql({"SELECT tep.*,CONCAT(p.name,'') AS productname",
                                     "FROM transporterrandproduct AS tep",
                                     "INNER JOIN product AS p ON p.productid = tep.productid",
                                     "WHERE tep.transporterrandid = :idtransporterrand"});
    addFields(TransportErrandProductZQ, kTransportErrandProductFields);
    TransportErrandProductZQ.setCachedUpdates(true);
    // There is no handler for a new product row: the errand's key is set at each post instead.
    TransportErrandProductZQ.beforePost = [this](dataset::Query &q) {
        TransportErrandProductZQBeforePost(q);
    };
    TransportErrandProductZQ.beforeDelete = [this](dataset::Query &q) {
        TransportErrandProductZQBeforeDelete(q);
    };

    VehicleZQ.setSql(
        {"SELECT * FROM vehicle", "ORDER BY our, registrationarea, registrationnumber"});
    addFields(VehicleZQ, kVehicleFields);
    dataset::Field &our = VehicleZQ.fieldByName("our");
    our.onGetText = [](dataset::Field &f, std::string &text, bool) {
        text = f.asBoolean() ? korvel::_YES_CAP : korvel::_NO_CAP;
    };
    // Any text other than the yes caption is taken as no.
    our.onSetText = [](dataset::Field &f, std::string_view text) {
        f.setBoolean(text == korvel::_YES_CAP);
    };
    VehicleZQ.onNewRecord = [this](dataset::Query &q) { VehicleZQNewRecord(q); };
    VehicleZQ.beforePost = [this](dataset::Query &q) { CommonBeforePost(q); };
    VehicleZQ.beforeDelete = [this](dataset::Query &q) { VehicleZQBeforeDelete(q); };
}

void TTransportDM::DataModuleCreate()
{
    TCustomDM::DataModuleCreate();
    // The entries of FieldValidations point at the fields that CreateFields made, so the validator
    // depends on those fields staying in place.
    Validator = std::make_unique<korvel::TValidator>(FieldValidations);
    LoadOptions();
}

// Each entry pairs a field with a test and two messages, one for an empty value and one for a bad
// value. The entries keep the field's address, so the fields of these queries must not be made
// anew afterwards. Where nullptr is passed, the field has no test of its own.
void TTransportDM::CreateFieldValidations()
{
    const auto entry = [this](dataset::Query &q, const char *field, korvel::TFieldTest test,
                              const char *invalid = korvel::_CMN_FIELD_INVALIDE_ERR) {
        FieldValidations.push_back(
            {&q.fieldByName(field), std::move(test), korvel::_CMN_FIELD_REQUIRED_ERR, invalid});
    };
    entry(TransportErrandZQ, "transporterranddate", korvel::TestDate);
    // A number that another errand holds is told as such, not as a bad value.
    entry(TransportErrandZQ, "number", TestUniqueNumber, _TRAN_NUMBER_EXISTS_ERR);
    // This tests the display text, not vehicleid, so code that puts a vehicle on an errand has to
    // set both fields.
    entry(TransportErrandZQ, "vehicle", korvel::TestZeroLength);
    entry(TransportErrandItemZQ, "place", korvel::TestZeroLength);
    entry(TransportErrandItemZQ, "counterstatus", nullptr);
    entry(VehicleZQ, "registrationarea", korvel::TestZeroLength);
    entry(VehicleZQ, "registrationnumber", korvel::TestZeroLength);
    entry(TransportErrandProductZQ, "productid", nullptr);
    entry(TransportErrandProductZQ, "quantity", korvel::TestMoneyNoZero);
}

void TTransportDM::SetZConnection(dataset::Connection *connection)
{
    TCustomDM::SetZConnection(connection);
    // A query added to the module has to join this list, or it stays without a connection.
    for (dataset::Query *q :
         {&TransportErrandZQ, &TransportErrandItemZQ, &TransportErrandProductZQ, &VehicleZQ})
        q->setConnection(connection);
}

// Without a connection the pattern keeps the value it has. The constructor reaches this through
// DataModuleCreate, so a missing connection is a normal case and not an error.
void TTransportDM::LoadOptions()
{
    if (!ZConnection())
        return;
    const korvel::TDBIniFile ini(*ZConnection());
    TranErrNumFmt =
        ini.ReadString(kTransportErrandSection, kTranErrNumFmtKey, kDefaultTranErrNumFmt);
}

std::string TTransportDM::GetTransportErrandNum(dataset::TDateTime date)
{
    return GetTransportErrandNum(TranErrNumFmt, date);
}

// Proposes the number after the count of errands in the pattern's period. Nothing is reserved: two
// workstations asking at the same time get the same number, and PostNewTransportErrand settles it
// at the save.
std::string TTransportDM::GetTransportErrandNum(const std::string &pattern, dataset::TDateTime date)
{
    const auto period = TransportErrandNumberPeriodOf(pattern, date);
    // A pattern without a period for this date gives an empty number, which PostNewTransportErrand
    // takes as having no next number to try.
    if (!period)
        return {};
    // The start of the period belongs to it and the end does not, so an errand dated on the border
    // of two periods is counted in one of them.
    dataset::Statement count(korvel::RequireConnection(ZConnection()),
                             "SELECT COUNT(*) FROM transporterrand WHERE "
                             "transporterranddate >= :datefrom AND transporterranddate < :dateto");
    count.bind("datefrom", period->from).bind("dateto", period->to);
    count.open();
    // With errands 1 to 8 stored and number 3 deleted, the count is 7 and the first try is 8. That
    // one is in use, so the loop below goes on to 9.
    std::int64_t n = count.value(0).asInt() + 1;
    std::string number = FormatTransportErrandNumber(pattern, period->token, n, date);
    // After a deletion count + 1 can be a number still in use: step on to the first free one.
    for (int step = 0; step < kMaxNumberSteps && TransportErrandNumberStored(number); ++step) {
        std::string next = FormatTransportErrandNumber(pattern, period->token, ++n, date);
        if (next == number)
            break; // the pattern prints no count: its one number stays
        number = std::move(next);
    }
    return number;
}

// Trims the number in the same way as TransportErrandZQBeforePost does before storing, so both
// compare the same text. The connection is used without a check and must be set by then.
bool TTransportDM::TransportErrandNumberStored(const std::string &number)
{
    dataset::Statement st(*ZConnection(),
                          "SELECT COUNT(*) FROM transporterrand WHERE number = :number");
    st.bind("number", std::string(dataset::trimmed(number)));
    st.open();
    return st.value(0).asInt() > 0;
}

// Saves the new errand on the current row and answers an empty string if it went in without a
// change of number, or else the number it was moved to. If 8 was proposed and others took 8 and 9
// meanwhile, it answers 10. A number typed by the user is never replaced: the row then no longer
// matches the proposal, and the error goes to the caller.
std::string TTransportDM::PostNewTransportErrand(const std::string &proposedNumber)
{
    dataset::Query &q = TransportErrandZQ;
    dataset::Field &number = q.fieldByName("number");
    std::string proposal = proposedNumber;
    for (int posts = 1;; ++posts) {
        try {
            q.post();
            return proposal == proposedNumber ? std::string() : proposal;
        } catch (const dataset::DatabaseError &e) {
            // The check before the post or the unique index refused a number that is stored
            // now: another workstation took the proposal, and the next free one is tried.
            const bool untouched = !proposal.empty() && number.asString() == proposal;
            // The category alone does not tell a taken number from, say, an empty required field,
            // so the table is asked whether the proposal is really stored. That query comes last
            // and is skipped when an earlier condition has already decided.
            const bool taken = untouched && posts < kMaxNewErrandPosts &&
                               (e.category() == dataset::ErrorCategory::Validation ||
                                e.category() == dataset::ErrorCategory::Constraint) &&
                               TransportErrandNumberStored(proposal);
            std::string next;
            if (taken) {
                const dataset::Field &date = q.fieldByName("transporterranddate");
                // The date is read from the row again because it decides the period, and the user
                // may have changed it since the first proposal.
                next = GetTransportErrandNum(date.isNull() ? dataset::today() : date.asDateTime());
            }
            // next is empty when the number was not the cause or the pattern gives none, and it
            // equals the proposal when the pattern prints no count. Trying again would not help in
            // any of these cases.
            if (next.empty() || next == proposal) {
                // Refused for another reason: the row shows the proposal it was given again.
                if (untouched && proposal != proposedNumber)
                    number.setString(proposedNumber);
                throw;
            }
            proposal = std::move(next);
        }
        // Workstations that lost the same number together would all try the same next one:
        // a short random wait spreads them. It is shorter the more often this save has lost,
        // so that a save kept waiting is not passed again and again by later ones.
        static std::minstd_rand jitter(std::random_device{}());
        // The upper limit falls by 1 ms with each refusal: 19 ms after the first, 5 ms after the
        // fifteenth, and no wait from the twentieth on.
        const int most = std::max(0, kNewErrandWaitMs - posts);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(jitter)));
        // The row and proposal must hold the same text when the next post fails, or the number
        // would be taken for one typed by the user.
        number.setString(proposal);
    }
}

// Looks for the row of a new errand whose save may have reached the database although the editor
// still holds it as new. No value means that nothing was found or the row is not a new one with a
// token. An empty string means it is stored and there is no changed number to tell; any other text
// is the number it was stored under.
std::optional<std::string>
TTransportDM::TakeStoredNewTransportErrand(const std::string &proposedNumber)
{
    dataset::Query &errand = TransportErrandZQ;
    const dataset::Field &token = errand.fieldByName("savetoken");
    if (errand.state() != dataset::DataSetState::Insert || token.isNull())
        return std::nullopt;
    dataset::Statement st(korvel::RequireConnection(ZConnection()),
                          TransportErrandSQLText("WHERE te.savetoken = :token"));
    st.bind("token", token.asString());
    st.open();
    if (st.eof())
        return std::nullopt;
    // The values are collected in the order of the query's fields, which is how takeStoredRow
    // receives them.
    std::vector<dataset::Value> stored;
    for (int i = 0; i < errand.fieldCount(); ++i)
        stored.push_back(st.value(errand.field(i).fieldName()));
    dataset::Field &number = errand.fieldByName("number");
    // Compared before the stored row is taken in, so that it tells what the editor held. A number
    // the user typed meanwhile is left alone.
    const bool untouched = !proposedNumber.empty() && number.asString() == proposedNumber;
    errand.takeStoredRow(std::move(stored));
    if (!untouched)
        return std::string();
    // An earlier save may have moved past the proposal: with 8 proposed and 10 stored, the row
    // takes 10 and the caller is told so.
    const std::string storedNumber = st.value("number").asText();
    errand.takeStoredValue(number, dataset::Value(storedNumber));
    return storedNumber == proposedNumber ? std::string() : storedNumber;
}

// Copies the current errand and its open product rows into an invoice and answers the invoice's
// key. The document and its lines share one transaction, so neither is stored without the other.
// The caller supplies the numbering, which is called inside that transaction.
std::int32_t TTransportDM::CreateTransportErrandDocument(
    const std::string &Comment, std::int32_t PartnerID, std::int32_t WarehouseID,
    const std::string &CurrencyCode, const std::function<std::string()> &NewDocumentNumber)
{
    dataset::Connection &connection = korvel::RequireConnection(ZConnection());
    const dataset::Query &errand = TransportErrandZQ;
    const dataset::Value day(
        dataset::toIsoDate(errand.fieldByName("transporterranddate").asDateTime()));
    const dataset::Value null;
    dataset::Query &products = TransportErrandProductZQ;
    std::int32_t documentId = 0;
    // Keeps attached controls from following the cursor while the loop walks the products; it
    // lasts until the method returns.
    const dataset::ControlsDisabled off(products);
    dataset::runTransaction(connection, [&](dataset::Transaction &) {
        // A null documentid lets the server assign the key. The number is followed by a space and
        // the partner's number, so without a partner number it ends in a space, which
        // GetTransportErrandInvoices trims. That method finds the invoice by the type R and
        // transporterrandid set here.
        InsertRow(
            connection, "document",
            {{"documentid", null},
             {"comment", Comment},
             {"documentcurrency", CurrencyCode},
             {"documentdate", day},
             {"valutedate", day},
             {"description", null},
             {"direction", -1},
             {"exchangelistid", null},
             {"inputcurrency", null},
             {"number", NewDocumentNumber() + " " + errand.fieldByName("partnernumber").asString()},
             {"partnerid", PartnerID},
             {"status", "n"},
             {"documenttype", "R"},
             {"warehouseid", WarehouseID},
             {"userid", null},
             {"statement", "n"},
             {"inwarehouseid", null},
             {"reservationid", null},
             {"relateddocumentid", null},
             {"documentissuedate", day},
             {"partneraddressid", null},
             {"vehicleid", errand.fieldByName("vehicleid").asLargeInt()},
             {"transporterrandid", errand.fieldByName("transporterrandid").asLargeInt()},
             {"docreturn", "n"},
             {"correctgoods", "n"},
             {"documentadmissiondate", null},
             {"documentchargetypeid", null}});
        // Has to be read before the lines are inserted, because each line gets a generated key of
        // its own.
        documentId = GetLastInsertID();
        // One statement serves all products, bound anew for each. The left join keeps a product
        // without a tax row, whose value is then null and stored as 0.
        dataset::Statement product(
            connection, "SELECT p.name, p.taxid, t.value FROM product AS p "
                        "LEFT JOIN tax AS t ON p.taxid = t.taxid WHERE p.productid = :id");
        // Declared inside the transaction's block, so that a block run again after the engine
        // undid it numbers its lines from 1 again.
        int sort = 1;
        for (products.first(); !products.eof(); products.next()) {
            const std::int64_t productId = products.fieldByName("productid").asLargeInt();
            product.bind("id", dataset::Value(productId)).open();
            // A product that is no longer in the product table gives no line and no gap.
            if (product.eof())
                continue;
            // The line value is made from the unrounded figures: a quantity of 1.2346 at a price
            // of 10 is stored as quantity 1.235 and value 12.346.
            const double quantity = products.fieldByName("quantity").asFloat();
            const double price = products.fieldByName("price").asFloat();
            const dataset::Value tax = product.value(2);
            InsertRow(connection, "documentitem",
                      {{"documentitemid", null},
                       {"cost", 0},
                       {"costtype", "T"},
                       {"rebate", 0},
                       {"rebatetype", "P"},
                       {"documentid", documentId},
                       {"margin", 0},
                       {"marginetype", "P"},
                       {"price", RoundTo(price, 13)},
                       {"price2", 0},
                       {"itemvalue", RoundTo(quantity * price, 13)},
                       {"productid", productId},
                       {"productname", product.value(0).asText()},
                       {"quantity", RoundTo(quantity, 3)},
                       {"sort", sort},
                       {"taxvalue", tax.isNull() ? 0.0 : RoundTo(tax.asDouble(), 2)},
                       {"taxid", product.value(1).asInt()},
                       {"intax", 0},
                       {"specialrebate", 0},
                       {"specialrebatetype", "P"}});
            ++sort;
        }
    });
    // Leaves the product list on its first row, not on the row it was on before the copy.
    products.first();
    return documentId;
}

// The answer tells whether there is a security module to ask, not whether the user was found: an
// unknown user still gives true, with ID -1 and an empty name. With WithoutID set, the ID passed
// in is not used for the search.
bool TTransportDM::GetUser(std::int32_t &ID, std::string &Name, bool WithoutID)
{
    const auto security = korvel::GetSnapin<korvel::ISecurityModule>(GlobalConsole.get());
    if (!security)
        return false;
    korvel::TUserDesc user;
    if (!WithoutID)
        user.UserID = ID;
    if (security->FindUser(user, !WithoutID)) {
        ID = user.UserID;
        Name = user.FirstName.str() + " " + user.LastName.str();
    } else {
        ID = -1;
        Name.clear();
    }
    return true;
}

// Reads the status from the table and not from the open row, so it sees what another workstation
// has stored. An errand that is gone gives an empty string.
std::string TTransportDM::GetTransportErrandStatus(std::int64_t ID)
{
    dataset::Statement st(korvel::RequireConnection(ZConnection()),
                          "SELECT status FROM transporterrand WHERE transporterrandid = :id");
    st.bind("id", dataset::Value(ID));
    st.open();
    return st.eof() ? std::string() : st.value(0).asText();
}

// Brings the current row up to date with the stored errand, except for the fields named in keep.
// The current row must be the errand with this ID; that is not checked. If the errand is gone, the
// row stays as it is.
void TTransportDM::TakeStoredTransportErrand(std::int64_t ID, const std::set<std::string> &keep)
{
    dataset::Statement st(korvel::RequireConnection(ZConnection()),
                          TransportErrandSQLText("WHERE te.transporterrandid = :id"));
    st.bind("id", dataset::Value(ID));
    st.open();
    if (st.eof())
        return;
    dataset::Query &errand = TransportErrandZQ;
    for (int i = 0; i < errand.fieldCount(); ++i) {
        dataset::Field &field = errand.field(i);
        // Names are matched one by one, so keeping vehicleid does not keep its display column
        // vehicle; the caller has to name both.
        if (!keep.contains(field.fieldName()))
            errand.takeStoredValue(field, st.value(field.fieldName()));
    }
}

// Answers the newest active errand of the vehicle, the higher key deciding between equal dates, or
// 0 if there is none. Errands that have it as the additional vehicle do not count here.
std::int32_t TTransportDM::GetActiveVehicleTransportErrandID(std::int32_t VehicleID)
{
    dataset::Statement st(korvel::RequireConnection(ZConnection()),
                          "SELECT transporterrandid FROM transporterrand WHERE vehicleid = :id "
                          "AND status = 'a' ORDER BY transporterranddate DESC, transporterrandid "
                          "DESC");
    st.bind("id", dataset::Value(std::int64_t{VehicleID}));
    st.open();
    return st.eof() ? 0 : static_cast<std::int32_t>(st.value(0).asInt());
}

TTransportDM::TVehicleErrands TTransportDM::GetVehicleTransportErrands(std::int64_t VehicleID,
                                                                       int listed)
{
    dataset::Connection &connection = korvel::RequireConnection(ZConnection());
    // Both queries share this text, so the count and the listed numbers follow the same rule. An
    // errand is counted once even if it names the vehicle in both columns.
    const std::string uses = " FROM transporterrand WHERE vehicleid = :id "
                             "OR additionalvehicleid = :id";
    TVehicleErrands errands;
    dataset::Statement count(connection, "SELECT COUNT(*)" + uses);
    count.bind("id", dataset::Value(VehicleID)).open();
    errands.count = count.value(0).asInt();
    // The newest errands come first, so a short list names the latest ones; count still covers
    // them all.
    dataset::Statement numbers(connection, "SELECT number" + uses +
                                               " ORDER BY transporterranddate DESC, "
                                               "transporterrandid DESC LIMIT " +
                                               std::to_string(listed));
    numbers.bind("id", dataset::Value(VehicleID));
    for (numbers.open(); !numbers.eof(); numbers.next())
        errands.numbers.push_back(numbers.value(0).asText());
    return errands;
}

// Lists the documents of type R that name the errand, in the order of their keys. The numbers are
// trimmed for use in the delete question.
std::vector<TTransportDM::TErrandInvoice>
TTransportDM::GetTransportErrandInvoices(std::int64_t ErrandID)
{
    dataset::Statement st(korvel::RequireConnection(ZConnection()),
                          "SELECT documentid, number FROM document WHERE transporterrandid = :id "
                          "AND documenttype = 'R' ORDER BY documentid");
    st.bind("id", dataset::Value(ErrandID));
    std::vector<TErrandInvoice> invoices;
    for (st.open(); !st.eof(); st.next())
        invoices.push_back(
            {st.value(0).asInt(), std::string(dataset::trimmed(st.value(1).asText()))});
    return invoices;
}

void TTransportDM::TransportErrandZQNewRecord(dataset::Query &dataSet)
{
    dataSet.fieldByName("transporterranddate").setDateTime(dataset::today());
    dataSet.fieldByName("status").setString("a");
    // The token marks this errand before it has a key, which is what lets
    // TakeStoredNewTransportErrand find it. Without braces the text has 32 digits and 4 hyphens,
    // exactly the 36 characters of the field.
    dataSet.fieldByName("savetoken")
        .setString(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    std::int32_t id = 0;
    std::string name;
    // Without a security module the errand starts with no user.
    if (GetUser(id, name, true)) {
        dataSet.fieldByName("userid").setInteger(id);
        dataSet.fieldByName("username").setString(name);
    }
}

void TTransportDM::TransportErrandZQBeforePost(dataset::Query &dataSet)
{
    // Trimming comes before the common checks, so that the uniqueness test looks for the same text
    // that will be stored. A number of nothing but spaces becomes null and is treated as a missing
    // one.
    dataset::Field &number = dataSet.fieldByName("number");
    if (!number.isNull()) {
        const std::string text(dataset::trimmed(number.asString()));
        if (text.empty())
            number.clear();
        else if (text != number.asString())
            number.setString(text);
    }
    CommonBeforePost(dataSet);
}

void TTransportDM::TransportErrandZQBeforeDelete(dataset::Query &dataSet)
{
    const auto invoices =
        GetTransportErrandInvoices(dataSet.fieldByName("transporterrandid").asLargeInt());
    // An errand with invoices gets its own question in place of the common step, not in addition
    // to it.
    if (invoices.empty()) {
        CommonBeforeDelete(dataSet);
        return;
    }
    // Anything but a yes ends the delete here, and the errand stays.
    if (!widgets::ConfirmDestructive(ErrandInInvoicesQuestion(invoices)))
        dataset::abortOperation();
}

// Needs the errand row to have its key already, as the key is copied when the item is made and not
// looked up again at the post.
void TTransportDM::TransportErrandItemZQNewRecord(dataset::Query &dataSet)
{
    dataSet.fieldByName("transporterrandid")
        .setInteger(TransportErrandZQ.fieldByName("transporterrandid").asInteger());
}

void TTransportDM::VehicleZQNewRecord(dataset::Query &dataSet)
{
    dataSet.fieldByName("our").setBoolean(true);
}

void TTransportDM::VehicleZQBeforeDelete(dataset::Query &dataSet)
{
    // At most kListedVehicleErrands numbers are fetched for the question, while the count covers
    // all errands that use the vehicle.
    const TVehicleErrands errands = GetVehicleTransportErrands(
        dataSet.fieldByName("vehicleid").asLargeInt(), kListedVehicleErrands);
    if (errands.count == 0) {
        CommonBeforeDelete(dataSet);
        return;
    }
    if (!widgets::ConfirmDestructive(VehicleInUseQuestion(errands)))
        dataset::abortOperation();
}

void TTransportDM::TransportErrandProductZQBeforePost(dataset::Query &dataSet)
{
    // Set before the common checks, because the key is a required field. This also runs for the
    // posts made while renumbering.
    dataSet.fieldByName("transporterrandid")
        .setInteger(TransportErrandZQ.fieldByName("transporterrandid").asInteger());
    CommonBeforePost(dataSet);
}

// Runs while the row is still there, so its position can be read. This handler asks no question
// and does not call the common delete step.
void TTransportDM::TransportErrandProductZQBeforeDelete(dataset::Query &dataSet)
{
    RecalcTransportErrandProductSortNum(dataSet.fieldByName("sort").asInteger());
}

// Moves every product after position D up by one: deleting position 2 of 1 to 4 turns 3 and 4 into
// 2 and 3. The row at D itself is not changed, as the test is for greater positions.
void TTransportDM::RecalcTransportErrandProductSortNum(std::int32_t D)
{
    dataset::Query &q = TransportErrandProductZQ;
    // The delete that called this acts on the current row, so the cursor has to be back on that
    // row at the end.
    const dataset::Bookmark current = q.bookmark();
    const dataset::ControlsDisabled off(q);
    dataset::Field &sort = q.fieldByName("sort");
    for (q.first(); !q.eof(); q.next()) {
        if (sort.asInteger() > D) {
            // A row already being edited or inserted keeps that state; edit is called just for one
            // that is merely shown.
            if (q.state() == dataset::DataSetState::Browse)
                q.edit();
            sort.setInteger(sort.asInteger() - 1);
            q.post();
        }
    }
    q.gotoBookmark(current);
}

// Passes when no other errand holds the number. It tells the state at this moment only: another
// workstation can store the number before the post, which the unique index then refuses and
// PostNewTransportErrand handles.
bool TestUniqueNumber(dataset::Field &field)
{
    if (!korvel::TestZeroLength(field))
        return false;
    dataset::Query &dataSet = field.dataSet();
    // Grouping by number gives no row at all when the number is free. When several errands share
    // it, the key returned is that of one of them, so it is used only if the count is 1.
    dataset::Statement st(korvel::RequireConnection(dataSet.connection()),
                          "SELECT transporterrandid, COUNT(*) AS duplicates FROM transporterrand "
                          "WHERE number = :number GROUP BY number");
    st.bind("number", field.asString());
    st.open();
    if (st.eof())
        return true;
    const std::int64_t count = st.value("duplicates").asInt();
    if (count == 0)
        return true;
    // A row being inserted is not in the table yet, so whoever holds the number is another errand.
    if (dataSet.state() == dataset::DataSetState::Insert)
        return false;
    if (count != 1)
        return false;
    // The one holder is allowed if it is the errand being edited, which lets it be saved again
    // with its number unchanged.
    return st.value("transporterrandid").asInt() ==
           dataSet.fieldByName("transporterrandid").asLargeInt();
}

} // namespace transport
