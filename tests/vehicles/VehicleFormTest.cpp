// The vehicle register and picker, driven inside their modal loop over the console's schema on
// both engines: the layout, picking and the lookup by id, the ownership filter on the loaded
// rows, the locked cells, the cell buttons, refused rows, the post on close (a cancelled pick drops
// the edit instead) and printing.

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Collation.h"
#include "dataset/Statement.h"
#include "host/CommonResourceString.h"
#include "schema/ConsoleSchema.h"
#include "shell/TransportRegistration.h"
#include "support/FakeConsole.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/WindowGeometry.h"

using namespace transport;
using dataset::DataSetState;
using dataset::Dialect;
using testing_support::ConsoleModule;
using widget_tests::typeText;
using widgets::MsgResult;
using widgets::MsgType;

namespace {

// Grid columns the cases touch.
enum Col {
    // The values are positions in the grid's column list, whose full order stands in the table of
    // RegisterLayoutAsTheUserSeesIt. YearManufactured is 12, for example, because
    // "yearmanufactured" is the thirteenth entry there. A column added or moved in the grid shifts
    // the numbers behind it, and the cases would then touch the wrong cells.
    Our = 0,
    Area = 1,
    Number = 2,
    Driver = 3,
    BrandType = 4,
    RegistrationDate = 5,
    Mass = 6,
    YearManufactured = 12,
    AssuranceDate = 14,
    LastServiceDate = 16,
    MonthlyRefund = 18
};

// Three vehicles, listed as the query orders them: NS 9-ŠĐ (2, another firm's, a typed driver),
// BG 123-AB (1, ours, driven by employee 1), ČA 145-ČT (3, ours). Vehicle 1 has active errands
// on two dates, two of them on the later one, and a later closed errand; vehicle 3 only a
// closed one.
constexpr const char *kFixture = R"(
INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić'), (2, 'Milica', 'Šević');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeeid, employeename,
  vehiclebrandtype, mass, tonnage, volume, registrationdate)
  VALUES (1, 'y', 'BG', '123-AB', 1, 'Zoran Đukić', 'Volvo FH', 7800, 10200, 90, '2025-01-13'),
         (2, 'n', 'NS', '9-ŠĐ', NULL, 'Petar Perić', 'MAN TGX', 7700, 10300, 0, NULL),
         (3, 'y', 'ČA', '145-ČT', NULL, 'Saša Marković', 'Iveco S-Way', 7900, 10100, 0, NULL);
INSERT INTO transporterrand (transporterrandid, number, transporterranddate, transportrelation, status, employeeid, vehicleid)
  VALUES (1, '1/24', '2024-01-10', 'Beograd - Beč', 'a', 1, 1), (2, '2/24', '2024-03-01', 'Niš - Skoplje', 'a', 1, 1),
         (3, '3/24', '2024-03-01', 'Niš - Sofija', 'a', 1, 1), (4, '4/24', '2024-05-01', 'Čačak - Bar', 'z', 1, 1),
         (5, '5/24', '2024-06-01', 'Subotica - Segedin', 'z', 1, 3);
)";

// A test queues its user actions with onForm and then calls VehicleManage or GetVehicle, which
// open the form and return after it closes. What the actions left behind is checked afterwards
// through stored, vehicleCount, the scripted dialogs and the fake console.
class VehicleFormTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        // A null connection means the engine of this parameter is not configured. The skip leaves
        // SetUp at once, so the test body does not run, but TearDown still does and has to cope
        // with an empty dm.
        db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        // The tables have to exist before the fixture's rows go in. Employees are inserted before
        // the vehicles and errands that name them.
        korvel::createConsoleSchema(*db);
        testing_support::executeScript(*db, kFixture);
        console = new testing_support::FakeConsole;
        console->security().connection = db.get();
        GlobalConsole = console;
        dm = std::make_unique<TTransportDM>();
        // The data module works on the test's own connection, so what the form posts can be read
        // back by stored and vehicleCount.
        dm->SetZConnection(db.get());
        TransportDM = dm.get();
    }
    void TearDown() override
    {
        // The global is cleared before the module is destroyed, so that it does not point to a
        // freed object in between.
        TransportDM = nullptr;
        dm.reset();
        GlobalConsole = nullptr;
    }

    // Runs `step` on the form once its modal loop runs, the form shown and active. A step that
    // leaves the form open fails the test, and the form is closed past its close rules.
    static void onForm(std::function<void(TVehicleForm &)> step)
    {
        // The timer does not fire here but in the event loop that the later VehicleManage or
        // GetVehicle call starts, so onForm has to come before that call. The step is copied into
        // the timer because onForm has returned by then. Locals that a step captures by reference
        // must live until the modal call returns.
        QTimer::singleShot(0, [step] {
            auto *form = qobject_cast<TVehicleForm *>(QApplication::activeModalWidget());
            // A fatal assertion inside a lambda leaves just that lambda, not the test. The same
            // holds for the ASSERT lines within a step: the rest of the step is dropped, control
            // comes back here, and the visibility check below still closes the form.
            ASSERT_NE(form, nullptr) << "no vehicle form is open";
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            step(*form);
            if (form->isVisible()) {
                ADD_FAILURE() << "the form is still open";
                // The qualified call goes past an override of done in the form, so a pending edit
                // or a refused post cannot keep the dialog open. Without it the modal loop would
                // go on and the test would hang.
                form->QDialog::done(QDialog::Rejected);
            }
        });
    }

    static QModelIndex cell(TVehicleForm &form, int row, int column)
    {
        // The index is asked for anew at each use, since a filter or a deletion changes which
        // vehicle stands at a row.
        return form.VehicleDBG->model()->index(row, column);
    }
    static QString shown(TVehicleForm &form, int row, int column)
    {
        // This is the display text and not the stored value: "Da" where the table holds 'y',
        // "13.01.2025" where it holds 2025-01-13.
        return cell(form, row, column).data().toString();
    }
    // Makes a cell current, and with it the dataset's row: cases that go on with vehicles().edit()
    // or a cell button count on the edit landing on the vehicle of this row.
    static void select(TVehicleForm &form, int row, int column)
    {
        form.VehicleDBG->setFocus();
        form.VehicleDBG->setCurrentIndex(cell(form, row, column));
    }
    // Returns the line edit open in the current cell, or null when the cell is not being edited.
    // Look it up again after Enter, Escape or a commit, because the editor of before may be gone
    // by then.
    static QLineEdit *editor(TVehicleForm &form)
    {
        return qobject_cast<QLineEdit *>(
            form.VehicleDBG->indexWidget(form.VehicleDBG->currentIndex()));
    }
    // Gives the registration numbers in the order of the grid's rows, so one comparison checks
    // both which vehicles the filter lets through and their order.
    static std::vector<std::string> listed(TVehicleForm &form)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < form.VehicleDBG->model()->rowCount(); ++r)
            rows.push_back(shown(form, r, Number).toStdString());
        return rows;
    }
    // The dataset behind the form's grid. Cases set fields through it when the way the text was
    // typed does not matter, and read its state to tell a pending edit from a posted one.
    dataset::Query &vehicles() { return dm->VehicleZQ; }

    // A column of a stored vehicle; "<null>" for null, "<no row>" when it is not stored.
    std::string stored(int vehicleId, const std::string &column)
    {
        // A column name cannot be a bound parameter, so it is put into the text of the statement,
        // while the id is bound. The query reads the table itself, so an edit that is still
        // pending in the dataset does not show in the result.
        dataset::Statement st(*db, "SELECT " + column + " FROM vehicle WHERE vehicleid = :id");
        st.bind("id", vehicleId);
        st.open();
        // The end of the result is tested before the value is read, which keeps a deleted vehicle
        // ("<no row>") apart from an empty column ("<null>").
        if (st.eof())
            return "<no row>";
        const dataset::Value v = st.value(0);
        return v.isNull() ? "<null>" : v.asText();
    }
    // Counts the rows of the table, whatever filter is on the dataset and whether or not a new row
    // is waiting there unposted.
    long long vehicleCount()
    {
        dataset::Statement st(*db, "SELECT COUNT(*) FROM vehicle");
        st.open();
        return st.value(0).asInt();
    }

    // Declared first and therefore destroyed last: the console and the data module hold plain
    // pointers to this connection.
    std::unique_ptr<dataset::Connection> db;
    korvel::IRef<testing_support::FakeConsole> console;
    std::unique_ptr<TTransportDM> dm;
    // Answers are queued before the action that raises the message and are used up in that order.
    // The messages raised are kept in shown, where the cases read their type, text and default
    // button.
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
};

// The cases that only read run on SQLite.
class VehicleFormSQLite : public VehicleFormTest {};

// The order matters as well as the contents, since cases address vehicles by row: row 0 is vehicle
// 2, row 1 vehicle 1 and row 2 vehicle 3. Among the firm's own vehicles row 0 is vehicle 1.
const std::vector<std::string> kAll = {"9-ŠĐ", "123-AB", "145-ČT"};
const std::vector<std::string> kOurs = {"123-AB", "145-ČT"};

} // namespace

TEST_P(VehicleFormSQLite, RegisterLayoutAsTheUserSeesIt)
{
    // A QPointer turns null when its object is destroyed, which lets the test see after the modal
    // call whether the form still exists.
    QPointer<TVehicleForm> opened;
    onForm([&](TVehicleForm &form) {
        opened = &form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Vozila"));
        // The designer's size where the screen holds it with a frame (800 by 600 does), and
        // resizable, so that more of the columns can show.
        EXPECT_EQ(form.size(),
                  QSize(792, 566).boundedTo(form.screen()
                                                ->availableGeometry()
                                                .marginsRemoved(widgets::WindowFrameAllowance)
                                                .size()));
        EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(form.isSizeGripEnabled());
        // A smaller size has to be accepted too, which a fixed size or a minimum of 792 by 566
        // would prevent. The form then goes back to its full size for the checks that follow.
        form.resize(640, 420);
        EXPECT_EQ(form.size(), QSize(640, 420));
        form.resize(792, 566);
        EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(form.TopPanel->height(), 53);
        EXPECT_EQ(form.BottomPanel->height(), 41);
        EXPECT_EQ(QApplication::focusWidget(), form.VehicleDBG);

        // The navigator: first to cancel, without edit and refresh.
        using widgets::NavButton;
        for (NavButton b :
             {NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last,
              NavButton::Insert, NavButton::Delete, NavButton::Post, NavButton::Cancel})
            EXPECT_TRUE(form.DBNavigator->button(b) && form.DBNavigator->button(b)->isVisible());
        // The condition is false both when the navigator has no such button and when it has one
        // that is hidden, so either way of leaving it out passes.
        for (NavButton b : {NavButton::Edit, NavButton::Refresh})
            EXPECT_FALSE(form.DBNavigator->button(b) && form.DBNavigator->button(b)->isVisible());

        EXPECT_EQ(form.VehicleTypeGB->title(), QStringLiteral("Tip"));
        EXPECT_EQ(form.AllRB->text(), QStringLiteral("Sva vozila"));
        EXPECT_EQ(form.OurRB->text(), QStringLiteral("Samo naša"));
        EXPECT_EQ(form.ForeignRB->text(), QStringLiteral("Samo tuđa"));
        EXPECT_TRUE(form.AllRB->isChecked());

        // Print at the place of OK; Close closes.
        EXPECT_TRUE(form.PrintButton->isVisible());
        EXPECT_FALSE(form.OKButton->isVisible());
        EXPECT_EQ(form.PrintButton->text(), QStringLiteral("Š&tampaj"));
        EXPECT_EQ(form.CloseButton->text(), QStringLiteral("&Zatvori"));
        EXPECT_LT(form.PrintButton->geometry().right(), form.CloseButton->geometry().left());

        // 21 columns in order, titled with their labels, at least as wide as given and as their
        // titles; the four cell buttons and the ownership list.
        struct Column {
            const char *field;
            const char *title;
            int width; // 0: standard
        };
        const Column columns[] = {
            {"our", "Naše", 0},
            {"registrationarea", "Reg. područje", 72},
            {"registrationnumber", "Reg. broj", 100},
            {"employeename", "Ime vozača", 100},
            {"vehiclebrandtype", "Marka i tip vozila", 112},
            {"registrationdate", "Datum registracije", 0},
            {"mass", "Masa", 60},
            {"tonnage", "Nosivost", 60},
            {"volume", "Zapremina", 60},
            {"chassisnumber", "Broj šasije", 120},
            {"enginepower", "Snaga mot.", 68},
            {"enginevolume", "Zapremina mot.", 80},
            {"yearmanufactured", "Godina proiz.", 0},
            {"assurance", "Osiguranje", 80},
            {"assurancedate", "Datum osig.", 0},
            {"lastservicenumber", "Broj poslednje kontrole", 0},
            {"lastservicedate", "Datum poslednje kontrole", 0},
            {"officialowner", "Zvan. vlasnik", 80},
            {"monthlyrefund", "Mesečna rata", 0},
            {"duerefund", "Dospela naknada", 0},
            {"medicalcertificate", "Lek. uverenje", 80},
        };
        widgets::TDBGrid &grid = *form.VehicleDBG;
        // Fatal, because the loop below reads 21 columns by index and must not run past the end of
        // a shorter grid.
        ASSERT_EQ(grid.columnCount(), 21);
        const QFontMetrics metrics = grid.horizontalHeader()->fontMetrics();
        for (int c = 0; c < 21; ++c) {
            SCOPED_TRACE(columns[c].field);
            EXPECT_EQ(grid.column(c).fieldName, columns[c].field);
            const QString title = grid.model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_EQ(title, QString::fromUtf8(columns[c].title));
            // The given widths are lower bounds, not exact sizes: a column whose title needs more
            // room in the header's font may be wider. With 0 this line asks for nothing, and the
            // check of the title below decides.
            EXPECT_GE(grid.columnWidth(c), columns[c].width);
            EXPECT_GT(grid.columnWidth(c), metrics.horizontalAdvance(title))
                << "the title is not cut";
            // Compared for equality in both directions: the driver and the three dates must have a
            // cell button, and the other 17 columns must not.
            EXPECT_EQ(grid.column(c).ellipsis, c == Driver || c == RegistrationDate ||
                                                   c == AssuranceDate || c == LastServiceDate);
        }
        EXPECT_EQ(grid.column(Our).pickList,
                  (QStringList{QStringLiteral("Da"), QStringLiteral("Ne")}));
        EXPECT_EQ(listed(form), kAll);
        EXPECT_EQ(shown(form, 1, Our), QStringLiteral("Da"));
        EXPECT_EQ(shown(form, 0, Our), QStringLiteral("Ne"));
        EXPECT_EQ(shown(form, 1, RegistrationDate), QStringLiteral("13.01.2025"));
        // Opening the form hands its grid to the console services once for sorting. A second
        // registration would fail here just as a missing one would.
        ASSERT_EQ(services.sortedGrids.size(), 1u);
        EXPECT_EQ(services.sortedGrids[0], &grid);

        // One notch of the wheel moves one row.
        select(form, 0, Number);
        // The point lies in the first row and is used again for the double click below, after the
        // wheel has moved the current row.
        const QPoint at = grid.visualRect(cell(form, 0, Number)).center();
        // An angle delta of 120 is one notch of a common wheel, and a negative one turns towards
        // the user. From row 0 the three events lead to rows 1, 2 and back to 1, so a grid that
        // moved several rows per notch would end elsewhere.
        for (const int delta : {-120, -120, 120}) {
            QWheelEvent wheel(at, grid.viewport()->mapToGlobal(at), {}, QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(grid.viewport(), &wheel);
        }
        EXPECT_EQ(vehicles().currentRow(), 1);

        // A double click accepts nothing in the register.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    // The step queued above runs inside this call, which returns once the step has clicked Close.
    VehicleManage();
    ASSERT_FALSE(opened.isNull()) << "freed only once control is back in the event loop";
    // Deferred deletions wait for an event loop, and the test body has none of its own, so this
    // call carries them out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull()) << "the closed form freed itself";
    EXPECT_TRUE(dialogs.shown.empty());
}

// The ways in which a pick ends. The first two must return the current row, the last must return
// nothing.
enum class Accept { OKButton, DoubleClick, Cancel };

struct PickCase {
    const char *name;
    bool onlyOurs;
    bool chooseAll; // the user chooses "Sva vozila" first
    std::vector<std::string> listedFirst;
    // Counted in the list as it stands after chooseAll took effect. Row 0 is vehicle 1 while only
    // our vehicles are listed, but vehicle 2 once all of them are.
    int row;
    Accept accept;
    bool picked;
    korvel::TVehicleDesc expected;
};

TEST_P(VehicleFormTest, PickerListsByOwnershipAndFillsTheRecordOfTheAcceptedRow)
{
    // No field is empty or zero, and 77 is no vehicle of the fixture, so a cancelled pick that
    // wrote even one field would fail the comparison with this record.
    const korvel::TVehicleDesc untouched{77, 5, 6, "X", "Y", "Z"};
    // The first three numbers of an expected record are the vehicle, its employee and its errand.
    // Vehicle 1 gives errand 3: errand 4 is later but closed, and of errands 2 and 3, both active
    // on 2024-03-01, the higher id is taken. Vehicles 2 and 3 have no employee and no active
    // errand, hence the zeros.
    const PickCase cases[] = {
        {"only ours, OK",
         true,
         false,
         kOurs,
         0,
         Accept::OKButton,
         true,
         {1, 1, 3, "BG 123-AB", "123-AB BG", "Zoran Đukić"}},
        {"only ours, then all, double click",
         true,
         true,
         kOurs,
         0,
         Accept::DoubleClick,
         true,
         {2, 0, 0, "NS 9-ŠĐ", "9-ŠĐ NS", "Petar Perić"}},
        {"all, OK",
         false,
         false,
         kAll,
         2,
         Accept::OKButton,
         true,
         {3, 0, 0, "ČA 145-ČT", "145-ČT ČA", "Saša Marković"}},
        {"all, cancelled", false, false, kAll, 1, Accept::Cancel, false, untouched},
    };
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.name);
        onForm([&](TVehicleForm &form) {
            EXPECT_TRUE(form.OKButton->isVisible());
            EXPECT_TRUE(form.OKButton->isDefault());
            EXPECT_FALSE(form.PrintButton->isVisible());
            EXPECT_EQ(form.CloseButton->text(), QStringLiteral("&Otkaži"));
            EXPECT_EQ(form.OurRB->isChecked(), c.onlyOurs);
            EXPECT_EQ(form.AllRB->isChecked(), !c.onlyOurs);
            EXPECT_EQ(listed(form), c.listedFirst);
            if (c.chooseAll) {
                // The click changes the rows at once, so the selection further down already refers
                // to the full list.
                QTest::mouseClick(form.AllRB, Qt::LeftButton);
                EXPECT_EQ(listed(form), kAll);
            }
            select(form, c.row, Number);
            switch (c.accept) {
            case Accept::OKButton: QTest::mouseClick(form.OKButton, Qt::LeftButton); break;
            case Accept::DoubleClick:
                // The viewport receives the click because visualRect gives its rectangle in the
                // viewport's coordinates.
                QTest::mouseDClick(form.VehicleDBG->viewport(), Qt::LeftButton, {},
                                   form.VehicleDBG->visualRect(cell(form, c.row, Number)).center());
                break;
            case Accept::Cancel: QTest::mouseClick(form.CloseButton, Qt::LeftButton); break;
            }
        });
        korvel::TVehicleDesc vehicle = untouched;
        // The second argument chooses between the picker (false) and the lookup by id without a
        // form (true). The third limits the picker to our vehicles and decides which radio button
        // is checked at the start.
        EXPECT_EQ(GetVehicle(vehicle, false, c.onlyOurs), c.picked);
        EXPECT_EQ(vehicle, c.expected);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The picker starts on the vehicle it is given when its list shows it, on the first row
// otherwise (a foreign vehicle while only the firm's own are listed).
TEST_P(VehicleFormTest, PickerStartsOnTheVehicleItIsGiven)
{
    // {3, true, 3} shows that the picker goes to the given vehicle, which is on the second row of
    // our vehicles. {2, true, 1} and {0, true, 1} name vehicles that are not in that list and end
    // on its first row, vehicle 1.
    const struct {
        std::int32_t given;
        bool onlyOurs;
        std::int32_t current;
    } cases[] = {{3, true, 3}, {2, false, 2}, {2, true, 1}, {0, true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        // OK is clicked without moving in the grid, so the id returned is that of the row on which
        // the picker started.
        onForm([](TVehicleForm &form) { QTest::mouseClick(form.OKButton, Qt::LeftButton); });
        std::int32_t id = c.given;
        std::string areaNumber, numberArea;
        ASSERT_TRUE(GetVehicle(id, areaNumber, numberArea, false, c.onlyOurs));
        EXPECT_EQ(id, c.current);
    }
}

TEST_P(VehicleFormTest, LookupByIdFindsEveryVehicleWhateverFilterAPickerLeft)
{
    // A picker that listed only our vehicles leaves its filter on the dataset.
    onForm([](TVehicleForm &form) { QTest::mouseClick(form.CloseButton, Qt::LeftButton); });
    korvel::TVehicleDesc none;
    ASSERT_FALSE(GetVehicle(none, false, true));
    // Checks the starting point of the test: without a filter left behind, finding the foreign
    // vehicle 2 below would prove nothing.
    ASSERT_TRUE(vehicles().filtered());

    struct Case {
        std::int32_t id;
        bool found;
        std::string areaNumber, numberArea;
        std::int32_t employee, errand;
    } cases[] = {
        {2, true, "NS 9-ŠĐ", "9-ŠĐ NS", 0, 0},
        {1, true, "BG 123-AB", "123-AB BG", 1, 3},
        {3, true, "ČA 145-ČT", "145-ČT ČA", 0, 0},
        {99, false, "", "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // The 5 and 6 are there to be overwritten. For vehicle 2 both have to come back as 0, so a
        // lookup that skipped an empty employee or a missing errand would leave them standing.
        korvel::TVehicleDesc vehicle{c.id, 5, 6, "untouched", "untouched", "untouched"};
        const korvel::TVehicleDesc before = vehicle;
        // The third argument asks for our vehicles only, yet vehicle 2 has to be found: the lookup
        // by id does not apply that limit. No onForm comes before it, because this path opens no
        // form.
        EXPECT_EQ(GetVehicle(vehicle, true, true), c.found);
        if (c.found) {
            EXPECT_EQ(vehicle.VehicleID, c.id);
            EXPECT_EQ(vehicle.EmployeeID, c.employee);
            EXPECT_EQ(vehicle.TransportErrandID, c.errand);
            EXPECT_EQ(vehicle.AreaNumber, c.areaNumber);
            EXPECT_EQ(vehicle.NumberArea, c.numberArea);
        } else {
            // An unknown id, here 99, leaves the whole record as it was, including the id the
            // caller passed in.
            EXPECT_EQ(vehicle, before);
        }

        std::int32_t id = c.id;
        std::string first = "untouched", second = "untouched";
        EXPECT_EQ(GetVehicle(id, first, second, true, false), c.found);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(first, c.found ? c.areaNumber : "untouched");
        EXPECT_EQ(second, c.found ? c.numberArea : "untouched");
    }
    EXPECT_TRUE(vehicles().active());
    // The lookup leaves the dataset open and without the picker's filter, so the rows of all three
    // vehicles are there for the next user.
    EXPECT_FALSE(vehicles().filtered());
    EXPECT_EQ(vehicles().recordCount(), 3);
}

TEST_P(VehicleFormSQLite, PickerOnAnEmptyListAcceptsNothing)
{
    // Goes straight to the table before the picker opens, so the picker loads an empty list.
    db->execute("DELETE FROM vehicle");
    onForm([](TVehicleForm &form) {
        QTest::mouseClick(form.OKButton, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << "OK on an empty list does nothing";
        // Had the refused OK set this flag, the Close that follows could be reported as a pick.
        EXPECT_FALSE(form.FSelected);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    std::int32_t id = 5;
    std::string first = "a", second = "b";
    EXPECT_FALSE(GetVehicle(id, first, second, false, false));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(first, "a");
    EXPECT_EQ(second, "b");
}

TEST_P(VehicleFormSQLite, OwnershipFilterWorksOnTheLoadedRowsWithoutAskingTheDatabase)
{
    // The extra vehicle is one of ours, so it would turn up under "Samo naša" and "Sva vozila" if
    // a choice loaded the rows again. The expected lists leave it out.
    onForm([this](TVehicleForm &form) {
        // A vehicle stored after the register opened is not among the loaded rows.
        db->execute("INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, "
                    "vehiclebrandtype, mass, tonnage, volume) VALUES ('y', 'KG', '1-AA', 'x', 'x', "
                    "1, 1, 1)");
        const struct {
            QRadioButton *radio;
            std::vector<std::string> rows;
        } choices[] = {{form.OurRB, kOurs}, {form.ForeignRB, {"9-ŠĐ"}}, {form.AllRB, kAll}};
        // "Sva vozila" comes last in the table, so it is the choice in force when the refused
        // switch is tried below.
        for (const auto &choice : choices) {
            QTest::mouseClick(choice.radio, Qt::LeftButton);
            EXPECT_TRUE(choice.radio->isChecked());
            EXPECT_EQ(listed(form), choice.rows) << choice.radio->text().toStdString();
        }

        // A switch that cannot post the pending edit keeps the choice that still holds.
        select(form, 1, Area);
        vehicles().edit();
        // The emptied area makes the row one that cannot be posted. The grid's filter has to wait
        // for the post, because the edited row might not belong to the new choice.
        vehicles().fieldByName("registrationarea").setText("");
        dialogs.answer(MsgResult::OK);
        // The switch first tries to post the edit. When that is refused, the radio buttons go back
        // to "Sva vozila" and the list stays whole, so the choice shown and the rows listed still
        // agree.
        QTest::mouseClick(form.ForeignRB, Qt::LeftButton);
        EXPECT_TRUE(form.AllRB->isChecked());
        EXPECT_EQ(listed(form), (std::vector<std::string>{"9-ŠĐ", "123-AB", "145-ČT"}));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Polje \"Reg. područje\" mora biti popunjeno.");
        // The click on the radio button may have moved the focus. Escape has to reach the grid,
        // where it drops the edit; with the edit still pending, Close would try to post it and be
        // refused again.
        form.VehicleDBG->setFocus();
        QTest::keyClick(form.VehicleDBG, Qt::Key_Escape); // the grid drops the edit
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    VehicleManage();
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(VehicleFormTest, LockedCellsTakeNoTypingAndCtrlDeleteDeletesAfterTheConsoleAsks)
{
    onForm([this](TVehicleForm &form) {
        // Row 1 is vehicle 1, whose driver is an employee; row 0 has a typed driver.
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        // Typing, clearing, cutting with Shift+Delete, and pasting with both Ctrl+V and
        // Shift+Insert. Together with the five columns this makes 30 combinations.
        const Key keys[] = {
            {Qt::Key_X, Qt::NoModifier},         {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_Delete, Qt::ShiftModifier}, {Qt::Key_Backspace, Qt::NoModifier},
            {Qt::Key_V, Qt::ControlModifier},    {Qt::Key_Insert, Qt::ShiftModifier}};
        // The first four columns take their value from a list or a dialog in any row. The driver
        // is locked here because vehicle 1 has an employee; in row 0 the same column takes typing.
        for (const int column : {int(Our), int(RegistrationDate), int(AssuranceDate),
                                 int(LastServiceDate), int(Driver)}) {
            for (const Key &k : keys) {
                SCOPED_TRACE(testing::Message() << "column " << column << ", key " << k.key);
                select(form, 1, column);
                const QString before = shown(form, 1, column);
                QTest::keyClick(form.VehicleDBG, k.key, k.modifiers);
                // Besides an unchanged text, the dataset must not even have entered editing, or
                // closing the form would post a row that nobody changed.
                EXPECT_EQ(vehicles().state(), DataSetState::Browse);
                EXPECT_EQ(editor(form), nullptr);
                EXPECT_EQ(shown(form, 1, column), before);
            }
        }
        // A driver's name without an employee is typed freely.
        select(form, 0, Driver);
        typeText(form.VehicleDBG, QStringLiteral("Đ"));
        EXPECT_EQ(vehicles().state(), DataSetState::Edit);
        ASSERT_NE(editor(form), nullptr);
        // Two steps back: the first Escape closes the cell's editor, the second, sent to the grid,
        // cancels the row's edit and returns the dataset to browsing.
        QTest::keyClick(editor(form), Qt::Key_Escape);
        QTest::keyClick(form.VehicleDBG, Qt::Key_Escape);
        ASSERT_EQ(vehicles().state(), DataSetState::Browse);

        // Ctrl+Delete, also in a locked cell: the question decides, which names the errands
        // that use the vehicle, newest first, and has No as its default button.
        dialogs.answer(MsgResult::No);
        dialogs.answer(MsgResult::Yes);
        select(form, 1, RegistrationDate);
        QTest::keyClick(form.VehicleDBG, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(vehicleCount(), 3);
        QTest::keyClick(form.VehicleDBG, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(vehicleCount(), 2);
        EXPECT_EQ(stored(1, "vehicleid"), "<no row>");
        EXPECT_EQ(listed(form), (std::vector<std::string>{"9-ŠĐ", "145-ČT"}));
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Confirmation);
        // Errand 4/24 is closed and still counts. The order follows the dates: 4/24 from May, then
        // 3/24 and 2/24, which share 1 March, and 1/24 from January.
        EXPECT_EQ(dialogs.shown[0].text,
                  "Vozilo koriste 4 putna naloga: 4/24, 3/24, 2/24, 1/24. Ako ga obrišete, ti "
                  "putni nalozi ostaju bez vozila, i zatvoreni među njima.\n\nDa li ste "
                  "sigurni da želite da obrišete vozilo?");
        EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);

        // A vehicle that no errand uses gets the console's question, No its default too.
        dialogs.answer(MsgResult::Yes);
        // Row 0 is still vehicle 2 after the deletion, as the deleted vehicle stood below it. This
        // time the navigator's button deletes, so both ways are seen to ask.
        select(form, 0, Area);
        form.DBNavigator->button(widgets::NavButton::Delete)->click();
        EXPECT_EQ(stored(2, "vehicleid"), "<no row>");
        ASSERT_EQ(dialogs.shown.size(), 3u);
        EXPECT_EQ(dialogs.shown[2].text, korvel::_CMN_DELETE_PROMT);
        EXPECT_EQ(dialogs.shown[2].defaultButton, widgets::MsgDefault::No);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    VehicleManage();
    EXPECT_EQ(dialogs.unexpected, 0);
}

// The question before a vehicle that errands use is deleted counts them in the forms Serbian
// gives each number, names the newest five and says how many more there are; an errand that
// has the vehicle as its additional vehicle counts too.
TEST_P(VehicleFormTest, TheDeleteQuestionCountsAndNamesTheErrandsThatUseTheVehicle)
{
    // The counts must rise from case to case, because the loop only adds errands. They cover the
    // three forms: 1 and 21 take "putni nalog", 2, 4 and 22 take "putna naloga", and 5, 7, 11 and
    // 12 take "putnih naloga", so 11 and 12 do not follow their last digit. With 7 errands five
    // are named and "još 2" remain.
    const struct {
        int errands; // of vehicle 3, the closed 5/24 among them
        const char *opening;
        const char *named;
    } cases[] = {
        {1, "Vozilo koristi 1 putni nalog", ": 5/24. Ako ga obrišete, taj putni nalog ostaje"},
        {2, "Vozilo koriste 2 putna naloga", ": A-2, 5/24. Ako ga obrišete, ti putni nalozi"},
        {4, "Vozilo koriste 4 putna naloga", ": A-4, A-3, A-2, 5/24. "},
        {5, "Vozilo koristi 5 putnih naloga", ": A-5, A-4, A-3, A-2, 5/24. "},
        {7, "Vozilo koristi 7 putnih naloga", ": A-7, A-6, A-5, A-4, A-3 i još 2. "},
        {11, "Vozilo koristi 11 putnih naloga", " i još 6. "},
        {12, "Vozilo koristi 12 putnih naloga", " i još 7. "},
        {21, "Vozilo koristi 21 putni nalog", " i još 16. "},
        {22, "Vozilo koriste 22 putna naloga", " i još 17. "},
    };
    // No form is opened in this test: the question comes from deleting in the dataset itself, so
    // it does not depend on the form's keys or buttons.
    dm->VehicleZQ.open();
    // Vehicle 3 stays the current row through all the cases, since no deletion goes through.
    ASSERT_TRUE(dm->VehicleZQ.locate("vehicleid", dataset::Value(3)));
    // Starts at 1 for the fixture's 5/24 and lives outside the loop, so that each case adds just
    // the difference. Going from 2 to 4 errands adds A-3 and A-4.
    int made = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.errands);
        for (; made < c.errands; ++made) {
            // Later days than 5/24; every other one has the vehicle as its additional vehicle.
            const bool additional = made % 2 == 1;
            dataset::Statement add(
                *db, "INSERT INTO transporterrand (number, transporterranddate, transportrelation, "
                     "status, employeeid, vehicleid, additionalvehicleid) "
                     "VALUES (:number, :day, 'R', 'a', 1, :vehicle, :additional)");
            // The number and the day both come from made + 1: 1 gives "A-2" on 2025-01-02. Days
            // below 10 get a leading zero to form a proper ISO date, and the last errand needed,
            // A-22, still falls in January.
            add.bind("number", "A-" + std::to_string(made + 1))
                .bind("day",
                      "2025-01-" + std::string(made + 1 < 10 ? "0" : "") + std::to_string(made + 1))
                .bind("vehicle", additional ? 1 : 3)
                .bind("additional", additional ? dataset::Value(3) : dataset::Value());
            add.execute();
        }
        dialogs.answer(MsgResult::No);
        // A No reaches the caller as an exception from deleteRecord and not as a silent return,
        // and the vehicle stays in the table.
        EXPECT_THROW(dm->VehicleZQ.deleteRecord(), dataset::DatabaseError);
        ASSERT_FALSE(dialogs.shown.empty());
        const std::string &text = dialogs.shown.back().text;
        EXPECT_TRUE(text.starts_with(c.opening)) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_EQ(stored(3, "vehicleid"), "3");
    }
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(VehicleFormTest, ChosenEmployeeLocksTheDriversNameAndIsStored)
{
    // The chooser will hand back employee 2, while the driver of row 0 is a typed name without an
    // employee.
    console->employee().chooser.answer = korvel::TEmployeeDesc{2, "Milica", "Šević"};
    onForm([this](TVehicleForm &form) {
        // Without the employee module the button only says so.
        console->setPresent(ConsoleModule::Employee, false);
        dialogs.answer(MsgResult::OK);
        select(form, 0, Driver);
        form.VehicleDBG->editButtonClick(cell(form, 0, Driver));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text, "Modul \"Zaposleni\" nije dostupan.");
        EXPECT_EQ(vehicles().state(), DataSetState::Browse);
        // The missing module is noticed before anything else happens: no edit has begun and the
        // chooser was not asked.
        EXPECT_EQ(console->employee().chooser.calls, 0);

        console->setPresent(ConsoleModule::Employee, true);
        form.VehicleDBG->editButtonClick(cell(form, 0, Driver));
        EXPECT_EQ(console->employee().chooser.calls, 1);
        EXPECT_EQ(console->employee().chooser.given.back().EmployeeID, 0) << "no employee yet";
        EXPECT_EQ(vehicles().state(), DataSetState::Edit);
        EXPECT_EQ(shown(form, 0, Driver), QStringLiteral("Milica Šević"));
        // The employee chosen is still in the unposted edit, yet the name is already locked: the
        // lock follows the row's current values and not what is stored.
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Backspace, Qt::Key_Delete})
            QTest::keyClick(form.VehicleDBG, key);
        EXPECT_EQ(editor(form), nullptr);
        EXPECT_EQ(shown(form, 0, Driver), QStringLiteral("Milica Šević"));
        // F4 on the driver's cell chooses again, starting on the employee chosen.
        console->employee().chooser.answer.reset();
        QTest::keyClick(form.VehicleDBG, Qt::Key_F4);
        EXPECT_EQ(console->employee().chooser.calls, 2);
        // The chooser is given employee 2 out of the pending edit, although the table still has
        // null for this vehicle.
        EXPECT_EQ(console->employee().chooser.given.back().EmployeeID, 2);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton); // posts the choice
    });
    VehicleManage();
    EXPECT_EQ(stored(2, "employeeid"), "2");
    EXPECT_EQ(stored(2, "employeename"), "Milica Šević");
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_P(VehicleFormTest, DateButtonsSetTheirDateFromTheDateDialog)
{
    // The four answers are used up in this order: the first press on the registration date is
    // cancelled, the second sets it to 14 March 2026, F4 sets the assurance date and Alt+Down the
    // date of the last service.
    services.cancelDate();
    services.answerDate(dataset::encodeDate(2026, 3, 14));
    services.answerDate(dataset::encodeDate(2027, 1, 2));
    services.answerDate(dataset::encodeDate(2025, 12, 31));
    onForm([this](TVehicleForm &form) {
        form.VehicleDBG->editButtonClick(cell(form, 1, RegistrationDate));
        EXPECT_EQ(vehicles().state(), DataSetState::Browse) << "a cancelled dialog changes nothing";
        form.VehicleDBG->editButtonClick(cell(form, 1, RegistrationDate));
        // The keys of a drop-down press the cell's button as well.
        select(form, 1, AssuranceDate);
        QTest::keyClick(form.VehicleDBG, Qt::Key_F4);
        select(form, 1, LastServiceDate);
        QTest::keyClick(form.VehicleDBG, Qt::Key_Down, Qt::AltModifier);
        // The three dates gather in one edit of the row, which the navigator's Post below writes
        // at once.
        EXPECT_EQ(vehicles().state(), DataSetState::Edit);
        EXPECT_EQ(shown(form, 1, RegistrationDate), QStringLiteral("14.03.2026"));
        form.DBNavigator->btnClick(widgets::NavButton::Post);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    VehicleManage();
    // The dialog starts on the cell's date, or on today for an empty one (0).
    ASSERT_EQ(services.datesAsked.size(), 4u);
    // Index 0 is the cancelled press, which was offered the stored 13 January 2025. Index 2 is the
    // assurance date, empty in the fixture, and so asked with 0.
    EXPECT_EQ(services.datesAsked[0], dataset::encodeDate(2025, 1, 13));
    EXPECT_EQ(services.datesAsked[2], 0);
    EXPECT_EQ(stored(1, "registrationdate"), "2026-03-14");
    EXPECT_EQ(stored(1, "assurancedate"), "2027-01-02");
    EXPECT_EQ(stored(1, "lastservicedate"), "2025-12-31");
    EXPECT_EQ(services.unexpected, 0);
}

TEST_P(VehicleFormTest, RefusedNewRowsStayInInsertWithTheUsersInput)
{
    struct Case {
        const char *empty; // the field left empty
        const char *message;
    } cases[] = {
        {"registrationarea", "Polje \"Reg. područje\" mora biti popunjeno."},
        {"registrationnumber", "Polje \"Reg. broj\" mora biti popunjeno."},
        {"employeename", "Polje \"Ime vozača\" mora imati vrednost."},
        {"vehiclebrandtype", "Polje \"Marka i tip vozila\" mora imati vrednost."},
        {"mass", "Polje \"Masa\" mora imati vrednost."},
        {"tonnage", "Polje \"Nosivost\" mora imati vrednost."},
        {"volume", "Polje \"Zapremina\" mora imati vrednost."},
    };
    // These are the seven fields that a new row must have. A case leaves out just one of them, so
    // the message can only be about that field.
    const std::pair<const char *, const char *> filled[] = {{"registrationarea", "SU"},
                                                            {"registrationnumber", "55-ŽŽ"},
                                                            {"employeename", "Đorđe Ćirić"},
                                                            {"vehiclebrandtype", "Scania R"},
                                                            {"mass", "7000"},
                                                            {"tonnage", "9000"},
                                                            {"volume", "80"}};
    onForm([&](TVehicleForm &form) {
        dataset::Query &q = vehicles();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.empty);
            form.DBNavigator->btnClick(widgets::NavButton::Insert);
            ASSERT_EQ(q.state(), DataSetState::Insert);
            EXPECT_EQ(shown(form, q.currentRow(), Our), QStringLiteral("Da"))
                << "a new vehicle is ours";
            for (const auto &[field, text] : filled)
                if (std::string(field) != c.empty)
                    q.fieldByName(field).setText(text);
            // Queued before Post, because the message appears and has to be answered while
            // btnClick is still running.
            dialogs.answer(MsgResult::OK);
            form.DBNavigator->btnClick(widgets::NavButton::Post);
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(dialogs.shown.back().text, c.message);
            EXPECT_EQ(q.state(), DataSetState::Insert);
            // The brand stands for the input that must survive the refusal. It is expected empty
            // in the one case that left it out.
            EXPECT_EQ(q.fieldByName("vehiclebrandtype").asString(),
                      std::string(c.empty) == "vehiclebrandtype" ? "" : "Scania R");
            EXPECT_EQ(vehicleCount(), 3);
            // Drops the refused row, so that the next case starts with a new one and Close finds
            // nothing to post.
            form.DBNavigator->btnClick(widgets::NavButton::Cancel);
        }
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    VehicleManage();
    // One message per case, seven in all. A further message on leaving the form would show up
    // here.
    EXPECT_EQ(dialogs.shown.size(), std::size(cases));
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(VehicleFormTest, TypedValuesThatAreNoNumbersAreRefusedAndKeptForCorrection)
{
    // The order counts for the mass: both refused texts expect the 7800 of the fixture, so the
    // accepted 8100 comes last. A comma is the decimal sign, which makes "12,5" no whole number,
    // and a dot groups the thousands, so "1.234,5" is stored as 1234.5.
    struct Case {
        int column;
        const char *typed;
        const char *message; // empty: taken
        const char *column_name;
        const char *stored;
    } cases[] = {
        {Mass, "abc", "Vrednost \"abc\" nije ceo broj (polje \"Masa\").", "mass", "7800"},
        {Mass, "12,5", "Vrednost \"12,5\" nije ceo broj (polje \"Masa\").", "mass", "7800"},
        {YearManufactured, "99999",
         "Vrednost \"99999\" nije u dozvoljenom opsegu (polje \"Godina proiz.\").",
         "yearmanufactured", "<null>"},
        {MonthlyRefund, "1.234,5", "", "monthlyrefund", "1234.5"},
        {Mass, "8100", "", "mass", "8100"},
    };
    onForm([&](TVehicleForm &form) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            select(form, 1, c.column);
            const std::size_t shownBefore = dialogs.shown.size();
            if (*c.message)
                dialogs.answer(MsgResult::OK);
            // The first character goes to the grid and opens the editor, the rest goes to the
            // editor: "a" and then "bc". This is the path a user's typing takes.
            typeText(form.VehicleDBG, QString::fromUtf8(c.typed).left(1));
            ASSERT_NE(editor(form), nullptr);
            typeText(editor(form), QString::fromUtf8(c.typed).mid(1));
            widget_tests::pressEnter(editor(form));
            // Lets queued events run first, so the checks see the cell in the state in which the
            // user would find it after the message.
            QCoreApplication::processEvents();
            if (*c.message) {
                ASSERT_EQ(dialogs.shown.size(), shownBefore + 1);
                EXPECT_EQ(dialogs.shown.back().type, MsgType::Error);
                EXPECT_EQ(dialogs.shown.back().text, c.message);
                ASSERT_NE(editor(form), nullptr) << "the cell is back in editing";
                EXPECT_EQ(editor(form)->text(), QString::fromUtf8(c.typed));
                EXPECT_EQ(form.VehicleDBG->currentIndex(), cell(form, 1, c.column));
                // Drops the refused text. Otherwise the Post below would meet it again and raise
                // another message.
                QTest::keyClick(editor(form), Qt::Key_Escape);
            } else {
                EXPECT_EQ(dialogs.shown.size(), shownBefore);
                EXPECT_EQ(editor(form), nullptr);
            }
            // Writes an accepted value to the table. After a refused one the column must still
            // hold its former value: 7800 for the mass, null for the year.
            form.DBNavigator->btnClick(widgets::NavButton::Post);
            EXPECT_EQ(stored(1, c.column_name), c.stored);
        }
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    VehicleManage();
    EXPECT_EQ(dialogs.unexpected, 0);
}

// The ways to leave the form. In the register a pending edit is posted on the first three; in the
// picker these three give up the pick, and OKButton takes it.
enum class CloseBy { CloseButton, Escape, CloseBox, OKButton };

TEST_P(VehicleFormTest, ClosingPostsThePendingEditAndARefusedPostKeepsTheFormOpen)
{
    const CloseBy ways[] = {CloseBy::CloseButton, CloseBy::Escape, CloseBy::CloseBox,
                            CloseBy::OKButton};
    int n = 0;
    for (const CloseBy by : ways) {
        SCOPED_TRACE(static_cast<int>(by));
        // Each way writes a number of its own, from 77-1 for the Close button to 77-4 for OK, so
        // the value found at the end cannot come from an earlier round.
        const std::string number = "77-" + std::to_string(++n);
        const auto close = [by](TVehicleForm &form) {
            switch (by) {
            case CloseBy::CloseButton: QTest::mouseClick(form.CloseButton, Qt::LeftButton); break;
            case CloseBy::Escape:
                // The focus has to leave the grid first, because Escape in the grid would drop the
                // edit instead of closing the form.
                form.CloseButton->setFocus();
                QTest::keyClick(form.CloseButton, Qt::Key_Escape);
                break;
            case CloseBy::CloseBox: form.close(); break;
            case CloseBy::OKButton: QTest::mouseClick(form.OKButton, Qt::LeftButton); break;
            }
        };
        onForm([&](TVehicleForm &form) {
            dataset::Query &q = vehicles();
            // A number typed and committed, and an area emptied: the post is refused.
            select(form, 2, Number);
            typeText(form.VehicleDBG, QString::fromStdString(number).left(1));
            typeText(editor(form), QString::fromStdString(number).mid(1));
            widget_tests::pressEnter(editor(form));
            // The number is already committed to the row and the area is set behind the grid, so
            // it is the post of the row that fails and not the commit of a cell.
            q.fieldByName("registrationarea").setText("");
            dialogs.answer(MsgResult::OK);
            // The first attempt must fail and lose nothing: the row stays in editing with the
            // number typed, and FSelected stays false even when OK was the button.
            close(form);
            EXPECT_TRUE(form.isVisible()) << "a refused post keeps the form open";
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(dialogs.shown.back().text, "Polje \"Reg. područje\" mora biti popunjeno.");
            EXPECT_EQ(q.state(), DataSetState::Edit);
            EXPECT_EQ(q.fieldByName("registrationnumber").asString(), number);
            EXPECT_FALSE(form.FSelected);

            // With the area filled in, the same way out posts the row and closes the form.
            q.fieldByName("registrationarea").setText("KŠ");
            close(form);
            EXPECT_FALSE(form.isVisible());
        });
        korvel::TVehicleDesc vehicle;
        // OK is a button of the picker, so this way runs through GetVehicle, and the record
        // returned must already carry the posted values, "KŠ 77-4". The other three ways use the
        // register, because in the picker they would drop the edit.
        if (by == CloseBy::OKButton) {
            EXPECT_TRUE(GetVehicle(vehicle, false, false));
            EXPECT_EQ(vehicle.AreaNumber, "KŠ " + number);
        } else {
            VehicleManage();
        }
        EXPECT_EQ(stored(3, "registrationnumber"), number);
        EXPECT_EQ(stored(3, "registrationarea"), "KŠ");
        // Puts the fixture's area back, so that the "KŠ" checked in the next round has to come
        // from that round's own post.
        db->execute("UPDATE vehicle SET registrationarea = 'ČA' WHERE vehicleid = 3");
    }
    EXPECT_EQ(dialogs.unexpected, 0);
}

// The picker given up with "Otkaži", Esc or its close box keeps nothing of what was typed in it,
// not even an edit that could not be posted, and picks nothing.
TEST_P(VehicleFormTest, CancellingThePickerDropsThePendingEditWithoutAWord)
{
    // Three depths of unsaved work: text still in an open cell editor, a changed row that a post
    // would refuse, and a new row not yet in the table.
    enum class Pending { OpenCell, PostRefused, NewRow };
    for (const CloseBy by : {CloseBy::CloseButton, CloseBy::Escape, CloseBy::CloseBox})
        for (const Pending pending : {Pending::OpenCell, Pending::PostRefused, Pending::NewRow}) {
            // The tens give the way of closing and the units the pending work: 12 is Escape with a
            // new row.
            SCOPED_TRACE(static_cast<int>(by) * 10 + static_cast<int>(pending));
            onForm([&](TVehicleForm &form) {
                dataset::Query &q = vehicles();
                select(form, 2, Number);
                switch (pending) {
                case Pending::OpenCell:
                    // The "8" opens the editor and the "8-XX" completes it to 88-XX. No Enter
                    // follows, so the text has not been committed when the picker is closed.
                    typeText(form.VehicleDBG, QStringLiteral("8"));
                    ASSERT_NE(editor(form), nullptr);
                    editor(form)->setFocus(); // as the user's typing has it
                    typeText(editor(form), QStringLiteral("8-XX"));
                    break;
                case Pending::PostRefused:
                    q.edit();
                    q.fieldByName("registrationnumber").setText("88-XX");
                    // The empty area makes this row impossible to post. A cancel that tried to
                    // post would raise a message for which no answer is queued.
                    q.fieldByName("registrationarea").setText("");
                    break;
                case Pending::NewRow:
                    form.DBNavigator->btnClick(widgets::NavButton::Insert);
                    q.fieldByName("registrationnumber").setText("88-XX");
                    break;
                }
                switch (by) {
                case CloseBy::CloseButton:
                    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
                    break;
                case CloseBy::Escape:
                    form.CloseButton->setFocus();
                    QTest::keyClick(form.CloseButton, Qt::Key_Escape);
                    break;
                // Stands for the close box, the only other way in the list of the outer loop.
                default: form.close(); break;
                }
                EXPECT_FALSE(form.isVisible());
                EXPECT_EQ(q.state(), DataSetState::Browse);
                EXPECT_EQ(form.VehicleDBG->indexWidget(form.VehicleDBG->currentIndex()), nullptr);
            });
            korvel::TVehicleDesc vehicle;
            EXPECT_FALSE(GetVehicle(vehicle, false, false));
            // Anything that closing left in the event queue runs now, so a late commit of the
            // cell's text would be caught by the checks below.
            QCoreApplication::processEvents();
            EXPECT_EQ(vehicles().state(), DataSetState::Browse) << "nothing left pending";
            // The dataset is back on vehicle 3 with its old number, also after the new row was
            // dropped.
            EXPECT_EQ(vehicles().fieldByName("registrationnumber").asString(), "145-ČT");
            EXPECT_EQ(stored(3, "registrationnumber"), "145-ČT");
            EXPECT_EQ(stored(3, "registrationarea"), "ČA");
            EXPECT_EQ(vehicleCount(), 3);
            // The text after the check is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
        }
    EXPECT_EQ(dialogs.unexpected, 0);
}

// A driver chosen whose first and last name together are longer than the column is stored cut
// to the column, and the row posts.
TEST_P(VehicleFormTest, AChosenDriverWithANameLongerThanTheColumnIsStoredCut)
{
    // Both as long as the employee's columns allow: with the blank, 51 characters.
    const std::string first = "Aleksandra-Đurđica Ćirića", last = "Stojanović-Živković Šćekć";
    // Characters are counted and not bytes, since letters such as Đ or ć take two bytes in UTF-8.
    // The asserts keep the sum at 25 + 1 + 25 = 51, one more than the expected stored name has.
    ASSERT_EQ(dataset::utf8Length(first), 25u);
    ASSERT_EQ(dataset::utf8Length(last), 25u);
    db->execute("INSERT INTO employee (employeeid, firstname, lastname) VALUES (3, ?, ?)",
                std::vector<dataset::Value>{dataset::Value(first), dataset::Value(last)});
    console->employee().chooser.answer = korvel::TEmployeeDesc{3, first, last};
    onForm([this](TVehicleForm &form) {
        select(form, 0, Driver);
        form.VehicleDBG->editButtonClick(cell(form, 0, Driver));
        ASSERT_EQ(console->employee().chooser.calls, 1);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton); // posts the choice
        EXPECT_FALSE(form.isVisible()) << "the post went through";
    });
    VehicleManage();
    EXPECT_EQ(stored(2, "employeeid"), "3");
    // The 50 characters that remain have lost only the final "ć". The cut counts whole characters,
    // so it does not split a letter of two bytes.
    EXPECT_EQ(stored(2, "employeename"), "Aleksandra-Đurđica Ćirića Stojanović-Živković Šćek");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(VehicleFormSQLite, CommittingACellOnCloseThatTheFieldRefusesKeepsTheFormOpen)
{
    onForm([this](TVehicleForm &form) {
        // The mass is a whole number, so the "x" typed below is refused when the cell is
        // committed, before a post of the row is even tried.
        select(form, 1, Mass);
        typeText(form.VehicleDBG, QStringLiteral("x"));
        ASSERT_NE(editor(form), nullptr);
        dialogs.answer(MsgResult::OK);
        form.close(); // the cell's text has not been committed yet
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Vrednost \"x\" nije ceo broj (polje \"Masa\").");
        // Lets queued events run before the editor is looked up, as the cell has to be open again
        // with the refused text in it.
        QCoreApplication::processEvents();
        ASSERT_NE(editor(form), nullptr);
        EXPECT_EQ(editor(form)->text(), QStringLiteral("x"));
        // The correction is typed over in the same editor and again not committed. The second
        // close has to commit the cell, post the row and then let the form go.
        editor(form)->setText(QStringLiteral("8200"));
        form.close();
        EXPECT_FALSE(form.isVisible());
    });
    VehicleManage();
    EXPECT_EQ(stored(1, "mass"), "8200");
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(VehicleFormSQLite, PrintHandsTheWizardTheChoiceAndGivesTheConsoleItsGridBack)
{
    widgets::TDBGrid consolesGrid;
    // The console starts with a grid that is not the form's, so the test can tell whether that one
    // is put back after printing.
    console->activeGrid = &consolesGrid;
    const struct {
        // The table is built before a form exists, so a case names its radio button by a pointer
        // to the member, which the step applies to the form it is given.
        QRadioButton *const TVehicleForm::*radio;
        const char *parameters;
    } cases[] = {
        {&TVehicleForm::AllRB, "title:Vozila;header:Tip - Sva vozila"},
        {&TVehicleForm::OurRB, "title:Vozila;header:Tip - Samo naša"},
        {&TVehicleForm::ForeignRB, "title:Vozila;header:Tip - Samo tuđa"},
    };
    // Kept for comparing addresses after the form has closed; the grid itself is not used through
    // it any more.
    widgets::TDBGrid *formsGrid = nullptr;
    onForm([&](TVehicleForm &form) {
        formsGrid = form.VehicleDBG;
        for (const auto &c : cases) {
            QTest::mouseClick(form.*c.radio, Qt::LeftButton);
            QTest::mouseClick(form.PrintButton, Qt::LeftButton);
        }
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    VehicleManage();
    ASSERT_EQ(console->wizardCalls.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(console->wizardCalls[i].name, korvel::_CMN_PRINT_WIZ_NAME);
        EXPECT_EQ(console->wizardCalls[i].parameters, cases[i].parameters);
        // This is the grid that was active at the moment of the wizard's call. The form has to set
        // its own grid before calling the wizard and give the old one back only after it returns.
        EXPECT_EQ(console->wizardCalls[i].activeGrid, formsGrid);
    }
    EXPECT_EQ(console->activeGrid, &consolesGrid);
    // Three prints with two calls each: the form's grid goes in and the console's comes back after
    // every single print, not just when the form closes.
    EXPECT_EQ(console->setActiveGridCalls,
              (std::vector<widgets::TDBGrid *>{formsGrid, &consolesGrid, formsGrid, &consolesGrid,
                                               formsGrid, &consolesGrid}));
}

// Runs the cases once per engine. One that is not configured shows up as skipped through the check
// in SetUp.
INSTANTIATE_TEST_SUITE_P(Engines, VehicleFormTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);
// A single parameter for the derived fixture: the same SetUp applies, but these cases are not
// repeated on the second engine.
INSTANTIATE_TEST_SUITE_P(Engines, VehicleFormSQLite, ::testing::Values(Dialect::SQLite),
                         testing_support::dialectName);
