// The drivers' behaviour that users and the layers above rely on, one table of cases run on
// SQLite and on MariaDB: both engines must answer the same.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Sqlite.h"
#include "dataset/Statement.h"
#include "support/TestDatabases.h"

namespace dataset {
// Readable failure messages for values.
void PrintTo(const Value &v, std::ostream *os)
{
    // The kinds print differently so that a failure message shows which one came back: NULL has no
    // quotes, while the text NULL would have them. A text is cut after 60 bytes, which keeps the
    // 50000-letter value of the round-trip test from flooding the output.
    if (v.isNull())
        *os << "NULL";
    else if (v.isText())
        *os << '"' << v.text().substr(0, 60) << (v.text().size() > 60 ? "...\"" : "\"");
    else
        *os << v.asText() << (v.isDouble() ? " (double)" : " (int)");
}
} // namespace dataset

namespace {

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Dialect;
using dataset::ErrorCategory;
using dataset::Value;

using testing_support::errorOf;

class DriverTest : public ::testing::TestWithParam<Dialect> {
protected:
    // Skipping here keeps the test body from running, so the tests use `conn` without checking it
    // for null.
    void SetUp() override
    {
        conn = testing_support::freshDatabase(GetParam());
        if (!conn)
            GTEST_SKIP() << "no MariaDB server configured";
    }

    bool maria() const { return GetParam() == Dialect::MariaDB; }
    // Column declarations that mean the same on both engines.
    std::string key() const
    {
        // SQLite assigns ids by itself to a column declared exactly INTEGER PRIMARY KEY, because
        // that makes it the row id. BIGINT there would stay empty unless a value was given.
        return maria() ? "BIGINT AUTO_INCREMENT PRIMARY KEY" : "INTEGER PRIMARY KEY";
    }
    std::string text(int size) const
    {
        // SQLite compares text byte by byte unless the column names another collation, so it is
        // named here. The size has force on MariaDB alone, since SQLite accepts any length in a
        // VARCHAR(5).
        const std::string type = "VARCHAR(" + std::to_string(size) + ")";
        return maria() ? type : type + " COLLATE KORVEL";
    }

    // Takes several statements in one text, which a single driver call refuses (see
    // RefusedStatementsRaiseStatementOrState).
    void script(const std::string &sql) { testing_support::executeScript(*conn, sql); }

    // Reads the whole result and keeps the first column of each row, so the cursor is already gone
    // when the caller runs its next statement.
    std::vector<Value> column(const std::string &sql, const std::vector<Value> &args = {})
    {
        std::vector<Value> out;
        auto cursor = conn->query(sql, args);
        while (cursor->next())
            out.push_back(cursor->get(0));
        return out;
    }

    Value scalar(const std::string &sql, const std::vector<Value> &args = {})
    {
        const std::vector<Value> values = column(sql, args);
        // Exactly one row is required. Otherwise the failure is recorded without ending the test,
        // because an ASSERT cannot be used in a function that returns a value, and a marker text
        // goes back instead of reading values[0] of an empty list.
        if (values.size() != 1) {
            ADD_FAILURE() << sql << " gave " << values.size() << " rows";
            return "<no single row>";
        }
        return values[0];
    }

    std::unique_ptr<Connection> conn;
};

std::vector<Value> texts(std::initializer_list<const char *> list)
{
    return {list.begin(), list.end()};
}

// Sends each value in as a parameter, then reads it back twice and compares with it once in a
// WHERE clause. A value that was pasted into the SQL, escaped or converted on the way would fail
// at one of these steps.
TEST_P(DriverTest, HostileValuesRoundTripThroughParameters)
{
    // Table x is there to be the target of the DROP TABLE text among the values; the last check of
    // the test finds it still present. Table t has one column for each kind, so that numbers are
    // stored as numbers.
    script("CREATE TABLE x (a INT);\n"
           "CREATE TABLE t (id " +
           key() + ", s " + (maria() ? "MEDIUMTEXT" : "TEXT") + ", i BIGINT, r DOUBLE);");
    // The large integers show whether an integer travels through a double: 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so it would come back as 9007199254740992. 5e-324 is
    // the smallest positive double and would turn into 0 if denormals were lost.
    const std::vector<Value> values = {"it's",
                                       "\"quoted\"",
                                       "''",
                                       "100%",
                                       "a_b",
                                       "x; y",
                                       "'; DROP TABLE x; --",
                                       "back\\slash\\",
                                       "\\'",
                                       "\\",
                                       "čćšđž ČĆŠĐŽ",
                                       "",
                                       Value(),
                                       "line\nbreak\ttab",
                                       std::string(50000, 'w') + "č",
                                       INT64_MAX,
                                       INT64_MIN,
                                       INT64_MAX - 1,
                                       std::int64_t{9007199254740993},
                                       0,
                                       -1,
                                       0.1,
                                       -1.5e300,
                                       5e-324,
                                       3.141592653589793,
                                       1e20};
    for (const Value &v : values) {
        // NULL is neither integer nor double, so it goes to column s together with the texts.
        const char *col = v.isInt() ? "i" : v.isDouble() ? "r" : "s";
        const std::string insert = std::string("INSERT INTO t (") + col + ") VALUES (?)";
        ASSERT_EQ(conn->execute(insert, {&v, 1}), 1);
        // The id is taken straight after the insert and picks out this row in the lookups below,
        // whatever rows the earlier values left behind.
        const std::int64_t id = conn->lastInsertId();
        const Value idValue{id};
        const std::string select = std::string("SELECT ") + col + " FROM t WHERE id = ";
        const std::string shown = v.asText().substr(0, 40);
        // The row is read once with its id bound and once with the id written in the SQL, because
        // the driver may fetch the results of the two kinds of statement differently.
        EXPECT_EQ(scalar(select + "?", {idValue}), v) << "bound lookup of " << shown;
        EXPECT_EQ(scalar(select + std::to_string(id)), v) << "plain lookup of " << shown;
        // In SQL, NULL = NULL is not true, so the row holding NULL must count 0 where the other
        // values count 1.
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM t WHERE ") + col + " = ? AND id = ?",
                         {v, idValue}),
                  Value(v.isNull() ? 0 : 1))
            << "comparison with " << shown;
    }
    // Each insert fills one of the three columns, so a row with all three empty can come only from
    // the NULL value. If '' were stored as NULL the count would be 2.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE s IS NULL AND i IS NULL AND r IS NULL"),
              Value(1))
        << "only NULL is null, not ''";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE s = ''"), Value(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM x"), Value(0));
}

TEST_P(DriverTest, CursorGivesNaturalKindsOnBothProtocols)
{
    script("CREATE TABLE one (id " + key() + ", i INT, r DOUBLE, s " + text(10) +
           ", n INT);\n"
           "INSERT INTO one (i, r, s, n) VALUES (42, 2.5, 'abc', NULL);");
    // The loop runs the same query without and with a parameter. The expectations are shared, so
    // the kind of a column must not depend on how the statement was sent.
    for (const std::string where : {"id = 1", "id = ?"}) {
        const Value one{1};
        // The span points at `one`, which is declared before the cursor and so outlives it.
        auto c = conn->query("SELECT i, r, s, n, r * 0 + 7 AS seven FROM one WHERE " + where,
                             where.back() == '?' ? std::span<const Value>(&one, 1)
                                                 : std::span<const Value>());
        ASSERT_EQ(c->columnCount(), 5);
        EXPECT_EQ(c->columnName(4), "seven");
        ASSERT_TRUE(c->next()) << where;
        EXPECT_EQ(c->get(0), Value(42));
        EXPECT_EQ(c->getText(0), "42");
        EXPECT_EQ(c->getDouble(0), 42.0);
        EXPECT_EQ(c->get(1), Value(2.5));
        EXPECT_EQ(c->getText(1), "2.5");
        // 2.5 becomes 3: a half rounds away from zero, where rounding to the nearest even number
        // would give 2.
        EXPECT_EQ(c->getInt(1), 3) << "reals round like Value::asInt";
        EXPECT_EQ(c->get(2), Value("abc"));
        EXPECT_FALSE(c->isNull(2));
        EXPECT_TRUE(c->isNull(3));
        EXPECT_EQ(c->get(3), Value());
        // NULL reads as an empty text through getText, so a caller who must tell NULL from '' has
        // to ask isNull.
        EXPECT_EQ(c->getText(3), "");
        EXPECT_EQ(c->getDouble(4), 7.0);
        EXPECT_FALSE(c->next());
    }
}

// CONCAT has to give the same text on both engines: one NULL piece makes the whole result NULL,
// and numbers print the way MariaDB prints them.
TEST_P(DriverTest, ConcatFollowsMySql)
{
    script("CREATE TABLE c (id " + key() + ", s " + text(10) + ", n " + text(10) +
           ", i INT, r DOUBLE);\n"
           "INSERT INTO c (s, n, i, r) VALUES ('ab', NULL, 42, -7);");
    // The DOUBLE -7 must print as "-7"; SQLite's own conversion of a real to text would give
    // "-7.0".
    EXPECT_EQ(scalar("SELECT CONCAT(s, '-', i, '/', r) FROM c"), Value("ab-42/-7"));
    EXPECT_EQ(scalar("SELECT CONCAT(s, n) FROM c"), Value());
    EXPECT_EQ(scalar("SELECT CONCAT(?, s) FROM c", {Value()}), Value());
    EXPECT_EQ(scalar("SELECT CONCAT(?, s, ?) FROM c", {"x", 5}), Value("xab5"));
    // Long pieces, together and each alone longer than a line of text.
    std::string line;
    // The letter š takes two bytes, so this line has 100 characters but 200 bytes, and a length
    // counted in the wrong unit would cut the result.
    for (int i = 0; i < 100; ++i)
        line += "š";
    const std::string longer(300, 'x');
    EXPECT_EQ(scalar("SELECT CONCAT(?, s, ?) FROM c", {line, 7}), Value(line + "ab7"));
    EXPECT_EQ(scalar("SELECT CONCAT(s, ?, ?) FROM c", {longer, line}), Value("ab" + longer + line));

    // How a DOUBLE column prints inside CONCAT, measured on MariaDB.
    const std::vector<std::pair<double, const char *>> doubles = {
        {1e20, "1e20"},
        {1e-5, "0.00001"},
        {100.0, "100"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e14, "100000000000000"},
        {1e15, "1e15"},
        {1.25e-7, "0.000000125"},
        {1e-15, "0.000000000000001"},
        {1e-16, "1e-16"},
        {1234567890123456.7, "1234567890123456.8"},
        {9999999999999998.0, "9.999999999999998e15"},
        {-2.5, "-2.5"},
        {1.5e300, "1.5e300"},
        {-1e-20, "-1e-20"},
        {0.0, "0"}};
    // The table pins where the notation changes: 1e14 and 1e-15 are written in full, 1e15 and
    // 1e-16 with an exponent. Digits are the fewest that give the same double back: near
    // 1234567890123456.7 doubles lie 0.25 apart, the stored number is ...456.75, and ...456.8 is
    // enough to find it again.
    for (const auto &[number, printed] : doubles) {
        const Value v{number};
        conn->execute("UPDATE c SET r = ?", {&v, 1});
        EXPECT_EQ(scalar("SELECT CONCAT('', r) FROM c"), Value(printed)) << number;
    }
}

// One pattern and the names it must find, in the order of their insertion, since the queries sort
// by id. CollationTest.cpp has a type of the same name; both stand in unnamed namespaces, so they
// do not clash.
struct LikeCase {
    const char *pattern;
    std::vector<Value> matches;
};

// Runs each pattern through several query shapes, because the rule for the backslash must hold
// wherever in a statement the LIKE stands.
TEST_P(DriverTest, LikeIsCaseInsensitiveOnSerbianLettersWithBackslashOrdinary)
{
    script("CREATE TABLE w (id " + key() + ", name " + text(40) + ");");
    for (const char *name :
         {"Čačak", "ŠĐŽ", "abc", "a\\b", "a_b", "axb", "a\\xb", "caj", "čaj", "Đorđe", "100%"})
        conn->execute("INSERT INTO w (name) VALUES (?)", std::vector<Value>{name});

    // The C++ literals double their backslashes: "a\\_b" is the four characters a, backslash,
    // underscore, b. With the backslash ordinary and the underscore standing for one character, it
    // needs a, a backslash, one more character and b, which fits a\xb and not a_b.
    const std::vector<LikeCase> cases = {
        {"čač%", texts({"Čačak"})},
        {"šđž", texts({"ŠĐŽ"})},
        {"a_b", texts({"a\\b", "a_b", "axb"})},
        {"%b", texts({"a\\b", "a_b", "axb", "a\\xb"})},
        {"a\\b", texts({"a\\b"})},   // an escape would make this "ab"
        {"a\\_b", texts({"a\\xb"})}, // an escape would match "a_b"
        {"a\\\\b", {}},              // an escape would match "a\b"
        {"100\\%", {}},              // an escape would match "100%"
        {"čaj", texts({"čaj"})},
        {"ČAJ", texts({"čaj"})},
        {"CAJ", texts({"caj"})},
        {"đ%", texts({"Đorđe"})},
    };
    // The same condition in the shapes queries take, so that no position loses the rule.
    const std::vector<std::string> shapes = {
        "SELECT name FROM w WHERE name LIKE ? ORDER BY id",
        "SELECT name FROM w WHERE id > ? AND name LIKE CONCAT(?, '') AND id < ? ORDER BY id",
        "SELECT name FROM w WHERE NOT (name NOT LIKE ?) ORDER BY id",
        "SELECT name FROM w WHERE CASE WHEN name LIKE ? THEN 1 ELSE 0 END = 1 ORDER BY id",
        "SELECT name FROM w WHERE (name LIKE ?) = 1 ORDER BY id",
        // A pattern that holds a LIKE of its own: each gets its rule, the text stays whole.
        "SELECT name FROM w WHERE name LIKE (SELECT ? FROM w AS o WHERE o.name LIKE '%' LIMIT 1) "
        "ORDER BY id",
    };
    for (const LikeCase &c : cases) {
        for (const std::string &shape : shapes) {
            // The shape with id bounds has three parameters and the pattern is the middle one. The
            // bounds 0 and 1000 let all eleven rows through, so the expected matches stay the
            // same; what is tested is that the pattern keeps its place among the parameters.
            const std::vector<Value> args = shape.find("id > ?") != std::string::npos
                                                ? std::vector<Value>{0, c.pattern, 1000}
                                                : std::vector<Value>{c.pattern};
            EXPECT_EQ(column(shape, args), c.matches) << c.pattern << " in " << shape;
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM w WHERE name LIKE 'a\\b'"), Value(1))
        << "literal pattern";
    // Here ! makes the underscore literal, so a_b matches and axb does not. A count of 3 or 0
    // would mean that the statement's own ESCAPE was lost or replaced.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM w WHERE name LIKE ? ESCAPE '!'", {"a!_b"}), Value(1))
        << "an explicit ESCAPE stays";
    // The words LIKE ? inside a quoted text are data: they must come back unchanged, and the
    // question mark must not count as a parameter.
    EXPECT_EQ(scalar("SELECT 'name LIKE ?' FROM w WHERE id = 1"), Value("name LIKE ?"));
    // A comparison with NULL is NULL rather than true, so no row is counted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM w WHERE name LIKE ?", {Value()}), Value(0));
    if (maria()) {
        // The LIKE of SHOW TABLES accepts no ESCAPE clause, so this statement must reach the
        // server without one.
        EXPECT_EQ(column("SHOW TABLES LIKE 'w'"), texts({"w"}));
    }
}

TEST_P(DriverTest, EqualityIgnoresCaseButNotSerbianLetters)
{
    // The unique index takes over the collation of its column, so the index and the = operator
    // must agree on which names are the same.
    script("CREATE TABLE u (id " + key() + ", name " + text(20) +
           ");\n"
           "CREATE UNIQUE INDEX u_name ON u (name);\n"
           "INSERT INTO u (name) VALUES ('čaj');");
    // A trailing blank is ignored in comparisons, hence the match for "čaj ", while c, č and ć are
    // three different letters.
    const std::vector<std::pair<const char *, int>> cases = {
        {"čaj", 1}, {"Čaj", 1}, {"ČAJ", 1}, {"čaj ", 1}, {"caj", 0}, {"ćaj", 0}, {"čaja", 0}};
    for (const auto &[probe, count] : cases)
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM u WHERE name = ?", {probe}), Value(count)) << probe;

    // "Čaj" differs from the stored "čaj" by case alone, so the index refuses it as a duplicate.
    // The insert of "caj" further down must pass, which shows that the index does not fold č into
    // c.
    const auto duplicate = errorOf(
        [&] { conn->execute("INSERT INTO u (name) VALUES (?)", std::vector<Value>{"Čaj"}); });
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->category(), ErrorCategory::Constraint) << duplicate->what();
    EXPECT_EQ(conn->execute("INSERT INTO u (name) VALUES (?)", std::vector<Value>{"caj"}), 1);
}

// SQLite has no date type and keeps these values as text. Comparing and sorting still work because
// year, month and day stand in that order with leading zeros, so the order of the text is the
// order of time.
TEST_P(DriverTest, DatesCompareAndReadAsText)
{
    script("CREATE TABLE d (id " + key() +
           ", day DATE, at DATETIME);\n"
           "INSERT INTO d (day, at) VALUES ('2024-03-10', '2024-03-10 08:30:00');\n"
           "INSERT INTO d (day, at) VALUES ('2023-12-31', '2023-12-31 23:59:59');\n"
           "INSERT INTO d (day, at) VALUES ('2024-01-05', '2024-01-05 00:00:00');");
    // Both bounds are inclusive. The row of 2023-12-31 falls below the lower one, which leaves two
    // of the three.
    EXPECT_EQ(column("SELECT day FROM d WHERE day >= ? AND day <= ? ORDER BY day",
                     {"2024-01-01", "2024-06-30"}),
              texts({"2024-01-05", "2024-03-10"}));
    EXPECT_EQ(column("SELECT day FROM d ORDER BY day DESC"),
              texts({"2024-03-10", "2024-01-05", "2023-12-31"}));
    EXPECT_EQ(scalar("SELECT at FROM d WHERE id = 1"), Value("2024-03-10 08:30:00"));
    EXPECT_EQ(scalar("SELECT at FROM d WHERE id = ?", {1}), Value("2024-03-10 08:30:00"));
    // The row of 2024-03-10 08:30:00 equals the bound and is left out by <, so the latest day
    // remaining is 2024-01-05. The >= in the next check counts that same row.
    EXPECT_EQ(scalar("SELECT MAX(day) FROM d WHERE at < ?", {"2024-03-10 08:30:00"}),
              Value("2024-01-05"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM d WHERE at >= ?", {"2024-03-10 08:30:00"}), Value(1));
}

TEST_P(DriverTest, SizesCountCharacters)
{
    script("CREATE TABLE v (id " + key() + ", code " + text(5) + ");");
    // Five letters that take ten bytes in UTF-8 fit a column of size 5, so the limit counts
    // characters.
    EXPECT_EQ(conn->execute("INSERT INTO v (code) VALUES (?)", std::vector<Value>{"čćšđž"}), 1);
    EXPECT_EQ(scalar("SELECT code FROM v"), Value("čćšđž"));
    // The refusals are checked on MariaDB alone, because SQLite enforces neither the size of a
    // VARCHAR nor the form of a DATE.
    if (maria()) {
        const auto tooLong = errorOf([&] {
            conn->execute("INSERT INTO v (code) VALUES (?)", std::vector<Value>{"čćšđžx"});
        });
        ASSERT_TRUE(tooLong) << "strict mode refuses a text that does not fit";
        EXPECT_EQ(tooLong->category(), ErrorCategory::Validation) << tooLong->what();
        script("CREATE TABLE vd (id " + key() + ", day DATE);");
        const auto badDate = errorOf([&] {
            conn->execute("INSERT INTO vd (day) VALUES (?)", std::vector<Value>{"2024-02-30"});
        });
        ASSERT_TRUE(badDate) << "strict mode refuses a date that does not exist";
        EXPECT_EQ(badDate->category(), ErrorCategory::Validation) << badDate->what();
    }
}

TEST_P(DriverTest, LastInsertIdAndChangedRows)
{
    script("CREATE TABLE k (id " + key() + ", name " + text(10) + ");");
    conn->execute("INSERT INTO k (name) VALUES ('a')");
    EXPECT_EQ(conn->lastInsertId(), scalar("SELECT MAX(id) FROM k").asInt());
    conn->execute("INSERT INTO k (name) VALUES (?)", std::vector<Value>{"b"});
    const std::int64_t second = conn->lastInsertId();
    EXPECT_EQ(second, scalar("SELECT id FROM k WHERE name = 'b'").asInt());
    EXPECT_NE(second, scalar("SELECT id FROM k WHERE name = 'a'").asInt());
    // An update that writes the values the rows already hold still counts them.
    EXPECT_EQ(conn->execute("UPDATE k SET name = name"), 2);
    // The row already holds 'b', so nothing changes in it, yet it counts as 1: the result is the
    // number of rows found, not of rows altered. A caller can therefore read 0 as "no such row".
    EXPECT_EQ(conn->execute("UPDATE k SET name = ? WHERE id = ?", std::vector<Value>{"b", second}),
              1);
    EXPECT_EQ(conn->execute("DELETE FROM k WHERE id = ?", std::vector<Value>{second + 100}), 0);
    // The updates and the delete ran after the second insert and must not have reset the id.
    // MySQL's client library reports the id for the latest statement, so a driver has to remember
    // it.
    EXPECT_EQ(conn->lastInsertId(), second) << "statements other than inserts keep the last id";
}

TEST_P(DriverTest, TransactionsRollBack)
{
    script("CREATE TABLE tr (id " + key() + ", name " + text(10) + ");");
    const auto count = [&] { return scalar("SELECT COUNT(*) FROM tr").asInt(); };
    EXPECT_FALSE(conn->inTransaction());
    conn->startTransaction();
    EXPECT_TRUE(conn->inTransaction());
    conn->execute("INSERT INTO tr (name) VALUES ('a')");
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(count(), 0);

    {
        // The guard is built first, then startTransaction is called directly: the direct call
        // refuses to nest. Opening a second Transaction guard is what makes a savepoint (see
        // NestedTransactionsAreSavepoints).
        dataset::Transaction t(*conn);
        conn->execute("INSERT INTO tr (name) VALUES ('b')");
        const auto nested = errorOf([&] { conn->startTransaction(); });
        ASSERT_TRUE(nested);
        EXPECT_EQ(nested->category(), ErrorCategory::State);
        // The refused start must leave the open transaction as it was, so this commit still writes
        // 'b' and the count becomes 1.
        t.commit();
    }
    EXPECT_EQ(count(), 1);

    // The exception leaves the block before any commit, and the destructor of the guard rolls
    // back, so 'c' is gone and the count stays 1.
    EXPECT_THROW(
        {
            dataset::Transaction t(*conn);
            conn->execute("INSERT INTO tr (name) VALUES ('c')");
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(errorOf([&] { conn->commit(); })->category(), ErrorCategory::State);
}

// Checks what the drivers tell about a table's columns. A default is reported as a value of its
// own kind, without SQL quotes, so it can be used directly as the initial value of a field.
TEST_P(DriverTest, TableColumnsReportKeysAndLiteralDefaults)
{
    script(
        "CREATE TABLE tc (id " + key() + ", name " + text(20) + " DEFAULT 'it''s', code " +
        text(10) +
        " DEFAULT 'a\\b', qty INT DEFAULT 5, neg INT DEFAULT -3, price DOUBLE DEFAULT 1.5, note " +
        text(10) +
        " DEFAULT NULL, created DATETIME DEFAULT CURRENT_TIMESTAMP, flag CHAR(1) NOT NULL DEFAULT "
        "'n', "
        "plain INT);");
    struct Expected {
        const char *name;
        bool key;
        bool autoIncrement;
        Value defaultValue;
    };
    // An empty default covers three cases: no default at all (plain), DEFAULT NULL (note) and a
    // default that the engine computes (created). CURRENT_TIMESTAMP must not turn up as a text.
    const std::vector<Expected> expected = {
        {"id", true, true, {}},     {"name", false, false, "it's"}, {"code", false, false, "a\\b"},
        {"qty", false, false, 5},   {"neg", false, false, -3},      {"price", false, false, 1.5},
        {"note", false, false, {}}, {"created", false, false, {}},  {"flag", false, false, "n"},
        {"plain", false, false, {}}};
    const auto &columns = conn->tableColumns("tc");
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(columns[i].name, expected[i].name);
        EXPECT_EQ(columns[i].primaryKey, expected[i].key) << expected[i].name;
        EXPECT_EQ(columns[i].autoIncrement, expected[i].autoIncrement) << expected[i].name;
        EXPECT_EQ(columns[i].defaultValue, expected[i].defaultValue) << expected[i].name;
    }
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(conn->tableColumns("nosuchtable").empty());

    script("CREATE TABLE pair (a INT, b INT, PRIMARY KEY (a, b));");
    const auto &pair = conn->tableColumns("pair");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_TRUE(pair[0].primaryKey && pair[1].primaryKey);
    EXPECT_FALSE(pair[0].autoIncrement || pair[1].autoIncrement)
        << "a composite key is not assigned";

    // Only a unique index of one column marks its column unique.
    script("CREATE TABLE uq (id " + key() + ", code " + text(10) + ", a INT, b INT);");
    script("CREATE UNIQUE INDEX uq_code ON uq (code);");
    script("CREATE UNIQUE INDEX uq_ab ON uq (a, b);");
    std::vector<bool> unique;
    for (const auto &c : conn->tableColumns("uq"))
        unique.push_back(c.unique);
    // The id is a primary key but not marked unique, so a caller looking for columns without
    // duplicates has to look at primaryKey as well. Columns a and b are unique as a pair, which
    // says nothing about either of them alone.
    EXPECT_EQ(unique, (std::vector<bool>{false, true, false, false}));
}

TEST_P(DriverTest, RefusedWritesRaiseConstraint)
{
    script("CREATE TABLE parent (parentid " + key() +
           ");\n"
           "CREATE TABLE child (childid " +
           key() +
           ", parentid BIGINT NOT NULL, "
           "FOREIGN KEY (parentid) REFERENCES parent (parentid));\n"
           "INSERT INTO parent (parentid) VALUES (1);\n"
           "INSERT INTO child (parentid) VALUES (1);");
    // The rows with id 1 were inserted with or without an explicit key, but parent 1 certainly
    // exists and child refers to it, so each of these four statements breaks exactly one rule.
    const std::vector<std::string> refused = {
        "INSERT INTO child (parentid) VALUES (2)",    // no such parent
        "DELETE FROM parent WHERE parentid = 1",      // still referenced
        "INSERT INTO child (parentid) VALUES (NULL)", // not null
        "INSERT INTO parent (parentid) VALUES (1)",   // duplicate key
    };
    for (const std::string &sql : refused) {
        const auto e = errorOf([&] { conn->execute(sql); });
        ASSERT_TRUE(e) << sql;
        EXPECT_EQ(e->category(), ErrorCategory::Constraint) << sql << ": " << e->what();
        // The user's message is the same sentence on both engines, while engineCode keeps the
        // engine's own number for telling the cases apart.
        EXPECT_NE(std::string(e->what()).find("Podaci krše pravilo baze podataka"),
                  std::string::npos);
        EXPECT_NE(e->engineCode(), 0);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM child"), Value(1));
}

TEST_P(DriverTest, RefusedStatementsRaiseStatementOrState)
{
    script("CREATE TABLE s (id " + key() + ");");
    // Errors in the SQL itself are Statement errors; a wrong number of values for correct SQL is a
    // State error, a mistake of the calling code. Two statements in one text are refused whole.
    const std::vector<std::tuple<std::string, std::vector<Value>, ErrorCategory>> cases = {
        {"SELEC 1", {}, ErrorCategory::Statement},
        {"SELECT nosuchcolumn FROM s", {}, ErrorCategory::Statement},
        {"SELECT nosuchcolumn FROM s WHERE id = ?", {1}, ErrorCategory::Statement},
        {"INSERT INTO s (id) VALUES (1); DELETE FROM s", {}, ErrorCategory::Statement},
        {"SELECT id FROM s WHERE id = ?", {}, ErrorCategory::State},
        {"SELECT id FROM s WHERE id = ?", {1, 2}, ErrorCategory::State},
    };
    for (const auto &[sql, args, category] : cases) {
        // next() belongs to the checked call, since an engine may report an error only when the
        // first row is fetched.
        const auto e = errorOf([&] { conn->query(sql, args)->next(); });
        ASSERT_TRUE(e) << sql;
        EXPECT_EQ(e->category(), category) << sql << ": " << e->what();
    }
    // Had the first half of "INSERT ...; DELETE ..." run before the refusal, a row could have been
    // left here.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM s"), Value(0)) << "nothing of a refused text ran";
}

TEST_P(DriverTest, StatementBindsByName)
{
    script("CREATE TABLE st (id " + key() + ", name " + text(10) +
           ", qty INT);\n"
           "INSERT INTO st (name, qty) VALUES ('a', 1);\n"
           "INSERT INTO st (name, qty) VALUES ('b', 2);\n"
           "INSERT INTO st (name, qty) VALUES ('c', 3);");
    // The quoted ':low' is a text and not a parameter, so it needs no binding and excludes no row.
    dataset::Statement q(*conn,
                         "SELECT name, qty AS Qty FROM st WHERE qty >= :low AND qty <= :high "
                         "AND name <> ':low' ORDER BY qty");
    // The name may be given with or without its colon, and the last value wins: with high = 1 no
    // row would match, with 9 the rows with quantities 2 and 3 do.
    q.bind("low", 2).bind(":high", 1).bind("high", 9); // rebinding replaces
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0), Value("b"));
    // Column names are matched without regard to case: the column is called Qty in the query and
    // asked for as qty.
    EXPECT_EQ(q.value("qty"), Value(2));
    q.next();
    EXPECT_EQ(q.value("NAME"), Value("c"));
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(errorOf([&] { q.value(0); })->category(), ErrorCategory::State);

    // One binding serves both places of the name. With q = 1 the condition is qty = 1 OR qty = 2,
    // which gives two rows.
    dataset::Statement twice(*conn, "SELECT COUNT(*) FROM st WHERE qty = :q OR qty = :q + 1");
    twice.bind("q", 1).open();
    EXPECT_EQ(twice.value(0), Value(2));

    dataset::Statement update(*conn, "UPDATE st SET name = :name WHERE qty > :qty");
    EXPECT_EQ(update.bind("name", "x").bind("qty", 1).execute(), 2);
    // Changing the text drops the old bindings. If the earlier name = 'x' were kept, this DELETE
    // would run and remove the two rows just renamed; it must fail for the missing parameter
    // instead.
    update.setSql("DELETE FROM st WHERE name = :name");
    EXPECT_EQ(errorOf([&] { update.execute(); })->category(), ErrorCategory::State)
        << "new text, new bindings";
}

TEST_P(DriverTest, StatementRefusesMissingOrUnknownParameters)
{
    script("CREATE TABLE sp (id " + key() + ");");
    // The three ways in which names and SQL can disagree: a parameter without a value, a value
    // without a parameter, and a value for a name that stands only inside quotes and so is no
    // parameter. The message must name the one concerned.
    const std::vector<std::tuple<const char *, std::vector<std::string>, const char *>> cases = {
        {"SELECT id FROM sp WHERE id = :a OR id = :b", {"a"}, "\"b\""},
        {"SELECT id FROM sp WHERE id = :a", {"a", "c"}, "\"c\""},
        {"SELECT id FROM sp WHERE id = ':a'", {"a"}, "\"a\""},
    };
    for (const auto &[sql, names, mentioned] : cases) {
        dataset::Statement st(*conn, sql);
        for (const std::string &n : names)
            st.bind(n, 1);
        // Both ways of running a statement are tried on the same object, so the first refusal must
        // not leave it in a state that changes the second.
        for (const auto &run : {std::function<void()>([&] { st.open(); }),
                                std::function<void()>([&] { st.execute(); })}) {
            const auto e = errorOf(run);
            ASSERT_TRUE(e) << sql;
            EXPECT_EQ(e->category(), ErrorCategory::State);
            EXPECT_NE(std::string(e->what()).find(mentioned), std::string::npos) << e->what();
            EXPECT_NE(std::string(e->what()).find("Parametar"), std::string::npos) << e->what();
        }
    }
    dataset::Statement noName(*conn, "SELECT id FROM sp");
    noName.open();
    EXPECT_TRUE(noName.eof());
    // The result has no rows, yet its columns are known, so an unknown column name is still
    // refused.
    EXPECT_EQ(errorOf([&] { noName.columnIndex("nosuch"); })->category(), ErrorCategory::State);
}

TEST_P(DriverTest, TableNamedUserWorksUnquoted)
{
    script("CREATE TABLE user (userid " + key() + ", username " + text(20) + ");");
    conn->execute("INSERT INTO user (username) VALUES (?)", std::vector<Value>{"Đorđe"});
    const Value id{conn->lastInsertId()};
    EXPECT_EQ(scalar("SELECT username FROM user WHERE userid = ?", {id}), Value("Đorđe"));
    const auto &columns = conn->tableColumns("user");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_TRUE(columns[0].primaryKey && columns[0].autoIncrement);
}

// Follows a connection through two losses. Inside a transaction the loss blocks further work until
// the rollback; outside one, the failed statement is reported and the following one connects by
// itself.
TEST_P(DriverTest, KilledConnectionRaisesConnectionAndTheNextStatementConnectsAgain)
{
    if (!maria())
        GTEST_SKIP() << "an embedded database has no connection to kill";
    script("CREATE TABLE kc (id " + key() + ");");
    const std::int64_t id = scalar("SELECT CONNECTION_ID()").asInt();
    // This result is requested before the kill and read only after it, to show that its rows do
    // not depend on the connection that gave them.
    auto before = conn->query("SELECT 1 UNION SELECT 2");
    auto killer = testing_support::freshDatabase(Dialect::MariaDB);
    ASSERT_TRUE(killer);
    {
        dataset::Transaction t(*conn);
        conn->execute("INSERT INTO kc () VALUES ()");
        // A session cannot report its own death, so the kill comes from a second connection. The
        // first one learns of it with its next statement.
        killer->execute("KILL " + std::to_string(id));
        const auto e = errorOf([&] { conn->query("SELECT COUNT(*) FROM kc"); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->category(), ErrorCategory::Connection) << e->what();
        EXPECT_FALSE(conn->connected());
        // Until the transaction is rolled back nothing more runs: not on a new connection
        // either, where it would be written without the rest of the transaction.
        EXPECT_TRUE(conn->inTransaction());
        // Three ways to reach the server: a plain statement, one with a parameter, and the commit.
        // If one of them reconnected quietly, part of the transaction could be written without the
        // insert made before the kill.
        for (const auto &call :
             {std::function<void()>([&] { conn->execute("INSERT INTO kc () VALUES ()"); }),
              std::function<void()>([&] { conn->query("SELECT ?", std::vector<Value>{1}); }),
              std::function<void()>([&] { t.commit(); })}) {
            const auto refused = errorOf(call);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->category(), ErrorCategory::Connection) << refused->what();
        }
    } // the guard's rollback meets a dead connection
    // The rollback has nothing to talk to but must still clear the transaction state, otherwise
    // the connection would go on refusing statements.
    EXPECT_FALSE(conn->inTransaction());
    ASSERT_TRUE(before->next()) << "rows read before the kill stay readable";
    EXPECT_EQ(before->get(0), Value(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM kc"), Value(0))
        << "the next statement connected again; the killed transaction was rolled back";
    EXPECT_TRUE(conn->connected());
    EXPECT_NE(scalar("SELECT CONNECTION_ID()").asInt(), id);

    // Lost outside a transaction: the next statement connects again at once.
    killer->execute("KILL " + std::to_string(scalar("SELECT CONNECTION_ID()").asInt()));
    // The statement that meets the loss fails and is not repeated silently. The count of 1 at the
    // end confirms that only the second insert was written.
    EXPECT_TRUE(errorOf([&] { conn->execute("INSERT INTO kc () VALUES ()"); }));
    conn->execute("INSERT INTO kc () VALUES ()");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM kc"), Value(1));
}

// A transaction begun inside another is a savepoint: it undoes only its own work, and what
// waits for its commit waits for the outer one.
TEST_P(DriverTest, NestedTransactionsAreSavepoints)
{
    script("CREATE TABLE nt (id " + key() + ", name " + text(10) + ");");
    const auto insert = [&](const char *name) {
        conn->execute("INSERT INTO nt (name) VALUES (?)", std::vector<Value>{name});
    };
    std::vector<std::string> done;
    {
        dataset::Transaction outer(*conn);
        EXPECT_FALSE(outer.nested());
        insert("a");
        {
            dataset::Transaction inner(*conn);
            EXPECT_TRUE(inner.nested());
            insert("b");
            // This work belongs to a transaction that ends without commit, so it must be dropped
            // with it and its text must not appear in `done`.
            inner.whenCommitted([&] { done.push_back("rolled back"); });
        } // rolled back to its savepoint
        {
            dataset::Transaction inner(*conn);
            insert("c");
            {
                dataset::Transaction innermost(*conn);
                insert("d");
                innermost.whenCommitted([&] { done.push_back("d"); });
                // Committing an inner transaction only hands its work and its waiting callbacks to
                // the enclosing one, hence the empty `done` below.
                innermost.commit();
            }
            inner.whenCommitted([&] { done.push_back("c"); });
            inner.commit();
        }
        EXPECT_TRUE(conn->inTransaction());
        EXPECT_TRUE(done.empty()) << "nothing is durable before the outer commit";
        outer.whenCommitted([&] { done.push_back("a"); });
        outer.commit();
    }
    // The callbacks run in the order in which they were registered: d in the innermost
    // transaction, then c, then a just before the outer commit.
    EXPECT_EQ(done, (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(column("SELECT name FROM nt ORDER BY id"), texts({"a", "c", "d"}));

    // An outer rollback takes the committed inner work with it, and its waiting work never runs.
    done.clear();
    {
        dataset::Transaction outer(*conn);
        // Both guards share one block and are destroyed in reverse order, so the inner one,
        // already committed, ends first and the outer one then rolls everything back.
        dataset::Transaction inner(*conn);
        insert("e");
        inner.whenCommitted([&] { done.push_back("e"); });
        inner.commit();
    }
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nt WHERE name = 'e'"), Value(0));
}

// Writes reuse their prepared statement; one prepared before a reconnect is never reused.
TEST_P(DriverTest, CachedStatementsOutliveNoConnection)
{
    script("CREATE TABLE cs (id " + key() + ", name " + text(10) + ");");
    const char *insert = "INSERT INTO cs (name) VALUES (?)";
    // The second pass uses the same SQL text, so it can run on the statement that the first one
    // prepared.
    for (const char *name : {"a", "b"})
        EXPECT_EQ(conn->execute(insert, std::vector<Value>{name}), 1);
    // Closing ends the life of the prepared statements. The insert after open() must prepare anew,
    // although its text is the same.
    conn->close();
    conn->open();
    EXPECT_EQ(conn->execute(insert, std::vector<Value>{"c"}), 1);
    if (maria()) {
        // The server forgets the session's statements when the session dies.
        auto killer = testing_support::anotherConnection(*conn);
        killer->execute("KILL " + scalar("SELECT CONNECTION_ID()").asText());
        const auto lost = errorOf([&] { conn->execute(insert, std::vector<Value>{"x"}); });
        ASSERT_TRUE(lost);
        EXPECT_EQ(lost->category(), ErrorCategory::Connection);
        conn->open();
        EXPECT_EQ(conn->execute(insert, std::vector<Value>{"d"}), 1);
    }
    // A failed run leaves the statement usable for the next values.
    script("CREATE UNIQUE INDEX cs_name ON cs (name);");
    // The unique index refuses a second 'a'. The insert of 'e' with the same text follows at once,
    // so an error must leave the statement ready for new values.
    EXPECT_TRUE(errorOf([&] { conn->execute(insert, std::vector<Value>{"a"}); }));
    EXPECT_EQ(conn->execute(insert, std::vector<Value>{"e"}), 1);
    // 'd' is inserted in the MariaDB block alone, which is why the lists differ. The 'x' sent on
    // the killed session appears in neither.
    EXPECT_EQ(column("SELECT name FROM cs ORDER BY id"),
              maria() ? texts({"a", "b", "c", "d", "e"}) : texts({"a", "b", "c", "e"}));
}

// Values that one engine would store and the other refuse are refused by both, in one message.
TEST_P(DriverTest, UnstorableValuesAreRefusedBeforeBinding)
{
    script("CREATE TABLE uv (id " + key() + ", r DOUBLE, s " + text(10) + ");");
    const double inf = std::numeric_limits<double>::infinity();
    const char *notFinite = "Vrednost nije konačan broj i ne može se upisati u bazu podataka.";
    const char *notUtf8 =
        "Tekst sadrži neispravne znakove (nije UTF-8) i ne može se upisati u bazu podataka.";
    // The four texts are broken in different ways: a lead byte with nothing after it, an overlong
    // form of '/', an encoded surrogate (U+D800), and U+110000, the first number beyond the range
    // of Unicode.
    const std::pair<Value, const char *> cases[] = {
        {std::nan(""), notFinite},     {inf, notFinite},      {-inf, notFinite},
        {"ab\xC3", notUtf8},           {"\xC0\xAF", notUtf8}, {"\xED\xA0\x80", notUtf8},
        {"\xF4\x90\x80\x80", notUtf8},
    };
    for (const auto &[value, message] : cases) {
        SCOPED_TRACE(message);
        const std::string sql =
            std::string("INSERT INTO uv (") + (value.isDouble() ? "r" : "s") + ") VALUES (?)";
        const auto e = errorOf([&] { conn->execute(sql, {&value, 1}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->category(), ErrorCategory::Validation);
        EXPECT_STREQ(e->what(), message);
        // Lookups are refused like inserts. The value is bound in both places, so the check must
        // go by the value and not by the column it meets.
        const auto q = errorOf([&] {
            conn->query("SELECT COUNT(*) FROM uv WHERE s = ? OR r = ?",
                        std::vector<Value>{value, value});
        });
        ASSERT_TRUE(q);
        EXPECT_EQ(q->category(), ErrorCategory::Validation);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM uv"), Value(0));
}

INSTANTIATE_TEST_SUITE_P(Engines, DriverTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

TEST(MariaDbConnect, RefusalIsConnectionAndHidesThePassword)
{
    auto settings = testing_support::testMariaDbSettings();
    if (!settings)
        GTEST_SKIP() << "no MariaDB server configured";
    // The bytes C5 A1 are the letter š in UTF-8, so the search for the password in the message
    // covers one that is not plain ASCII.
    settings->password = "Wr0ng-p4ss-\xC5\xA1ifra";
    const auto wrongPassword =
        errorOf([&] { dataset::createMariaDbConnection(*settings)->open(); });
    ASSERT_TRUE(wrongPassword);
    EXPECT_EQ(wrongPassword->category(), ErrorCategory::Connection);
    EXPECT_EQ(std::string(wrongPassword->what()).find(settings->password), std::string::npos)
        << wrongPassword->what();
    EXPECT_NE(std::string(wrongPassword->what()).find("nije uspostavljena"), std::string::npos);

    settings->port = 1;
    const auto noServer = errorOf([&] { dataset::createMariaDbConnection(*settings)->open(); });
    ASSERT_TRUE(noServer);
    EXPECT_EQ(noServer->category(), ErrorCategory::Connection);
}

TEST(MariaDbConnect, SessionUsesCroatianCollationAndStrictMode)
{
    auto settings = testing_support::testMariaDbSettings();
    if (!settings)
        GTEST_SKIP() << "no MariaDB server configured";
    auto c = dataset::createMariaDbConnection(*settings);
    EXPECT_FALSE(c->connected());
    // Creating the object does not connect. A statement before the first open() is refused, unlike
    // one after a lost connection, which connects again.
    EXPECT_EQ(errorOf([&] { c->execute("SELECT 1"); })->category(), ErrorCategory::Connection);
    c->open();
    // With backslash escapes on, the server would read 'a\b' as a followed by a backspace, and the
    // first comparison would give 0. CHAR(92) builds the backslash without writing one in a
    // literal.
    auto row = c->query("SELECT @@collation_connection, @@character_set_results, "
                        "'a\\b' = CONCAT('a', CHAR(92), 'b'), 'Čaj' = 'čaj', 'čaj' = 'caj'");
    ASSERT_TRUE(row->next());
    EXPECT_EQ(row->get(0), Value("utf8mb4_croatian_ci"));
    EXPECT_EQ(row->get(1), Value("utf8mb4"));
    EXPECT_EQ(row->get(2), Value(1)) << "backslash is an ordinary character in literals";
    EXPECT_EQ(row->get(3), Value(1));
    EXPECT_EQ(row->get(4), Value(0));
    auto modeRow = c->query("SELECT @@sql_mode");
    ASSERT_TRUE(modeRow->next());
    const std::string modes(modeRow->getText(0));
    EXPECT_NE(modes.find("STRICT_ALL_TABLES"), std::string::npos) << modes;
    EXPECT_NE(modes.find("NO_BACKSLASH_ESCAPES"), std::string::npos) << modes;
    c->close();
    EXPECT_FALSE(c->connected());
}

// What a transaction checks before it writes (is this number taken?) is what others have
// committed by then, not what they had when the transaction first read.
TEST(MariaDbConnect, AReadInsideATransactionSeesWhatOthersCommittedMeanwhile)
{
    auto c = testing_support::freshDatabase(Dialect::MariaDB);
    if (!c)
        GTEST_SKIP() << "no MariaDB server configured";
    c->execute("CREATE TABLE t (n INT PRIMARY KEY)");
    auto other = testing_support::anotherConnection(*c);
    const auto count = [&] {
        auto row = c->query("SELECT COUNT(*) FROM t");
        row->next();
        return row->getInt(0);
    };
    // The first count would fix the view of the data under InnoDB's default isolation, REPEATABLE
    // READ, and the second would still give 0. Getting 1 requires that each read takes a new view.
    dataset::Transaction t(*c);
    EXPECT_EQ(count(), 0);
    other->execute("INSERT INTO t (n) VALUES (1)");
    EXPECT_EQ(count(), 1);
}

TEST(SqliteFile, OpensWithWalAndForeignKeysAndReportsBadPaths)
{
    // The process id in the name keeps test programs running at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("korvel-driver-" + std::to_string(getpid()) + ".db");
    {
        auto c = dataset::createSqliteConnection(path.string());
        c->open();
        auto mode = c->query("PRAGMA journal_mode");
        ASSERT_TRUE(mode->next());
        EXPECT_EQ(mode->get(0), Value("wal"));
        auto keys = c->query("PRAGMA foreign_keys");
        ASSERT_TRUE(keys->next());
        EXPECT_EQ(keys->get(0), Value(1));
    }
    // The connection has been closed by the end of the block above. The write-ahead log may leave
    // two companion files, and removing one that does not exist is no error.
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path.string() + suffix);

    auto bad = dataset::createSqliteConnection("/nonexistent-korvel-dir/x.db");
    const auto e = errorOf([&] { bad->open(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->category(), ErrorCategory::Connection);
    EXPECT_NE(std::string(e->what()).find("/nonexistent-korvel-dir/x.db"), std::string::npos)
        << e->what();
    EXPECT_FALSE(bad->connected());
}

// A folder shown again elsewhere, mounted for reading only, as long as it lives; empty when
// this machine does not let it be mounted (not root, no mount namespace).
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::filesystem::path &folder) : path_(folder.string() + "-ro")
    {
        std::filesystem::create_directories(path_);
        // Two steps are needed, because a bind mount takes over the options of the original and
        // becomes read-only only by the remount. The && makes the whole command fail if either
        // step does.
        const std::string command = "mount --bind '" + folder.string() + "' '" + path_ +
                                    "' 2>/dev/null && mount -o remount,bind,ro '" + path_ +
                                    "' 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
        // The first step may have succeeded and the second failed, which leaves a writable mount
        // behind; it is undone so that the destructor can remove the directory.
        if (!mounted_)
            std::system(("umount '" + path_ + "' 2>/dev/null").c_str());
    }
    ~ReadOnlyMount()
    {
        // Unmounting must come before the removal, since a directory in use as a mount point
        // cannot be removed.
        if (mounted_)
            std::system(("umount '" + path_ + "'").c_str());
        std::filesystem::remove(path_);
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool mounted_ = false;
};

// A database on a file system mounted for reading only is told as a file that cannot be
// written, not as the engine's "unable to open database file": the file with its write-ahead
// log (which cannot even be read there, wanting its shared-memory file), one with a rollback
// journal, and a file that would have to be made.
TEST(SqliteFile, OnAReadOnlyFileSystemTheFileIsToldAsNotWritable)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("korvel-readonly-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The databases are made through the writable path and opened later through the read-only one.
    // The file new.db is left out on purpose, to be the one that would have to be created.
    for (const char *name : {"wal.db", "journal.db"}) {
        auto c = dataset::createSqliteConnection((folder / name).string());
        c->open();
        if (name == std::string("journal.db"))
            c->query("PRAGMA journal_mode = DELETE")->next();
        c->execute("CREATE TABLE t (x INTEGER)");
    }
    {
        // The mount lives in a block of its own, so it is gone before remove_all deletes the
        // folder under it.
        const ReadOnlyMount readOnly(folder);
        if (!readOnly.mounted()) {
            std::filesystem::remove_all(folder);
            GTEST_SKIP() << "this machine cannot mount a folder for reading only";
        }
        const std::string told = dataset::engineCauseMessage(dataset::EngineCause::ReadOnly);
        for (const char *name : {"wal.db", "journal.db", "new.db"}) {
            SCOPED_TRACE(name);
            auto c = dataset::createSqliteConnection(readOnly.file(name));
            // Opening and writing are checked together: the refusal may come at either step,
            // depending on the kind of file, and must read the same in both cases.
            const auto e = errorOf([&] {
                c->open();
                c->execute("INSERT INTO t (x) VALUES (1)");
            });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->category(), ErrorCategory::Connection);
            EXPECT_NE(e->message().find(told), std::string::npos) << e->what();
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
