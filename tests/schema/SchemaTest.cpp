// The console schema and the demo data on both engines: the tables the module relies on, the
// errand and product queries over them, the unique number, cascading deletes, widths in
// characters and the date index.

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/Statement.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "support/TestDatabases.h"

namespace {

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Dialect;
using dataset::ErrorCategory;
using dataset::Value;

// Runs a query and gives the first cell of its first row as an integer, mostly a COUNT(*), which
// yields a row even over an empty table. The SQL text goes into the failure message because many
// callers run inside loops.
std::int64_t scalar(Connection &c, const std::string &sql, std::vector<Value> args = {})
{
    auto cursor = c.query(sql, args);
    EXPECT_TRUE(cursor->next()) << sql;
    return cursor->getInt(0);
}

// Builds the name list and the placeholder list in step, so that the n-th mark belongs to the n-th
// value: number and status give "(number, status) VALUES (?, ?)". The values are bound, but table
// and column names are pasted into the statement and must be plain literals of the tests. A
// refused insert throws to the caller, which `errorOf` relies on; otherwise the result is the new
// row's key.
std::int64_t insert(Connection &c, const std::string &table,
                    const std::vector<std::pair<std::string, Value>> &fields)
{
    std::string names, marks;
    std::vector<Value> args;
    for (const auto &[name, value] : fields) {
        names += (names.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(value);
    }
    c.execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", args);
    return c.lastInsertId();
}

// The category of the error that `write` raises, or nothing when it succeeds.
template <typename F>
std::optional<ErrorCategory> errorOf(F write)
{
    // Only a DatabaseError is turned into a result. Any other exception passes through and fails
    // the test, so a fault in the test itself can't be taken for a refused write.
    try {
        write();
    } catch (const DatabaseError &e) {
        return e.category();
    }
    return std::nullopt;
}

// Every row of a query as text cells ("<null>" for null), for comparing engines and rows.
std::vector<std::vector<std::string>> rowsOf(Connection &c, const std::string &sql,
                                             std::vector<Value> args = {})
{
    std::vector<std::vector<std::string>> rows;
    auto cursor = c.query(sql, args);
    while (cursor->next()) {
        std::vector<std::string> row;
        // A null gets a visible marker because as plain text it could not be told from an empty
        // string, and the engines have to agree on that difference too.
        for (int i = 0; i < cursor->columnCount(); ++i)
            row.push_back(cursor->isNull(i) ? "<null>" : cursor->get(i).asText());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The names keep the order in which the connection lists the columns; the exact comparison below
// depends on it.
std::vector<std::string> columnNames(Connection &c, const std::string &table)
{
    std::vector<std::string> names;
    for (const auto &column : c.tableColumns(table))
        names.push_back(column.name);
    return names;
}

// Gives nullptr when no column has exactly this name. The result points into the list that
// `tableColumns` hands out, so callers read it at once and don't keep it across a change of the
// schema.
const dataset::ColumnInfo *findColumn(Connection &c, const std::string &table,
                                      const std::string &name)
{
    for (const auto &column : c.tableColumns(table))
        if (column.name == name)
            return &column;
    return nullptr;
}

// Runs every test once per engine, each time on a database of its own that holds the console
// schema and no demo data. Tests that need the demo rows install them themselves, so the others
// can count on empty tables.
class SchemaTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        // No connection comes back when MariaDB is not configured. A skip in SetUp also keeps the
        // test body from running, which is why the bodies use `conn` without checking it.
        conn = testing_support::freshDatabase(GetParam());
        if (!conn)
            GTEST_SKIP() << "MariaDB is not configured";
        korvel::createConsoleSchema(*conn);
    }

    std::unique_ptr<Connection> conn;
};

TEST_P(SchemaTest, HasTheColumnsTheModuleReadsAndWrites)
{
    EXPECT_TRUE(korvel::hasConsoleSchema(*conn));
    // The refused second creation comes before the column checks on purpose of order: whatever it
    // might have changed in the existing tables would show up in them.
    EXPECT_TRUE(errorOf([&] { korvel::createConsoleSchema(*conn); }).has_value())
        << "a second creation must not pass over existing tables";

    // The module's tables and the invoice tables, column for column in order.
    const std::map<std::string, std::vector<std::string>> exact = {
        {"transporterrand",
         {"transporterrandid",
          "number",
          "transporterranddate",
          "userid",
          "transportrelation",
          "status",
          "employeeid",
          "vehicleid",
          "additionalvehicleid",
          "additionalstartcounter",
          "additionalendcounter",
          "partnerid",
          "contactperson",
          "partnernumber",
          "transporterpartnerid",
          "transportercontactperson",
          "contracteddate",
          "transporter2partnerid",
          "transporter2contactperson",
          "loadingplace",
          "unloadingplace",
          "loadingstartdate",
          "loadingenddate",
          "unloadingstartdate",
          "unloadingenddate",
          "exportcustoms",
          "importcustoms",
          "bordercrossing",
          "goods",
          "quantity",
          "weight",
          "price",
          "transporterprice",
          "transporter2price",
          "payment",
          "comment",
          "rloadingstartdate",
          "rloadingenddate",
          "runloadingstartdate",
          "runloadingenddate",
          "description",
          "savetoken"}},
        {"transporterranditem",
         {"transporterranditemid", "counterstatus", "place", "starttime", "endtime",
          "transporterrandid"}},
        {"transporterrandproduct",
         {"transporterrandproductid", "transporterrandid", "productid", "quantity", "price",
          "sort"}},
        {"vehicle",
         {"vehicleid",
          "our",
          "registrationarea",
          "registrationnumber",
          "employeeid",
          "employeename",
          "vehiclebrandtype",
          "lastservicenumber",
          "lastservicedate",
          "registrationdate",
          "mass",
          "tonnage",
          "volume",
          "chassisnumber",
          "enginepower",
          "enginevolume",
          "yearmanufactured",
          "assurance",
          "assurancedate",
          "officialowner",
          "monthlyrefund",
          "duerefund",
          "medicalcertificate"}},
        {"document",
         {"documentid",
          "comment",
          "documentcurrency",
          "documentdate",
          "valutedate",
          "description",
          "direction",
          "exchangelistid",
          "inputcurrency",
          "number",
          "partnerid",
          "status",
          "documenttype",
          "warehouseid",
          "userid",
          "statement",
          "inwarehouseid",
          "reservationid",
          "relateddocumentid",
          "documentissuedate",
          "partneraddressid",
          "vehicleid",
          "transporterrandid",
          "docreturn",
          "correctgoods",
          "documentadmissiondate",
          "documentchargetypeid"}},
        {"documentitem",
         {"documentitemid", "cost",      "costtype",    "rebate",        "rebatetype",
          "documentid",     "margin",    "marginetype", "price",         "price2",
          "itemvalue",      "productid", "productname", "quantity",      "sort",
          "taxvalue",       "taxid",     "intax",       "specialrebate", "specialrebatetype"}},
    };
    // Whole lists are compared, so a missing, extra or moved column fails alike. A column added to
    // one of these tables has to be added to the list above at the same position.
    for (const auto &[table, columns] : exact)
        EXPECT_EQ(columnNames(*conn, table), columns) << table;

    // The other modules' tables: at least the columns the module reads.
    const std::map<std::string, std::vector<std::string>> atLeast = {
        {"employee", {"employeeid", "firstname", "lastname"}},
        {"user", {"userid", "username", "firstname", "lastname"}},
        {"partner", {"partnerid", "name", "contactperson", "address", "city"}},
        {"product", {"productid", "name", "price", "taxid", "unit"}},
        {"tax", {"taxid", "name", "value"}},
        {"warehouse", {"warehouseid", "name", "status"}},
        {"currency", {"code", "name", "status"}},
        {"dbinifile", {"section", "keyname", "value"}},
    };
    // Checked in one direction only: these tables may have further columns, in any order, without
    // failing here.
    for (const auto &[table, columns] : atLeast)
        for (const auto &column : columns)
            EXPECT_NE(findColumn(*conn, table, column), nullptr) << table << "." << column;

    // Keys the database assigns, and the defaults a new row takes from the database.
    for (const std::string table :
         {"transporterrand", "transporterranditem", "transporterrandproduct", "vehicle", "document",
          "documentitem", "employee", "user", "partner", "product"}) {
        // The key's name is derived from the table's, as in "vehicle" and "vehicleid", so only
        // tables that follow this pattern can stand in the list. The ASSERT ends the test before a
        // missing column would be dereferenced.
        const auto *key = findColumn(*conn, table, table + "id");
        ASSERT_NE(key, nullptr) << table;
        EXPECT_TRUE(key->primaryKey && key->autoIncrement) << table;
    }
    // These read the defaults as the engine reports them; a null default means that the column has
    // none, so an errand inserted without a number doesn't silently get one.
    EXPECT_EQ(findColumn(*conn, "transporterrand", "status")->defaultValue, Value("a"));
    EXPECT_EQ(findColumn(*conn, "vehicle", "our")->defaultValue, Value("y"));
    EXPECT_TRUE(findColumn(*conn, "transporterrand", "number")->defaultValue.isNull());

    // The reported default is also tried out: the insert names only the number, and the row must
    // then be found under status 'a'.
    const std::int64_t errand = insert(*conn, "transporterrand", {{"number", "1/26"}});
    EXPECT_EQ(scalar(*conn,
                     "SELECT COUNT(*) FROM transporterrand WHERE status = 'a' AND "
                     "transporterrandid = ?",
                     {errand}),
              1);
}

TEST_P(SchemaTest, DemoDataHoldsTwoYearsOfConsistentErrands)
{
    korvel::installDemoData(*conn);

    // Exact counts, so a change to the demo data has to be repeated here. Legs and errand products
    // are missing from the list because they are checked errand by errand further down.
    const std::map<std::string, std::int64_t> counts = {
        {"user", 4},     {"employee", 8},         {"partner", 10},  {"tax", 3},
        {"product", 9},  {"warehouse", 2},        {"currency", 2},  {"vehicle", 15},
        {"document", 0}, {"transporterrand", 50}, {"dbinifile", 2},
    };
    for (const auto &[table, expected] : counts)
        EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM " + table), expected) << table;

    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM user WHERE username = ?", {"demo"}), 1);
    EXPECT_EQ(rowsOf(*conn, "SELECT code FROM currency WHERE status = 'primary'"),
              (std::vector<std::vector<std::string>>{{"RSD"}}));
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM warehouse WHERE status = 'primary'"), 1);
    // Cells are compared as text, so both engines must give a whole rate as "10" and not as
    // "10.0".
    EXPECT_EQ(rowsOf(*conn, "SELECT value FROM tax ORDER BY value"),
              (std::vector<std::vector<std::string>>{{"0"}, {"10"}, {"20"}}));
    EXPECT_GT(scalar(*conn, "SELECT COUNT(*) FROM vehicle WHERE our = 'y'"), 0);
    EXPECT_GT(scalar(*conn, "SELECT COUNT(*) FROM vehicle WHERE our = 'n'"), 0);
    EXPECT_EQ(rowsOf(*conn, "SELECT value FROM dbinifile WHERE section = ? AND keyname = ?",
                     {"TransportErrand", "TranErrNumFmt"}),
              (std::vector<std::vector<std::string>>{{"{g}{g}{g}{g}/yy"}}));

    // Numbers count per year in date order; the older errands are mostly closed.
    const auto errands = rowsOf(*conn, "SELECT transporterrandid, number, transporterranddate, "
                                       "status FROM transporterrand "
                                       "ORDER BY transporterranddate, transporterrandid");
    // Holds the last number used for each two-digit year. A year seen for the first time starts at
    // 0, and the errands must arrive in date order, with the key deciding within one day, for the
    // count to match.
    std::map<std::string, int> perYear;
    int closedBeforeNovember = 0, beforeNovember = 0, active = 0;
    for (const auto &row : errands) {
        const std::string &date = row[2];
        // Dates written as year-month-day sort as text in calendar order. A missing date fails
        // here as well, since "<null>" sorts after any digit, and the ASSERT stops before its text
        // is cut up below.
        ASSERT_LE(date, "2026-12-18");
        const std::string yy = date.substr(2, 2);
        char expected[16];
        // The counter is raised before it is printed: the first errand dated in 2026 takes "26"
        // from its date and must be numbered "0001/26", the next one "0002/26".
        std::snprintf(expected, sizeof expected, "%04d/%s", ++perYear[yy], yy.c_str());
        EXPECT_EQ(row[1], expected) << date;
        if (date < "2026-11-01") {
            ++beforeNovember;
            closedBeforeNovember += row[3] == "z";
        }
        active += row[3] == "a";
    }
    EXPECT_EQ(perYear.size(), 2u);
    EXPECT_GT(active, 0);
    // More than 80 percent in whole numbers. Of 40 errands, 33 closed pass (330 > 320) and 32 do
    // not (320 > 320 is false). With no errand before November it fails too, as 0 > 0 is false.
    EXPECT_GT(closedBeforeNovember * 10, beforeNovember * 8);

    // One to four legs per errand with the counter rising; zero to three products sorted 1..n.
    for (const auto &row : errands) {
        // `rowsOf` gives the key as text; it is turned back into an integer so that the queries
        // below bind it with the type of the column.
        const Value errand = static_cast<std::int64_t>(std::stoll(row[0]));
        // The legs are read in order of time, not of insertion, so the loop below checks that the
        // counter rises as the journey goes on.
        const auto items = rowsOf(*conn,
                                  "SELECT counterstatus, starttime, endtime FROM "
                                  "transporterranditem WHERE transporterrandid = ? "
                                  "ORDER BY starttime",
                                  {errand});
        EXPECT_GE(items.size(), 1u) << row[1];
        EXPECT_LE(items.size(), 4u) << row[1];
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_LT(items[i][1], items[i][2]) << row[1];
            if (i > 0) {
                // The counters are compared as numbers, because as text "99950" would sort after
                // "100020". The start and end times above can stay text, as their fixed width
                // makes text order the same as time order.
                EXPECT_LT(std::stoll(items[i - 1][0]), std::stoll(items[i][0])) << row[1];
            }
        }
        const auto sorts = rowsOf(*conn,
                                  "SELECT sort FROM transporterrandproduct "
                                  "WHERE transporterrandid = ? ORDER BY sort",
                                  {errand});
        EXPECT_LE(sorts.size(), 3u) << row[1];
        // The i-th product in sort order must carry i + 1, so both a gap (1, 3) and a repeated
        // position (1, 1) fail. An errand without products passes with no turn of the loop.
        for (std::size_t i = 0; i < sorts.size(); ++i)
            EXPECT_EQ(sorts[i][0], std::to_string(i + 1)) << row[1];
    }

    // Every errand finds its driver, vehicle, dispatcher and partner.
    for (const auto *display : {"driver", "vehicle", "username", "partnername"})
        EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM (" +
                                    transport::TTransportDM::TransportErrandSQLText("") +
                                    ") AS q WHERE q." + display + " IS NULL"),
                  0)
            << display;
}

TEST_P(SchemaTest, ErrandQueryJoinsDisplayTextsAndKeepsErrandsWithMissingRows)
{
    // The names carry Serbian letters, an apostrophe and an ampersand, so that text which is lost
    // or altered on its way through the insert, the joins and the concatenation shows in the
    // result.
    const auto driver = insert(*conn, "employee", {{"firstname", "Đorđe"}, {"lastname", "Čavić"}});
    const auto user = insert(
        *conn, "user", {{"username", "ana"}, {"firstname", "Ana"}, {"lastname", "Kovačević"}});
    const auto truck =
        insert(*conn, "vehicle", {{"registrationarea", "BG"}, {"registrationnumber", "123-AB"}});
    const auto trailer =
        insert(*conn, "vehicle", {{"registrationarea", "ČA"}, {"registrationnumber", "1002-ŠŽ"}});
    const auto partner = insert(*conn, "partner", {{"name", "Žitopromet a.d."}});
    const auto transporter = insert(*conn, "partner", {{"name", "Transšped d.o.o."}});
    const auto transporter2 = insert(*conn, "partner", {{"name", "O'Brien & Đukić"}});

    // Every reference that the query resolves is filled here, each partner role with a different
    // partner, so that two roles mixed up in the joins would be noticed.
    const auto full = insert(*conn, "transporterrand",
                             {{"number", "0001/26"},
                              {"employeeid", driver},
                              {"userid", user},
                              {"vehicleid", truck},
                              {"additionalvehicleid", trailer},
                              {"partnerid", partner},
                              {"transporterpartnerid", transporter},
                              {"transporter2partnerid", transporter2}});
    // Driver, trailer and partner rows that do not exist; no dispatcher at all.
    const auto orphan = insert(*conn, "transporterrand",
                               {{"number", "0002/26"},
                                {"employeeid", 9999},
                                {"vehicleid", truck},
                                {"additionalvehicleid", 9998},
                                {"partnerid", 9997}});

    const std::vector<std::string> display = {"driver",
                                              "vehicle",
                                              "username",
                                              "additionalvehicle",
                                              "partnername",
                                              "transporterpartnername",
                                              "transporter2partnername"};
    auto cursor = conn->query(
        transport::TTransportDM::TransportErrandSQLText("ORDER BY te.transporterrandid"));
    // The width is asked of the database and not written down, so a new errand column does not
    // break this test. With the 42 columns listed in the first test, the display texts take
    // positions 42 to 48.
    const int errandColumns = static_cast<int>(conn->tableColumns("transporterrand").size());
    ASSERT_EQ(cursor->columnCount(), errandColumns + 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(cursor->columnName(errandColumns + i), display[static_cast<std::size_t>(i)]);

    // The vehicle reads area first and the trailer number first, and partner names end in a blank;
    // all of this is the query's own format. The orphan must still appear, with nulls for whatever
    // wasn't found: an inner join would drop it. Its insert also depends on these reference
    // columns accepting keys without a row behind them, unlike the errand key of an item.
    const std::map<std::int64_t, std::vector<std::string>> expected = {
        {full,
         {"Đorđe Čavić", "BG 123-AB", "Ana Kovačević", "1002-ŠŽ ČA", "Žitopromet a.d. ",
          "Transšped d.o.o. ", "O'Brien & Đukić "}},
        {orphan, {"<null>", "BG 123-AB", "<null>", "<null>", "<null>", "<null>", "<null>"}},
    };
    // Cells are appended under the errand's key, so a join that returned one errand twice would
    // leave 14 cells instead of 7 and fail the comparison.
    std::map<std::int64_t, std::vector<std::string>> seen;
    while (cursor->next()) {
        auto &cells = seen[cursor->getInt(0)];
        for (int i = 0; i < 7; ++i)
            cells.push_back(cursor->isNull(errandColumns + i)
                                ? "<null>"
                                : std::string(cursor->getText(errandColumns + i)));
    }
    EXPECT_EQ(seen, expected);

    // The module's lookup of one errand by its id uses the same query.
    const auto one = rowsOf(*conn, transport::TTransportDM::TransportErrandSQLText(
                                       "WHERE te.transporterrandid = " + std::to_string(orphan)));
    // The lookup has to find the orphan although most of its references lead nowhere. The ASSERT
    // protects the access to the first row.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][1], "0002/26");
}

TEST_P(SchemaTest, ProductQueryListsOnlyProductsThatExist)
{
    const auto errand = insert(*conn, "transporterrand", {{"number", "0001/26"}});
    const auto other = insert(*conn, "transporterrand", {{"number", "0002/26"}});
    // The same product goes to both errands, so only the condition on the errand can keep the
    // second errand's line out of the result.
    const auto sugar = insert(*conn, "product", {{"name", "Šećer 'Crvenka'"}, {"price", 98.5}});
    insert(*conn, "transporterrandproduct",
           {{"transporterrandid", errand},
            {"productid", sugar},
            {"quantity", 2.5},
            {"price", 98.5},
            {"sort", 1}});
    // No product 4242 exists, yet the insert has to succeed: the product key of an errand's line
    // is not enforced, so the query has to cope with such lines.
    insert(*conn, "transporterrandproduct",
           {{"transporterrandid", errand},
            {"productid", 4242},
            {"quantity", 1.0},
            {"price", 10.0},
            {"sort", 2}});
    insert(*conn, "transporterrandproduct",
           {{"transporterrandid", other},
            {"productid", sugar},
            {"quantity", 7.0},
            {"price", 98.5},
            {"sort", 1}});

    dataset::Statement products(*conn, "SELECT tep.*,CONCAT(p.name,'') AS productname "
                                       "FROM transporterrandproduct AS tep "
                                       "INNER JOIN product AS p ON p.productid = tep.productid "
                                       "WHERE tep.transporterrandid = :idtransporterrand");
    // The parameter is bound by its name without the colon, and before `open`, which runs the
    // query and stands on the first row. One row is expected, so the query needs no ORDER BY.
    products.bind("idtransporterrand", errand);
    products.open();
    ASSERT_FALSE(products.eof());
    EXPECT_EQ(products.value("productname"), Value("Šećer 'Crvenka'"));
    EXPECT_EQ(products.value("quantity").asDouble(), 2.5);
    products.next();
    EXPECT_TRUE(products.eof()) << "the product row without its product is not listed";
}

// `stored` is inserted first and `second` after it; `allowed` tells whether both may stand side by
// side.
struct NumberPair {
    const char *stored;
    const char *second;
    bool allowed;
};

TEST_P(SchemaTest, ErrandNumbersAreUniqueAsUsersCompareThem)
{
    // Both engines have to give the same verdicts. SQLite's built-in NOCASE folds ASCII letters
    // only, so it would let "ŠTA/24" in next to "šta/24"; a comparison that strips accents would
    // go wrong the other way and refuse "caj/24" after "čaj/24".
    const NumberPair cases[] = {
        {"0001/25", "0001/25", false}, {"ab/24", "AB/24", false}, // case does not make another
                                                                  // number
        {"šta/24", "ŠTA/24", false},                              // nor on Serbian letters
        {"ab/24", "ab/24 ", false}, // trailing blanks are ignored, as by MariaDB
        {"čaj/24", "caj/24", true}, // č is a letter of its own
        {"ćup/24", "čup/24", true},    {"đak/24", "dak/24", true}, {"žir/24", "zir/24", true},
        {"0001/25", "0001/26", true},
    };
    for (const auto &c : cases) {
        // Each pair starts from an empty table, otherwise "0001/25", which appears in several
        // pairs, would collide with an earlier one.
        conn->execute("DELETE FROM transporterrand");
        insert(*conn, "transporterrand", {{"number", c.stored}});
        // Only the second insert is caught. If the first one failed, its exception would end the
        // test instead of passing for the expected refusal.
        const auto error = errorOf([&] {
            insert(*conn, "transporterrand", {{"number", c.second}});
        });
        if (c.allowed)
            EXPECT_FALSE(error.has_value()) << c.stored << " / " << c.second;
        else
            EXPECT_EQ(error, ErrorCategory::Constraint) << c.stored << " / " << c.second;
        // The count confirms the verdict in the table itself: a refused number must leave the
        // first errand alone and add nothing.
        EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM transporterrand"), c.allowed ? 2 : 1);
    }
}

TEST_P(SchemaTest, DeletingAnErrandDeletesItsItemsAndProducts)
{
    const auto doomed = insert(*conn, "transporterrand", {{"number", "0001/26"}});
    const auto kept = insert(*conn, "transporterrand", {{"number", "0002/26"}});
    // The doomed errand is listed twice and so gets two items and two products, which shows that
    // the cascade takes all the rows of an errand and not just one.
    for (const auto errand : {doomed, doomed, kept}) {
        insert(*conn, "transporterranditem",
               {{"counterstatus", 1000}, {"place", "Niš"}, {"transporterrandid", errand}});
        insert(*conn, "transporterrandproduct",
               {{"transporterrandid", errand}, {"productid", 1}, {"quantity", 1.0}});
    }
    // The result counts the errand alone; the four rows that go with it by cascade are not
    // included.
    EXPECT_EQ(conn->execute("DELETE FROM transporterrand WHERE transporterrandid = ?",
                            std::vector<Value>{doomed}),
              1);
    for (const std::string table : {"transporterranditem", "transporterrandproduct"}) {
        EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM " + table + " WHERE transporterrandid = ?",
                         {doomed}),
                  0)
            << table;
        // The other errand must keep its single row, so a delete that emptied the whole table
        // would fail here.
        EXPECT_EQ(
            scalar(*conn, "SELECT COUNT(*) FROM " + table + " WHERE transporterrandid = ?", {kept}),
            1)
            << table;
    }
    // An item of an errand that does not exist is refused.
    EXPECT_EQ(
        errorOf([&] {
            // Uses the key just deleted, which certainly has no errand any more. SQLite by default
            // enforces foreign keys only on a connection that has switched them on, so this
            // refusal and the cascade above also depend on how the connection is set up.
            insert(*conn, "transporterranditem", {{"place", "Niš"}, {"transporterrandid", doomed}});
        }),
        ErrorCategory::Constraint);
}

TEST_P(SchemaTest, KeysOfDeletedErrandsAreNotGivenAgain)
{
    insert(*conn, "transporterrand", {{"number", "0001/26"}});
    // The errand with the highest key is the one to delete: a plain SQLite integer key takes the
    // highest existing key plus one, so after keys 1 and 2 and the loss of 2 it would give 2
    // again.
    const auto newest = insert(*conn, "transporterrand", {{"number", "0002/26"}});
    conn->execute("DELETE FROM transporterrand WHERE transporterrandid = ?",
                  std::vector<Value>{newest});
    // Any higher key will do; gaps are allowed, only reuse is not.
    EXPECT_GT(insert(*conn, "transporterrand", {{"number", "0003/26"}}), newest);
}

// One value to write into one column. `fits` means it must read back unchanged; otherwise the
// insert must raise an error, not store a shortened or corrected value.
struct StoredValue {
    const char *table;
    const char *column;
    std::string value;
    bool fits;
};

// Appends the letter as a whole string because a letter such as "ž" takes two bytes in UTF-8,
// while the fill constructor of std::string repeats a single byte. 30 times "ž" is thus 30
// characters in 60 bytes.
std::string repeated(const std::string &letter, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += letter;
    return out;
}

TEST_P(SchemaTest, ValuesThatDoNotFitTheirColumnAreRefused)
{
    // Text widths are tried at the limit and one character past it: 5, 30 and 50 characters.
    // SQLite by itself ignores a declared length and has no date type, and MariaDB outside strict
    // mode shortens the text with a mere warning, so the refusals don't come for free on either
    // engine.
    const StoredValue cases[] = {
        {"vehicle", "registrationarea", "čćšđž", true}, // five characters, ten bytes
        {"vehicle", "registrationarea", "čćšđžx", false},
        {"vehicle", "registrationarea", "ABCDEF", false},
        {"transporterrand", "number", repeated("ž", 30), true},
        {"transporterrand", "number", repeated("ž", 31), false},
        {"transporterranditem", "place", repeated("Đ", 50), true},
        {"transporterranditem", "place", repeated("Đ", 51), false},
        {"transporterrand", "transporterranddate", "2024-02-29", true},
        {"transporterrand", "transporterranddate", "2025-02-30", false},
        {"transporterranditem", "starttime", "2025-01-05 08:30:00", true},
        {"transporterranditem", "starttime", "2025-01-05 25:00:00", false},
        {"vehicle", "our", "n", true},
        {"vehicle", "our", "x", false},
    };
    for (const auto &c : cases) {
        const std::string table = c.table, column = c.column;
        const auto error = errorOf([&] { insert(*conn, table, {{column, c.value}}); });
        if (c.fits) {
            EXPECT_FALSE(error.has_value()) << table << "." << column << " = " << c.value;
            // `errorOf` drops the key that `insert` returns, so it is asked of the connection
            // again, before any other insert can replace it.
            EXPECT_EQ(rowsOf(*conn,
                             "SELECT " + column + " FROM " + table + " WHERE " + table + "id = ?",
                             {conn->lastInsertId()}),
                      (std::vector<std::vector<std::string>>{{c.value}}))
                << "stored unchanged";
        } else {
            // Any database error counts as a refusal; its category is not compared here.
            EXPECT_TRUE(error.has_value()) << table << "." << column << " = " << c.value;
        }
    }
    // Each table has exactly two fitting values among the cases, so a count of 2 shows that no
    // refused insert left a row behind.
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM vehicle"), 2);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM transporterrand"), 2);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM transporterranditem"), 2);
}

TEST_P(SchemaTest, PeriodCountUsesTheDateIndex)
{
    korvel::installDemoData(*conn);
    // The range includes its start and excludes its end, so a year runs from 1 January up to, but
    // not including, the next 1 January. The column stands bare in the condition, which lets an
    // index on it serve the range.
    const std::string count = "SELECT COUNT(*) FROM transporterrand "
                              "WHERE transporterranddate >= ? AND transporterranddate < ?";
    const std::vector<Value> year2026 = {"2026-01-01", "2027-01-01"};
    // Counts the same errands a second way, by the text "2026-" at the start of the date, without
    // the range condition. The check that it exceeds 0 keeps the comparison from passing as 0 = 0.
    std::int64_t expected = 0;
    for (const auto &row : rowsOf(*conn, "SELECT transporterranddate FROM transporterrand"))
        expected += row[0].rfind("2026-", 0) == 0;
    EXPECT_GT(expected, 0);
    EXPECT_EQ(scalar(*conn, count, year2026), expected);

    // The engines explain a query differently: SQLite describes each step in a column "detail",
    // MariaDB names the chosen index in a column "key". The column is looked up by name, and -1
    // remains when there is none.
    const bool sqlite = GetParam() == Dialect::SQLite;
    auto plan = conn->query((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + count, year2026);
    int column = -1;
    for (int i = 0; i < plan->columnCount(); ++i)
        if (plan->columnName(i) == (sqlite ? "detail" : "key"))
            column = i;
    ASSERT_GE(column, 0);
    // Each line of the plan ends in a line feed, also when MariaDB reports no key for it and the
    // cell is null.
    std::string used;
    while (plan->next())
        used += std::string(plan->isNull(column) ? "" : plan->getText(column)) + "\n";
    // The blank and the line feed after the name mark its end, so an index called
    // transporterrand_date2 would not be taken for this one.
    EXPECT_NE(used.find(sqlite ? "INDEX transporterrand_date " : "transporterrand_date\n"),
              std::string::npos)
        << used;
}

INSTANTIATE_TEST_SUITE_P(BothEngines, SchemaTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// The same demo data reads back cell for cell alike from both engines.
TEST(SchemaEngines, DemoDataReadsTheSameOnBothEngines)
{
    // Needs both engines in one test, so it stands outside the parameterised fixture and has to do
    // its own setup and its own skip.
    auto sqlite = testing_support::freshDatabase(Dialect::SQLite);
    auto maria = testing_support::freshDatabase(Dialect::MariaDB);
    if (!maria)
        GTEST_SKIP() << "MariaDB is not configured";
    // Both databases go through the same calls in the same order from empty, so the keys they
    // assign can be compared as well.
    for (auto *c : {sqlite.get(), maria.get()}) {
        korvel::createConsoleSchema(*c);
        korvel::installDemoData(*c);
    }
    // Rows are compared by position, so every query sets its order. Vehicles and partners are
    // sorted by text, which also makes the two engines agree on the order of Serbian letters.
    const std::string queries[] = {
        transport::TTransportDM::TransportErrandSQLText("ORDER BY te.transporterrandid"),
        "SELECT * FROM transporterranditem ORDER BY transporterranditemid",
        "SELECT * FROM transporterrandproduct ORDER BY transporterrandproductid",
        "SELECT * FROM vehicle ORDER BY our, registrationarea, registrationnumber",
        "SELECT * FROM partner ORDER BY name",
        "SELECT * FROM dbinifile ORDER BY section, keyname",
    };
    for (const auto &sql : queries) {
        const auto a = rowsOf(*sqlite, sql), b = rowsOf(*maria, sql);
        // Ends the test when the row counts differ, since the loop below uses one index for both
        // results.
        ASSERT_EQ(a.size(), b.size()) << sql;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i], b[i]) << sql << " row " << i;
    }
}

// A Galera cluster replicates InnoDB tables alone and finds a replicated row by its primary
// key: every table of the schema, the schema version's too, is InnoDB and has one.
TEST(SchemaEngines, EveryTableIsInnoDbWithAPrimaryKeyAsAClusterNeedsIt)
{
    auto maria = testing_support::freshDatabase(Dialect::MariaDB);
    if (!maria)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::createConsoleSchema(*maria);
    // For every table of the current database this gives its name, its engine and the number of
    // its primary key constraints, 1 or 0. The subquery matches the schema as well as the name,
    // because other databases on the server may have tables of the same name.
    dataset::Statement tables(
        *maria, "SELECT t.TABLE_NAME, t.ENGINE, (SELECT COUNT(*) FROM "
                "information_schema.TABLE_CONSTRAINTS AS c WHERE c.TABLE_SCHEMA = "
                "t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME AND c.CONSTRAINT_TYPE = "
                "'PRIMARY KEY') FROM information_schema.TABLES AS t WHERE t.TABLE_SCHEMA = "
                "DATABASE()");
    std::size_t count = 0;
    for (tables.open(); !tables.eof(); tables.next(), ++count) {
        EXPECT_EQ(tables.value(1).asText(), "InnoDB") << tables.value(0).asText();
        EXPECT_EQ(tables.value(2).asInt(), 1) << tables.value(0).asText() << " has no primary key";
    }
    // `consoleTableNames` does not include the version table, hence the one more. The count also
    // keeps the test from passing when the query finds no tables and the loop checks nothing.
    EXPECT_EQ(count, korvel::consoleTableNames().size() + 1) << "and the schema version's table";
}

} // namespace
