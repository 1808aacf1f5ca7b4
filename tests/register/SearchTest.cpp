// The errand search: what each filled key finds, newest first, on both engines; dates typed by
// hand; the vehicle key through its picker; the statement's conditions and bound values.

#include <algorithm>
#include <map>
#include <optional>

#include <QCursor>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "RegisterTestSupport.h"
#include "dataset/Collation.h"
#include "dataset/Statement.h"
#include "register/TransportErrandSearch.h"
#include "register/TransportNavigatorUnit.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/ValueListEditor.h"

namespace register_tests {
namespace {

using Frame = transport::TTransportNavigatorForm;

// Writes just the cells named in the map; the others keep what they held, so a caller that wants
// them empty starts from a new frame. The map is walked in key order, not in the order the case
// was written.
void fill(Frame &frame, const std::map<QString, QString> &cells)
{
    for (const auto &[key, value] : cells)
        frame.SearchVLE->setValues(key, value);
}

// One line of the search table: the cells to fill and the errand ids expected. The ids are
// compared as a sequence, so their order counts as much as their presence. The name becomes part
// of the test's name, so it has to be unique in the table and made of letters, digits and
// underscores.
struct SearchCase {
    const char *name;
    std::map<QString, QString> cells;
    std::vector<std::int64_t> found;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SearchCase. Without it a failed case would be reported as a dump of the struct's bytes.
void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.name; }

// Derives from RegisterFixture and not from RegisterTest, because RegisterTest already fixes the
// parameter to the engine alone, while here it is a pair of engine and case.
class SearchTest : public RegisterFixture,
                   public ::testing::WithParamInterface<std::tuple<dataset::Dialect, SearchCase>> {
protected:
    void SetUp() override
    {
        // Opens the database of the pair's engine; a skip raised in SetUp keeps the test body from
        // running.
        if (!setUpDatabase(std::get<0>(GetParam())))
            GTEST_SKIP() << "no MariaDB server configured";
    }
};

// Each case gets a new frame, so cells that the case doesn't name are empty and add no condition.
// The case goes through the button, so the typed text passes the frame's own parsing before it
// reaches the database.
TEST_P(SearchTest, FindsTheErrandsOfTheFilledKeysNewestFirst)
{
    const SearchCase &c = std::get<1>(GetParam());
    Frame frame;
    fill(frame, c.cells);
    frame.FindButton->click();
    // Reading front() here does no harm when no dialog was shown: GoogleTest evaluates the
    // streamed message after a failed check, and the check fails just when there is a dialog.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(listed(), c.found);
    ASSERT_TRUE(errands().active());
    // A case that expects nothing, such as PartnerBeginsNotContains, has no first row to stand on.
    if (!c.found.empty()) {
        EXPECT_EQ(errands().recNo(), 1) << "the first row is the current one";
    }
}

// The search table below copies these while static objects are being initialised, which runs from
// top to bottom within one source file. Moved to another source file, they might not be
// constructed yet when the table is built.
const QString kNumber = QStringLiteral("number"), kFrom = QStringLiteral("datefrom"),
              kTo = QStringLiteral("dateto"), kStatus = QStringLiteral("status"),
              kUserFirst = QStringLiteral("userfirstname"),
              kDriverLast = QStringLiteral("driverlastname"), kPartner = QStringLiteral("partner"),
              kTransporter = QStringLiteral("transporter"), kVehicle = QStringLiteral("vehicle");

// Expected ids follow date, then id, both descending: 4 is of 6 March, 5, 2 and 1 share 5 March,
// and 3 is of 4 March, which gives 4, 5, 2, 1, 3. "Alfa" as transporter finds 2 and not 3, where
// Alfa Trans is the partner. "Trans" finds nothing, because the names that hold it don't begin
// with it. The status caption is compared with its case, so "zatvoren" adds no condition and all
// five come back.
const SearchCase kSearchCases[] = {
    {"EveryCellEmpty", {}, {4, 5, 2, 1, 3}},
    // Numbers that begin with 05, not those that merely contain it (0105/24, 1205/24).
    {"NumberPrefix", {{kNumber, QStringLiteral("05")}}, {5, 2, 3}},
    {"PartnerWithApostrophe", {{kPartner, QStringLiteral("Kod O'B")}}, {5, 1}},
    {"PartnerBeginsNotContains", {{kPartner, QStringLiteral("Trans")}}, {}},
    {"FirstTransporterOnly", {{kTransporter, QStringLiteral("Alfa")}}, {2}},
    {"OneDayAsTheDateDialogWritesIt",
     {{kFrom, QStringLiteral("2024-03-05")}, {kTo, QStringLiteral("2024-03-05")}},
     {5, 2, 1}},
    {"OneDayTypedByHand",
     {{kFrom, QStringLiteral("05.03.2024")}, {kTo, QStringLiteral("5.3.2024.")}},
     {5, 2, 1}},
    {"FromADayOn", {{kFrom, QStringLiteral(" 05.03.2024 ")}}, {4, 5, 2, 1}},
    {"StatusClosed", {{kStatus, QStringLiteral("Zatvoren")}}, {2}},
    {"StatusActive", {{kStatus, QStringLiteral("Aktivan")}}, {4, 5, 1, 3}},
    {"StatusMatchingNeitherCaption", {{kStatus, QStringLiteral("zatvoren")}}, {4, 5, 2, 1, 3}},
    {"DispatcherFirstName", {{kUserFirst, QStringLiteral("Mil")}}, {5, 1, 3}},
    {"DriverLastNameSerbianLetterOtherCase", {{kDriverLast, QStringLiteral("đuk")}}, {5, 1, 3}},
    // A vehicle's text without a picked vehicle adds no condition.
    {"VehicleTextWithoutPick", {{kVehicle, QStringLiteral("BG 123-AB")}}, {4, 5, 2, 1, 3}},
    {"SeveralKeysTogether",
     {{kNumber, QStringLiteral("05")}, {kStatus, QStringLiteral("Aktivan")}},
     {5, 3}},
};

// Puts the engine before the case's name, as in "SQLite_NumberPrefix", so that the same case has a
// different test name on each engine; GoogleTest rejects duplicates. An engine other than SQLite
// is labelled MariaDB.
std::string searchName(const ::testing::TestParamInfo<SearchTest::ParamType> &info)
{
    return dataset::Dialect(std::get<0>(info.param)) == dataset::Dialect::SQLite
               ? std::string("SQLite_") + std::get<1>(info.param).name
               : std::string("MariaDB_") + std::get<1>(info.param).name;
}

// Combine pairs each engine with each line of the table, so a case added there runs on all of them
// without further registration.
INSTANTIATE_TEST_SUITE_P(Keys, SearchTest,
                         ::testing::Combine(::testing::ValuesIn(testing_support::allDialects()),
                                            ::testing::ValuesIn(kSearchCases)),
                         searchName);

class SearchFrameTest : public RegisterTest {};

// A first search for "05" leaves a known list of three errands; each bad text must then leave that
// list and its own cell as they were. The texts cover a month that doesn't exist, a day that
// doesn't exist in its month, a word, an ISO date without leading zeros, and a lone blank, which
// counts as filled, unlike an empty cell.
TEST_P(SearchFrameTest, TextThatIsNoDateIsRefusedWithAMessageAndNoSearch)
{
    Frame frame;
    frame.SearchVLE->setValues(kNumber, QStringLiteral("05"));
    frame.FindButton->click();
    const std::vector<std::int64_t> before = listed();
    ASSERT_EQ(before.size(), 3u);
    for (const QString &text :
         {QStringLiteral("5.13.2024"), QStringLiteral("31.02.2024"), QStringLiteral("sutra"),
          QStringLiteral("2024-3-5"), QStringLiteral(" ")}) {
        dialogs.shown.clear();
        // With the number cell emptied, a search that wrongly ran without the date condition would
        // list all five errands instead of the three, so the comparison with the earlier list
        // would catch it.
        frame.SearchVLE->setValues(kNumber, QString());
        frame.SearchVLE->setValues(kTo, text);
        frame.FindButton->click();
        // Has to stop the test, since the next lines read the first dialog.
        ASSERT_EQ(dialogs.shown.size(), 1u) << text.toStdString();
        EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text, "Polje \"Do datuma\" nema ispravnu vrednost. Datum se "
                                         "upisuje kao dd.mm.gggg (na primer 05.03.2024).");
        EXPECT_EQ(listed(), before) << "the list keeps the last search";
        EXPECT_EQ(frame.SearchVLE->values(kTo), text) << "the cell keeps what was typed";
    }
}

TEST_P(SearchFrameTest, TheConsoleShowsItIsBusyWhileTheResultLoads)
{
    Frame frame;
    std::vector<int> shapes; // the cursor as each load began
    // The hook runs as the dataset is about to open, the one moment at which the busy cursor can
    // be seen from here; after the click it is already restored. A missing override cursor is
    // recorded as -1, so it shows up as a wrong shape and not as a missing entry.
    errands().beforeOpen = [&](dataset::Query &) {
        const QCursor *cursor = QApplication::overrideCursor();
        shapes.push_back(cursor != nullptr ? cursor->shape() : -1);
    };
    frame.FindButton->click();
    // A statement that the database refuses: the error is shown and the cursor comes back too.
    db->execute("DROP TABLE transporterrandproduct");
    db->execute("DROP TABLE transporterranditem");
    // With the errand table gone, the next Find reaches the database and fails there, which takes
    // the error path of the same command.
    db->execute("DROP TABLE transporterrand");
    frame.FindButton->click();
    // The hook refers to the local vector, so it is taken off before that vector goes out of
    // scope.
    errands().beforeOpen = nullptr;
    // Two entries show that the refused search also got as far as opening, and under the wait
    // cursor.
    EXPECT_EQ(shapes, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor}));
    // Override cursors form a stack, so null means that both searches, the failed one included,
    // took back what they set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_FALSE(errands().active());
}

TEST_P(SearchFrameTest, TheDatePickerStartsOnTheCellsDayWritesItAsTypedAndCancelLeavesTheCell)
{
    Frame frame;
    // The edit button acts on the current row, so the row has to be chosen before it is pressed.
    frame.SearchVLE->setRow(frame.SearchVLE->findRow(kFrom));
    // The dialog starts on the day the cell holds, in either form; on now without one.
    const struct {
        const char *cell;
        std::optional<dataset::TDateTime> starts; // none: now
    } cases[] = {
        {"", std::nullopt},
        {"06.03.2024", dataset::encodeDate(2024, 3, 6)},
        {"2024-03-07", dataset::encodeDate(2024, 3, 7)},
        {"not a day", std::nullopt},
    };
    for (const auto &c : cases) {
        frame.SearchVLE->setValues(kFrom, QString::fromUtf8(c.cell));
        services.datesAsked.clear();
        // The scripted dialog gives the same day each time, so the cell's text afterwards doesn't
        // depend on what it held; what differs between the cases is the day on which the dialog
        // starts.
        services.answerDate(dataset::encodeDate(2024, 3, 5));
        frame.SearchVLE->onEditButtonClick();
        EXPECT_EQ(frame.SearchVLE->values(kFrom), QStringLiteral("05.03.2024")) << c.cell;
        ASSERT_EQ(services.datesAsked.size(), 1u) << c.cell;
        // The current time is read again here, a moment after the dialog was asked, so the cases
        // that start on now can't match exactly and need the tolerance.
        EXPECT_NEAR(services.datesAsked[0], c.starts.value_or(dataset::now()), 0.01) << c.cell;
    }
    // The cell still holds the day picked in the last round, and cancelling must leave that text.
    services.cancelDate();
    frame.SearchVLE->onEditButtonClick();
    EXPECT_EQ(frame.SearchVLE->values(kFrom), QStringLiteral("05.03.2024"));
}

TEST_P(SearchFrameTest, PartnerChooserFillsTheNameAndAMissingModuleDoesNothing)
{
    Frame frame;
    frame.SearchVLE->setRow(frame.SearchVLE->findRow(kTransporter));
    console->partner().chooser.answer = korvel::TPartnerDesc{"Alfa Trans", 3, ""};
    frame.SearchVLE->onEditButtonClick();
    EXPECT_EQ(frame.SearchVLE->values(kTransporter), QStringLiteral("Alfa Trans"));
    console->setPresent(testing_support::ConsoleModule::Partner, false);
    // A text other than the chooser's scripted answer is put in first: if the chooser were still
    // consulted, "Alfa Trans" would replace it.
    frame.SearchVLE->setValues(kTransporter, QStringLiteral("Prevoz"));
    frame.SearchVLE->onEditButtonClick();
    EXPECT_EQ(frame.SearchVLE->values(kTransporter), QStringLiteral("Prevoz"));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Follows one vehicle through its whole life in the frame: picked in the modal register, held
// against typing, used by Find, kept on the first press of the button and dropped on the second.
// The id in FVehicleID is what the search uses; the cell's text merely shows it, so both are
// checked at each stage.
TEST_P(SearchFrameTest, AVehiclePickedSearchesByItsIdAndClearedSearchesNoMore)
{
    Frame frame;
    frame.resize(260, 400);
    frame.show();
    frame.SearchVLE->setRow(frame.SearchVLE->findRow(kVehicle));
    {
        // The register opens with "Samo naša"; the user takes the one own vehicle.
        ModalScript pick([](QWidget &window) {
            // The cast to a reference throws if some other window opened, so the script can't go
            // on with the wrong one.
            auto &form = dynamic_cast<transport::TVehicleForm &>(window);
            EXPECT_TRUE(form.OurRB->isChecked());
            form.VehicleDBG->setCurrentIndex(form.VehicleDBG->model()->index(0, 1));
            form.OKButton->click();
        });
        // Blocks until the script has closed the dialog, so the script must be in place before
        // this call.
        frame.SearchVLE->onEditButtonClick();
        // The checks inside the script count for nothing if no dialog ever opened.
        EXPECT_TRUE(pick.ran());
    }
    runIdle();
    EXPECT_EQ(frame.FVehicleID, 1);
    EXPECT_EQ(frame.SearchVLE->values(kVehicle), QStringLiteral("BG 123-AB"));

    // Typing in the vehicle row changes nothing.
    frame.activateWindow();
    // Simulated keys need an active window; without this wait the typing below could get lost and
    // the check that the cell is unchanged would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.SearchVLE->setFocus();
    frame.SearchVLE->setRow(frame.SearchVLE->findRow(kVehicle));
    QTest::keyClick(frame.SearchVLE, Qt::Key_X);
    frame.SearchVLE->edit(frame.SearchVLE->currentIndex());
    // The row may refuse to open an editor at all, which is fine; if one does open, typing into it
    // must not change the cell either.
    if (QWidget *cell = frame.SearchVLE->indexWidget(frame.SearchVLE->currentIndex())) {
        QTest::keyClicks(cell, QStringLiteral("X7"));
        QTest::keyClick(cell, Qt::Key_Backspace);
    }
    frame.FindButton->click();
    EXPECT_EQ(frame.SearchVLE->values(kVehicle), QStringLiteral("BG 123-AB"));
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{5, 1}));

    // Pressing "..." again: leave it, then clear it.
    services.answerChangeOptions(2);
    // The answers are queued and taken in order: the first press gets 2 and keeps vehicle 1, the
    // second gets 1 and sets the id back to 0, which adds no condition to the next search.
    services.answerChangeOptions(1);
    frame.SearchVLE->onEditButtonClick();
    EXPECT_EQ(frame.FVehicleID, 1);
    frame.SearchVLE->onEditButtonClick();
    EXPECT_EQ(services.changeOptionsCalls, 2);
    EXPECT_EQ(frame.FVehicleID, 0);
    EXPECT_EQ(frame.SearchVLE->values(kVehicle), QString());
    frame.FindButton->click();
    EXPECT_EQ(listed(), kNewestFirst);
}

TEST_P(SearchFrameTest, EveryFilledKeyIsOneConditionInItsOrderWithItsValueBound)
{
    Frame frame;
    const QString keys[] = {kNumber,     kFrom,
                            kTo,         kStatus,
                            kUserFirst,  QStringLiteral("userlastname"),
                            kVehicle,    QStringLiteral("driverfirstname"),
                            kDriverLast, kPartner,
                            kTransporter};
    // Fills all the cells with a text that holds an apostrophe; those that need a date or a
    // caption are overwritten next. The vehicle's text has no effect on the statement, which takes
    // FVehicleID.
    for (const QString &key : keys)
        frame.SearchVLE->setValues(key, QStringLiteral("x'"));
    frame.SearchVLE->setValues(kFrom, QStringLiteral("01.03.2024"));
    frame.SearchVLE->setValues(kTo, QStringLiteral("2024-03-31"));
    frame.SearchVLE->setValues(kStatus, QStringLiteral("Zatvoren"));
    frame.FVehicleID = 2;
    const korvel::TSearchSQL sql = frame.ParseSQL();
    // The order is the statement's, not that of the cells: status comes after the driver and the
    // vehicle last. The number gives three conditions, a LIKE and a range around it. That makes
    // thirteen conditions but twelve parameters, because the status is written as a literal.
    EXPECT_EQ(
        sql.Conditions(),
        (std::vector<std::string>{
            "CONCAT(te.number) LIKE :search1", "te.number >= :search2", "te.number <= :search3",
            "te.transporterranddate >= :search4", "te.transporterranddate <= :search5",
            "u.firstname LIKE :search6", "u.lastname LIKE :search7", "e.firstname LIKE :search8",
            "e.lastname LIKE :search9", "te.status = 'z'", "p.name LIKE :search10",
            "tp.name LIKE :search11", "te.vehicleid = :search12"}));
    // Parameter n sits at index n - 1, so :search4, the first date, is index 3. The size is
    // asserted first because index 11 is read below.
    ASSERT_EQ(sql.Params().size(), 12u);
    EXPECT_EQ(sql.Params()[0].second.asText(), "x'%");
    EXPECT_EQ(sql.Params()[3].second.asText(), "2024-03-01");
    EXPECT_EQ(sql.Params()[4].second.asText(), "2024-03-31");
    EXPECT_EQ(sql.Params()[5].second.asText(), "x'%");
    EXPECT_EQ(sql.Params()[11].second.asInt(), 2) << "the picked vehicle's id";
    // The statement runs: every value is bound, none breaks the text.
    frame.FindButton->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(errands().active());
    EXPECT_TRUE(listed().empty());
}

TEST_P(SearchFrameTest, TheStatementOrdersTheErrandsAsTheListSortsThem)
{
    // Equal dates, and errands without a date (which the dataset's newest-first sort puts
    // last): the engine's order, the list after Find and the client sort of the same rows agree.
    db->execute("INSERT INTO transporterrand (transporterrandid, number, transporterranddate, "
                "status) VALUES (6, 'bez datuma 1', NULL, 'a'), (7, 'bez datuma 2', NULL, 'a'), "
                "(8, 'isti dan', '2024-03-06', 'a')");
    // 8 and 4 share 6 March, so the higher id leads; 7 and 6 have no date and close the list,
    // again by id descending.
    const std::vector<std::int64_t> newestFirst = {8, 4, 5, 2, 1, 3, 7, 6};
    Frame frame;
    const korvel::TSearchSQL sql = frame.ParseSQL();
    std::vector<std::int64_t> engine;
    // Runs the statement directly on the connection, so this is the engine's own order, untouched
    // by the dataset. With no cell filled there are no parameters to bind.
    for (auto rows = db->query(sql.Text()); rows->next();)
        engine.push_back(rows->getInt(0));
    EXPECT_EQ(engine, newestFirst);

    frame.FindButton->click();
    EXPECT_EQ(listed(), newestFirst);

    errands().close();
    errands().setSql(transport::TTransportDM::TransportErrandSQL(""));
    errands().open();
    // Sorts the loaded rows on the client, where the place of missing dates is decided by the
    // dataset's comparison and not by the engine's ORDER BY.
    errands().setSortedFields("transporterranddate DESC, transporterrandid DESC");
    EXPECT_EQ(listed(), newestFirst);
}

TEST_P(SearchFrameTest, TheNumberRangeThatUsesTheIndexLosesNoNumberThatTheLikeFinds)
{
    // Numbers that sort near a prefix's edges: other case, accents, the letters of two (nj, lj,
    // dž), blanks and tabs after the prefix, a character beyond the basic plane, the longest.
    const char *numbers[] = {"nj-1",
                             "NJ-2",
                             "n-3",
                             "N4",
                             "njiva",
                             "ljubav",
                             "L-5",
                             "dž-6",
                             "Dz-7",
                             "d-8",
                             "05",
                             "05\t1",
                             "05 \t",
                             "05\xF0\x9F\x9A\x9A",
                             "05\xF0\x9F\x9A\x9Az",
                             "05"
                             "00000000000000000000000000"
                             "\xF0\x9F\x9A\x9A"
                             "z",
                             "é-9",
                             "e-10",
                             "E-11",
                             "Č-12",
                             "c-13",
                             "čaj",
                             "caj",
                             "0499",
                             "0600",
                             "_x",
                             "%y"};
    // Leaves just the numbers above in the table, so the expected ids can be worked out from their
    // positions.
    db->execute("DELETE FROM transporterrand");
    int id = 100;
    for (const char *number : numbers) {
        // The id is raised before it is used, so the number at position i gets id 101 + i: "nj-1"
        // is 101 and "NJ-2" is 102.
        const dataset::Value args[] = {dataset::Value(static_cast<std::int64_t>(++id)),
                                       dataset::Value(number)};
        db->execute(
            "INSERT INTO transporterrand (transporterrandid, number, transporterranddate, status) "
            "VALUES (?, ?, '2024-03-05', 'a')",
            args);
    }
    const char *prefixes[] = {"n",   "N", "nj", "l", "lj", "d", "dž", "05",
                              "05 ", "0", "e",  "é", "č",  "c", "_",  "%"};
    // The engine may read the table through the number's index or without it, as its statistics
    // say; the result must not depend on it. (MariaDB's own range for a LIKE pattern ends below
    // the characters beyond the basic plane: a plan through the index lost "05🚚" by it.)
    const bool sqlite = db->dialect() == dataset::Dialect::SQLite;
    const std::string table = "FROM transporterrand AS te";
    // The same search is run as the engine chooses, through the index, and without it. SQLite
    // refuses a statement whose INDEXED BY index can't be used, rather than quietly reading the
    // table another way.
    const std::string plans[] = {
        "", sqlite ? " INDEXED BY transporterrand_number" : " FORCE INDEX (transporterrand_number)",
        sqlite ? " NOT INDEXED" : " IGNORE INDEX (transporterrand_number)"};
    Frame frame;
    for (const char *prefix : prefixes) {
        // What LIKE means, as the driver and the server agree on it.
        std::vector<std::int64_t> expected;
        // All these errands have the same date, so newest first means id descending; walking the
        // positions backwards yields the ids in that order.
        for (int i = static_cast<int>(std::size(numbers)) - 1; i >= 0; --i)
            if (dataset::collateLike(numbers[i], std::string(prefix) + "%"))
                expected.push_back(101 + i);
        frame.SearchVLE->setValues(kNumber, QString::fromUtf8(prefix));
        frame.FindButton->click();
        EXPECT_EQ(listed(), expected) << prefix;

        const korvel::TSearchSQL sql = frame.ParseSQL();
        for (const std::string &plan : plans) {
            std::string text = sql.Text();
            // The index hint must come straight after the table's alias, as in "FROM
            // transporterrand AS te NOT INDEXED", so the text searched for has to match the
            // statement's own FROM clause to the letter.
            text.insert(text.find(table) + table.size(), plan);
            dataset::Statement search(*db, text);
            for (const auto &[name, value] : sql.Params())
                search.bind(name, value);
            std::vector<std::int64_t> found;
            for (search.open(); !search.eof(); search.next())
                found.push_back(search.value("transporterrandid").asInt());
            // Sorting through reverse iterators puts the ids in descending order, so this check is
            // about which errands each plan finds, not about their order.
            std::sort(found.rbegin(), found.rend());
            EXPECT_EQ(found, expected) << prefix << plan;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchFrameTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Needs no database and so runs once, whatever engines are configured. An empty result stands for
// text that is no date.
TEST(SearchDateText, TypedDatesBecomeIsoDatesAndOtherTextNone)
{
    // One-digit days and months, a closing dot and surrounding blanks or tabs are accepted. A
    // two-digit year, a three-digit day, a sign, other separators and trailing text are not. The
    // day must exist: 29 February passes for 2024 but not for 2023, and the ISO form is held to
    // the same rule.
    const std::pair<const char *, const char *> cases[] = {
        {"05.03.2024", "2024-03-05"},
        {"5.3.2024", "2024-03-05"},
        {"5.3.2024.", "2024-03-05"},
        {"29.02.2024", "2024-02-29"},
        {"2024-03-05", "2024-03-05"},
        {"\t31.12.1999 ", "1999-12-31"},
        {"29.02.2023", ""},
        {"05.03.24", ""},
        {"05/03/2024", ""},
        {"5..2024", ""},
        {"005.03.2024", ""},
        {"2024-02-30", ""},
        {"", ""},
        {"05.03.2024x", ""},
        {"+5.3.2024", ""},
    };
    for (const auto &[text, iso] : cases)
        EXPECT_EQ(transport::SearchDateText(text), iso) << text;
}

} // namespace
} // namespace register_tests
