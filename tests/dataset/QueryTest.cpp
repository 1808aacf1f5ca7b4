// The query dataset's behaviour, one suite run on SQLite and on MariaDB.

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "dataset/DataSource.h"
#include "dataset/Error.h"
#include "dataset/Query.h"
#include "dataset/Statement.h"
#include "support/TestDatabases.h"

using namespace dataset;
using testing_support::errorOf;
using testing_support::freshDatabase;

namespace {

// Forwards to a real connection and records every statement that writes; can fail on demand.
class RecordingConnection : public Connection {
public:
    // Keeps a reference and does not own the connection, so `inner` must outlive this object.
    explicit RecordingConnection(Connection &inner) : inner_(inner) {}
    Dialect dialect() const override { return inner_.dialect(); }
    bool connected() const override { return inner_.connected(); }
    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    // The text is recorded and the hook called before the statement is forwarded. A hook that
    // throws therefore keeps the statement from the database, though it is already counted in
    // `writes`.
    std::int64_t execute(std::string_view sql, std::span<const Value> args) override
    {
        writes.emplace_back(sql);
        if (beforeWrite)
            beforeWrite(writes.size());
        return inner_.execute(sql, args);
    }
    // Reads pass through without being recorded, so a test can compare `writes` with the exact
    // statements a post or an apply sent.
    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Value> args) override
    {
        return inner_.query(sql, args);
    }
    std::int64_t lastInsertId() override { return inner_.lastInsertId(); }
    // Transaction calls are forwarded without an entry in `writes`; the numbers given to
    // beforeWrite count calls of execute and nothing else.
    void startTransaction() override { inner_.startTransaction(); }
    void commit() override { inner_.commit(); }
    void rollback() override { inner_.rollback(); }
    bool inTransaction() const override { return inner_.inTransaction(); }
    const std::vector<ColumnInfo> &tableColumns(std::string_view table) override
    {
        return inner_.tableColumns(table);
    }

    std::vector<std::string> writes;
    std::function<void(std::size_t)> beforeWrite; // called with the write's number, from 1

private:
    Connection &inner_;
};

// Same columns as the MariaDB schema below. Here each text column names the KORVEL collation
// itself, and INTEGER PRIMARY KEY makes SQLite assign the keys. The unique index on name is what
// the tests with taken values run into.
const char *kSqliteSchema = R"(
CREATE TABLE owner (ownerid INTEGER PRIMARY KEY, firstname VARCHAR(20) COLLATE KORVEL, lastname VARCHAR(20) COLLATE KORVEL);
CREATE TABLE thing (
  thingid INTEGER PRIMARY KEY,
  name VARCHAR(10) COLLATE KORVEL,
  status CHAR(1) COLLATE KORVEL DEFAULT 'a',
  our CHAR(1) COLLATE KORVEL DEFAULT 'y',
  amount DOUBLE,
  born DATE,
  seen DATETIME,
  ownerid BIGINT,
  secret VARCHAR(10) COLLATE KORVEL);
CREATE UNIQUE INDEX thing_name ON thing (name);
)";

// The text columns name no collation, so they take the database's default. `thing.ownerid` has no
// foreign key in either schema, which lets a row refer to an owner that does not exist.
const char *kMariaDbSchema = R"(
CREATE TABLE owner (ownerid BIGINT AUTO_INCREMENT PRIMARY KEY, firstname VARCHAR(20), lastname VARCHAR(20));
CREATE TABLE thing (
  thingid BIGINT AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(10),
  status CHAR(1) DEFAULT 'a',
  our CHAR(1) DEFAULT 'y',
  amount DOUBLE,
  born DATE,
  seen DATETIME,
  ownerid BIGINT,
  secret VARCHAR(10));
CREATE UNIQUE INDEX thing_name ON thing (name);
)";

// The rows differ where the tests need it: beta has no owner, delta refers to owner 2, who does
// not exist, gama has no amount, and gama and delta share a birth date, so a sort by date needs a
// second key. Keys end at 4, so a generated key is greater.
const char *kRows = R"(
INSERT INTO owner (ownerid, firstname, lastname) VALUES (1, 'Đorđe', 'Šćepanović');
INSERT INTO thing (thingid, name, status, our, amount, born, seen, ownerid, secret) VALUES
  (1, 'alfa', 'a', 'y', 1.5, '2024-03-05', '2024-03-05 10:20:00', 1, 'x'),
  (2, 'beta', 'z', 'n', 2.25, '2023-12-31', NULL, NULL, 'x'),
  (3, 'gama', 'a', 'y', NULL, '2024-01-01', NULL, 1, 'x'),
  (4, 'delta', 'a', 'n', 10, '2024-01-01', NULL, 2, 'x');
)";

// Gives each test a new database and a dataset over it. `q` works through `rec`, which records its
// writes, while the tests check the stored rows through `db` directly and so leave `rec->writes`
// alone.
class QueryTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        db = freshDatabase(GetParam());
        // GTEST_SKIP returns from SetUp and the test body is not run, so the tests can use `db`,
        // `rec` and `q` without checking them for null.
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        testing_support::executeScript(*db, GetParam() == Dialect::SQLite ? kSqliteSchema
                                                                          : kMariaDbSchema);
        testing_support::executeScript(*db, kRows);
        rec = std::make_unique<RecordingConnection>(*db);
        q = std::make_unique<Query>(rec.get());
        // The LEFT JOIN keeps things that have no owner. `ownername` is computed and belongs to no
        // table, so it serves as the column that can be shown but not written.
        q->setSql({"SELECT t.*, CONCAT(o.firstname, ' ', o.lastname) AS ownername",
                   "FROM thing AS t LEFT JOIN owner AS o ON o.ownerid = t.ownerid",
                   "WHERE t.thingid > :minid"});
        q->setParam("minid", 0);
        // The order of these calls is the column number that valueAt takes in later tests: thingid
        // is 0, name 1 and amount 4. The `true` on name makes it required, which the test of
        // refused posts relies on.
        q->addField({"thingid", FieldType::Integer64});
        q->addField({"name", FieldType::String, 10, "Naziv", true});
        q->addField({"status", FieldType::String, 1, "Status"});
        q->addField({"our", FieldType::Boolean, 0, "Naše"});
        q->addField({"amount", FieldType::Float, 0, "Iznos", false, "0.00"});
        q->addField({"born", FieldType::Date, 0, "Datum"});
        q->addField({"seen", FieldType::DateTime, 0, "Viđeno", false, "dd.mm.yyyy hh:nn"});
        q->addField({"ownerid", FieldType::Integer64});
        // 41 characters hold the longest name the join can give: 20 for the first name, a space
        // and 20 for the last.
        q->addField({"ownername", FieldType::String, 41, "Vlasnik"});
    }

    std::string scalar(const std::string &sql)
    {
        Statement st(*db, sql);
        st.open();
        return st.eof() ? "<none>" : st.value(0).asText();
    }

    // Members are destroyed in reverse order: the dataset first, then the recorder it points to,
    // and the real connection last. Keep this order when adding members.
    std::unique_ptr<Connection> db;
    std::unique_ptr<RecordingConnection> rec;
    std::unique_ptr<Query> q;
};

TEST_P(QueryTest, OpensWithDeclaredFieldsAndNavigates)
{
    q->open();
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_EQ(q->findField("secret"), nullptr); // a result column without a field is not read
    EXPECT_TRUE(q->bof());
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->fieldByName("name").asString(), "alfa");
    EXPECT_EQ(q->fieldByName("ownername").asString(), "Đorđe Šćepanović");
    // The mask "0.00" fixes two decimals, and the decimal sign shown is a comma, so 1.5 reads
    // "1,50".
    EXPECT_EQ(q->fieldByName("amount").displayText(), "1,50");
    EXPECT_EQ(q->fieldByName("born").displayText(), "05.03.2024");
    EXPECT_EQ(q->fieldByName("seen").displayText(), "05.03.2024 10:20");
    EXPECT_TRUE(q->fieldByName("our").asBoolean());
    q->next();
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_TRUE(q->fieldByName("ownername").isNull()); // CONCAT with a NULL part
    q->last();
    // last() sets eof although the current row is the fourth and can still be read. The next()
    // below then has nowhere to go and leaves recNo at 4.
    EXPECT_TRUE(q->eof());
    q->next();
    EXPECT_EQ(q->recNo(), 4);
    q->first();
    // The same at the other end: prior() on the first row keeps row 1 and reports bof.
    q->prior();
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->recNo(), 1);
    // A field can be written when its column belongs to the table that is updated, the key
    // included. The result of CONCAT has no such column.
    EXPECT_TRUE(q->fieldByName("thingid").isWritable());
    EXPECT_FALSE(q->fieldByName("ownername").isWritable());
    EXPECT_EQ(q->keyFieldName(), "thingid");
}

TEST_P(QueryTest, ParametersAreBoundNeverSpliced)
{
    q->setSql({"SELECT t.*, CONCAT(o.firstname, ' ', o.lastname) AS ownername",
               "FROM thing AS t LEFT JOIN owner AS o ON o.ownerid = t.ownerid",
               "WHERE t.name = :name"});
    // None of these is the name of a row, so each must find nothing. Spliced into the text, the
    // first would match all rows and the second would delete them; "%" and "_" are plain
    // characters to '='.
    for (const char *hostile :
         {"x' OR '1'='1", "'; DELETE FROM thing; --", "%", "_", "a\\b", "alfa;"}) {
        q->setParam("name", hostile);
        q->open();
        EXPECT_EQ(q->recordCount(), 0) << hostile;
        q->close();
    }
    // Four rows left show that the DELETE inside a value was never run as a statement.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing"), "4");
    q->setParam("name", "ALFA"); // equality is case-insensitive on both engines
    q->open();
    EXPECT_EQ(q->recordCount(), 1);
}

TEST_P(QueryTest, InsertTakesDatabaseDefaultsAndReadsTheKeyBack)
{
    q->open();
    bool sawDefaults = false;
    // The handler runs during append(), after the defaults are filled in: it already sees status
    // 'a' and our 'y', the latter read as true. What it sets itself, amount 3, becomes part of the
    // new row.
    q->onNewRecord = [&](Query &d) {
        sawDefaults = d.fieldByName("status").asString() == "a" && d.fieldByName("our").asBoolean();
        d.fieldByName("amount").setFloat(3);
    };
    q->append();
    EXPECT_TRUE(sawDefaults);
    EXPECT_EQ(q->state(), DataSetState::Insert);
    q->fieldByName("name").setText("Čačak");
    q->fieldByName("born").setText("1.2.2024");
    // Setting the joined name is allowed and harmless: post leaves the column out of the INSERT,
    // which the check on the recorded text confirms.
    q->fieldByName("ownername").setString("not written");
    q->post();
    // The key was not set by the test, so the value read here came back from the database with the
    // post. The selects below use it to find the stored row.
    const std::int64_t id = q->fieldByName("thingid").asLargeInt();
    EXPECT_GT(id, 4);
    ASSERT_EQ(rec->writes.size(), 1u);
    EXPECT_EQ(rec->writes[0].find("ownername"), std::string::npos);
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = " + std::to_string(id)), "Čačak");
    // Typed dates put the day first: "1.2.2024" is the first of February and is stored as
    // 2024-02-01.
    EXPECT_EQ(scalar("SELECT born FROM thing WHERE thingid = " + std::to_string(id)), "2024-02-01");
    EXPECT_EQ(scalar("SELECT status FROM thing WHERE thingid = " + std::to_string(id)), "a");
}

TEST_P(QueryTest, UpdateWritesOnlyChangedColumnsByKey)
{
    q->open();
    // Another workstation changes a column after we read the row; our post keeps its change.
    auto other = testing_support::anotherConnection(*db);
    other->execute("UPDATE thing SET amount = 99 WHERE thingid = 1");
    q->edit();
    q->fieldByName("name").setString("alfa2");
    // The comparison is with the value as read, 1.5, and not with the 99 now stored. The column
    // therefore stays out of the UPDATE and the other workstation's 99 survives.
    q->fieldByName("amount").setFloat(1.5); // unchanged value: not written
    q->post();
    ASSERT_EQ(rec->writes.size(), 1u);
    // The whole text is compared: the changed column alone in SET, the key in WHERE, and both
    // values passed as parameters.
    EXPECT_EQ(rec->writes[0], "UPDATE thing SET name = ? WHERE thingid = ?");
    EXPECT_EQ(scalar("SELECT amount FROM thing WHERE thingid = 1"), "99");
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = 1"), "alfa2");

    q->edit(); // a post without a change writes nothing
    q->post();
    EXPECT_EQ(rec->writes.size(), 1u);
}

TEST_P(QueryTest, DisplayColumnsAreCutToTheirWidthAndNeverRefuseAPost)
{
    // A second dataset over the same recorder, in which ownername is declared narrower than its
    // data.
    Query narrow(rec.get());
    narrow.setSql(
        {"SELECT t.thingid, t.name, CONCAT(o.firstname, ' ', o.lastname) AS ownername",
         "FROM thing AS t LEFT JOIN owner AS o ON o.ownerid = t.ownerid ORDER BY t.thingid"});
    narrow.addField({"thingid", FieldType::Integer64});
    narrow.addField({"name", FieldType::String, 10, "Naziv"});
    narrow.addField({"ownername", FieldType::String, 7, "Vlasnik"});
    narrow.open();
    // "Đorđe" is five characters, the space the sixth and "Š" the seventh. Cut at seven bytes, the
    // text would end sooner, since each Đ, đ and Š takes two bytes in UTF-8.
    EXPECT_EQ(narrow.fieldByName("ownername").asString(), "Đorđe Š"); // seven characters, not bytes
    narrow.edit();
    narrow.fieldByName("ownername").setString("Milorad Čavić");
    EXPECT_EQ(narrow.fieldByName("ownername").asString(), "Milorad");
    narrow.fieldByName("name").setString("alfa-beta");
    // The cut display text neither stops the post nor reaches the table; only the new name is
    // written.
    narrow.post();
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = 1"), "alfa-beta");
}

TEST_P(QueryTest, RefusedPostKeepsTheRowAndTheInput)
{
    q->open();
    // Each case stops at a different check: the empty name at the required field, the name of 16
    // characters at the size of 10, and "beta" at the unique index in the database itself.
    struct Case {
        const char *name;
        const char *born;
        ErrorCategory expected;
    } cases[] = {
        {"", "1.1.2024", ErrorCategory::Required},                   // required field empty
        {"predugačak naziv", "1.1.2024", ErrorCategory::Validation}, // longer than 10 characters
        {"beta", "1.1.2024", ErrorCategory::Constraint},             // the unique index
    };
    for (const Case &c : cases) {
        q->append();
        q->fieldByName("name").setString(c.name);
        q->fieldByName("born").setText(c.born);
        try {
            q->post();
            ADD_FAILURE() << "post accepted " << c.name;
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.category(), c.expected) << c.name << ": " << e.what();
            // The engine's own message about the index is turned into one that names the value and
            // the field's label. Both engines must give the same text.
            if (c.expected == ErrorCategory::Constraint) {
                EXPECT_STREQ(
                    e.what(),
                    "Vrednost \"beta\" polja \"Naziv\" već postoji u bazi; upišite drugu.");
            }
            if (c.expected == ErrorCategory::Required) {
                EXPECT_NE(std::string(e.what()).find("\"Naziv\""), std::string::npos) << e.what();
            }
        }
        // After a refused post the row is still being inserted and holds what was typed, so the
        // user can correct it and post again.
        EXPECT_EQ(q->state(), DataSetState::Insert);
        EXPECT_EQ(q->fieldByName("name").asString(), c.name);
        // Drops the refused row, so the next case starts with a fresh one and the count after the
        // loop is 4 again.
        q->cancel();
    }
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing"), "4");

    // An update that collides on the unique name is told in the same words.
    q->first();
    q->edit();
    // Only the case differs from the stored "gama". The collation treats them as equal, so the
    // unique index refuses the name, and the message shows it as the user typed it.
    q->fieldByName("name").setString("GAMA");
    try {
        q->post();
        ADD_FAILURE() << "post accepted a taken name";
    } catch (const DatabaseError &e) {
        EXPECT_STREQ(e.what(),
                     "Vrednost \"GAMA\" polja \"Naziv\" već postoji u bazi; upišite drugu.");
    }
    q->cancel();

    // Values that do not fit their field are refused when typed; the field keeps its value.
    q->first();
    q->edit();
    EXPECT_THROW(q->fieldByName("born").setText("31.02.2024"), DatabaseError);
    EXPECT_THROW(q->fieldByName("amount").setText("abc"), DatabaseError);
    EXPECT_THROW(q->fieldByName("thingid").setText("12x"), DatabaseError);
    // The length 5 keeps the NUL and the letters after it in the string. Without it the
    // constructor would stop at the NUL and the field would get the acceptable text "al".
    const auto nul = errorOf([&] { q->fieldByName("name").setText(std::string("al\0fa", 5)); });
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->message(), "Polje \"Naziv\" sadrži neispravne znakove (znak NUL).");
    // The refused texts have left no trace: name and born still hold what was read.
    EXPECT_EQ(q->fieldByName("name").asString(), "alfa");
    EXPECT_EQ(q->fieldByName("born").asString(), "2024-03-05");
    q->fieldByName("amount").setText("1.234,5");
    EXPECT_DOUBLE_EQ(q->fieldByName("amount").asFloat(), 1234.5);
    q->cancel();
    // cancel() brings back the amount as read, 1.5, though the typed 1234.5 had been accepted by
    // the field.
    EXPECT_DOUBLE_EQ(q->fieldByName("amount").asFloat(), 1.5);

    // A before-post handler that refuses leaves the row in edit with the user's values.
    q->beforePost = [](Query &) { abortOperation(); };
    q->edit();
    q->fieldByName("name").setString("omega");
    // abortOperation() reaches the caller of post() as a DatabaseError, so callers that catch
    // refusals catch this one as well.
    EXPECT_THROW(q->post(), DatabaseError);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName("name").asString(), "omega");
}

TEST_P(QueryTest, LeavingAnUnchangedNewRowDropsIt)
{
    q->open();
    // Row 2 is made current so that the return after the cancel can be told from a jump to the
    // first row.
    q->setRecNo(2);
    q->append();
    q->cancel(); // a cancelled new row returns to the row that was current
    EXPECT_EQ(q->fieldByName("name").asString(), "beta");
    q->append();
    // Leaving the new row drops it instead of posting it: nothing was typed, and a post would have
    // been refused for its empty required name.
    q->first();
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_EQ(q->state(), DataSetState::Browse);
    q->edit();
    q->fieldByName("name").setString("alfa3");
    q->next(); // moving to another row posts
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = 1"), "alfa3");
}

TEST_P(QueryTest, DeleteInLiveModeWritesAtOnce)
{
    q->open();
    // gama is the third of four rows. Once it is deleted, the row that followed it, delta, becomes
    // the current one.
    q->locate("name", "gama");
    q->deleteRecord();
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_EQ(q->fieldByName("name").asString(), "delta");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE thingid = 3"), "0");
}

TEST_P(QueryTest, CachedUpdatesApplyAllOrNothing)
{
    // Set before open(). From here on a post or a delete changes only the rows in memory until
    // applyUpdates() sends them together.
    q->setCachedUpdates(true);
    q->open();
    q->edit();
    q->fieldByName("amount").setFloat(7);
    q->post();
    q->locate("name", "beta");
    q->deleteRecord();
    q->append();
    q->fieldByName("name").setString("novi");
    q->post();
    // One update, one delete and one insert are waiting, and the recorder has seen no statement
    // yet.
    EXPECT_TRUE(q->updatesPending());
    EXPECT_TRUE(rec->writes.empty());
    EXPECT_EQ(q->recordCount(), 4); // the deleted row is hidden, the new one shown
    EXPECT_FALSE(q->locate("name", "beta"));
    EXPECT_TRUE(q->fieldByName("thingid").isNull() || q->locate("name", "novi"));

    // A failing statement in the middle rolls everything back and keeps the changes pending.
    rec->beforeWrite = [](std::size_t n) {
        if (n == 3)
            throw DatabaseError(ErrorCategory::Connection, "veza je prekinuta");
    };
    // Three statements are due. The hook throws at number 3, so two have already reached the
    // database and the rollback has something to undo.
    EXPECT_THROW(q->applyUpdates(), DatabaseError);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing"), "4");
    // The amount is 1.5 again in the table, while the 7 stays pending in the dataset and is
    // written by the second apply.
    EXPECT_EQ(scalar("SELECT amount FROM thing WHERE thingid = 1"), "1.5");
    ASSERT_TRUE(q->locate("name", "novi"));
    // The new row has no key as long as its insert is not committed; its name is what finds it.
    EXPECT_TRUE(q->fieldByName("thingid").isNull());

    rec->beforeWrite = nullptr;
    q->applyUpdates();
    EXPECT_FALSE(q->updatesPending());
    ASSERT_TRUE(q->locate("name", "novi"));
    // After the successful apply the row carries the key the database gave it, and that key finds
    // the stored row.
    const auto id = q->fieldByName("thingid").asLargeInt();
    EXPECT_GT(id, 4);
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = " + std::to_string(id)), "novi");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE name = 'beta'"), "0");
    EXPECT_EQ(scalar("SELECT amount FROM thing WHERE thingid = 1"), "7");
}

TEST_P(QueryTest, CancelUpdatesRestoresRowsAsRead)
{
    q->setCachedUpdates(true);
    q->open();
    q->edit();
    q->fieldByName("name").setString("izmena");
    q->post();
    q->next();
    q->deleteRecord();
    q->append();
    q->fieldByName("name").setString("novi");
    q->post();
    // All three kinds of change go back: the edited alfa gets its old name, the deleted beta
    // returns and the new row disappears. No statement is needed, because the rows as read were
    // kept in memory.
    q->cancelUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_TRUE(q->locate("name", "alfa"));
    EXPECT_TRUE(q->locate("name", "beta"));
    EXPECT_FALSE(q->locate("name", "novi"));
    EXPECT_TRUE(rec->writes.empty());
}

TEST_P(QueryTest, ConnectionDroppedDuringApplyLeavesNothingHalfWritten)
{
    if (GetParam() != Dialect::MariaDB)
        GTEST_SKIP() << "a connection of an embedded database cannot drop";
    auto admin = testing_support::anotherConnection(*db);
    // `scalar` runs on `db`, the connection beneath the recorder, so this is the id of the very
    // session that the apply will use.
    const std::string id = scalar("SELECT CONNECTION_ID()");
    q->setCachedUpdates(true);
    q->open();
    for (const char *name : {"prvi", "drugi", "treći"}) {
        q->append();
        q->fieldByName("name").setString(name);
        q->post();
    }
    // The kill comes just before the second insert is forwarded. The first has by then been sent
    // inside the transaction, and the server must drop it with the session.
    rec->beforeWrite = [&](std::size_t n) {
        if (n == 2)
            admin->execute("KILL CONNECTION " + id);
    };
    EXPECT_THROW(q->applyUpdates(), DatabaseError);
    EXPECT_TRUE(q->updatesPending());
    // Counted through `admin`, because the dataset's own connection has just been killed.
    Statement count(*admin, "SELECT COUNT(*) FROM thing");
    count.open();
    EXPECT_EQ(count.value(0).asInt(), 4);
}

TEST_P(QueryTest, FilterSortLocateAndBookmarks)
{
    q->open();
    q->setSortedFields("born DESC, thingid DESC");
    std::vector<std::int64_t> order;
    for (q->first(); !q->eof(); q->next())
        order.push_back(q->fieldByName("thingid").asLargeInt());
    // alfa has the latest date. gama and delta share 2024-01-01, so thingid DESC puts 4 before 3,
    // and beta of 2023 comes last.
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 4, 3, 2}));

    ASSERT_TRUE(q->locate("name", "GAMA"));
    const Bookmark mark = q->bookmark();
    // Setting the text alone filters nothing; setFiltered(true) puts it in force. While it is in
    // force, a new text takes effect at once.
    q->setFilter("our = 'y'");
    q->setFiltered(true);
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->fieldByName("name").asString(), "gama"); // the current row stays current
    q->setFilter("our = 'y' AND NOT (amount IS NULL)");
    // gama has no amount and drops out, leaving alfa. Its bookmark is not valid while the row is
    // hidden.
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_FALSE(q->bookmarkValid(mark));
    q->setFiltered(false);
    EXPECT_EQ(q->recordCount(), 4);
    q->first();
    // With the filter off the same bookmark works again: it belongs to the row and not to a
    // position in the view.
    q->gotoBookmark(mark);
    EXPECT_EQ(q->fieldByName("name").asString(), "gama");
    // With partialKey the beginning of the value is enough: "de" finds delta.
    EXPECT_TRUE(q->locate("name", "de", {.partialKey = true}));
    EXPECT_EQ(q->fieldByName("thingid").asLargeInt(), 4);
    // A filter naming no field is refused and the one in force stays.
    q->setFiltered(true);
    EXPECT_THROW(q->setFilter("nepostoji = 1"), DatabaseError);
    EXPECT_EQ(q->filter(), "our = 'y' AND NOT (amount IS NULL)");
    // One row visible shows that the old filter is still applied after the refusal, not merely
    // still stored as text.
    EXPECT_EQ(q->recordCount(), 1);
}

// Follows every event a data link receives.
class RecordingLink : public DataLink {
public:
    std::vector<std::string> events;

protected:
    void activeChanged() override { events.push_back("active"); }
    void editingChanged() override { events.push_back("state"); }
    void dataSetChanged() override { events.push_back("changed"); }
    void dataSetScrolled() override { events.push_back("scrolled"); }
    // A null field stands for the whole record and is noted as "record:" with nothing after the
    // colon, so the tests can tell it from a change to one field.
    void recordChanged(Field *field) override
    {
        events.push_back("record:" + (field ? field->fieldName() : ""));
    }
    void updateData() override { events.push_back("update"); }
};

TEST_P(QueryTest, DataLinksFollowStateRecordAndData)
{
    DataSource source(q.get());
    RecordingLink link;
    link.setDataSource(&source);
    // Whatever attaching the link reported is dropped, so the list below begins with the open.
    link.events.clear();
    q->open();
    q->next();
    q->edit();
    q->fieldByName("name").setString("x");
    q->post();
    // open gives "active", next "scrolled", edit "state" and the assignment "record:name". post
    // gives the last three: "update" first, so controls can hand over their input while the row is
    // still in edit, then the change of state and the record as a whole.
    EXPECT_EQ(link.events, (std::vector<std::string>{"active", "scrolled", "state", "record:name",
                                                     "update", "state", "record:"}));
    link.events.clear();
    q->disableControls();
    q->next();
    q->next();
    q->enableControls();
    // While controls are disabled, neither of the two moves is reported. Enabling them again gives
    // a single "changed", which tells links to read everything anew.
    EXPECT_EQ(link.events, (std::vector<std::string>{"changed"}));
}

// A dataset's LIKE reads its pattern the same on both engines: '%' and '_' are wildcards, a
// backslash is an ordinary character, Serbian letters fold by case.
TEST_P(QueryTest, LikeInADatasetMatchesTheSameOnBothEngines)
{
    testing_support::executeScript(
        *db, "INSERT INTO thing (thingid, name) VALUES (5, 'a\\b'), (6, 'Čačak'), (7, '50%');");
    Query like(db.get()); // on the connection itself, which streams the rows
    // The pattern comes as a parameter and a second one stands in the SQL text, so both ways of
    // giving a pattern are run. No name contains an x, so the NOT LIKE removes nothing.
    like.setSql({"SELECT t.thingid, t.name FROM thing AS t",
                 "WHERE t.name LIKE :pattern AND t.name NOT LIKE '%x%' ORDER BY t.thingid"});
    like.addField({"thingid", FieldType::Integer64});
    like.addField({"name", FieldType::String, 10});
    // In C++ source "\\" is one backslash. "%\\%" finds the name containing one, key 5, and "%\\"
    // looks for a name ending in one, of which there is none. "_0%" matches "50%", the underscore
    // taking the 5.
    const std::pair<const char *, std::vector<std::int64_t>> cases[] = {
        {"%", {1, 2, 3, 4, 5, 6, 7}},
        {"a\\%", {5}},
        {"%a", {1, 2, 3, 4}},
        {"ČA%", {6}},
        {"_0%", {7}},
        {"%\\%", {5}},
        {"%\\", {}},
        {"50%", {7}},
    };
    for (const auto &[pattern, expected] : cases) {
        SCOPED_TRACE(pattern);
        like.setParam("pattern", pattern);
        like.open();
        std::vector<std::int64_t> ids;
        for (like.first(); !like.eof(); like.next())
            ids.push_back(like.fieldByName("thingid").asLargeInt());
        EXPECT_EQ(ids, expected);
        // Closed before the next pattern is set, so each case opens the query again and reads a
        // new result.
        like.close();
    }
}

// --- writing by key, refusals and sizes -------------------------------------------------------

// Keys of new rows become the rows' own only when the whole apply committed.
TEST_P(QueryTest, CachedApplyTakesOverKeysOnlyAfterTheCommit)
{
    q->setCachedUpdates(true);
    q->open();
    for (const char *name : {"prvi", "beta"}) { // "beta" is taken: the second insert fails
        q->append();
        q->fieldByName("name").setString(name);
        q->post();
    }
    // "prvi" is inserted and gets a key before "beta" is refused. The rollback removes that row,
    // so a key kept in the dataset would point to nothing and a later post would update no row.
    EXPECT_THROW(q->applyUpdates(), DatabaseError);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE name = 'prvi'"), "0");
    ASSERT_TRUE(q->locate("name", "prvi"));
    EXPECT_TRUE(q->fieldByName("thingid").isNull());
}

// A row whose key the user changed is found by the key it was read with.
TEST_P(QueryTest, EditedKeyIsWrittenByTheKeyAsRead)
{
    // Both ways of writing are tried on rows of their own, alfa live and beta cached, so the first
    // case does not disturb the second.
    struct Case {
        bool cached;
        const char *name;
        int from, to;
    } cases[] = {{false, "alfa", 1, 100}, {true, "beta", 2, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cached ? "cached" : "live");
        q->close();
        q->setCachedUpdates(c.cached);
        q->open();
        ASSERT_TRUE(q->locate("name", c.name));
        q->edit();
        // The key in the WHERE must be the old one, as in SET thingid = 100 WHERE thingid = 1.
        // With the new key no row would be found.
        q->fieldByName("thingid").setInteger(c.to);
        q->fieldByName("name").setString(std::string(c.name) + "2");
        q->post();
        if (c.cached)
            q->applyUpdates();
        // Checked from both sides: no row is left under the old key, and the new key leads to the
        // row with its new name, so the row was moved and not copied.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE thingid = " + std::to_string(c.from)),
                  "0");
        EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = " + std::to_string(c.to)),
                  std::string(c.name) + "2");
    }
}

// A refusal that is not about the row's own unique value keeps the engine's reason.
TEST_P(QueryTest, OtherRefusalsAreNotToldAsTakenValues)
{
    const bool maria = GetParam() == Dialect::MariaDB;
    testing_support::executeScript(
        *db,
        maria ? "CREATE TABLE part (partid BIGINT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(10), "
                "tag VARCHAR(10),\n"
                "  ownerid BIGINT, FOREIGN KEY (ownerid) REFERENCES owner (ownerid));\n"
              : "CREATE TABLE part (partid INTEGER PRIMARY KEY, code VARCHAR(10) COLLATE KORVEL,\n"
                "  tag VARCHAR(10) COLLATE KORVEL, ownerid BIGINT REFERENCES owner (ownerid));\n");
    // Two unique indexes on one table: the refusal has to name the field whose value is taken,
    // "Oznaka" for tag, and not simply the first unique one.
    testing_support::executeScript(
        *db,
        "CREATE UNIQUE INDEX part_code ON part (code);\n"
        "CREATE UNIQUE INDEX part_tag ON part (tag);\n"
        "INSERT INTO part (partid, code, tag, ownerid) VALUES (1, 'a', 'x', 1), (2, 'b', 'y', 1);");
    Query parts(db.get());
    parts.setSql({"SELECT * FROM part ORDER BY partid"});
    parts.addField({"partid", FieldType::Integer64});
    parts.addField({"code", FieldType::String, 10, "Šifra"});
    parts.addField({"tag", FieldType::String, 10, "Oznaka"});
    parts.addField({"ownerid", FieldType::Integer64, 0, "Vlasnik"});
    parts.open();
    // Row 1 is edited in both cases. Owner 99 does not exist, so the foreign key refuses it; the
    // tag "y" already belongs to row 2.
    struct Case {
        const char *field;
        Value value;
        const char *expected; // the whole message, or nullptr for the engine's own
    } cases[] = {
        {"ownerid", 99, nullptr}, // a foreign key
        {"tag", "y", "Vrednost \"y\" polja \"Oznaka\" već postoji u bazi; upišite drugu."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        parts.first();
        parts.edit();
        parts.fieldByName(c.field).setValue(c.value);
        try {
            parts.post();
            ADD_FAILURE() << "post accepted";
        } catch (const DatabaseError &e) {
            // Both refusals have the same category, so the category alone cannot tell a taken
            // value from a missing parent; the text is compared for that.
            EXPECT_EQ(e.category(), ErrorCategory::Constraint);
            if (c.expected)
                EXPECT_STREQ(e.what(), c.expected);
            else
                EXPECT_EQ(std::string(e.what()).find("već postoji"), std::string::npos) << e.what();
        }
        EXPECT_EQ(parts.state(), DataSetState::Edit);
        parts.cancel();
    }
}

// Sizes count characters: five Serbian letters fit a five-character column, six do not.
TEST_P(QueryTest, SizeCountsCharactersNotBytes)
{
    // The table has no unique index on w, so the two spellings below can both be stored although
    // they compare as equal.
    testing_support::executeScript(
        *db, GetParam() == Dialect::MariaDB
                 ? "CREATE TABLE word (wordid BIGINT AUTO_INCREMENT PRIMARY KEY, w VARCHAR(5));"
                 : "CREATE TABLE word (wordid INTEGER PRIMARY KEY, w VARCHAR(5) COLLATE KORVEL);");
    Query words(db.get());
    words.setSql({"SELECT * FROM word"});
    words.addField({"wordid", FieldType::Integer64});
    words.addField({"w", FieldType::String, 5, "Reč"});
    words.open();
    // Each word is five letters and ten bytes in UTF-8. A check that counted bytes would refuse
    // both.
    for (const char *fits : {"čćšđž", "ČĆŠĐŽ"}) {
        words.append();
        words.fieldByName("w").setString(fits);
        words.post();
    }
    // The answer 2 also shows that the Serbian letters fold by case in the database: the
    // lower-case word finds the upper-case row too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word WHERE w = 'čćšđž'"), "2");
    words.append();
    words.fieldByName("w").setString("čćšđžč");
    try {
        words.post();
        ADD_FAILURE() << "post accepted six letters";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.category(), ErrorCategory::Validation);
        EXPECT_STREQ(e.what(), "Polje \"Reč\" može imati najviše 5 znakova.");
    }
    // The refused text stays whole in the field; it is not cut to five characters the way a
    // display column is.
    EXPECT_EQ(words.fieldByName("w").asString(), "čćšđžč");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word"), "2");
}

// --- what a write meets in the database, and what it may write -----------------------------

// A write by key that finds no row (another workstation deleted it) says so; nothing is lost.
TEST_P(QueryTest, WriteToARowDeletedMeanwhileIsRefused)
{
    // Live and cached, update and delete: the four ways a write by key can miss its row.
    struct Case {
        const char *name;
        bool cached, remove;
    } cases[] = {{"live update", false, false},
                 {"live delete", false, true},
                 {"cached update", true, false},
                 {"cached delete", true, true}};
    auto other = testing_support::anotherConnection(*db);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        q->close();
        q->setCachedUpdates(c.cached);
        q->open();
        ASSERT_TRUE(q->locate("name", "gama"));
        // Deleted after the dataset has read the row and located it, so the dataset still shows a
        // row that no longer exists.
        other->execute("DELETE FROM thing WHERE thingid = 3");
        // The refusal comes from different calls: from post or deleteRecord when live, from
        // applyUpdates when cached. The try block covers both.
        try {
            if (c.remove) {
                q->deleteRecord();
            } else {
                q->edit();
                q->fieldByName("amount").setFloat(42);
                q->post();
            }
            if (c.cached)
                q->applyUpdates();
            ADD_FAILURE() << "the write reported success";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.category(), ErrorCategory::Conflict);
            EXPECT_STREQ(e.what(), "Zapis je u međuvremenu obrisao ili izmenio drugi korisnik. "
                                   "Osvežite podatke pa pokušajte ponovo.");
        }
        // What is kept depends on the way of writing: a cached change stays pending, a live delete
        // leaves the row shown, and a live edit stays in edit with the typed 42.
        if (c.cached) {
            EXPECT_TRUE(q->updatesPending());
        } else if (c.remove) {
            EXPECT_EQ(q->fieldByName("name").asString(), "gama"); // the row is still shown
        } else {
            EXPECT_EQ(q->state(), DataSetState::Edit);
            EXPECT_DOUBLE_EQ(q->fieldByName("amount").asFloat(), 42);
        }
        q->cancel();
        if (c.cached)
            q->cancelUpdates();
        // Puts row 3 back as the next case expects it. The amount is left out and is therefore
        // NULL, as in the first rows.
        other->execute("INSERT INTO thing (thingid, name, status, our, born, ownerid, secret) "
                       "VALUES (3, 'gama', 'a', 'y', '2024-01-01', 1, 'x')");
    }
    // The 42 of the two updates was never stored, neither in the deleted row nor in another one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE amount = 42"), "0");
}

// Typed numbers read as the console shows them: ',' before decimals, '.' between thousands.
TEST_P(QueryTest, TypedNumbersReadTheWayTheConsoleShowsThem)
{
    // A dot is accepted only before a group of exactly three digits: "1.234" is 1234, while "1.5"
    // and "1.2345" are refused rather than guessed at. Whole-number fields group the same way but
    // take no decimals, and the longest number is refused because it does not fit 64 bits.
    struct Case {
        const char *field, *typed;
        std::optional<double> expected; // nullopt: refused
    } cases[] = {
        {"amount", "1,5", 1.5},
        {"amount", "1.234,5", 1234.5},
        {"amount", "1234,5", 1234.5},
        {"amount", "-1.234.567,25", -1234567.25},
        {"amount", " 12 ", 12},
        {"amount", ",5", 0.5},
        {"amount", "1.234", 1234},
        {"amount", "1,234.5", std::nullopt}, // the English form
        {"amount", "1.5", std::nullopt},     // a group of one digit
        {"amount", "12.34", std::nullopt},
        {"amount", "1.2345", std::nullopt},
        {"amount", "1..234", std::nullopt},
        {"amount", "1,2,3", std::nullopt},
        {"amount", "1.234,5.6", std::nullopt},
        {"amount", "1 234", std::nullopt},
        {"amount", "1e5", std::nullopt},
        {"amount", ".5", std::nullopt},
        {"amount", "-", std::nullopt},
        {"amount", "abc", std::nullopt},
        {"ownerid", "1.234", 1234},
        {"ownerid", "-7", -7},
        {"ownerid", "1,5", std::nullopt},
        {"ownerid", "1.5", std::nullopt},
        {"ownerid", "12x", std::nullopt},
        {"ownerid", "99.999.999.999.999.999.999", std::nullopt},
    };
    q->open();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- \"" + c.typed + "\"");
        q->edit();
        Field &f = q->fieldByName(c.field);
        // Kept for the refused cases: after the error the field must still give this number.
        const double before = f.asFloat();
        if (c.expected) {
            f.setText(c.typed);
            EXPECT_DOUBLE_EQ(f.asFloat(), *c.expected);
        } else {
            try {
                f.setText(c.typed);
                ADD_FAILURE() << "accepted as " << f.asFloat();
            } catch (const DatabaseError &e) {
                EXPECT_EQ(e.category(), ErrorCategory::Validation);
                // The message repeats the typed text unchanged, blanks included, and says "broj"
                // for a Float field and "ceo broj" for a whole-number one.
                const std::string expected =
                    "Vrednost \"" + std::string(c.typed) + "\" nije " +
                    (f.dataType() == FieldType::Float ? "broj" : "ceo broj") + " (polje \"" +
                    f.displayLabel() + "\").";
                EXPECT_EQ(e.what(), expected);
            }
            EXPECT_DOUBLE_EQ(f.asFloat(), before);
        }
        // Each case starts again from the row as read; without the cancel the next edit would
        // begin with the value typed before.
        q->cancel();
    }
    // Once more to the end: the text is typed, posted and read back from the table as 1234.5.
    q->edit();
    q->fieldByName("amount").setText("1.234,5");
    q->post();
    EXPECT_EQ(scalar("SELECT amount FROM thing WHERE thingid = 1"), "1234.5");
}

// NaN and the infinities, bytes that are no UTF-8, and a date with trailing text: SQLite would
// store them and MariaDB refuse; both refuse them in the same words.
// Typed dates read as the editor's date reader reads them (the year of four digits), with a
// time after the date where the field has one; each is written as read.
TEST_P(QueryTest, TypedDatesReadAsTheEditorsDateReaderDoes)
{
    // A date alone in a DateTime field gets midnight, and a time without seconds gets ":00". A
    // Date field refuses a time. The leap day passes in 2024 and is refused in 2023.
    struct Case {
        const char *field, *typed;
        const char *expected; // as stored; null: refused
    } cases[] = {
        {"born", "5.3.2024", "2024-03-05"},
        {"born", " 05.03.2024. ", "2024-03-05"},
        {"born", "2024-03-05", "2024-03-05"},
        {"born", "29.2.2024", "2024-02-29"},
        {"born", "1.1.1", nullptr}, // the reader of the editor's dates refuses it too
        {"born", "1.1.0001", "0001-01-01"},
        {"born", "5.3.24", nullptr},
        {"born", "5.3.20245", nullptr},
        {"born", "005.3.2024", nullptr},
        {"born", "29.2.2023", nullptr},
        {"born", "5.3.2024 10:00", nullptr},
        {"seen", "5.3.2024 8:05", "2024-03-05 08:05:00"},
        {"seen", "05.03.2024. 10:20:30", "2024-03-05 10:20:30"},
        {"seen", "5.3.2024", "2024-03-05 00:00:00"},
        {"seen", "1.1.1 10:00", nullptr},
        {"seen", "5.3.2024 24:00", nullptr},
        {"seen", "5.3.2024 10", nullptr},
        {"seen", "5.3.2024 10:00:00:00", nullptr},
        {"seen", "5.3.2024 100:00", nullptr},
    };
    q->open();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- \"" + c.typed + "\"");
        q->first();
        q->edit();
        Field &f = q->fieldByName(c.field);
        const auto refused = errorOf([&] { f.setText(c.typed); });
        // Refused exactly when no stored form is expected: an accepted wrong date fails here, and
        // so does a refused right one.
        EXPECT_EQ(refused.has_value(), c.expected == nullptr);
        if (refused) {
            EXPECT_EQ(refused->message(), "Vrednost \"" + std::string(c.typed) +
                                              "\" nije ispravan datum (polje \"" +
                                              f.displayLabel() + "\").");
            // Ends the edit, so the next case can start from the first row without posting
            // anything.
            q->cancel();
            continue;
        }
        q->post();
        // Read from the table and not from the field, so the comparison is with what was stored. A
        // date equal to the one already there gives no change to write, and the check holds all
        // the same.
        EXPECT_EQ(scalar("SELECT " + std::string(c.field) + " FROM thing WHERE thingid = 1"),
                  c.expected);
    }
}

TEST_P(QueryTest, ValuesOneEngineWouldStoreAreRefusedOnBoth)
{
    const double inf = std::numeric_limits<double>::infinity();
    // These go in by setValue, the way code sets a value, and not by setText as typed input does.
    // The same Validation error must come from this side too.
    struct Case {
        const char *field;
        Value value;
        const char *message;
    } cases[] = {
        {"amount", std::nan(""), "Vrednost \"nan\" nije broj (polje \"Iznos\")."},
        {"amount", inf, "Vrednost \"inf\" nije broj (polje \"Iznos\")."},
        {"amount", -inf, "Vrednost \"-inf\" nije broj (polje \"Iznos\")."},
        {"name", "ab\xC3", "Polje \"Naziv\" sadrži neispravne znakove (tekst nije UTF-8)."},
        {"name", "\xC0\xAF",
         "Polje \"Naziv\" sadrži neispravne znakove (tekst nije UTF-8)."}, // overlong '/'
        {"name", "\xED\xA0\x80",
         "Polje \"Naziv\" sadrži neispravne znakove (tekst nije UTF-8)."}, // a surrogate
        {"born", "2024-01-01junk",
         "Vrednost \"2024-01-01junk\" nije ispravan datum (polje \"Datum\")."},
        {"born", "2024-01-01 junk",
         "Vrednost \"2024-01-01 junk\" nije ispravan datum (polje \"Datum\")."},
        {"born", "2024-01-0\xC3", "Vrednost \"2024-01-0?\" nije ispravan datum (polje \"Datum\")."},
        {"seen", "2024-01-01 10:00:00x",
         "Vrednost \"2024-01-01 10:00:00x\" nije ispravan datum (polje \"Viđeno\")."},
    };
    q->open();
    q->edit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // A copy taken before the attempt. The edit stays open through the whole loop, so a
        // refused value that slipped in would still be seen after the refusal.
        const Value before = q->fieldByName(c.field).value();
        try {
            q->fieldByName(c.field).setValue(c.value);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.category(), ErrorCategory::Validation);
            // The texts must match exactly. In the date that ends in a broken byte, the byte is
            // shown as "?", so the message itself remains valid UTF-8.
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(q->fieldByName(c.field).value(), before);
    }
    // A date with its time still gives the date, as before.
    q->fieldByName("born").setValue("2024-02-03 10:00:00");
    q->post();
    EXPECT_EQ(scalar("SELECT born FROM thing WHERE thingid = 1"), "2024-02-03");
    // The one NULL is gama's from the start. A NaN turned into NULL on its way to the table would
    // make it two.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE amount IS NULL"), "1");
}

// Rows changed in memory sort by their new values, also new rows and pending changes.
TEST_P(QueryTest, EditedRowsSortByTheirNewValues)
{
    // Reads the keys by position in the view, column 0 being thingid, so the current row does not
    // move while the order is checked.
    const auto order = [this] {
        std::vector<std::int64_t> ids;
        for (int r = 0; r < q->recordCount(); ++r)
            ids.push_back(q->valueAt(r, 0).asInt());
        return ids;
    };
    q->open();
    ASSERT_TRUE(q->locate("name", "beta"));
    q->edit();
    q->fieldByName("born").setText("1.1.2025");
    q->post();
    q->setSortedFields("born DESC, thingid DESC");
    // beta's new date, 2025-01-01, is the latest and puts it first. By the date as read,
    // 2023-12-31, it would be last.
    EXPECT_EQ(order(), (std::vector<std::int64_t>{2, 1, 4, 3}));
    EXPECT_EQ(q->fieldByName("name").asString(), "beta"); // the current row stays current

    q->close();
    // The old sort order is cleared so the second part starts from the plain order, in which the
    // first row after open is alfa.
    q->setSortedFields("");
    q->setCachedUpdates(true);
    q->open();
    q->edit();
    q->fieldByName("name").setString("Žuta"); // alfa, pending
    q->post();
    q->append();
    q->fieldByName("name").setString("čaša");
    q->post();
    q->setSortedFields("name");
    std::vector<std::string> names;
    for (q->first(); !q->eof(); q->next())
        names.push_back(q->fieldByName("name").asString());
    // Neither changed row is in the table yet, so this order comes from memory. č stands between b
    // and d, Ž comes last, and case plays no part.
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "čaša", "delta", "gama", "Žuta"}));
    q->setSortedFields("amount DESC");
    EXPECT_EQ(q->valueAt(0, 1).asText(), "delta");
    EXPECT_TRUE(q->valueAt(q->recordCount() - 1, 4).isNull()); // nulls last when descending
    // Ascending puts nulls first. gama and čaša both lack an amount, so the date decides:
    // descending, gama's date comes before čaša's missing one. Then follow 1.5, 2.25 and 10.
    q->setSortedFields("amount, born DESC, thingid DESC");     // reals and days too wide to pack
    std::vector<std::string> byAmount;
    for (int r = 0; r < q->recordCount(); ++r)
        byAmount.push_back(q->valueAt(r, 1).asText());
    EXPECT_EQ(byAmount, (std::vector<std::string>{"gama", "čaša", "Žuta", "beta", "delta"}));
}

// Inside an outer transaction a cached apply is part of it: its changes stay pending until the
// outer one commits, and stay pending when it rolls back.
TEST_P(QueryTest, CachedApplyInsideAnOuterTransactionEndsWithIt)
{
    q->setCachedUpdates(true);
    q->open();
    q->append();
    q->fieldByName("name").setString("nested");
    q->post();
    {
        // Left without a commit, the transaction rolls back when the block ends.
        Transaction outer(*rec);
        q->applyUpdates();
        // The apply has sent its statements, but the outer transaction can still take them back,
        // so the changes may not be counted as done.
        EXPECT_TRUE(q->updatesPending());
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE name = 'nested'"), "0");
    EXPECT_TRUE(q->updatesPending());
    ASSERT_TRUE(q->locate("name", "nested"));
    // The key the insert received inside the transaction is gone with it; the next apply inserts
    // the row again and gets its own.
    EXPECT_TRUE(q->fieldByName("thingid").isNull());
    {
        Transaction outer(*rec);
        q->applyUpdates();
        // This time the outer transaction commits, and that commit, not the apply, clears the
        // pending changes and leaves the key in the row.
        outer.commit();
    }
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(scalar("SELECT thingid FROM thing WHERE name = 'nested'"),
              q->fieldByName("thingid").asString());
}

// What a transaction that rolls back wrote live goes back in the dataset too: a new row is
// again unwritten, in insert, with its input and without the key it got; an edited row is
// again in edit with its input; a deleted row is back; cached changes made inside are undone
// and what was pending before stays pending; the current row is where it was.
TEST_P(QueryTest, ARolledBackTransactionPutsTheDatasetBackAsItWas)
{
    q->open();
    q->setRecNo(2);
    q->append();
    q->fieldByName("name").setString("novi");
    q->fieldByName("amount").setFloat(5);
    {
        Transaction t(*rec);
        q->post(); // written, with its key
        ASSERT_FALSE(q->fieldByName("thingid").isNull());
        // A second write to the same new row inside the transaction. The rollback must go back
        // past it, to the 5 typed before the first post and not to the 6.
        q->edit();
        q->fieldByName("amount").setFloat(6);
        q->post();
        q->first();
        q->deleteRecord(); // "alfa", deleted live
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing"), "4");
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_TRUE(q->fieldByName("thingid").isNull()) << "the key of a rolled-back insert is gone";
    EXPECT_EQ(q->fieldByName("name").asString(), "novi");
    EXPECT_DOUBLE_EQ(q->fieldByName("amount").asFloat(), 5);
    // Four stored rows, alfa among them again, and the new row that is still unwritten.
    EXPECT_EQ(q->recordCount(), 5);
    q->post(); // written now, once
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE name = 'novi'"), "1");
    EXPECT_EQ(scalar("SELECT thingid FROM thing WHERE name = 'novi'"),
              q->fieldByName("thingid").asString());
    // Shows the row back in the dataset as well as in the table; it is also the row edited next.
    ASSERT_TRUE(q->locate("name", "alfa")) << "the row deleted inside is back";

    // An edited row whose update rolls back is in edit again, with what the user typed.
    q->edit();
    q->fieldByName("name").setString("alfa2");
    {
        Transaction t(*rec);
        q->post();
    }
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName("name").asString(), "alfa2");
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = 1"), "alfa");
    // Cancelling now returns to "alfa": the rollback has to restore both the typed text and,
    // beneath it, the values as read.
    q->cancel();
    EXPECT_EQ(q->fieldByName("name").asString(), "alfa") << "the row as read is kept too";

    // Committed, nothing goes back.
    q->edit();
    q->fieldByName("name").setString("alfa3");
    {
        // The same steps with a commit: the dataset stays in Browse with the new name, and the end
        // of the block undoes nothing.
        Transaction t(*rec);
        q->post();
        t.commit();
    }
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->fieldByName("name").asString(), "alfa3");
    EXPECT_EQ(scalar("SELECT name FROM thing WHERE thingid = 1"), "alfa3");
}

// A new row whose earlier insert was stored, though the caller never learned it, takes that
// stored row: no statement runs, the row is in edit with its input and the stored key, and the
// next post writes what the input changed since. Inside a transaction that rolls back, it is
// the new row with its input again.
TEST_P(QueryTest, ANewRowTakesTheRowItsLostInsertStored)
{
    q->open();
    q->append();
    q->fieldByName("name").setString("novi");
    q->fieldByName("amount").setFloat(5);
    // Stands for the insert that was stored without an answer. It goes through `db`, so the
    // recorder does not see it, and its amount of 4 differs from the typed 5 on purpose of the
    // checks below.
    db->execute("INSERT INTO thing (thingid, name, amount) VALUES (9, 'novi', 4)");
    // Gives the stored cells in the order of the dataset's fields, as takeStoredRow is called with
    // them here. The table has no ownername, so the select supplies a NULL under that name.
    const auto stored = [&] {
        Statement st(*db, "SELECT t.*, NULL AS ownername FROM thing AS t WHERE thingid = 9");
        st.open();
        std::vector<Value> cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells.push_back(st.value(q->field(i).fieldName()));
        return cells;
    };
    {
        Transaction t(*rec);
        q->takeStoredRow(stored());
        EXPECT_EQ(q->state(), DataSetState::Edit);
    }
    // The rollback undoes the takeover too: the row is new again, without the key 9, and still has
    // the typed amount.
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_TRUE(q->fieldByName("thingid").isNull());
    EXPECT_DOUBLE_EQ(q->fieldByName("amount").asFloat(), 5);

    q->takeStoredRow(stored());
    // Taking over the row sent nothing; the recorder is still empty after both calls.
    EXPECT_EQ(rec->writes, std::vector<std::string>{});
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName("thingid").asLargeInt(), 9);
    EXPECT_EQ(q->fieldByName("name").asString(), "novi");
    EXPECT_DOUBLE_EQ(q->fieldByName("amount").asFloat(), 5) << "the input stays";
    q->post();
    // The typed name equals the stored one and is left out. The amount differs, 5 against 4, so
    // the post is an UPDATE of that column by key 9 and not a second INSERT.
    EXPECT_EQ(rec->writes,
              std::vector<std::string>{"UPDATE thing SET amount = ? WHERE thingid = ?"});
    EXPECT_EQ(scalar("SELECT amount FROM thing WHERE thingid = 9"), "5");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE name = 'novi'"), "1");
    EXPECT_EQ(q->recordCount(), 5);
    // After the post the row is a stored one like the others, so the call must be refused.
    EXPECT_TRUE(errorOf([&] { q->takeStoredRow(stored()); }).has_value())
        << "only a new row takes a stored one";
}

// The key of a parent written just now goes into the rows that have none, stored (beta) and
// new alike, and into no other; the next apply writes them; a rollback takes it back.
TEST_P(QueryTest, FillUnsetLinksTheRowsWithoutAValueAndApplyWritesThem)
{
    q->setCachedUpdates(true);
    q->open();
    q->append();
    q->fieldByName("name").setString("novi");
    q->post();
    q->append();
    q->fieldByName("name").setString("nula");
    // An ownerid of 0 counts as unset, just as NULL does, so this row too must receive the
    // parent's key.
    q->fieldByName("ownerid").setInteger(0);
    q->post();
    // The reference follows the current row: after each locate() it gives that row's ownerid.
    Field &owner = q->fieldByName("ownerid");
    {
        Transaction undone(*rec);
        q->fillUnset(owner, Value(9));
    }
    for (const char *name : {"beta", "novi", "nula"}) {
        ASSERT_TRUE(q->locate("name", name));
        // Back to what each row had: NULL for beta and novi, 0 for nula, and no 9 anywhere.
        EXPECT_TRUE(owner.isNull() || owner.asLargeInt() == 0) << name << ": rolled back";
    }
    q->fillUnset(owner, Value(2));
    q->applyUpdates();
    EXPECT_FALSE(q->updatesPending());
    // delta had owner 2 from the start, and the three unset rows join it. alfa and gama keep owner
    // 1, since a value already there is not replaced.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE ownerid = 2"), "4")
        << "delta, and beta, novi, nula";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing WHERE ownerid = 1"), "2") << "alfa, gama kept";

    Query live(rec.get());
    live.setSql({"SELECT * FROM thing"});
    live.open();
    // This dataset is not in cached mode, so there is no later apply to write the links, and the
    // call is refused.
    EXPECT_THROW(live.fillUnset(live.fieldByName("ownerid"), Value(3)), DatabaseError);
}

TEST_P(QueryTest, ARolledBackTransactionUndoesCachedChangesMadeInsideIt)
{
    q->setCachedUpdates(true);
    q->open();
    for (const char *name : {"prvi", "drugi"}) {
        q->append();
        q->fieldByName("name").setString(name);
        q->fieldByName("ownerid").setInteger(0);
        q->post();
    }
    // Row 2 is beta. Its edit is left open so that it is first posted inside the transaction, by
    // the move to the first row.
    q->setRecNo(2);
    q->edit();
    q->fieldByName("name").setString("ušla"); // still in edit when the work begins
    {
        Transaction outer(*rec);
        Field &owner = q->fieldByName("ownerid");
        for (q->first(); !q->eof(); q->next()) { // posts the edited row first
            if (owner.asLargeInt() == 0) {
                q->edit();
                owner.setInteger(77);
                q->post();
            }
        }
        q->append();
        q->fieldByName("name").setString("treći");
        q->post();
        {
            // A transaction within the outer one. Its commit settles nothing by itself: alfa,
            // deleted here, must come back when the outer one rolls back.
            Transaction inner(*rec);
            q->first();
            q->deleteRecord();
            inner.commit(); // goes with the outer one
        }
        // The changes are even sent to the database before the outer block ends without a commit,
        // so both the table and the dataset have to go back.
        q->applyUpdates();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing"), "4");
    // "prvi" and "drugi" were pending before the transaction began, so they stay pending after it.
    EXPECT_TRUE(q->updatesPending());
    // The state from before the block is back whole: row 2 is current and in edit with its typed
    // text, although the loop had posted it and moved on.
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(q->fieldByName("name").asString(), "ušla");
    q->post();
    // The four stored rows with "prvi" and "drugi". The third new row was made inside the block
    // and is gone.
    EXPECT_EQ(q->recordCount(), 6);
    EXPECT_FALSE(q->locate("name", "treći"));
    EXPECT_TRUE(q->locate("name", "alfa"));
    ASSERT_TRUE(q->locate("name", "prvi"));
    EXPECT_EQ(q->fieldByName("ownerid").asLargeInt(), 0) << "the link made inside is undone";

    // A savepoint that rolls back undoes its own part alone.
    {
        Transaction outer(*rec);
        q->edit();
        q->fieldByName("ownerid").setInteger(1);
        q->post();
        {
            // The inner block ends without a commit and takes back only the 2. The 1 set in the
            // outer block stays and is what the apply writes.
            Transaction inner(*rec);
            q->edit();
            q->fieldByName("ownerid").setInteger(2);
            q->post();
        }
        EXPECT_EQ(q->fieldByName("ownerid").asLargeInt(), 1);
        q->applyUpdates();
        outer.commit();
    }
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(scalar("SELECT ownerid FROM thing WHERE name = 'prvi'"), "1");
    // Now the outer transaction commits, so both new rows reach the table beside the four it had.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM thing"), "6");
}

// Runs each test once for each dialect, with the engine in the test's name. Where no MariaDB
// server is configured, SetUp skips that half instead of failing it.
INSTANTIATE_TEST_SUITE_P(Engines, QueryTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
