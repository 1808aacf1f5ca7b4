// The header's pickers and date fields: the console's choosers and the vehicle register write
// key and display columns, a missing module or a cancelled choice changes nothing, the date
// buttons set their dates in pairs, and typed dates are taken only as dates.

#include <map>
#include <optional>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "EditorTestSupport.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "data/TransportDMUnit.h"
#include "host/CommonResourceString.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using testing_support::ConsoleModule;
using testing_support::FakeConsole;
using widgets::MsgResult;
using widgets::MsgType;

// Drives the real errand form by clicks and keys, then compares three places with each other: the
// controls' texts, the errand dataset with its state, and the rows in the database. Choosers,
// message dialogs and date dialogs are scripted through the fixture's console, dialogs and
// services, so an answer has to be set before the click or key that asks for it. The same objects
// record what was asked, which is how the tests learn the date or id a dialog started on. Tables
// of cases pair each button with the columns it may write, and comparing whole maps of columns
// also catches a write to the wrong one. The tests run once per database dialect.
class EditorPickersTest : public EditorTest {
protected:
    // A foreign vehicle that the picker's first list leaves out, and contact persons that a
    // partner pick replaces.
    const char *moreRows() const override
    {
        // Vehicle 2 has our = 'n', so a list limited to the firm's own vehicles must leave it out.
        // Both contact persons start filled in, so a pick that brings an empty contact can be told
        // from a pick that never touched the column.
        return R"(
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (2, 'n', 'NS', '9-ŠĐ', 'Petar Perić', 'MAN', 1, 1, 1);
UPDATE transporterrand SET contactperson = 'Upisano ručno', transportercontactperson = 'Staro ime' WHERE transporterrandid = 1;
)";
    }
};

// Reads the errand dataset's current row, thus input not yet saved as well; stored() is what the
// tests use for the database's side.
std::string value(const char *column) { return errands().fieldByName(column).asString(); }

// The vehicle register as a picker: what it showed first, then OK on its first row or Close.
struct VehiclePick {
    // The defaults are values that the expected picks never produce (false, -1, -1), so a register
    // that did not open cannot pass for one that did.
    bool onlyOursChosen = false;
    int rowsShown = -1;
    std::int64_t startedOn = -1; // the vehicle of the grid's current row
};

// Has to be called before the click or key that opens the register, once for each opening. The
// handler keeps a reference to seen, which must therefore outlive the modal form; confirm is
// copied.
void answerVehiclePicker(QObject &context, bool confirm, VehiclePick &seen)
{
    // What the form shows is recorded first and the button clicked last, because the click ends
    // the modal form.
    console_tests::whenModal<transport::TVehicleForm>(context, [confirm, &seen](
                                                                   transport::TVehicleForm &form) {
        seen.onlyOursChosen = form.OurRB->isChecked();
        seen.rowsShown = form.VehicleDBG->model()->rowCount();
        // The starting row is taken from the data module's vehicle dataset rather than from the
        // grid, so it must be read while that dataset still stands where the form placed it.
        seen.startedOn = transport::TransportDM->VehicleZQ.fieldByName("vehicleid").asLargeInt();
        (confirm ? form.OKButton : form.CloseButton)->click();
    });
}

// One picker of the header: its button, the console module it asks (none: the module's own
// vehicle register), how a test answers its chooser, and what a confirmed choice writes.
struct PickerCase {
    const char *button;
    // Without a value the case skips the missing-module step, since the vehicle register does not
    // come from the console.
    std::optional<ConsoleModule> module;
    const char *moduleName;
    // Called twice in each case, first with false and then with true, each time just before the
    // button is clicked.
    std::function<void(FakeConsole &, bool confirm)> answer;
    // Must name every column the pick changes: the test lays these over the saved row and compares
    // the whole row, so a column left out here fails the case.
    std::map<std::string, std::string> written;
};

// Each case runs up to three steps on the same saved errand: the module absent, the choice
// cancelled, the choice confirmed. The first two must leave the dataset in Browse, so a picker may
// not start an edit before it has a result.
TEST_P(EditorPickersTest, EachPickerWritesOnlyAConfirmedChoiceAndNamesAMissingModule)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        VehiclePick seen;
        // Both vehicle cases share this function and the one seen record, so after the loop seen
        // describes the last opening, the confirmed one of AdditionalVehicleButton.
        const auto vehicle = [&form, &seen](FakeConsole &, bool confirm) {
            answerVehiclePicker(form, confirm, seen);
        };
        const PickerCase cases[] = {
            {"DriverButton",
             ConsoleModule::Employee,
             korvel::_CMN_MOD_HR_RES_NAME,
             [](FakeConsole &c, bool confirm) {
                 // The explicit optional gives both branches of the conditional a common type;
                 // std::nullopt converts to it and stands for a cancelled chooser.
                 c.employee().chooser.answer =
                     confirm ? std::optional<korvel::TEmployeeDesc>({2, "Petar", "Perić"})
                             : std::nullopt;
             },
             {{"employeeid", "2"}, {"driver", "Petar Perić"}}},
            {"PublisherButton",
             ConsoleModule::Security,
             korvel::_CMN_MOD_SECURITY_NAME,
             [](FakeConsole &c, bool confirm) {
                 c.security().userChooser.answer =
                     confirm ? std::optional<korvel::TUserDesc>({9, "Žika", "Šarić"})
                             : std::nullopt;
             },
             {{"userid", "9"}, {"username", "Žika Šarić"}}},
            {"PartnerButton",
             ConsoleModule::Partner,
             korvel::_CMN_MOD_PARTNER_NAME,
             [](FakeConsole &c, bool confirm) {
                 // The partner's name comes before the id here, unlike the employee and user
                 // descriptions, which begin with the id. The empty third value is what must
                 // replace the contact person written by moreRows().
                 c.partner().chooser.answer =
                     confirm ? std::optional<korvel::TPartnerDesc>({"Agrotrans", 3, ""})
                             : std::nullopt;
             },
             // A partner without a contact person empties the typed one.
             {{"partnerid", "3"}, {"partnername", "Agrotrans"}, {"contactperson", ""}}},
            {"TransporterButton",
             ConsoleModule::Partner,
             korvel::_CMN_MOD_PARTNER_NAME,
             [](FakeConsole &c, bool confirm) {
                 // The third value replaces the transporter's old contact person, while the
                 // contactperson column of the other partner must stay as saved.
                 c.partner().chooser.answer = confirm ? std::optional<korvel::TPartnerDesc>(
                                                            {"Šećerana Crvenka", 4, "Nenad Ćirić"})
                                                      : std::nullopt;
             },
             {{"transporterpartnerid", "4"},
              {"transporterpartnername", "Šećerana Crvenka"},
              {"transportercontactperson", "Nenad Ćirić"}}},
            {"Button1",
             ConsoleModule::Partner,
             korvel::_CMN_MOD_PARTNER_NAME,
             [](FakeConsole &c, bool confirm) {
                 // One partner chooser serves three buttons. The ids 3, 4 and 5 differ, so a
                 // button that wrote another button's columns would show in the row comparison.
                 c.partner().chooser.answer =
                     confirm
                         ? std::optional<korvel::TPartnerDesc>({"Žitopromet", 5, "Ljiljana Đurić"})
                         : std::nullopt;
             },
             {{"transporter2partnerid", "5"},
              {"transporter2partnername", "Žitopromet"},
              {"transporter2contactperson", "Ljiljana Đurić"}}},
            // The same vehicle, area first under "Vozilo*", number first under "Priključno vozilo".
            {"VehicleButton",
             std::nullopt,
             "",
             vehicle,
             {{"vehicleid", "1"}, {"vehicle", "BG 123-AB"}}},
            {"AdditionalVehicleButton",
             std::nullopt,
             "",
             vehicle,
             {{"additionalvehicleid", "1"}, {"additionalvehicle", "123-AB BG"}}},
        };
        // Takes every field of the current row as text, not just the picker's columns, so that a
        // stray write anywhere in the errand is noticed.
        const auto errandRow = [] {
            std::map<std::string, std::string> row;
            for (int f = 0; f < errands().fieldCount(); ++f)
                row[errands().field(f).fieldName()] = errands().field(f).asString();
            return row;
        };
        // Taken once before the loop. It stays valid for every case because each one ends with
        // cancel(), which returns the row to its saved values.
        const std::map<std::string, std::string> saved = errandRow();
        for (const PickerCase &c : cases) {
            SCOPED_TRACE(c.button);
            if (c.module) {
                // The chooser must not be reached while its module is absent: the click has to
                // give one error that names the module and leave the row in Browse.
                console->setPresent(*c.module, false);
                dialogs.answer(widgets::MsgResult::OK);
                const std::size_t before = dialogs.shown.size();
                click(form, c.button);
                // Stops the test if no dialog came, because back() on an empty list would be
                // undefined.
                ASSERT_EQ(dialogs.shown.size(), before + 1);
                EXPECT_EQ(dialogs.shown.back().type, MsgType::Error);
                EXPECT_EQ(dialogs.shown.back().text,
                          korvel::FormatText(korvel::_CMN_NO_MODULE, {c.moduleName}));
                EXPECT_EQ(errands().state(), DataSetState::Browse);
                // The module is needed again at once for the cancelled and confirmed steps, and
                // the partner module also for the cases that follow.
                console->setPresent(*c.module, true);
            }

            c.answer(*console, false);
            click(form, c.button);
            EXPECT_EQ(errands().state(), DataSetState::Browse)
                << "a cancelled choice leaves the row as it was";
            EXPECT_EQ(errandRow(), saved);

            c.answer(*console, true);
            click(form, c.button);
            EXPECT_EQ(errands().state(), DataSetState::Edit);
            // For TransporterButton, for example, this is the saved row with transporterpartnerid
            // "4", its name and its contact person replaced, and nothing else changed.
            std::map<std::string, std::string> expected = saved;
            for (const auto &[column, text] : c.written)
                expected[column] = text;
            EXPECT_EQ(errandRow(), expected);
            // Drops the edit so that the next case starts from the saved row in Browse again.
            errands().cancel();
        }
        EXPECT_TRUE(seen.onlyOursChosen) << "the vehicle picker opens on \"Samo naša\"";
        // Only vehicle 1 is listed, as vehicle 2 is not the firm's own. That is also why OK on the
        // starting row writes vehicle 1 in both vehicle cases.
        EXPECT_EQ(seen.rowsShown, 1);
        EXPECT_EQ(dialogs.unexpected, 0);
        click(form, "OKButton");
    });
    // The partner pick had emptied this column in the dataset, so finding the typed text here
    // shows that none of the confirmed picks reached the database.
    EXPECT_EQ(stored("SELECT contactperson FROM transporterrand WHERE transporterrandid = 1"),
              "Upisano ručno")
        << "nothing was saved";
}

// Several picks are gathered on one appended errand without a save between them. The dataset must
// stay in Insert throughout, and Cancel must leave no trace in the table.
TEST_P(EditorPickersTest, ChoicesOnANewErrandWaitForApplyAndAVehicleBringsNoDriver)
{
    appendErrand();
    runEditor([&](Form &form) {
        VehiclePick seen;
        answerVehiclePicker(form, true, seen);
        click(form, "VehicleButton");
        // Set up anew, since each opening of the register takes its own answer.
        answerVehiclePicker(form, true, seen);
        click(form, "AdditionalVehicleButton");
        console->partner().chooser.answer = korvel::TPartnerDesc{"Agrotrans", 3, "Mira Kostić"};
        click(form, "PartnerButton");
        services.answerDate(dataset::encodeDate(2024, 3, 5));
        click(form, "LSDateButton");

        EXPECT_EQ(errands().state(), DataSetState::Insert);
        // Area first here and number first in the next check: vehicle 1 with area BG and number
        // 123-AB reads "BG 123-AB" in one field and "123-AB BG" in the other.
        EXPECT_EQ(control<QLineEdit>(form, "VehicleDBE")->text(), QStringLiteral("BG 123-AB"));
        EXPECT_EQ(control<QLineEdit>(form, "AdditionalVehicleDBE")->text(),
                  QStringLiteral("123-AB BG"));
        EXPECT_EQ(control<QLineEdit>(form, "ContactPersonDBE")->text(),
                  QStringLiteral("Mira Kostić"));
        EXPECT_TRUE(errands().fieldByName("employeeid").isNull())
            << "the vehicle's driver is not taken";
        EXPECT_EQ(control<QLineEdit>(form, "DriverDBE")->text(), QString());
        // The two rows are those stored before the append; the new errand exists only in the
        // dataset. The count after Cancel has to be the same.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2)
            << "nothing written before Apply";
        click(form, "CancelButton");
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
}

// Every date button with its column and, for a "from" button, the "to" column it sets too.
struct DateButtonCase {
    const char *button;
    const char *column;
    // Null for a button that sets its own column alone. Each column named here also has a row of
    // its own in the table, so errandDates() covers it too.
    const char *toColumn;
};

// The order matters to the test below: it clicks in this order, gives the days 1 to 10 of April
// 2024, and checks some starting dates by position. A from button stands just before its to
// button, whose dialog must then start on the date the pair just received.
constexpr DateButtonCase kDateButtons[] = {
    {"DateButton", "transporterranddate", nullptr},
    {"ContractedDateButton", "contracteddate", nullptr},
    {"LSDateButton", "loadingstartdate", "loadingenddate"},
    {"LEDateButton", "loadingenddate", nullptr},
    {"USDateButton", "unloadingstartdate", "unloadingenddate"},
    {"UEDateButton", "unloadingenddate", nullptr},
    {"RLSDateButton", "rloadingstartdate", "rloadingenddate"},
    {"RLEDateButton", "rloadingenddate", nullptr},
    {"RUSDateButton", "runloadingstartdate", "runloadingenddate"},
    {"RUEDateButton", "runloadingenddate", nullptr},
};

std::map<std::string, std::string> errandDates()
{
    std::map<std::string, std::string> dates;
    // Keyed by column, so the result holds one entry for each row of the table and can be compared
    // as a whole with the expected dates.
    for (const DateButtonCase &c : kDateButtons)
        dates[c.column] = value(c.column);
    return dates;
}

TEST_P(EditorPickersTest, EachFromButtonAlsoSetsItsToDateAndEachToButtonOnlyItsOwn)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        services.cancelDate();
        click(form, "LSDateButton");
        EXPECT_EQ(errands().state(), DataSetState::Browse) << "a cancelled dialog changes nothing";

        // Carried through the whole loop without a reset: each click changes one or two entries,
        // and all earlier choices must still be there.
        std::map<std::string, std::string> expected = errandDates();
        // Each dialog starts on the date its field shows; an empty field lets it start on
        // today.
        std::vector<dataset::TDateTime> starts = {0};
        // A different day for every button, so a date that lands in the wrong column cannot equal
        // the expected one by chance.
        int day = 1;
        for (const DateButtonCase &c : kDateButtons) {
            SCOPED_TRACE(c.button);
            const dataset::Field &shown = errands().fieldByName(c.column);
            // Read before the click, which changes the field. An empty field counts as 0, the
            // value the dialog is then expected to be given.
            starts.push_back(shown.isNull() ? 0 : shown.asDateTime());
            const dataset::TDateTime chosen = dataset::encodeDate(2024, 4, day++);
            services.answerDate(chosen);
            click(form, c.button);
            expected[c.column] = dataset::toIsoDate(chosen);
            // LSDateButton with 3 April, for example, sets loadingstartdate and loadingenddate to
            // 2024-04-03; the next click, LEDateButton with 4 April, moves loadingenddate alone.
            if (c.toColumn)
                expected[c.toColumn] = dataset::toIsoDate(chosen);
            EXPECT_EQ(errandDates(), expected);
            EXPECT_EQ(errands().state(), DataSetState::Edit);
        }
        // Eleven starting dates: the cancelled dialog, whose field was empty, and then one for
        // each button. Position 0 is the cancelled one, so the button in row n of the table,
        // counted from 0, is found at n + 1.
        EXPECT_EQ(services.datesAsked, starts);
        EXPECT_EQ(starts[1], dataset::today()) << "the errand's date";
        // Position 4 is LEDateButton. Its field was filled a moment earlier by LSDateButton, which
        // chose 3 April.
        EXPECT_EQ(starts[4], dataset::encodeDate(2024, 4, 3)) << "\"do\" after its \"od\"";
        EXPECT_EQ(control<QLineEdit>(form, "LEDateDBE")->text(), QStringLiteral("04.04.2024"));
        click(form, "ApplyButton");
        EXPECT_EQ(
            stored("SELECT loadingstartdate FROM transporterrand WHERE transporterrandid = 1"),
            "2024-04-03");
        // RUEDateButton is the tenth button and so got 10 April, after RUSDateButton had already
        // put 9 April into the same column.
        EXPECT_EQ(
            stored("SELECT runloadingenddate FROM transporterrand WHERE transporterrandid = 1"),
            "2024-04-10");

        // Closed: the planned dates are locked, the realised ones still taken.
        action(form, "StatusClosed").execute();
        // The buttons' enabled states are read after an idle pass, once the form has had its
        // chance to follow the new status.
        runIdle();
        for (const DateButtonCase &c : kDateButtons) {
            // The realised columns are the ones that begin with 'r', as runloadingstartdate does
            // and unloadingstartdate does not. A new column in the table has to keep to this for
            // the check to hold.
            const bool realised = std::string_view(c.column).starts_with('r');
            EXPECT_EQ(control<QPushButton>(form, c.button)->isEnabled(), realised) << c.button;
        }
        services.answerDate(dataset::encodeDate(2024, 5, 20));
        // The pairing must still work on a closed errand: one choice fills both the start and the
        // end of the realised unloading.
        click(form, "RUSDateButton");
        EXPECT_EQ(value("runloadingstartdate"), "2024-05-20");
        EXPECT_EQ(value("runloadingenddate"), "2024-05-20");
        runIdle();
        EXPECT_TRUE(control<QPushButton>(form, "ApplyButton")->isEnabled()) << "the row is pending";
        // No Apply was clicked after the last choice, so the date found in the database below was
        // saved by OK.
        click(form, "OKButton");
    });
    EXPECT_EQ(stored("SELECT runloadingenddate FROM transporterrand WHERE transporterrandid = 1"),
              "2024-05-20");
    EXPECT_EQ(services.unexpected, 0);
}

// First an accepted date, then six refused ones in another field, then Apply with the last of them
// still typed, and finally input that can be saved. The refusals must not cost the user what the
// other fields already hold.
TEST_P(EditorPickersTest, TypedDatesAreTakenAsDayMonthYearAndAnythingElseIsRefusedAtTheField)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        // A widget has keyboard focus only in the active window, so without this the checks on
        // leaving a field and on returning to it would mean nothing.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The last argument names the field that takes the focus next; leaving the date field is
        // what makes the form take the text. Day and month may be typed without a leading zero and
        // are shown with it.
        typeOver(form, "LSDateDBE", QStringLiteral("5.3.2024"), "GoodsDBE");
        EXPECT_EQ(value("loadingstartdate"), "2024-03-05");
        EXPECT_EQ(control<QLineEdit>(form, "LSDateDBE")->text(), QStringLiteral("05.03.2024"));
        EXPECT_TRUE(dialogs.shown.empty());

        typeInto(form, "GoodsDBE", QStringLiteral("Šljunak"));
        // In turn: a year of two digits, a day past the month's end, 29 February in a year that is
        // not a leap year, letters, the year-first order, and commas as separators.
        for (const char *typed :
             {"5.3.24", "32.01.2024", "29.02.2023", "abc", "2024-03-06", "6,3,2024"}) {
            SCOPED_TRACE(typed);
            const std::size_t before = dialogs.shown.size();
            typeOver(form, "LEDateDBE", QString::fromUtf8(typed), "ImpCustomsDBE");
            ASSERT_EQ(dialogs.shown.size(), before + 1);
            EXPECT_EQ(dialogs.shown.back().type, MsgType::Error);
            EXPECT_EQ(dialogs.shown.back().text,
                      std::string("\"") + typed +
                          "\" nije ispravan datum (polje \"Datum utovara do\"). Datum se "
                          "upisuje u obliku dd.mm.gggg, na primer 05.03.2024.");
            EXPECT_TRUE(control(form, "LEDateDBE")->hasFocus()) << "the focus is back at the field";
            // The refused text stays visible for the user to correct, while the column behind it
            // stays null.
            EXPECT_EQ(control<QLineEdit>(form, "LEDateDBE")->text(), QString::fromUtf8(typed));
            EXPECT_TRUE(errands().fieldByName("loadingenddate").isNull());
        }

        // Apply with the refused date still typed: the error again (leaving the field for the
        // button shows it first), nothing written, the other input kept.
        const std::size_t before = dialogs.shown.size();
        // The number of errors is left open, since moving the focus to the button and the click
        // itself may each show one; only their text is fixed.
        click(form, "ApplyButton");
        ASSERT_GT(dialogs.shown.size(), before);
        // The entry before the click is the last refusal of the loop, for "6,3,2024", which is
        // still in the field, so the message must be the same.
        EXPECT_EQ(dialogs.shown.back().text, dialogs.shown[before - 1].text);
        EXPECT_EQ(errands().state(), DataSetState::Edit);
        EXPECT_EQ(value("goods"), "Šljunak");
        EXPECT_EQ(value("loadingstartdate"), "2024-03-05");
        EXPECT_EQ(
            stored("SELECT loadingstartdate FROM transporterrand WHERE transporterrandid = 1"),
            "<null>");

        // A dot after the year is accepted as well.
        typeOver(form, "LEDateDBE", QStringLiteral("06.03.2024."), "ImpCustomsDBE");
        // A lone blank counts as no date: the column is null after the save, and no error stands
        // in the way of Apply.
        typeOver(form, "ContractedDateDBE", QStringLiteral(" "), "ImpCustomsDBE");
        click(form, "ApplyButton");
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        click(form, "OKButton");
    });
    EXPECT_EQ(stored("SELECT loadingenddate FROM transporterrand WHERE transporterrandid = 1"),
              "2024-03-06");
    EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"), "Šljunak");
    EXPECT_EQ(stored("SELECT contracteddate FROM transporterrand WHERE transporterrandid = 1"),
              "<null>");
}

// The errand's parties, for the cases that start a picker on them and clear them: partner 3,
// transporter 4, no second transporter; vehicle 3 (the second of the firm's own), no
// additional vehicle.
void GiveErrandParties(dataset::Connection &db)
{
    // Run before openErrand(), so that the form reads the changed row. Only key columns are set on
    // the errand. Vehicle 3 is not the register's first row, so a register that ignored the
    // current value would start on vehicle 1 and be noticed.
    testing_support::executeScript(db, R"(
INSERT INTO partner (partnerid, name, contactperson) VALUES (3, 'Agrotrans', 'Mira Kostić'), (4, 'Šećerana', 'Nenad Ćirić');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (3, 'y', 'ČA', '145-ČT', 'Saša Marković', 'Iveco', 1, 1, 1);
UPDATE transporterrand SET partnerid = 3, transporterpartnerid = 4, vehicleid = 3 WHERE transporterrandid = 1;
)");
}

// A picked field of the header: its display field and "..." button, the key column and what
// its chooser was last asked to start on.
struct PickedField {
    const char *field;
    const char *button;
    // The tests read the first entry as the key that tells whether anything is picked; the other
    // columns are emptied together with it.
    std::vector<const char *> written; // the key column first
    // Valid only after the picker was opened: the console's choosers are asked for the last
    // description they were given, and the register for what the handler recorded in seen.
    std::function<std::int64_t(FakeConsole &, const VehiclePick &)> startedOn;
};

// The functions in the table capture nothing and receive the console and the pick as arguments, so
// the returned list may be kept and used in any test.
std::vector<PickedField> pickedFields()
{
    const auto vehicle = [](FakeConsole &, const VehiclePick &seen) { return seen.startedOn; };
    return {
        {"DriverDBE",
         "DriverButton",
         {"employeeid", "driver"},
         [](FakeConsole &c, const VehiclePick &) {
             return c.employee().chooser.given.back().EmployeeID;
         }},
        {"PublisherDBE",
         "PublisherButton",
         {"userid", "username"},
         [](FakeConsole &c, const VehiclePick &) {
             return c.security().userChooser.given.back().UserID;
         }},
        {"VehicleDBE", "VehicleButton", {"vehicleid", "vehicle"}, vehicle},
        {"AdditionalVehicleDBE",
         "AdditionalVehicleButton",
         {"additionalvehicleid", "additionalvehicle"},
         vehicle},
        {"PartnerDBE",
         "PartnerButton",
         {"partnerid", "partnername", "contactperson"},
         [](FakeConsole &c, const VehiclePick &) {
             // The same partner chooser answers for three fields, so only its last request belongs
             // to the picker just opened.
             return c.partner().chooser.given.back().PartnerID;
         }},
        {"TransporterDBE",
         "TransporterButton",
         {"transporterpartnerid", "transporterpartnername", "transportercontactperson"},
         [](FakeConsole &c, const VehiclePick &) {
             return c.partner().chooser.given.back().PartnerID;
         }},
        {"Transporter2DBE",
         "Button1",
         {"transporter2partnerid", "transporter2partnername", "transporter2contactperson"},
         [](FakeConsole &c, const VehiclePick &) {
             return c.partner().chooser.given.back().PartnerID;
         }},
    };
}

// F4 and Alt+Down, the keys of a drop-down field, open each picker from its field and from its
// "..." button (which Tab reaches), the chooser starting on the errand's current value.
TEST_P(EditorPickersTest, F4AndAltDownOpenEachPickerOnTheCurrentValue)
{
    GiveErrandParties(*db);
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        VehiclePick seen;
        for (const PickedField &p : pickedFields()) {
            SCOPED_TRACE(p.field);
            // A key that is not set reads as 0, which the check below takes as nothing picked.
            const std::int64_t current = errands().fieldByName(p.written[0]).asLargeInt();
            // True for VehicleDBE and AdditionalVehicleDBE, whose picker is a modal form that
            // needs a handler; the others ask a chooser of the console.
            const bool vehicle = std::string_view(p.field).find("Vehicle") != std::string::npos;
            // The field is tried with F4 and the button with Alt+Down, so each way in and each key
            // is used once for every picker.
            for (const auto &[target, key] :
                 {std::pair{p.field, QKeyCombination(Qt::Key_F4)},
                  std::pair{p.button, QKeyCombination(Qt::AltModifier, Qt::Key_Down)}}) {
                // Cleared before each key, so that an opening that failed leaves -1 and does not
                // pass with the vehicle of the one before.
                seen = {};
                if (vehicle)
                    answerVehiclePicker(form, false, seen);
                QWidget *focused = control(form, target);
                focused->setFocus();
                // Summed over the three choosers, so the key must open exactly one of them, and
                // opening two would fail as well.
                const int before = console->employee().chooser.calls +
                                   console->security().userChooser.calls +
                                   console->partner().chooser.calls;
                QTest::keyClick(focused, key.key(), key.keyboardModifiers());
                runIdle();
                if (!vehicle) {
                    EXPECT_EQ(console->employee().chooser.calls +
                                  console->security().userChooser.calls +
                                  console->partner().chooser.calls,
                              before + 1)
                        << target;
                }
                // Nothing picked yet: a chooser is given no id, the register stands on its
                // first row (vehicle 1).
                EXPECT_EQ(p.startedOn(*console, seen), vehicle && current == 0 ? 1 : current)
                    << target;
                EXPECT_EQ(errands().state(), DataSetState::Browse) << "cancelled: nothing changed";
            }
        }
        // Every opening was cancelled, so the parties given at the start are still on the errand.
        EXPECT_EQ(errands().fieldByName("vehicleid").asLargeInt(), 3);
        EXPECT_EQ(errands().fieldByName("partnerid").asLargeInt(), 3);
        EXPECT_EQ(dialogs.unexpected, 0);
        click(form, "OKButton");
    });
}

// Delete on a picked field, or on its button, empties what the pick wrote (key, display text,
// contact person) on an active errand; an empty pick stays as it is, a closed errand keeps its
// parties. The driver and the vehicle are required: the save refuses them empty, naming them.
TEST_P(EditorPickersTest, DeleteClearsAPickOnAnActiveErrandOnly)
{
    GiveErrandParties(*db);
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Marks null apart from empty text, because clearing a pick must leave its columns null
        // and not merely blank.
        const auto row = [] {
            std::map<std::string, std::string> values;
            for (int f = 0; f < errands().fieldCount(); ++f)
                values[errands().field(f).fieldName()] =
                    errands().field(f).isNull() ? "<null>" : errands().field(f).asString();
            return values;
        };
        // Grows with the loop: no clear is undone, so each comparison also shows that earlier
        // clears stayed and that later picks are still untouched.
        std::map<std::string, std::string> expected = row();
        bool first = true;
        for (const PickedField &p : pickedFields()) {
            // The two ways alternate down the list: DriverDBE with Delete, PublisherButton with
            // Backspace, VehicleDBE with Delete, and so on.
            SCOPED_TRACE(p.field);
            // The field itself the first time, then its button; Delete, then Backspace.
            QWidget *target = control(form, first ? p.field : p.button);
            target->setFocus();
            QTest::keyClick(target, first ? Qt::Key_Delete : Qt::Key_Backspace);
            first = !first;
            // Must be asked before the next lines put "<null>" into expected, or every pick would
            // look empty.
            const bool wasEmpty = expected[p.written[0]] == "<null>";
            for (const char *column : p.written)
                expected[column] = "<null>";
            EXPECT_EQ(row(), expected);
            EXPECT_EQ(control<QLineEdit>(form, p.field)->text(), QString());
            // Clearing an empty pick starts no edit, so a row still in Browse is right here. Once
            // an earlier clear has begun the edit, the state stays Edit for the rest.
            if (wasEmpty && errands().state() == DataSetState::Browse)
                continue;
            EXPECT_EQ(errands().state(), DataSetState::Edit);
        }
        dialogs.answer(MsgResult::OK);
        click(form, "ApplyButton");
        // Driver and vehicle are both empty now, yet the save reports one field at a time, the
        // vehicle first.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Polje \"Vozilo\" mora biti popunjeno.");
        EXPECT_EQ(errands().state(), DataSetState::Edit) << "the row keeps the input";

        // A vehicle again: the driver is still missing, and the save says so by its name.
        VehiclePick seen;
        // With no vehicle set the register stands on its first row, so OK brings vehicle 1 and not
        // the cleared vehicle 3.
        answerVehiclePicker(form, true, seen);
        click(form, "VehicleButton");
        dialogs.answer(MsgResult::OK);
        click(form, "ApplyButton");
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].text, "Polje \"Vozač\" mora imati vrednost.");
        EXPECT_EQ(stored("SELECT partnerid FROM transporterrand WHERE transporterrandid = 1"), "3")
            << "nothing written";

        // With the last required field filled, the next Apply must pass without a message, so no
        // dialog answer is set for it.
        console->employee().chooser.answer = korvel::TEmployeeDesc{1, "Zoran", "Đukić"};
        click(form, "DriverButton");
        click(form, "ApplyButton");
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        // The optional parties were cleared too, and the save writes them as null instead of
        // holding it up.
        EXPECT_EQ(stored("SELECT partnerid FROM transporterrand WHERE transporterrandid = 1"),
                  "<null>");
        EXPECT_EQ(stored("SELECT userid FROM transporterrand WHERE transporterrandid = 1"),
                  "<null>");

        // Closed: the pick stays.
        action(form, "StatusClosed").execute();
        runIdle();
        // On the closed errand one key goes to a field and one to a button; neither may begin an
        // edit, and the picks made above must remain.
        QWidget *vehicleField = control(form, "VehicleDBE");
        vehicleField->setFocus();
        QTest::keyClick(vehicleField, Qt::Key_Delete);
        QTest::keyClick(control(form, "DriverButton"), Qt::Key_Delete);
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        EXPECT_EQ(value("vehicle"), "BG 123-AB");
        EXPECT_EQ(value("driver"), "Zoran Đukić");
        EXPECT_EQ(dialogs.unexpected, 0);
        click(form, "OKButton");
    });
}

// F4 and Alt+Down in a date field press its "..." button (skipped by Tab) while the button is
// enabled; the dialog starts on the date the field shows, a typed one included. The route
// items' date cells open their dialog by the same keys, starting on the cell's date and time.
TEST_P(EditorPickersTest, DateFieldsAndDateCellsOpenTheirDialogByKeyOnTheirOwnDate)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto *from = control<QLineEdit>(form, "LSDateDBE");
        from->setFocus();
        from->selectAll();
        // Replaces the selected text without leaving the field, so the key press itself must make
        // the typed date count before the dialog opens.
        QTest::keyClicks(from, QStringLiteral("5.3.2024"));
        services.answerDate(dataset::encodeDate(2024, 3, 7));
        QTest::keyClick(from, Qt::Key_F4);
        ASSERT_EQ(services.datesAsked.size(), 1u);
        EXPECT_EQ(services.datesAsked[0], dataset::encodeDate(2024, 3, 5)) << "the typed date";
        // The key acts like the button, pairing included: 7 March goes into the start and the end
        // of loading.
        EXPECT_EQ(value("loadingstartdate"), "2024-03-07");
        EXPECT_EQ(value("loadingenddate"), "2024-03-07");

        auto *to = control<QLineEdit>(form, "LEDateDBE");
        to->setFocus();
        services.cancelDate();
        QTest::keyClick(to, Qt::Key_Down, Qt::AltModifier);
        ASSERT_EQ(services.datesAsked.size(), 2u);
        // The end field was never typed in; its date came from the pair set just before.
        EXPECT_EQ(services.datesAsked[1], dataset::encodeDate(2024, 3, 7));

        widgets::TDBGrid *grid = control<widgets::TDBGrid>(form, "TransportErrandItemDBG");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 2)); // the first item's departure
        // Date and time cells have their own kind of answer and their own record, apart from the
        // plain dates of the header.
        services.answerDateTime(dataset::encodeDateTime({2024, 3, 6, 9, 15}));
        QTest::keyClick(grid, Qt::Key_F4);
        ASSERT_EQ(services.dateTimesAsked.size(), 1u);
        // The first route item departs on 5 March at 8:00, and the dialog is given the time of day
        // along with the date.
        EXPECT_EQ(services.dateTimesAsked[0], dataset::encodeDateTime({2024, 3, 5, 8, 0}));
        EXPECT_EQ(items().fieldByName("starttime").asDateTime(),
                  dataset::encodeDateTime({2024, 3, 6, 9, 15}));
        click(form, "ApplyButton");

        // Closed: the planned date's button is disabled, and so are its keys; a realised date
        // still opens.
        action(form, "StatusClosed").execute();
        runIdle();
        auto *date = control<QLineEdit>(form, "DateDBE");
        date->setFocus();
        // No answer is set for this key, and the count of two dates asked must not move: the key
        // follows the disabled button.
        QTest::keyClick(date, Qt::Key_F4);
        EXPECT_EQ(services.datesAsked.size(), 2u);
        auto *realised = control<QLineEdit>(form, "RLSDateDBE");
        realised->setFocus();
        services.cancelDate();
        QTest::keyClick(realised, Qt::Key_F4);
        ASSERT_EQ(services.datesAsked.size(), 3u);
        // The third request comes from the realised date, which shows that the keys stopped for
        // the locked field only and not for the whole closed errand.
        EXPECT_EQ(services.datesAsked[2], 0) << "an empty field: the dialog's own day";
        EXPECT_EQ(services.unexpected, 0);
        EXPECT_EQ(dialogs.unexpected, 0);
        click(form, "OKButton");
    });
}

// Repeats all tests of the fixture for every dialect the test support lists, with the dialect in
// the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, EditorPickersTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
