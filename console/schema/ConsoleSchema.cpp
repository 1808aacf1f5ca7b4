#include "schema/ConsoleSchema.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dataset/Collation.h"
#include "dataset/Error.h"

namespace korvel {
namespace {

using dataset::Dialect;

// The column types the console and its modules work with.
enum class Kind { Key, Id, Text, LongText, Date, DateTime, YesNo, Real, Int16, Int32, Int64 };

struct Column {
    Column(std::string n, Kind k, int w = 0, std::string d = {})
        : name(std::move(n)), kind(k), width(w), defaultValue(std::move(d))
    {}
    std::string name;
    Kind kind;
    int width;                // characters, for Kind::Text
    std::string defaultValue; // an SQL literal, or empty for none
};

// Rows of the child go with their parent: deleting an errand deletes its items.
struct CascadeKey {
    std::string column;
    std::string parentTable;
    std::string parentColumn;
};

struct Index {
    std::string name; // unique in the whole database (SQLite keeps index names per database)
    std::vector<std::string> columns;
    bool unique;
};

struct Table {
    Table(std::string n, std::vector<Column> c) : name(std::move(n)), columns(std::move(c)) {}
    // For a key that is not one Kind::Key column.
    Table &&primaryKey(std::vector<std::string> names) &&
    {
        keyColumns = std::move(names);
        return std::move(*this);
    }
    Table &&index(std::string indexName, std::vector<std::string> names) &&
    {
        indexes.push_back({std::move(indexName), std::move(names), false});
        return std::move(*this);
    }
    Table &&uniqueIndex(std::string indexName, std::vector<std::string> names) &&
    {
        indexes.push_back({std::move(indexName), std::move(names), true});
        return std::move(*this);
    }
    Table &&cascade(std::string column, std::string parentTable) &&
    {
        // The parent's key column is named after the parent table.
        cascadeKeys.push_back({column, parentTable, parentTable + "id"});
        return std::move(*this);
    }

    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> keyColumns;
    std::vector<CascadeKey> cascadeKeys;
    std::vector<Index> indexes;
};

Column key(std::string name) { return {std::move(name), Kind::Key}; }
Column id(std::string name) { return {std::move(name), Kind::Id}; }
Column text(std::string name, int width, std::string defaultValue = {})
{
    return {std::move(name), Kind::Text, width, std::move(defaultValue)};
}
Column longText(std::string name) { return {std::move(name), Kind::LongText}; }
Column date(std::string name) { return {std::move(name), Kind::Date}; }
Column dateTime(std::string name) { return {std::move(name), Kind::DateTime}; }
Column yesNo(std::string name, std::string defaultValue)
{
    return {std::move(name), Kind::YesNo, 1, std::move(defaultValue)};
}
Column real(std::string name) { return {std::move(name), Kind::Real}; }
Column int16(std::string name) { return {std::move(name), Kind::Int16}; }
Column int32(std::string name) { return {std::move(name), Kind::Int32}; }
Column int64(std::string name) { return {std::move(name), Kind::Int64}; }

// The first schema (version 1), as the databases of the first program hold it: a later change
// is a step of its own in consoleSchemaSteps(), never an edit here.
// Columns are NULL-able unless they are part of a key: the dataset layer checks required
// fields itself and words the message for the user, which a NOT NULL error could not do.
const std::vector<Table> &tables()
{
    static const std::vector<Table> all = {
        Table("user", {key("userid"), text("username", 30), text("firstname", 50),
                       text("lastname", 50), text("email", 100), yesNo("active", "'y'")})
            .uniqueIndex("user_username", {"username"}),
        Table("employee", {key("employeeid"), text("firstname", 25), text("lastname", 25),
                           text("jobtitle", 50), text("phone", 30), text("email", 100)}),
        Table("partner", {key("partnerid"), text("name", 100), text("contactperson", 50),
                          text("address", 100), text("city", 50), text("postcode", 10),
                          text("taxnumber", 20), text("phone", 30), text("email", 100)}),
        Table("tax", {key("taxid"), text("name", 50), real("value")}),
        Table("product",
              {key("productid"), text("name", 100), real("price"), id("taxid"), text("unit", 10)}),
        Table("warehouse",
              {key("warehouseid"), text("name", 100), text("address", 100), text("status", 10)}),
        Table("currency", {text("code", 3), text("name", 50), text("status", 10)})
            .primaryKey({"code"}),
        Table("vehicle", {key("vehicleid"),
                          yesNo("our", "'y'"),
                          text("registrationarea", 5),
                          text("registrationnumber", 20),
                          id("employeeid"),
                          text("employeename", 50),
                          text("vehiclebrandtype", 30),
                          text("lastservicenumber", 20),
                          date("lastservicedate"),
                          date("registrationdate"),
                          int64("mass"),
                          int64("tonnage"),
                          int64("volume"),
                          text("chassisnumber", 30),
                          int64("enginepower"),
                          int64("enginevolume"),
                          int16("yearmanufactured"),
                          text("assurance", 50),
                          date("assurancedate"),
                          text("officialowner", 50),
                          real("monthlyrefund"),
                          real("duerefund"),
                          text("medicalcertificate", 50)}),
        Table("transporterrand", {key("transporterrandid"),
                                  text("number", 30),
                                  date("transporterranddate"),
                                  id("userid"),
                                  text("transportrelation", 255),
                                  text("status", 1, "'a'"),
                                  id("employeeid"),
                                  id("vehicleid"),
                                  id("additionalvehicleid"),
                                  int64("additionalstartcounter"),
                                  int64("additionalendcounter"),
                                  id("partnerid"),
                                  text("contactperson", 50),
                                  text("partnernumber", 50),
                                  id("transporterpartnerid"),
                                  text("transportercontactperson", 50),
                                  date("contracteddate"),
                                  id("transporter2partnerid"),
                                  text("transporter2contactperson", 50),
                                  longText("loadingplace"),
                                  longText("unloadingplace"),
                                  date("loadingstartdate"),
                                  date("loadingenddate"),
                                  date("unloadingstartdate"),
                                  date("unloadingenddate"),
                                  text("exportcustoms", 255),
                                  text("importcustoms", 255),
                                  text("bordercrossing", 100),
                                  text("goods", 100),
                                  text("quantity", 50),
                                  text("weight", 50),
                                  text("price", 50),
                                  text("transporterprice", 50),
                                  text("transporter2price", 50),
                                  text("payment", 100),
                                  text("comment", 255),
                                  date("rloadingstartdate"),
                                  date("rloadingenddate"),
                                  date("runloadingstartdate"),
                                  date("runloadingenddate"),
                                  longText("description")})
            // Keeps two workstations from storing the same number at the same moment.
            .uniqueIndex("transporterrand_number", {"number"})
            // The period count of the numbering and the date range of the search.
            .index("transporterrand_date", {"transporterranddate"})
            // The active errand of a vehicle.
            .index("transporterrand_vehicle_status_date",
                   {"vehicleid", "status", "transporterranddate"}),
        Table("transporterranditem",
              {key("transporterranditemid"), int64("counterstatus"), text("place", 50),
               dateTime("starttime"), dateTime("endtime"), id("transporterrandid")})
            .index("transporterranditem_errand", {"transporterrandid"})
            .cascade("transporterrandid", "transporterrand"),
        Table("transporterrandproduct",
              {key("transporterrandproductid"), id("transporterrandid"), id("productid"),
               real("quantity"), real("price"), int32("sort")})
            .index("transporterrandproduct_errand", {"transporterrandid"})
            .cascade("transporterrandid", "transporterrand"),
        Table("document", {key("documentid"),
                           text("comment", 255),
                           text("documentcurrency", 3),
                           date("documentdate"),
                           date("valutedate"),
                           longText("description"),
                           int32("direction"),
                           id("exchangelistid"),
                           text("inputcurrency", 3),
                           text("number", 100),
                           id("partnerid"),
                           text("status", 1),
                           text("documenttype", 10),
                           id("warehouseid"),
                           id("userid"),
                           yesNo("statement", "'n'"),
                           id("inwarehouseid"),
                           id("reservationid"),
                           id("relateddocumentid"),
                           date("documentissuedate"),
                           id("partneraddressid"),
                           id("vehicleid"),
                           id("transporterrandid"),
                           yesNo("docreturn", "'n'"),
                           yesNo("correctgoods", "'n'"),
                           date("documentadmissiondate"),
                           id("documentchargetypeid")})
            // The document module looks numbers up per type; the number carries the year.
            .index("document_type_number", {"documenttype", "number"}),
        Table("documentitem", {key("documentitemid"),
                               real("cost"),
                               text("costtype", 1),
                               real("rebate"),
                               text("rebatetype", 1),
                               id("documentid"),
                               real("margin"),
                               text("marginetype", 1),
                               real("price"),
                               real("price2"),
                               real("itemvalue"),
                               id("productid"),
                               text("productname", 100),
                               real("quantity"),
                               int32("sort"),
                               real("taxvalue"),
                               id("taxid"),
                               real("intax"),
                               real("specialrebate"),
                               text("specialrebatetype", 1)})
            .index("documentitem_document", {"documentid"})
            .cascade("documentid", "document"),
        // The document module's numbering: the last number given per document type and year.
        // Taking a number updates its row, which locks it until the taking transaction ends.
        Table("documentcounter",
              {text("documenttype", 10), int32("numberyear"), int32("lastnumber")})
            .primaryKey({"documenttype", "numberyear"}),
        // The console's settings store.
        Table("dbinifile", {text("section", 100), text("keyname", 100), longText("value")})
            .primaryKey({"section", "keyname"}),
    };
    return all;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const auto &n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool inPrimaryKey(const Table &table, const Column &column)
{
    for (const auto &k : table.keyColumns)
        if (k == column.name)
            return true;
    return false;
}

// A column is written as: name, type, NOT NULL for key parts, DEFAULT, then what the
// ...AfterType() functions add (collation and checks), an order both engines accept.
//
// A key is INTEGER PRIMARY KEY AUTOINCREMENT on SQLite: the rowid itself, so last_insert_rowid()
// is the key, and AUTOINCREMENT never hands out the key of a deleted newest row again, as
// MariaDB never does either. Without it a new errand could inherit the key, and with it the
// invoices (document.transporterrandid), of an errand deleted just before.
std::string sqliteType(const Column &c)
{
    switch (c.kind) {
    case Kind::Key: return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case Kind::Id:
    case Kind::Int64: return "BIGINT";
    case Kind::Int32: return "INT";
    case Kind::Int16: return "SMALLINT";
    case Kind::Real: return "DOUBLE";
    case Kind::Text: return "VARCHAR(" + std::to_string(c.width) + ")";
    case Kind::YesNo: return "CHAR(1)";
    case Kind::LongText:
    case Kind::Date:
    case Kind::DateTime: return "TEXT";
    }
    return {};
}

// On SQLite a text column compares with the driver's KORVEL collation, as MariaDB's
// utf8mb4_croatian_ci does, and its width is checked in characters, as MariaDB counts it.
// Dates are ISO text compared byte by byte; the check ('+0 days' makes SQLite normalise
// 2025-02-30 to 2025-03-02) refuses what MariaDB's DATE and DATETIME refuse in strict mode,
// and every other form, which would sort wrongly.
std::string sqliteAfterType(const Column &c)
{
    const std::string collate = std::string(" COLLATE ") + dataset::kCollationName;
    switch (c.kind) {
    case Kind::Text:
        return collate + " CHECK (length(" + c.name + ") <= " + std::to_string(c.width) + ")";
    case Kind::YesNo: return collate + " CHECK (" + c.name + " IN ('y', 'n'))";
    case Kind::LongText: return collate;
    case Kind::Date: return " CHECK (date(" + c.name + ", '+0 days') IS " + c.name + ")";
    case Kind::DateTime: return " CHECK (datetime(" + c.name + ", '+0 days') IS " + c.name + ")";
    default: return {};
    }
}

std::string mariaDbType(const Column &c)
{
    switch (c.kind) {
    case Kind::Key: return "BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY";
    case Kind::LongText: return "LONGTEXT";
    case Kind::Date: return "DATE";
    case Kind::DateTime: return "DATETIME";
    default: return sqliteType(c);
    }
}

// MariaDB's table collation covers the text columns; strict mode refuses a text too long.
std::string mariaDbAfterType(const Column &c)
{
    return c.kind == Kind::YesNo ? " CHECK (" + c.name + " IN ('y', 'n'))" : std::string();
}

std::string indexLine(const Index &index)
{
    return std::string(index.unique ? "UNIQUE KEY " : "KEY ") + index.name + " (" +
           joined(index.columns) + ")";
}

std::string createIndex(const Table &table, const Index &index)
{
    return std::string(index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS "
                                    : "CREATE INDEX IF NOT EXISTS ") +
           index.name + " ON " + table.name + " (" + joined(index.columns) + ")";
}

// MariaDB gets its indexes inside CREATE TABLE, so that a foreign key finds its index there
// instead of making one of its own; SQLite takes them as separate statements. A table or index
// that exists already is kept as it is (IF NOT EXISTS).
void renderTable(const Table &table, Dialect dialect, std::vector<std::string> &out)
{
    std::vector<std::string> lines;
    for (const auto &c : table.columns) {
        const bool sqlite = dialect == Dialect::SQLite;
        std::string line = c.name + " " + (sqlite ? sqliteType(c) : mariaDbType(c));
        if (inPrimaryKey(table, c))
            line += " NOT NULL";
        if (!c.defaultValue.empty())
            line += " DEFAULT " + c.defaultValue;
        line += sqlite ? sqliteAfterType(c) : mariaDbAfterType(c);
        lines.push_back(std::move(line));
    }
    if (!table.keyColumns.empty())
        lines.push_back("PRIMARY KEY (" + joined(table.keyColumns) + ")");
    if (dialect == Dialect::MariaDB)
        for (const auto &index : table.indexes)
            lines.push_back(indexLine(index));
    for (const auto &fk : table.cascadeKeys)
        lines.push_back("CONSTRAINT " + table.name + "_" + fk.column + "_fk FOREIGN KEY (" +
                        fk.column + ") REFERENCES " + fk.parentTable + " (" + fk.parentColumn +
                        ") ON DELETE CASCADE");

    std::string sql = "CREATE TABLE IF NOT EXISTS " + table.name + " (\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        sql += "  " + lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    sql += ")";
    if (dialect == Dialect::MariaDB)
        sql += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci";
    out.push_back(std::move(sql));

    if (dialect == Dialect::SQLite)
        for (const auto &index : table.indexes)
            out.push_back(createIndex(table, index));
}

// The first schema, version 1: the tables that the database lacks, with their indexes. An empty
// database gets all of them, a file of a console from before documentcounter that one.
std::vector<std::string> firstSchema(Dialect dialect)
{
    std::vector<std::string> out;
    for (const auto &t : tables())
        renderTable(t, dialect, out);
    return out;
}

// Tables that a later console added to the first schema; a file of an older console may lack
// them.
constexpr std::string_view kLaterTables[] = {"documentcounter"};

} // namespace

const std::vector<std::string_view> &consoleTableNames()
{
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const auto &t : tables())
            n.push_back(t.name);
        return n;
    }();
    return names;
}

// A new step goes at the end with the next version, and no step is ever changed once a program
// with it has been given out: databases have run it. A new table can be written as a Table
// above and rendered, an index or a column as statements per engine.
const std::vector<SchemaStep> &consoleSchemaSteps()
{
    static const std::vector<SchemaStep> steps = {
        {1, firstSchema(Dialect::SQLite), firstSchema(Dialect::MariaDB)},
        // The token that a workstation makes for a new errand and stores with it, so that a save
        // whose answer was lost finds the errand it stored instead of storing it again. Errands
        // stored before have none; no two share one.
        {2,
         {"ALTER TABLE transporterrand ADD COLUMN savetoken VARCHAR(36)",
          "CREATE UNIQUE INDEX transporterrand_savetoken ON transporterrand (savetoken)"},
         {"ALTER TABLE transporterrand ADD COLUMN IF NOT EXISTS savetoken VARCHAR(36), "
          "ADD UNIQUE KEY IF NOT EXISTS transporterrand_savetoken (savetoken)"}},
    };
    return steps;
}

int consoleSchemaVersion() { return consoleSchemaSteps().back().version; }

int upgradeConsoleSchema(dataset::Connection &connection)
{
    return runSchemaSteps(connection, consoleSchemaSteps());
}

void createConsoleSchema(dataset::Connection &connection)
{
    if (consoleDatabaseKind(connection) != ConsoleDatabaseKind::Empty)
        throw dataset::DatabaseError(dataset::ErrorCategory::State,
                                     "Šema konzole se pravi samo u praznoj bazi podataka.");
    upgradeConsoleSchema(connection);
}

bool hasConsoleSchema(dataset::Connection &connection)
{
    for (const auto name : consoleTableNames())
        if (!tableExists(connection, name))
            return false;
    return true;
}

ConsoleDatabaseKind consoleDatabaseKind(dataset::Connection &connection)
{
    if (connection.dialect() == Dialect::SQLite) {
        auto id = connection.query("PRAGMA application_id");
        const std::int64_t mark = id->next() ? id->getInt(0) : 0;
        if (mark == kConsoleApplicationId)
            return ConsoleDatabaseKind::Console;
        if (mark != 0)
            return ConsoleDatabaseKind::Foreign;
    } else if (tableExists(connection, kSchemaVersionTable)) {
        return ConsoleDatabaseKind::Console;
    }
    auto tables = connection.query(connection.dialect() == Dialect::SQLite
                                       ? "SELECT COUNT(*) FROM sqlite_master"
                                       : "SELECT COUNT(*) FROM information_schema.tables "
                                         "WHERE table_schema = DATABASE()");
    if (tables->next() && tables->getInt(0) == 0)
        return ConsoleDatabaseKind::Empty;
    for (const auto name : consoleTableNames()) {
        const bool later = std::find(std::begin(kLaterTables), std::end(kLaterTables), name) !=
                           std::end(kLaterTables);
        if (!later && !tableExists(connection, name))
            return ConsoleDatabaseKind::Foreign;
    }
    return ConsoleDatabaseKind::Older;
}

} // namespace korvel
