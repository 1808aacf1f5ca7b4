#include <gtest/gtest.h>

#include "dataset/Sql.h"

namespace {

struct PositionalCase {
    const char *sql;
    const char *text;
    std::vector<std::string> names;
};

class ToPositional : public ::testing::TestWithParam<PositionalCase> {};

TEST_P(ToPositional, ReplacesNamesOutsideQuotesAndComments)
{
    const PositionalCase &c = GetParam();
    const dataset::PositionalSql out = dataset::toPositional(c.sql);
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(out.names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToPositional,
    ::testing::Values(
        PositionalCase{"SELECT * FROM t WHERE id = :id", "SELECT * FROM t WHERE id = ?", {"id"}},
        PositionalCase{
            "a = :a AND b = :b_2 OR a2 = :a", "a = ? AND b = ? OR a2 = ?", {"a", "b_2", "a"}},
        PositionalCase{"x=:_x9+1", "x=?+1", {"_x9"}},
        PositionalCase{
            "SELECT ':no', \"::no\", `:no` FROM t", "SELECT ':no', \"::no\", `:no` FROM t", {}},
        PositionalCase{"SELECT 'it''s :no' , :yes", "SELECT 'it''s :no' , ?", {"yes"}},
        PositionalCase{"SELECT 'a\\', :p", "SELECT 'a\\', ?", {"p"}}, // backslash does not escape
        PositionalCase{"SELECT 1 -- :no\n, :p", "SELECT 1 -- :no\n, ?", {"p"}},
        PositionalCase{"SELECT /* :no */ :p /* :no", "SELECT /* :no */ ? /* :no", {"p"}},
        PositionalCase{"SELECT a::text, :p", "SELECT a::text, ?", {"p"}},
        PositionalCase{"SET @v := 1", "SET @v := 1", {}},
        PositionalCase{"SELECT :1, : p, :p", "SELECT :1, : p, ?", {"p"}},
        PositionalCase{"SELECT 't''", "SELECT 't''", {}}, // unterminated literal runs to the end
        PositionalCase{"", "", {}}));

struct BaseTableCase {
    const char *sql;
    const char *table;
};

class BaseTableOf : public ::testing::TestWithParam<BaseTableCase> {};

TEST_P(BaseTableOf, FindsFirstTableOfOutermostFrom)
{
    EXPECT_EQ(dataset::baseTableOf(GetParam().sql), GetParam().table) << GetParam().sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaseTableOf,
    ::testing::Values(
        BaseTableCase{
            "SELECT te.*, CONCAT(e.firstname,' ',e.lastname) AS driver FROM transporterrand AS te "
            "LEFT JOIN employee e ON e.employeeid = te.driverid WHERE te.transporterrandid = :id",
            "transporterrand"},
        BaseTableCase{"select * from `vehicle` v", "vehicle"},
        BaseTableCase{"SeLeCt a FrOm Vehicle", "Vehicle"},
        BaseTableCase{"SELECT (SELECT COUNT(*) FROM b WHERE b.a = a.id) AS n, 'FROM x' FROM a",
                      "a"},
        BaseTableCase{"SELECT `from` FROM t", "t"},
        BaseTableCase{"SELECT 1 /* FROM c */ FROM -- FROM d\n e", "e"},
        BaseTableCase{"SELECT * FROM ((a LEFT JOIN b ON a.x = b.x) LEFT JOIN c ON c.y = a.y)", "a"},
        BaseTableCase{"SELECT * FROM (SELECT * FROM a) AS d", ""},
        BaseTableCase{"SELECT * FROM db.`t`", "db.t"},
        BaseTableCase{"SELECT * FROM \"user\"", "user"}, BaseTableCase{"SELECT 1", ""},
        BaseTableCase{"UPDATE t SET a = 1", ""},
        BaseTableCase{"SELECT CAST(x AS CHAR) FROM\ttransporterranditem\nWHERE 1",
                      "transporterranditem"}));

} // namespace
