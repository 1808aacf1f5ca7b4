// The transport data module on both engines: new-row rules, number checks, texts, lookups,
// options and numbering over the database.

#include <algorithm>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/Statement.h"
#include "host/CommonResourceString.h"
#include "host/DBIniFile.h"
#include "schema/ConsoleSchema.h"
#include "shell/TransportRegistration.h"
#include "support/FakeConsole.h"
#include "support/TestDatabases.h"
#include "widgets/MessageDialogs.h"

using namespace dataset;
using namespace transport;
using testing_support::ConsoleModule;

namespace {

// Gives every case an empty database of the engine under test, holding one employee, one user and
// two vehicles, with a fake console as the global one and a data module joined to both. Errands
// are not seeded: cases add them with addErrand, which goes round the module, or through the
// module's own query.
class TransportDMTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        // GTEST_SKIP returns from SetUp, and the case body does not run. TearDown still does, so
        // it has to cope with dm being null.
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        korvel::createConsoleSchema(*db);
        testing_support::executeScript(*db, R"(
INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić');
INSERT INTO user (userid, username, firstname, lastname) VALUES (7, 'milica', 'Milica', 'Šević');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (1, 'y', 'BG', '123-AB', 'Zoran Đukić', 'Volvo', 1, 1, 1), (2, 'n', 'NS', '9-ŠĐ', 'x', 'MAN', 1, 1, 1);
)");
        console = new testing_support::FakeConsole;
        console->security().connection = db.get();
        // The same id and name as the user row inserted above, so a new errand's dispatcher refers
        // to an existing user.
        console->security().signedInUser = korvel::TUserDesc{7, "Milica", "Šević"};
        GlobalConsole = console;
        dm = std::make_unique<TTransportDM>();
        // The module needs its connection before LoadOptions, which reads the stored options
        // through it. On this fresh database nothing is stored, so the default number pattern
        // applies.
        dm->SetZConnection(db.get());
        dm->LoadOptions();
    }
    void TearDown() override
    {
        // The module goes first, while the console and the connection it uses still exist.
        dm.reset();
        GlobalConsole = nullptr;
    }

    // Inserts with plain SQL, so none of the module's checks or new-row rules run. That lets a
    // case store rows as another workstation would, or rows the module would refuse.
    void addErrand(const std::string &number, const std::string &date, const char *status = "a",
                   int vehicle = 1)
    {
        Statement st(
            *db,
            "INSERT INTO transporterrand (number, transporterranddate, transportrelation, status, "
            "employeeid, vehicleid) VALUES (:n, :d, 'Beograd - Beč', :s, 1, :v)");
        st.bind("n", number).bind("d", date).bind("s", status).bind("v", vehicle);
        st.execute();
    }
    // With no condition the list opens empty, which is enough for appending. Cases that look at
    // stored errands pass a WHERE clause.
    void openErrands(const std::string &condition = "")
    {
        dm->TransportErrandZQ.close();
        dm->TransportErrandZQ.setSql(TTransportDM::TransportErrandSQL(condition));
        dm->TransportErrandZQ.open();
    }
    // A new errand with everything required but its number.
    void appendErrand()
    {
        // The vehicle is set twice, as an id and as text, because the required check looks at the
        // text field "vehicle"; other cases clear just that field to provoke its error.
        Query &q = dm->TransportErrandZQ;
        q.append();
        q.fieldByName("transportrelation").setString("Niš - Skoplje");
        q.fieldByName("employeeid").setInteger(1);
        q.fieldByName("vehicleid").setInteger(1);
        q.fieldByName("vehicle").setString("BG 123-AB");
    }
    // Turns the outcome of a post into text that can be compared: empty when the row was stored,
    // otherwise the message. Other exception types pass through and fail the case.
    std::string postError()
    {
        try {
            dm->TransportErrandZQ.post();
            return "";
        } catch (const DatabaseError &e) {
            return e.what();
        }
    }

    // Declared first and so destroyed last, after the module and the console that hold a plain
    // pointer to it.
    std::unique_ptr<Connection> db;
    korvel::IRef<testing_support::FakeConsole> console;
    std::unique_ptr<TTransportDM> dm;
};

// Goes through three states of the security module, and they leave different traces in the row: a
// signed-in user gives id and name, a refusal gives -1 and an empty name, and an absent module
// leaves both fields null.
TEST_P(TransportDMTest, NewErrandTakesTodayActiveAndTheSignedInDispatcher)
{
    openErrands();
    EXPECT_EQ(dm->TransportErrandZQ.recordCount(), 0); // the query at rest selects id -1
    appendErrand();
    Query &q = dm->TransportErrandZQ;
    EXPECT_EQ(q.fieldByName("transporterranddate").asString(), toIsoDate(today()));
    EXPECT_EQ(q.fieldByName("status").asString(), "a");
    EXPECT_EQ(q.fieldByName("userid").asInteger(), 7);
    EXPECT_EQ(q.fieldByName("username").asString(), "Milica Šević");
    // One append makes exactly one lookup, and that lookup asks for the signed-in user rather than
    // for an id.
    ASSERT_EQ(console->security().findUserCalls.size(), 1u);
    EXPECT_FALSE(console->security().findUserCalls[0].byId);
    q.cancel();

    console->security().signedInUser.reset(); // the security module refuses
    appendErrand();
    EXPECT_EQ(q.fieldByName("userid").asInteger(), -1);
    EXPECT_EQ(q.fieldByName("username").asString(), "");
    q.cancel();

    console->setPresent(ConsoleModule::Security, false); // no security module at all
    appendErrand();
    EXPECT_TRUE(q.fieldByName("userid").isNull());
    EXPECT_TRUE(q.fieldByName("username").isNull());
    q.cancel();
}

// User 9 is not the signed-in user, who is 7, so the result shows that the id passed in was used.
// Passing false as the last argument is what makes the lookup go by id.
TEST_P(TransportDMTest, GetUserByIdAsksForThatUser)
{
    console->security().users = {korvel::TUserDesc{9, "Petar", "Čolić"}};
    std::int32_t id = 9;
    std::string name;
    EXPECT_TRUE(dm->GetUser(id, name, false));
    EXPECT_EQ(id, 9);
    EXPECT_EQ(name, "Petar Čolić");
    EXPECT_TRUE(console->security().findUserCalls.back().byId);
}

TEST_P(TransportDMTest, NumbersAreTrimmedAndMustBeUnique)
{
    addErrand("0001/24", "2024-01-10");
    addErrand("0002/24", "2024-01-11");
    openErrands("WHERE te.transporterrandid > 0");
    Query &q = dm->TransportErrandZQ;

    appendErrand();
    // Blanks in front and a blank and a tab behind: both ends are trimmed before the row is
    // stored.
    q.fieldByName("number").setString("  0003/24 \t");
    EXPECT_EQ(postError(), "");
    EXPECT_EQ(q.fieldByName("number").asString(), "0003/24");

    struct Case {
        const char *number;
        const char *error;
    } fresh[] = {
        {"   ", "Polje \"Broj\" mora biti popunjeno."},
        {"0001/24", "Vrednost polja \"Broj\" (\"0001/24\") već postoji u bazi; upišite drugu."},
        {" 0002/24", "Vrednost polja \"Broj\" (\"0002/24\") već postoji u bazi; upišite drugu."},
    };
    // The blank number is trimmed to nothing and counts as missing. " 0002/24" is trimmed before
    // the comparison, so it is found to be taken, and the message quotes it without the blank.
    // After a refusal the row is still being inserted, so it must be cancelled before the next
    // append.
    for (const Case &c : fresh) {
        appendErrand();
        q.fieldByName("number").setString(c.number);
        EXPECT_EQ(postError(), c.error) << c.number;
        EXPECT_EQ(q.state(), DataSetState::Insert);
        q.cancel();
    }

    // An existing errand keeps its own number, and may not take another's.
    ASSERT_TRUE(q.locate("number", "0001/24"));
    // The number is left alone here, so the uniqueness check has to leave the row itself out;
    // otherwise no stored errand could be edited.
    q.edit();
    q.fieldByName("transportrelation").setString("Beograd - Prag");
    EXPECT_EQ(postError(), "");
    q.edit();
    q.fieldByName("number").setString("0002/24");
    EXPECT_EQ(postError(),
              "Vrednost polja \"Broj\" (\"0002/24\") već postoji u bazi; upišite drugu.");
    q.cancel();
}

// The index must go first, or the second addErrand would be refused. MariaDB wants the table named
// in DROP INDEX, and SQLite does not accept it.
TEST_P(TransportDMTest, ANumberHeldTwiceFailsForEveryHolder)
{
    // Numbers stored before the unique index existed: neither holder may keep it.
    db->execute(GetParam() == Dialect::SQLite
                    ? "DROP INDEX transporterrand_number"
                    : "DROP INDEX transporterrand_number ON transporterrand");
    addErrand("7/24", "2024-01-10");
    addErrand("7/24", "2024-01-11");
    openErrands("WHERE te.transporterrandid > 0");
    // Only the goods change, yet the post is refused: the number is checked on every save, not
    // just when it was edited.
    dm->TransportErrandZQ.edit();
    dm->TransportErrandZQ.fieldByName("goods").setString("Drvo");
    EXPECT_EQ(postError(), "Vrednost polja \"Broj\" (\"7/24\") već postoji u bazi; upišite drugu.");
}

// The status part reads display texts from stored letters; the ownership part goes both ways, from
// the stored value to its caption and from typed text back to a boolean.
TEST_P(TransportDMTest, StatusAndOwnershipTexts)
{
    openErrands();
    // This reference is taken once and used again after openErrands has closed and reopened the
    // query, so the field object has to outlast a change of the SQL.
    dataset::Field &status = dm->TransportErrandZQ.fieldByName("status");
    EXPECT_EQ(status.displayText(), ""); // an empty list
    addErrand("1", "2024-01-01", "a");
    addErrand("2", "2024-01-02", "z");
    // The capital letter is no known status. It shows as an empty text, so the match depends on
    // case.
    addErrand("3", "2024-01-03", "Z");
    openErrands("WHERE te.transporterrandid > 0 ORDER BY te.number");
    std::vector<std::string> texts;
    for (dm->TransportErrandZQ.first(); !dm->TransportErrandZQ.eof(); dm->TransportErrandZQ.next())
        texts.push_back(status.displayText());
    EXPECT_EQ(texts, (std::vector<std::string>{korvel::_ERRAND_STATUS_ACTIVE_CAPTION,
                                               korvel::_ERRAND_STATUS_CLOSED_CAPTION, ""}));

    Query &v = dm->VehicleZQ;
    v.open();
    dataset::Field &our = v.fieldByName("our");
    ASSERT_TRUE(v.locate("registrationarea", "NS"));
    EXPECT_EQ(our.displayText(), korvel::_NO_CAP);
    // Only the exact yes caption sets the field; a different case or an extra blank reads as no.
    // The row holds 'n' and every edit is cancelled, so each text starts from the same stored
    // value.
    for (const auto &[text, expected] :
         std::vector<std::pair<std::string, bool>>{{korvel::_YES_CAP, true},
                                                   {"da", false},
                                                   {" Da", false},
                                                   {"Da ", false},
                                                   {korvel::_NO_CAP, false}}) {
        v.edit();
        our.setText(text);
        EXPECT_EQ(our.asBoolean(), expected) << text;
        v.cancel();
    }
    v.append();
    EXPECT_TRUE(our.asBoolean()); // a new vehicle is the firm's own
    EXPECT_EQ(our.displayText(), korvel::_YES_CAP);
    v.cancel();
}

// Vehicle 1 gets two active errands on its latest active date, an older active one and a newer
// closed one, while vehicle 2 has a still later one. The answer must be number 3: closed errands
// and other vehicles do not count, the latest date wins, and between equal dates the errand stored
// last.
TEST_P(TransportDMTest, ActiveErrandOfAVehicle)
{
    EXPECT_EQ(dm->GetActiveVehicleTransportErrandID(1), 0);
    addErrand("1", "2024-03-01");
    addErrand("2", "2024-03-05");
    addErrand("3", "2024-03-05");
    addErrand("4", "2024-03-09", "z");
    addErrand("5", "2024-03-20", "a", 2);
    Statement id(*db, "SELECT transporterrandid FROM transporterrand WHERE number = '3'");
    id.open();
    EXPECT_EQ(dm->GetActiveVehicleTransportErrandID(1), id.value(0).asInt());
    // This closes the only errand of vehicle 2, and 0 again means that there is none.
    db->execute("UPDATE transporterrand SET status = 'z' WHERE vehicleid = 2");
    EXPECT_EQ(dm->GetActiveVehicleTransportErrandID(2), 0);
}

// The counter in the pattern decides which errands are counted: {g} those of the date's year, {m}
// of its month, {d} of its day. The proposal is that count plus one, printed with one digit for
// each counter mark.
TEST_P(TransportDMTest, NumberingCountsThePeriodOfTheDate)
{
    EXPECT_EQ(dm->TranErrNumFmt, "{g}{g}{g}{g}/yy"); // the default, nothing stored
    // The dates sit on the edges of years and months to catch a period that is one day too long or
    // too short. The numbers start with "x", so they never equal a proposal and only the count
    // matters.
    for (const char *d :
         {"2023-12-31", "2024-01-01", "2024-02-29", "2024-03-01", "2024-12-31", "2025-01-01"})
        addErrand(std::string("x") + d, d);
    // Four of the stored dates fall in 2024, so the proposal is 4 + 1, printed as 0005/24. For
    // 2023 there is one, which gives 0002/23.
    const TDateTime leapDay = encodeDate(2024, 2, 29);
    EXPECT_EQ(dm->GetTransportErrandNum(leapDay), "0005/24");
    EXPECT_EQ(dm->GetTransportErrandNum(leapDay), "0005/24"); // proposed, not reserved
    EXPECT_EQ(dm->GetTransportErrandNum(encodeDate(2023, 12, 31)), "0002/23");

    korvel::TDBIniFile ini(*db);
    ini.WriteString("TransportErrand", "TranErrNumFmt", "{m}{m}.mm.yyyy");
    EXPECT_EQ(dm->GetTransportErrandNum(leapDay), "0005/24"); // the cache holds until reread
    dm->LoadOptions();
    // February 2024 holds one errand, so the count part is 02, followed by the month and the year.
    // March also holds one and gives 02.03.2024.
    EXPECT_EQ(dm->GetTransportErrandNum(leapDay), "02.02.2024");
    EXPECT_EQ(dm->GetTransportErrandNum(encodeDate(2024, 3, 31)), "02.03.2024");
    // Counts a single day: 31 December 2024 has one errand, so the next is 2, and dd prints the
    // day.
    dm->TranErrNumFmt = "{d}-dd";
    EXPECT_EQ(dm->GetTransportErrandNum(encodeDate(2024, 12, 31)), "2-31");
    // A pattern without a counter cannot number anything, so the proposal is empty.
    dm->TranErrNumFmt = "PN/yy";
    EXPECT_EQ(dm->GetTransportErrandNum(leapDay), "");
}

// The count alone may point at a number already in use, after deletions or typed numbers, so the
// search starts at count plus one and moves up until a number is free. Gaps below that start are
// not filled.
TEST_P(TransportDMTest, ProposalIsTheFirstFreeNumberFromCountPlusOne)
{
    struct Stored {
        const char *number;
        const char *date;
    };
    // The errands in stored are inserted first and those in deleted are then removed by number, so
    // the count can fall below the highest number in use.
    struct Case {
        const char *name;
        std::vector<Stored> stored;
        std::vector<const char *> deleted;
        const char *pattern;
        TDateTime date;
        const char *expected;
    };
    const TDateTime march = encodeDate(2024, 3, 5);
    // In the first case two errands give 3, which is free although 0005/24 exists. After one
    // deletion, 2 + 1 = 3 is taken and 4 is proposed. After two deletions, 4 + 1 = 5 and then 6
    // are taken, so 7 is. December counts only b and c, which gives 03. In the last case the text
    // is the same for every count, so the search must end and return it even though it is taken.
    const Case cases[] = {
        {"count plus one is free",
         {{"0001/24", "2024-01-02"}, {"0005/24", "2024-01-03"}},
         {},
         "{g}{g}{g}{g}/yy",
         march,
         "0003/24"},
        {"after a deletion",
         {{"0001/24", "2024-01-02"}, {"0002/24", "2024-01-03"}, {"0003/24", "2024-01-04"}},
         {"0002/24"},
         "{g}{g}{g}{g}/yy",
         march,
         "0004/24"},
        {"after two deletions and a typed number",
         {{"0001/24", "2024-01-02"},
          {"0002/24", "2024-01-03"},
          {"0003/24", "2024-01-04"},
          {"0004/24", "2024-01-05"},
          {"0005/24", "2024-01-06"},
          {"0006/24", "2024-02-01"}},
         {"0002/24", "0003/24"},
         "{g}{g}{g}{g}/yy",
         march,
         "0007/24"},
        {"December with a monthly pattern",
         {{"a", "2024-11-30"}, {"b", "2024-12-01"}, {"c", "2024-12-31"}, {"d", "2025-01-01"}},
         {},
         "{m}{m}/mm.yy",
         encodeDate(2024, 12, 31),
         "03/12.24"},
        {"a pattern that prints no count", {{"0-24", "2024-01-02"}}, {}, "'{g}'-yy", march, "0-24"},
    };
    for (const Case &c : cases) {
        // Each case counts from an empty table, and numbers of an earlier case would clash with
        // the unique index.
        db->execute("DELETE FROM transporterrand");
        for (const Stored &s : c.stored)
            addErrand(s.number, s.date);
        for (const char *number : c.deleted) {
            Statement del(*db, "DELETE FROM transporterrand WHERE number = :n");
            del.bind("n", number).execute();
        }
        dm->TranErrNumFmt = c.pattern;
        EXPECT_EQ(dm->GetTransportErrandNum(c.date), c.expected) << c.name;
    }
}

// The row breaks two rules at once, a taken number and an empty vehicle, and one message comes
// back. This fixes the order of the checks, so that the number is reported first.
TEST_P(TransportDMTest, ValidatorTestsTheNumberBeforeTheVehicle)
{
    addErrand("0001/24", "2024-01-10");
    openErrands();
    appendErrand();
    dm->TransportErrandZQ.fieldByName("vehicle").clear();
    dm->TransportErrandZQ.fieldByName("number").setString("0001/24");
    EXPECT_EQ(postError(),
              "Vrednost polja \"Broj\" (\"0001/24\") već postoji u bazi; upišite drugu.");
    dm->TransportErrandZQ.cancel();
}

// PostNewTransportErrand takes the proposal the form was given. When that number turns out to be
// taken, it finds the next free one, stores the row under it and returns it, so that the caller
// can tell the user. Both ways of losing the race must end alike.
TEST_P(TransportDMTest, ANewErrandWhoseProposalWasTakenMeanwhileGetsTheNextFreeNumber)
{
    // Another workstation stores the proposal before this save checks it, or after the
    // check and before the insert (then the unique index refuses it).
    enum class Taken { BeforeTheCheck, BeforeTheInsert };
    for (const Taken taken : {Taken::BeforeTheCheck, Taken::BeforeTheInsert}) {
        db->execute("DELETE FROM transporterrand");
        addErrand("0001/24", "2024-01-10");
        openErrands();
        appendErrand();
        Query &q = dm->TransportErrandZQ;
        // A new row carries today's date, while the numbers here belong to 2024, so the date is
        // set to match them.
        q.fieldByName("transporterranddate").setDateTime(encodeDate(2024, 3, 5));
        const std::string proposal = dm->GetTransportErrandNum(encodeDate(2024, 3, 5));
        ASSERT_EQ(proposal, "0002/24");
        q.fieldByName("number").setString(proposal);
        // Kept so that the replacement can still run the module's own check, and so that it can be
        // put back afterwards.
        const DataSetEvent rule = q.beforePost;
        int posts = 0;
        if (taken == Taken::BeforeTheCheck)
            addErrand(proposal, "2024-03-05");
        else
            q.beforePost = [&](Query &dataSet) {
                rule(dataSet);
                // The rule has already passed when the rival row is stored, so only the unique
                // index can refuse the insert. This is done on the first post alone: on the retry
                // the same number would clash with the rival's own row.
                if (posts++ == 0)
                    addErrand(proposal, "2024-03-05");
            };
        // The rival's row makes two errands in 2024, so the next number is 2 + 1 = 3.
        EXPECT_EQ(dm->PostNewTransportErrand(proposal), "0003/24");
        // The replacement refers to locals of this loop pass and must not stay on the query after
        // they are gone.
        q.beforePost = rule;
        EXPECT_EQ(q.state(), DataSetState::Browse);
        EXPECT_EQ(q.fieldByName("number").asString(), "0003/24");
        // Asks the database itself, since the field would show the new number even if the row had
        // not been stored.
        Statement stored(*db, "SELECT COUNT(*) FROM transporterrand WHERE number = '0003/24'");
        stored.open();
        EXPECT_EQ(stored.value(0).asInt(), 1);
    }
}

TEST_P(TransportDMTest, PostNewErrandKeepsTypedNumbersAndOtherRefusals)
{
    addErrand("0001/24", "2024-01-10");
    openErrands();
    Query &q = dm->TransportErrandZQ;
    Field &number = q.fieldByName("number");
    const auto refusal = [&](const std::string &proposal) -> std::string {
        try {
            dm->PostNewTransportErrand(proposal);
            return "";
        } catch (const DatabaseError &e) {
            return e.what();
        }
    };

    // A free proposal is stored as it is.
    appendErrand();
    number.setString("0002/24");
    EXPECT_EQ(dm->PostNewTransportErrand("0002/24"), "");
    EXPECT_EQ(number.asString(), "0002/24");

    // A number the user typed over the proposal stays refused, and stays.
    appendErrand();
    number.setString("0001/24");
    EXPECT_EQ(refusal("0003/24"),
              "Vrednost polja \"Broj\" (\"0001/24\") već postoji u bazi; upišite drugu.");
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(number.asString(), "0001/24");
    q.cancel();

    // So it does while the proposal it replaced is stored elsewhere meanwhile: the typed
    // number is not swapped for the next free one.
    appendErrand();
    number.setString("0001/24");
    addErrand("0007/24", "2024-03-05");
    EXPECT_EQ(refusal("0007/24"),
              "Vrednost polja \"Broj\" (\"0001/24\") već postoji u bazi; upišite drugu.");
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(number.asString(), "0001/24");
    q.cancel();

    // A taken proposal on a row that fails for another reason: that reason is said and the
    // proposal stays, so that the next save steps on again and says so.
    appendErrand();
    q.fieldByName("transporterranddate").setDateTime(encodeDate(2024, 3, 5));
    q.fieldByName("vehicle").clear();
    number.setString("0002/24");
    EXPECT_EQ(refusal("0002/24"), "Polje \"Vozilo\" mora biti popunjeno.");
    EXPECT_EQ(number.asString(), "0002/24");
    q.fieldByName("vehicle").setString("BG 123-AB");
    EXPECT_EQ(dm->PostNewTransportErrand("0002/24"), "0003/24");
}

// An unsaved errand has no id yet, so its items are opened with the parameter 0, and an appended
// item must carry that same 0 as its errand.
TEST_P(TransportDMTest, ItemsOfANewErrandCarryIdZeroUntilSaved)
{
    openErrands();
    appendErrand();
    Query &items = dm->TransportErrandItemZQ;
    items.setParam("IDTransportErrand", 0);
    items.open();
    items.append();
    EXPECT_EQ(items.fieldByName("transporterrandid").asInteger(), 0);
    items.cancel();
    dm->TransportErrandZQ.cancel();
}

// A product's quantity may not be 0; 1, a fraction and what the user corrects it to are taken.
TEST_P(TransportDMTest, AProductPostedWithQuantityZeroIsRefused)
{
    addErrand("1", "2024-01-01");
    db->execute("INSERT INTO product (productid, name, price) VALUES (1, 'Palete', 10)");
    openErrands();
    Query &p = dm->TransportErrandProductZQ;
    p.setParam("idtransporterrand",
               dm->TransportErrandZQ.fieldByName("transporterrandid").asLargeInt());
    p.open();
    const struct {
        double quantity;
        bool taken;
    } cases[] = {{0, false}, {1, true}, {2.5, true}, {-0.0, false}};
    int sort = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        p.append();
        p.fieldByName("productid").setInteger(1);
        p.fieldByName("productname").setString("Palete");
        p.fieldByName("price").setFloat(10);
        p.fieldByName("sort").setInteger(sort + 1);
        p.fieldByName("quantity").setFloat(c.quantity);
        const auto refused = testing_support::errorOf([&] { p.post(); });
        EXPECT_EQ(!refused, c.taken);
        if (refused) {
            EXPECT_EQ(refused->message(), "Polje \"Količina\" nema ispravnu vrednost.");
            EXPECT_EQ(p.state(), DataSetState::Insert) << "the row keeps its input";
            p.cancel();
            continue;
        }
        ++sort;
    }
    p.applyUpdates();
    Statement stored(*db, "SELECT COUNT(*), SUM(quantity) FROM transporterrandproduct");
    stored.open();
    EXPECT_EQ(stored.value(0).asInt(), 2);
    EXPECT_DOUBLE_EQ(stored.value(1).asDouble(), 3.5);
}

// The sort values of an errand's products are to run from 1 without gaps. With 1, 2, 3, 4 stored,
// deleting 2 leaves 1, 3, 4, and the later ones must move down to 1, 2, 3.
TEST_P(TransportDMTest, DeletingAProductClosesTheGapInItsOrder)
{
    addErrand("1", "2024-01-01");
    // The product refers to a tax and the errand's product rows refer to the product, so they are
    // inserted in this order.
    db->execute("INSERT INTO tax (taxid, name, value) VALUES (1, 'PDV', 20)");
    db->execute("INSERT INTO product (productid, name, price, taxid) VALUES (1, 'Palete', 10, 1)");
    Statement id(*db, "SELECT transporterrandid FROM transporterrand");
    id.open();
    const std::int64_t errand = id.value(0).asInt();
    openErrands("WHERE te.transporterrandid = " + std::to_string(errand));
    Query &p = dm->TransportErrandProductZQ;
    p.setParam("idtransporterrand", errand);
    // The list as the editor shows it, and sorted otherwise: the gap closes either way.
    for (const char *order : {"sort", "sort DESC"}) {
        // The second pass needs the same four rows again, because the first has deleted and
        // renumbered its own.
        db->execute("DELETE FROM transporterrandproduct");
        for (int sort = 1; sort <= 4; ++sort) {
            Statement st(*db, "INSERT INTO transporterrandproduct (transporterrandid, productid, "
                              "quantity, price, "
                              "sort) VALUES (:e, 1, 1, 10, :s)");
            st.bind("e", errand).bind("s", sort).execute();
        }
        p.close();
        // Set while the query is closed, so that the following open already uses the order.
        p.setSortedFields(order);
        p.open();
        ASSERT_TRUE(p.locate("sort", 2)) << order;
        // Remembered because another row takes over sort value 2, so the value alone could not
        // show that the right row went.
        const auto deleted = p.fieldByName("transporterrandproductid").asLargeInt();
        p.deleteRecord();
        std::vector<int> sorts;
        for (p.first(); !p.eof(); p.next()) {
            sorts.push_back(p.fieldByName("sort").asInteger());
            EXPECT_NE(p.fieldByName("transporterrandproductid").asLargeInt(), deleted);
        }
        // Under "sort DESC" the rows come back as 3, 2, 1; sorting the values lets one expectation
        // serve both orders.
        std::sort(sorts.begin(), sorts.end());
        EXPECT_EQ(sorts, (std::vector<int>{1, 2, 3})) << order;
        p.applyUpdates();
        // Checks that applyUpdates stored the renumbering as well as the deletion. With the
        // deletion alone the table would hold 1, 3, 4, and just two rows would be counted.
        Statement stored(*db, "SELECT COUNT(*) FROM transporterrandproduct WHERE sort <= 3");
        stored.open();
        EXPECT_EQ(stored.value(0).asInt(), 3) << order;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TransportDMTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// The constructor alone must set up the required marks and display formats, because the module can
// exist before it is given a connection.
TEST(TransportDMWithoutConnection, BuildsItsChecksAndReadsNoOptions)
{
    TTransportDM dm;
    EXPECT_TRUE(dm.TranErrNumFmt.empty());
    EXPECT_TRUE(dm.TransportErrandZQ.fieldByName("number").required());
    EXPECT_TRUE(dm.TransportErrandZQ.fieldByName("vehicle").required()); // marked by its check
    EXPECT_TRUE(dm.VehicleZQ.fieldByName("registrationnumber").required());
    EXPECT_EQ(dm.TransportErrandItemZQ.fieldByName("starttime").displayFormat(),
              "dd.mm.yyyy hh:nn");
    EXPECT_EQ(dm.TransportErrandProductZQ.fieldByName("quantity").displayFormat(), "0.###");
    // With no connection LoadOptions returns without an error and leaves the pattern empty; the
    // default pattern appears only when the options can be read.
    dm.LoadOptions();
    EXPECT_TRUE(dm.TranErrNumFmt.empty());
}

} // namespace
