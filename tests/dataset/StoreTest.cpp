// How a dataset keeps the rows it read, on SQLite and on MariaDB: texts of every length across
// the store's boundaries, dates and moments as read, the collation's order in a client sort.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Collation.h"
#include "dataset/Error.h"
#include "dataset/Query.h"
#include "dataset/Statement.h"
#include "support/TestDatabases.h"

using namespace dataset;

namespace {

// A text of exactly `bytes` bytes, mixing two-byte Serbian letters into ASCII, different for
// every seed.
std::string textOf(std::size_t bytes, std::size_t seed)
{
    static const char *const pieces[] = {"a", "č", "B", "ž", "7", "Đ", " ", "š"};
    std::string out;
    for (std::size_t i = seed; out.size() < bytes; ++i) {
        const std::string piece = pieces[i % 8];
        out += out.size() + piece.size() <= bytes ? piece : std::string("x");
    }
    return out;
}

class StoreTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        const bool maria = GetParam() == Dialect::MariaDB;
        testing_support::executeScript(
            *db, maria ? "CREATE TABLE item (itemid BIGINT AUTO_INCREMENT PRIMARY KEY, label "
                         "VARCHAR(20),\n"
                         "  body MEDIUMTEXT, day DATE, moment DATETIME, flag CHAR(1));"
                       : "CREATE TABLE item (itemid INTEGER PRIMARY KEY, label VARCHAR(20) COLLATE "
                         "KORVEL,\n"
                         "  body TEXT COLLATE KORVEL, day DATE, moment DATETIME, flag CHAR(1));");
    }

    // Rows given as (label, body) pairs, in batches of one statement each, in one transaction.
    void insertRows(const std::vector<std::pair<Value, Value>> &rows)
    {
        Transaction t(*db);
        for (std::size_t at = 0; at < rows.size(); at += 100) {
            std::string sql = "INSERT INTO item (label, body) VALUES ";
            std::vector<Value> args;
            for (std::size_t i = at; i < std::min(rows.size(), at + 100); ++i) {
                sql += i == at ? "(?, ?)" : ", (?, ?)";
                args.push_back(rows[i].first);
                args.push_back(rows[i].second);
            }
            db->execute(sql, args);
        }
        t.commit();
    }

    std::unique_ptr<Connection> db;
};

// Every text comes back byte for byte: texts that fill the store's chunks exactly, texts that
// do not fit the rest of one, texts longer than a chunk, empty texts and nulls, over several
// blocks of rows; a display column is cut to its width in characters.
TEST_P(StoreTest, TextsOfEveryLengthReadBackWhole)
{
    std::vector<std::pair<Value, Value>> rows;
    for (std::size_t i = 0; i < 1300; ++i) // 254 bytes and their length: 256 bytes a text
        rows.emplace_back(Value(static_cast<std::int64_t>(i)), textOf(254, i));
    for (std::size_t i = 0; i < 1800; ++i)
        rows.emplace_back(Value(static_cast<std::int64_t>(i % 7)),
                          i % 97 == 0 ? Value() : Value(textOf(i * 37 % 700, i)));
    for (const std::size_t bytes : {0, 127, 128, 16383, 16384, 16385, 70000})
        rows.emplace_back(Value("dugačak"), textOf(bytes, bytes));
    insertRows(rows);

    Query q(db.get());
    q.setSql({"SELECT itemid, label, body, CONCAT(body, '') AS head FROM item ORDER BY itemid"});
    q.addField({"itemid", FieldType::Integer64});
    q.addField({"label", FieldType::String, 20});
    q.addField({"body", FieldType::Memo});
    q.addField({"head", FieldType::String, 5});
    q.open();
    ASSERT_EQ(q.recordCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < q.recordCount(); ++r) {
        const Value &body = rows[static_cast<std::size_t>(r)].second;
        ASSERT_EQ(q.valueAt(r, 2), body) << "row " << r;
        ASSERT_EQ(q.valueAt(r, 1).asText(), rows[static_cast<std::size_t>(r)].first.asText())
            << "row " << r;
        const Value head = q.valueAt(r, 3);
        ASSERT_EQ(head.isNull(), body.isNull()) << "row " << r;
        if (!body.isNull()) {
            ASSERT_EQ(head.text(), utf8Prefix(body.text(), 5)) << "row " << r;
        }
    }
}

// Dates and moments read as the engine wrote them, over the whole range of years, and sort by
// their time.
TEST_P(StoreTest, DatesAndMomentsKeepWhatWasRead)
{
    const std::vector<std::pair<const char *, const char *>> stored = {
        {"2024-03-05", "2024-03-05 10:20:30"}, {"1899-12-29", "1899-12-29 23:59:59"},
        {"0001-01-01", "0001-01-01 00:00:00"}, {"9999-12-31", "9999-12-31 23:59:59"},
        {"1899-12-30", "1899-12-30 00:00:01"}, {"2000-02-29", "2000-02-29 12:00:00"},
    };
    for (const auto &[day, moment] : stored) {
        db->execute("INSERT INTO item (day, moment) VALUES (?, ?)",
                    std::vector<Value>{day, moment});
    }
    db->execute("INSERT INTO item (day, moment) VALUES (NULL, NULL)");
    Query q(db.get());
    q.setSql({"SELECT itemid, day, moment FROM item ORDER BY itemid"});
    q.addField({"itemid", FieldType::Integer64});
    q.addField({"day", FieldType::Date, 0, "Dan", false, "dd.mm.yyyy"});
    q.addField({"moment", FieldType::DateTime});
    q.open();
    for (std::size_t r = 0; r < stored.size(); ++r) {
        SCOPED_TRACE(stored[r].second);
        EXPECT_EQ(q.valueAt(static_cast<int>(r), 1), Value(stored[r].first));
        EXPECT_EQ(q.valueAt(static_cast<int>(r), 2), Value(stored[r].second));
    }
    q.moveTo(1);
    EXPECT_EQ(q.fieldByName("day").displayText(), "29.12.1899");
    EXPECT_DOUBLE_EQ(q.fieldByName("day").asDateTime(), -1.0);
    EXPECT_DOUBLE_EQ(q.fieldByName("moment").asDateTime(), -1 - (86399.0 / 86400.0));
    q.moveTo(4);
    EXPECT_DOUBLE_EQ(q.fieldByName("moment").asDateTime(), 1.0 / 86400.0);
    q.setSortedFields("moment DESC");
    std::vector<std::string> order;
    for (int r = 0; r < q.recordCount(); ++r)
        order.push_back(q.valueAt(r, 2).asText());
    EXPECT_EQ(order, (std::vector<std::string>{"9999-12-31 23:59:59", "2024-03-05 10:20:30",
                                               "2000-02-29 12:00:00", "1899-12-30 00:00:01",
                                               "1899-12-29 23:59:59", "0001-01-01 00:00:00", ""}));

    if (GetParam() == Dialect::SQLite) {
        // SQLite keeps any text in a date column: it is shown as it is and sorts as text.
        db->execute("UPDATE item SET day = '31.12.2024', moment = '2024-01-01' WHERE itemid = 7");
        db->execute("INSERT INTO item (itemid, day, moment) VALUES (8, '2023-02-29', '1900-02-29 "
                    "10:00:00')");
        q.close();
        q.setSortedFields("day");
        q.open();
        std::vector<std::string> days;
        for (int r = 0; r < q.recordCount(); ++r)
            days.push_back(q.valueAt(r, 1).asText());
        EXPECT_EQ(days, (std::vector<std::string>{"0001-01-01", "1899-12-29", "1899-12-30",
                                                  "2000-02-29", "2023-02-29", "2024-03-05",
                                                  "31.12.2024", "9999-12-31"}));
        q.setSortedFields("itemid");
        EXPECT_EQ(q.valueAt(6, 2), Value("2024-01-01 00:00:00"));
        EXPECT_EQ(q.valueAt(7, 2), Value("1900-02-29 10:00:00")); // no such day: kept as text
    }
}

// A client sort of texts follows the collation exactly (Serbian letters and digraphs, case,
// trailing blanks, control characters), with nulls first, and keeps equal rows in read order.
TEST_P(StoreTest, TextSortFollowsTheCollation)
{
    const std::vector<Value> labels = {
        "Čačak", "cacak",  "Cacak", "ćevap", "džak",  "Džak", "dz",    "d", "e",     "lj",
        "l",     "ljubav", "a ",    "a",     "a\t",   "",     Value(), "ž", "z",     "Zagreb",
        "ŽELJA", "nj",     "n",     "nz",    "Đorđe", "dj",   "A",     "b", Value(), "čaj",
    };
    std::vector<std::pair<Value, Value>> rows;
    for (const Value &label : labels)
        rows.emplace_back(label, Value());
    insertRows(rows);
    Query q(db.get());
    q.setSql({"SELECT itemid, label FROM item ORDER BY itemid"});
    q.addField({"itemid", FieldType::Integer64});
    q.addField({"label", FieldType::String, 20});
    q.open();
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "DESC" : "ASC");
        std::vector<std::size_t> expected(labels.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            const int c = compareValues(labels[a], labels[b], FieldType::String);
            return descending ? c > 0 : c < 0;
        });
        q.setSortedFields(descending ? "label DESC" : "label");
        std::vector<std::size_t> got;
        for (int r = 0; r < q.recordCount(); ++r)
            got.push_back(static_cast<std::size_t>(q.valueAt(r, 0).asInt() - 1));
        EXPECT_EQ(got, expected);
    }
}

// A client sort of reals orders negatives by their size (the largest below), -0 as 0, and nulls
// first; rows with equal values stay in the order read, both ways. Read from the database and
// changed in memory alike.
TEST_P(StoreTest, RealsSortBySignAndSizeWithMinusZeroAsZero)
{
    db->execute(GetParam() == Dialect::MariaDB
                    ? "CREATE TABLE reading (readingid BIGINT PRIMARY KEY, amount DOUBLE)"
                    : "CREATE TABLE reading (readingid INTEGER PRIMARY KEY, amount REAL)");
    const std::vector<Value> amounts = {2.5,    0.0,  -1.5, Value(), -0.0,  -1e300,
                                        1e-300, -2.5, 0.5,  -1e-300, 1e300, -0.75};
    for (std::size_t i = 0; i < amounts.size(); ++i)
        db->execute("INSERT INTO reading (readingid, amount) VALUES (?, ?)",
                    std::vector<Value>{Value(static_cast<std::int64_t>(i + 1)), amounts[i]});
    Query q(db.get());
    q.setSql({"SELECT readingid, amount FROM reading ORDER BY readingid"});
    q.addField({"readingid", FieldType::Integer64});
    q.addField({"amount", FieldType::Float});
    q.setCachedUpdates(true);
    q.open();
    const auto order = [&q](const char *spec) {
        q.setSortedFields(spec);
        std::vector<std::int64_t> ids;
        for (int r = 0; r < q.recordCount(); ++r)
            ids.push_back(q.valueAt(r, 0).asInt());
        return ids;
    };
    // 0 (2) and -0 (5) are equal: read order either way.
    EXPECT_EQ(order("amount"), (std::vector<std::int64_t>{4, 6, 8, 3, 12, 10, 2, 5, 7, 9, 1, 11}));
    EXPECT_EQ(order("amount DESC"),
              (std::vector<std::int64_t>{11, 1, 9, 7, 2, 5, 10, 12, 3, 8, 6, 4}));
    // Changed in memory: 2.5 becomes -0, a value the engine may not keep as such.
    ASSERT_TRUE(q.locate("readingid", Value(std::int64_t{1})));
    q.edit();
    q.fieldByName("amount").setFloat(-0.0);
    q.post();
    EXPECT_EQ(order("amount"), (std::vector<std::int64_t>{4, 6, 8, 3, 12, 10, 1, 2, 5, 7, 9, 11}));
    EXPECT_EQ(order("amount DESC"),
              (std::vector<std::int64_t>{11, 9, 7, 1, 2, 5, 10, 12, 3, 8, 6, 4}));
}

// A large sort by numbers keeps rows with equal keys in the order read, both ways, and
// agrees with the typed comparison; with a real among the keys as well.
TEST_P(StoreTest, LargeSortsAreStable)
{
    const int rows = 6000;
    {
        Transaction t(*db);
        for (int at = 0; at < rows; at += 200) {
            std::string sql = "INSERT INTO item (itemid, label, day) VALUES ";
            std::vector<Value> args;
            for (int i = at; i < at + 200; ++i) {
                sql += i == at ? "(?, ?, ?)" : ", (?, ?, ?)";
                args.emplace_back(rows - i);
                args.emplace_back(std::to_string(i % 13));
                if (i % 17 == 0)
                    args.emplace_back();
                else
                    args.emplace_back("2024-01-" + std::to_string(10 + i % 11));
            }
            db->execute(sql, args);
        }
        t.commit();
    }
    Query q(db.get());
    q.setSql({"SELECT itemid, label, day FROM item"});
    q.addField({"itemid", FieldType::Integer64});
    q.addField({"label", FieldType::String, 20});
    q.addField({"day", FieldType::Date});
    q.open();
    std::vector<std::vector<Value>> read;
    std::map<std::int64_t, std::size_t> readAt; // itemid -> position as read
    for (int r = 0; r < q.recordCount(); ++r) {
        read.push_back({q.valueAt(r, 0), q.valueAt(r, 1), q.valueAt(r, 2)});
        readAt[q.valueAt(r, 0).asInt()] = static_cast<std::size_t>(r);
    }
    const struct {
        const char *spec;
        std::vector<std::pair<int, bool>> keys; // column, descending
    } sorts[] = {{"day", {{2, false}}},
                 {"day DESC", {{2, true}}},
                 {"day DESC, itemid", {{2, true}, {0, false}}},
                 {"label, day DESC", {{1, false}, {2, true}}}};
    for (const auto &sort : sorts) {
        SCOPED_TRACE(sort.spec);
        std::vector<std::size_t> expected(read.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            for (const auto &[column, descending] : sort.keys) {
                const FieldType type = column == 2   ? FieldType::Date
                                       : column == 1 ? FieldType::String
                                                     : FieldType::Integer64;
                const int c = compareValues(read[a][static_cast<std::size_t>(column)],
                                            read[b][static_cast<std::size_t>(column)], type);
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return false;
        });
        q.setSortedFields(sort.spec);
        std::vector<std::size_t> got;
        for (int r = 0; r < q.recordCount(); ++r)
            got.push_back(readAt[q.valueAt(r, 0).asInt()]);
        EXPECT_EQ(got, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
