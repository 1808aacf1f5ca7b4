/*
 * Checks two functions that scan SQL text without a database: one turns named parameters into
 * question marks, the other finds the table a SELECT reads from. Each has a case struct, a fixture
 * parameterised on it and one test body that runs once per table entry, so a new case needs only a
 * new entry. The cases share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include "dataset/Sql.h"

namespace {

// GoogleTest appends this to the test's name, so a case name must be unique within its suite and
// hold only letters and digits; a blank or a dash is rejected when the tests are registered.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

struct PositionalCase {
    const char *name;
    const char *sql;
    const char *text;
    // One entry per placeholder, in order of appearance and with repeats kept, so values can be
    // bound by position: ":a", ":b_2", ":a" gives a, b_2, a.
    std::vector<std::string> names;
};

// Found by argument-dependent lookup, so it must stay in the namespace of the struct; without it
// GoogleTest would print the struct's raw bytes in failure messages.
void PrintTo(const PositionalCase &c, std::ostream *os) { *os << c.name; }

class ToPositional : public ::testing::TestWithParam<PositionalCase> {};

TEST_P(ToPositional, ReplacesNamesOutsideQuotesAndComments)
{
    const PositionalCase &c = GetParam();
    const dataset::PositionalSql out = dataset::toPositional(c.sql);
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(out.names, c.names);
}

// A colon starts a parameter only before a letter or underscore: ":1", ": p", ":=" and "::text"
// stay as they are. An unclosed quote or block comment hides everything up to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToPositional,
    ::testing::Values(
        PositionalCase{
            "Simple", "SELECT * FROM t WHERE id = :id", "SELECT * FROM t WHERE id = ?", {"id"}},
        PositionalCase{"RepeatedName",
                       "a = :a AND b = :b_2 OR a2 = :a",
                       "a = ? AND b = ? OR a2 = ?",
                       {"a", "b_2", "a"}},
        PositionalCase{"UnderscoreAndDigits", "x=:_x9+1", "x=?+1", {"_x9"}},
        PositionalCase{"QuotedAndBackticked",
                       "SELECT ':no', \"::no\", `:no` FROM t",
                       "SELECT ':no', \"::no\", `:no` FROM t",
                       {}},
        PositionalCase{
            "DoubledQuote", "SELECT 'it''s :no' , :yes", "SELECT 'it''s :no' , ?", {"yes"}},
        PositionalCase{"BackslashIsOrdinary",
                       "SELECT 'a\\', :p",
                       "SELECT 'a\\', ?",
                       {"p"}}, // backslash does not escape
        PositionalCase{"LineComment", "SELECT 1 -- :no\n, :p", "SELECT 1 -- :no\n, ?", {"p"}},
        PositionalCase{
            "BlockComments", "SELECT /* :no */ :p /* :no", "SELECT /* :no */ ? /* :no", {"p"}},
        PositionalCase{"DoubleColonCast", "SELECT a::text, :p", "SELECT a::text, ?", {"p"}},
        PositionalCase{"AssignmentOperator", "SET @v := 1", "SET @v := 1", {}},
        PositionalCase{"NoNameAfterColon", "SELECT :1, : p, :p", "SELECT :1, : p, ?", {"p"}},
        PositionalCase{"UnterminatedLiteral",
                       "SELECT 't''",
                       "SELECT 't''",
                       {}}, // unterminated literal runs to the end
        PositionalCase{"Empty", "", "", {}}),
    caseName<PositionalCase>);

struct BaseTableCase {
    const char *name;
    const char *sql;
    // Expected name without its quotes; empty when the statement has no FROM, is no SELECT, or
    // reads from a derived table.
    const char *table;
};

void PrintTo(const BaseTableCase &c, std::ostream *os) { *os << c.name; }

class BaseTableOf : public ::testing::TestWithParam<BaseTableCase> {};

TEST_P(BaseTableOf, FindsFirstTableOfOutermostFrom)
{
    // The SQL is streamed because the comparison alone would show just two table names.
    EXPECT_EQ(dataset::baseTableOf(GetParam().sql), GetParam().table) << GetParam().sql;
}

// Parentheses count differently by place: a subquery in the select list is skipped with its FROM,
// while those around joins are entered, so "((a LEFT JOIN b" gives a.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseTableOf,
    ::testing::Values(
        BaseTableCase{
            "ErrandQuery",
            "SELECT te.*, CONCAT(e.firstname,' ',e.lastname) AS driver FROM transporterrand AS te "
            "LEFT JOIN employee e ON e.employeeid = te.driverid WHERE te.transporterrandid = :id",
            "transporterrand"},
        BaseTableCase{"Backticked", "select * from `vehicle` v", "vehicle"},
        BaseTableCase{"MixedCase", "SeLeCt a FrOm Vehicle", "Vehicle"},
        BaseTableCase{"SubqueryInSelectList",
                      "SELECT (SELECT COUNT(*) FROM b WHERE b.a = a.id) AS n, 'FROM x' FROM a",
                      "a"},
        BaseTableCase{"BacktickedColumnNamedFrom", "SELECT `from` FROM t", "t"},
        BaseTableCase{"Comments", "SELECT 1 /* FROM c */ FROM -- FROM d\n e", "e"},
        BaseTableCase{"NestedJoins",
                      "SELECT * FROM ((a LEFT JOIN b ON a.x = b.x) LEFT JOIN c ON c.y = a.y)", "a"},
        BaseTableCase{"DerivedTable", "SELECT * FROM (SELECT * FROM a) AS d", ""},
        BaseTableCase{"QualifiedName", "SELECT * FROM db.`t`", "db.t"},
        BaseTableCase{"DoubleQuotedUser", "SELECT * FROM \"user\"", "user"},
        BaseTableCase{"NoFrom", "SELECT 1", ""}, BaseTableCase{"Update", "UPDATE t SET a = 1", ""},
        BaseTableCase{"TabsAndNewlines",
                      "SELECT CAST(x AS CHAR) FROM\ttransporterranditem\nWHERE 1",
                      "transporterranditem"}),
    caseName<BaseTableCase>);

} // namespace
