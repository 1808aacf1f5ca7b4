// The console's choosers, driven inside their modal loop: search once typing pauses, accept
// with Enter, a double click or an arrow key and Enter, cancel with Esc; every chooser of the
// table fits its columns into the window and says what it searches.

#include <map>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "ConsoleTestSupport.h"
#include "dataset/Query.h"
#include "modules/ChooserDialog.h"
#include "modules/ChooserModule.h"
#include "modules/ConsoleModules.h"
#include "widgets/DBGrid.h"

namespace console_tests {
namespace {

using korvel::IRef;
using korvel::console::TChooserDialog;
using korvel::console::TChooserKind;
using korvel::console::TChooserModule;

// Drives the choosers through real key and mouse events and compares what they write back with the
// seeded rows. A chooser call such as GetEmployee blocks in the dialog's modal loop, so a test
// first arms whenModal with an action, then makes the call; the action runs inside that loop and
// has to end with the dialog closed. Locals captured by the action carry row counts and texts out,
// and are checked once the call has returned. The layout and status caption tests need no modal
// loop and build the dialog directly.
IRef<TChooserModule> choosers(dataset::Connection &db)
{
    return IRef<TChooserModule>(new TChooserModule(db));
}

// Returns the first column of the first row, with the value bound to the statement's placeholder.
// The seed script sets no ids, so tests look up the expected id here instead of writing a number.
// When several rows match, the caller's ORDER BY decides which one counts.
std::int32_t idOf(dataset::Connection &db, const std::string &sql, const std::string &value)
{
    const dataset::Value args[] = {dataset::Value(value)};
    auto cursor = db.query(sql, args);
    EXPECT_TRUE(cursor->next()) << value;
    return static_cast<std::int32_t>(cursor->getInt(0));
}

// Types into the search box, waits for the search that follows the pause and notes how many
// rows are left, then presses the key.
void searchAndPress(TChooserDialog &dialog, const QString &typed, int key, int *rowsLeft)
{
    typeText(dialog.SearchE(), typed);
    // With a null rowsLeft there is no wait, and the key follows the last letter directly; the
    // chooser then has to accept from text whose search may still be pending.
    if (rowsLeft) {
        // Returns as soon as the pending search is done; the five seconds are just the upper
        // limit. The rows are counted before the key is pressed, because the key may close the
        // dialog.
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.SearchPending(); }, 5000));
        *rowsLeft = dialog.ChooserZQ().recordCount();
    }
    QTest::keyClick(dialog.SearchE(), static_cast<Qt::Key>(key));
}

// Gives each test its own freshly seeded SQLite database, on top of the modal watchdog inherited
// from ModalTest.
class ChooserTest : public ModalTest {
protected:
    void SetUp() override { db = consoleDatabase(dataset::Dialect::SQLite); }

    // Types, then Enter; if the dialog is still open after Enter, Esc.
    void searchThenEnter(const QString &typed, int *rowsLeft = nullptr)
    {
        // The action runs after this method has returned, so both captures are copies. The int
        // behind rowsLeft must therefore live until the chooser call that follows is over.
        whenModal<TChooserDialog>(context, [typed, rowsLeft](TChooserDialog &dialog) {
            searchAndPress(dialog, typed, Qt::Key_Return, rowsLeft);
            // Enter on an empty list accepts nothing and leaves the dialog open. Without the Esc
            // the chooser call would block until the watchdog closes the dialog after ten seconds
            // and fails the test.
            if (dialog.isVisible())
                QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
        });
    }

    // Outlives the modules built on it, which are locals of the test bodies.
    std::unique_ptr<dataset::Connection> db;
};

// The employee search on both engines: case-insensitive over first and last name, č ć š đ ž
// letters of their own.
struct EmployeeSearch {
    // Becomes part of the test's name, so it holds letters and digits without spaces.
    const char *label;
    const char *typed;
    // Rows still listed after the search, out of the three seeded employees.
    int rowsLeft;
    const char *firstName; // nullptr: nothing to accept, the chooser answers false
    const char *lastName;
};

// GoogleTest finds this overload by the parameter's type and prints the label; otherwise it would
// dump the struct's bytes.
void PrintTo(const EmployeeSearch &search, std::ostream *os) { *os << search.label; }

// Takes WithParamInterface rather than TestWithParam, because ModalTest already derives from
// ::testing::Test and a second such base would be ambiguous. The database is opened in the test
// body, as its dialect is part of the parameter.
class EmployeeSearchTest
    : public ModalTest,
      public ::testing::WithParamInterface<std::tuple<dataset::Dialect, EmployeeSearch>> {};

// One case of engine and search: the row count is taken inside the dialog, the record is checked
// after it has closed.
TEST_P(EmployeeSearchTest, TypingNarrowsTheListAndEnterAcceptsTheRow)
{
    const auto [dialect, c] = GetParam();
    auto db = consoleDatabase(dialect);
    // consoleDatabase gives nullptr for an engine that is not configured, so the skip has to come
    // before the pointer is used.
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    auto module = choosers(*db);
    // No row count can be -1, so the comparison below fails if the action never ran.
    int rowsLeft = -1;
    // Converted ahead of the lambda, since C++17 does not let a lambda capture a structured
    // binding such as c.
    const QString typed = QString::fromUtf8(c.typed);
    whenModal<TChooserDialog>(context, [typed, &rowsLeft](TChooserDialog &dialog) {
        searchAndPress(dialog, typed, Qt::Key_Return, &rowsLeft);
        if (dialog.isVisible())
            QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
    });
    korvel::TEmployeeDesc employee;
    // A marker that must survive when nothing is chosen.
    employee.FirstName = "prije";
    const bool chosen = module->GetEmployee(employee);

    EXPECT_EQ(rowsLeft, c.rowsLeft);
    // Must return here: lastName is null in such a case too, and the checks below would build a
    // string from it.
    if (!c.firstName) {
        EXPECT_FALSE(chosen);
        EXPECT_EQ(employee.FirstName, "prije");
        return;
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(employee.FirstName, c.firstName);
    EXPECT_EQ(employee.LastName, c.lastName);
    EXPECT_EQ(employee.EmployeeID,
              idOf(*db, "SELECT employeeid FROM employee WHERE lastname = ?", c.lastName));
}

// The counts follow from the seeded names. "ko" stands in both Živko and Marko, which leaves two
// rows, and Enter takes Čolić because it sorts before Petrović. "marko pet" runs across the space
// between first and last name, so neither column alone would match it.
const EmployeeSearch kEmployeeSearches[] = {
    {"NothingTyped", "", 3, "Živko", "Čolić"}, // the first of all, by last name
    {"FirstNameBeginningInLowerCase", "đor", 1, "Đorđe", "Šćekić"},
    {"LastNameInCapitals", "ČOLIĆ", 1, "Živko", "Čolić"},
    {"FirstAndLastName", "marko pet", 1, "Marko", "Petrović"},
    {"InsideTheNames", "ko", 2, "Živko", "Čolić"},
    {"CIsNotCWithCaron", "colic", 0, nullptr, nullptr}, // c is not č: Enter does nothing
};

// Combine pairs each engine with each of the six searches, and the pair arrives in the test as a
// tuple.
INSTANTIATE_TEST_SUITE_P(BothEngines, EmployeeSearchTest,
                         ::testing::Combine(::testing::ValuesIn(testing_support::allDialects()),
                                            ::testing::ValuesIn(kEmployeeSearches)),
                         [](const auto &test) {
                             // The engine goes in front of the label because the same label occurs
                             // once per engine and test names must be unique.
                             return testing::PrintToString(std::get<0>(test.param)) + "_" +
                                    std::get<1>(test.param).label;
                         });

// Shows that typing alone leaves the list as it was: three rows and a pending search right after
// the keys, one row once the pause is over.
TEST_F(ChooserTest, TypingWaitsForAPauseBeforeItSearches)
{
    auto module = choosers(*db);
    int rowsWhileTyping = -1;
    bool pendingWhileTyping = false;
    int rowsAfterPause = -1;
    whenModal<TChooserDialog>(context, [&](TChooserDialog &dialog) {
        // Keys arrive without the event loop turning in between, as fast typing does.
        typeText(dialog.SearchE(), QStringLiteral("đor"));
        // Read before the event loop turns again, so no timer can have fired yet. The values are
        // stored and compared after the dialog has closed.
        rowsWhileTyping = dialog.ChooserZQ().recordCount();
        pendingWhileTyping = dialog.SearchPending();
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.SearchPending(); }, 5000));
        rowsAfterPause = dialog.ChooserZQ().recordCount();
        dialog.reject();
    });
    korvel::TEmployeeDesc employee;
    EXPECT_FALSE(module->GetEmployee(employee));
    EXPECT_TRUE(pendingWhileTyping);
    EXPECT_EQ(rowsWhileTyping, 3);
    EXPECT_EQ(rowsAfterPause, 1);
}

// The click comes with no wait in between. Had the dialog accepted from the list as it opened, the
// result would be Čolić, its first row, instead of Šćekić.
TEST_F(ChooserTest, OKRightAfterTypingAcceptsFromWhatWasTyped)
{
    auto module = choosers(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        typeText(dialog.SearchE(), QStringLiteral("šće"));
        dialog.findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
        // Reached with the dialog open only if OK did not accept; closing it lets the assertion
        // below report the failure at once.
        if (dialog.isVisible())
            dialog.reject();
    });
    korvel::TEmployeeDesc employee;
    ASSERT_TRUE(module->GetEmployee(employee));
    EXPECT_EQ(employee.LastName, "Šćekić");
}

// Every chooser of the table at its default size: the columns share the grid without a
// horizontal scroll bar, each title is a label rather than a column name, and the search box
// says which columns it searches.
struct ChooserLook {
    const char *name;
    TChooserKind kind;
    // The exact placeholder text, which must also appear somewhere in the tooltip.
    const char *searched;
};

void PrintTo(const ChooserLook &look, std::ostream *os) { *os << look.name; }

class ChooserLookTest : public ::testing::TestWithParam<ChooserLook> {};

// Shows the dialog without a modal loop and measures the grid, first at its default width and then
// at half of it.
TEST_P(ChooserLookTest, ColumnsFitTheWindowAndTheSearchBoxSaysWhatItSearches)
{
    auto db = consoleDatabase(dataset::Dialect::SQLite);
    const korvel::console::TChooserSetup &setup = korvel::console::ChooserSetup(GetParam().kind);
    TChooserDialog dialog(*db, setup);
    dialog.show();
    // Lets the pending show and layout events run, so that the widths read below are those of the
    // laid out window.
    QCoreApplication::processEvents();
    widgets::TDBGrid *grid = dialog.ChooserDBG();

    EXPECT_EQ(dialog.SearchE()->placeholderText(), QString::fromUtf8(GetParam().searched));
    EXPECT_TRUE(dialog.SearchE()->toolTip().contains(QString::fromUtf8(GetParam().searched)));
    // A scroll bar whose maximum is 0 has nowhere to scroll, which means the columns fit.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    int widths = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        widths += grid->columnWidth(c);
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // A title equal to the field name would mean that the column was given no label of its
        // own.
        EXPECT_NE(title.toStdString(), grid->column(c).fieldName);
        EXPECT_FALSE(title.isEmpty());
    }
    EXPECT_LE(widths, grid->viewport()->width());
    // Narrowed by half, the window still needs no sideways scrolling.
    dialog.resize(dialog.width() / 2, dialog.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryChooser, ChooserLookTest,
    ::testing::Values(ChooserLook{"Employee", TChooserKind::Employee, "ime, prezime"},
                      ChooserLook{"Partner", TChooserKind::Partner, "naziv, kontakt osoba, mesto"},
                      ChooserLook{"Product", TChooserKind::Product, "naziv"},
                      ChooserLook{"Warehouse", TChooserKind::Warehouse, "naziv, adresa"},
                      ChooserLook{"User", TChooserKind::User, "korisničko ime, ime, prezime"}),
    [](const auto &test) { return std::string(test.param.name); });

// The typed text matches Žitopromet, which has a contact person. If cancelling still copied the
// current row, the name, the id and the empty contact person would all change.
TEST_F(ChooserTest, EscCancelsAndLeavesTheRecordAsItWas)
{
    auto module = choosers(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        typeText(dialog.SearchE(), QStringLiteral("žito"));
        QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
    });
    korvel::TPartnerDesc partner;
    partner.Name = "Staro ime";
    partner.PartnerID = 77;
    EXPECT_FALSE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Staro ime");
    EXPECT_EQ(partner.PartnerID, 77);
    EXPECT_TRUE(partner.ContactPerson.empty());
}

// Typed in capitals, so the match on "Žito" also depends on Ž and ž being treated as the same
// letter.
TEST_F(ChooserTest, PartnerGivesNameIdAndContactPerson)
{
    auto module = choosers(*db);
    searchThenEnter(QStringLiteral("ŽITO"));
    korvel::TPartnerDesc partner;
    ASSERT_TRUE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Žitopromet d.o.o.");
    EXPECT_EQ(partner.ContactPerson, "Ljiljana Đurić");
    EXPECT_EQ(partner.PartnerID,
              idOf(*db, "SELECT partnerid FROM partner WHERE name = ?", "Žitopromet d.o.o."));
}

TEST_F(ChooserTest, PartnerWithoutContactPersonGivesAnEmptyOne)
{
    auto module = choosers(*db);
    searchThenEnter(QStringLiteral("agro"));
    korvel::TPartnerDesc partner;
    // Agrotrans is seeded with a NULL contact person. The old text must be cleared, or the record
    // would pair one partner with another's contact.
    partner.ContactPerson = "ostaje?";
    ASSERT_TRUE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Agrotrans");
    EXPECT_TRUE(partner.ContactPerson.empty());
}

TEST_F(ChooserTest, ProductGivesItsPriceAndShowsItWithTwoDecimals)
{
    auto module = choosers(*db);
    QString shownPrice;
    whenModal<TChooserDialog>(context, [&shownPrice](TChooserDialog &dialog) {
        typeText(dialog.SearchE(), QStringLiteral("šeć"));
        // Without the wait, row 0 would still be Brašno at 64.5, the first product by name, rather
        // than Šećer at 89.9.
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.SearchPending(); }, 5000));
        const QAbstractItemModel *model = dialog.ChooserDBG()->model();
        // Finds the price column by its title, so the test does not depend on the column order. If
        // there is no such title, shownPrice stays empty and the last check fails.
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() ==
                QStringLiteral("Cena"))
                shownPrice = model->data(model->index(0, c), Qt::DisplayRole).toString();
        QTest::keyClick(dialog.SearchE(), Qt::Key_Return);
    });
    korvel::TProductDesc product;
    ASSERT_TRUE(module->GetProduct(product));
    EXPECT_EQ(product.Name, "Šećer kristal");
    EXPECT_DOUBLE_EQ(product.Price, 89.9);
    EXPECT_EQ(product.ProductID,
              idOf(*db, "SELECT productid FROM product WHERE name = ?", "Šećer kristal"));
    EXPECT_EQ(shownPrice, QStringLiteral("89,90"));
}

// The keys go to the search box, not the grid. Down moves the current row from Brašno to Šećer,
// and Enter accepts it from there.
TEST_F(ChooserTest, ArrowKeyInTheSearchBoxMovesThroughTheList)
{
    auto module = choosers(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        // By name: Brašno, Šećer, Ulje (š after s, as Serbian sorts it).
        QTest::keyClick(dialog.SearchE(), Qt::Key_Down);
        QTest::keyClick(dialog.SearchE(), Qt::Key_Return);
    });
    korvel::TProductDesc product;
    ASSERT_TRUE(module->GetProduct(product));
    EXPECT_EQ(product.Name, "Šećer kristal");
}

TEST_F(ChooserTest, DoubleClickAcceptsTheClickedRowAndNotATitle)
{
    auto module = choosers(*db);
    bool openAfterTitle = false;
    whenModal<TChooserDialog>(context, [&openAfterTitle](TChooserDialog &dialog) {
        widgets::TDBGrid *grid = dialog.ChooserDBG();
        QHeaderView *header = grid->horizontalHeader();
        // Aims inside the first column's title. Such a double click must neither accept the
        // current row nor close the dialog.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // Has to be noted here, as the next double click closes the dialog.
        openAfterTitle = dialog.isVisible();
        // Rows by last name: Čolić, Petrović, Šćekić; the third one is clicked.
        const QRect cell = grid->visualRect(grid->model()->index(2, 0));
        // visualRect gives viewport coordinates, so the event is sent to the viewport and not to
        // the grid itself.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    korvel::TEmployeeDesc employee;
    ASSERT_TRUE(module->GetEmployee(employee));
    EXPECT_TRUE(openAfterTitle);
    EXPECT_EQ(employee.LastName, "Šćekić");
}

// Here the grid itself receives the keys. Down goes from Čolić to Petrović, so the result also
// shows that Enter takes the current row and not the first.
TEST_F(ChooserTest, EnterInTheGridAccepts)
{
    auto module = choosers(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        widgets::TDBGrid *grid = dialog.ChooserDBG();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    korvel::TEmployeeDesc employee;
    ASSERT_TRUE(module->GetEmployee(employee));
    EXPECT_EQ(employee.LastName, "Petrović");
}

// Compares the whole list, so a missing, extra or reordered column fails as well as a wrong title.
TEST_F(ChooserTest, ColumnsCarrySerbianTitles)
{
    auto module = choosers(*db);
    QStringList titles;
    whenModal<TChooserDialog>(context, [&titles](TChooserDialog &dialog) {
        const QAbstractItemModel *model = dialog.ChooserDBG()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        dialog.reject();
    });
    korvel::TEmployeeDesc employee;
    EXPECT_FALSE(module->GetEmployee(employee));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Ime"), QStringLiteral("Prezime"),
                                   QStringLiteral("Radno mesto"), QStringLiteral("Telefon")}));
}

// Centralni magacin comes before Magacin Novi Sad both by name and in the seeded order, so getting
// Novi Sad from Enter alone means that the preset id chose the row.
TEST_F(ChooserTest, WarehouseChooserStartsOnThePresetWarehouse)
{
    auto module = korvel::console::CreateWarehouseModule(*db);
    const std::int32_t noviSad =
        idOf(*db, "SELECT warehouseid FROM warehouse WHERE name = ?", "Magacin Novi Sad");
    whenModal<TChooserDialog>(
        context, [](TChooserDialog &dialog) { QTest::keyClick(dialog.SearchE(), Qt::Key_Return); });
    std::int32_t id = noviSad;
    std::string name;
    // With false as the last argument the call opens the chooser; with true it looks the id up
    // without a window.
    ASSERT_TRUE(module->GetWarehouse(id, name, false));
    EXPECT_EQ(id, noviSad);
    EXPECT_EQ(name, "Magacin Novi Sad");
}

// The employee, partner and user choosers start on the entry whose id the record holds, so
// that Enter alone keeps it; a record without an id starts on the first row.
TEST_F(ChooserTest, ChoosersStartOnTheEntryOfTheRecordTheyAreGiven)
{
    auto module = choosers(*db);
    // Arms a single action for a single dialog, so it has to be called again before each chooser
    // call.
    const auto enterAtOnce = [this] {
        whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
            QTest::keyClick(dialog.SearchE(), Qt::Key_Return);
        });
    };
    korvel::TEmployeeDesc employee;
    enterAtOnce();
    ASSERT_TRUE(module->GetEmployee(employee));
    const std::string first = employee.LastName.str();
    // Takes an employee other than the one on the first row; otherwise the preset could not be
    // told apart from the default start. Several rows may match, and idOf reads the first.
    const std::int32_t later = idOf(
        *db, "SELECT employeeid FROM employee WHERE lastname <> ? ORDER BY lastname DESC", first);
    // Cleared so that the id alone, not a name left from the first run, leads to the row.
    employee = {};
    employee.EmployeeID = later;
    enterAtOnce();
    ASSERT_TRUE(module->GetEmployee(employee));
    EXPECT_EQ(employee.EmployeeID, later);
    EXPECT_NE(employee.LastName, first);

    korvel::TPartnerDesc partner;
    partner.PartnerID =
        idOf(*db, "SELECT partnerid FROM partner WHERE name = ?", "Žitopromet d.o.o.");
    enterAtOnce();
    ASSERT_TRUE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Žitopromet d.o.o.");

    korvel::TUserDesc user;
    // Without a preset Enter would give Dragan, as UserChooserListsActiveUsersOnly shows, so Žika
    // proves that the id was used.
    user.UserID = idOf(*db, "SELECT userid FROM user WHERE username = ?", "zika");
    enterAtOnce();
    ASSERT_TRUE(korvel::console::ChooseUser(*db, user));
    EXPECT_EQ(user.FirstName, "Žika");
}

// The warehouses' status is shown by its caption, not by its code; an unknown code as it is.
TEST_F(ChooserTest, WarehouseChooserShowsTheStatusCaptions)
{
    // The code 'x' has no caption, so the column has to fall back to the code itself.
    db->execute("INSERT INTO warehouse (name, address, status) VALUES ('Stari magacin', '', 'x')");
    TChooserDialog dialog(*db, korvel::console::ChooserSetup(TChooserKind::Warehouse));
    const QAbstractItemModel *rows = dialog.ChooserDBG()->model();
    // Maps the name in column 0 to the status in column 2, which keeps the checks independent of
    // row order. A name that is not listed yields an empty string and fails its check.
    std::map<QString, QString> statusOf;
    for (int r = 0; r < rows->rowCount(); ++r)
        statusOf[rows->index(r, 0).data().toString()] = rows->index(r, 2).data().toString();
    EXPECT_EQ(statusOf[QStringLiteral("Centralni magacin")], QStringLiteral("Glavni"));
    EXPECT_EQ(statusOf[QStringLiteral("Magacin Novi Sad")], QStringLiteral("Aktivan"));
    EXPECT_EQ(statusOf[QStringLiteral("Stari magacin")], QStringLiteral("x"));
}

// Moves to another row before Esc, so a cancel that still handed over the current row would
// overwrite the name.
TEST_F(ChooserTest, WarehouseChooserCancelledLeavesIdAndName)
{
    auto module = korvel::console::CreateWarehouseModule(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        QTest::keyClick(dialog.SearchE(), Qt::Key_Down);
        QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
    });
    std::int32_t id = 1;
    std::string name = "nepromenjeno";
    EXPECT_FALSE(module->GetWarehouse(id, name, false));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, "nepromenjeno");
}

// No modal action is armed here: a window that opened anyway would stay until the watchdog closes
// it and fails the test.
TEST_F(ChooserTest, WarehouseLookupByIdOpensNoWindow)
{
    auto module = korvel::console::CreateWarehouseModule(*db);
    const std::int32_t nis =
        idOf(*db, "SELECT warehouseid FROM warehouse WHERE name = ?", "Magacin Niš");
    std::int32_t id = nis;
    std::string name;
    ASSERT_TRUE(module->GetWarehouse(id, name, true));
    EXPECT_EQ(id, nis);
    EXPECT_EQ(name, "Magacin Niš");

    // No warehouse has this id: the lookup answers false and must leave both the id and the name
    // alone.
    id = 999;
    name = "nepromenjeno";
    EXPECT_FALSE(module->GetWarehouse(id, name, true));
    EXPECT_EQ(id, 999);
    EXPECT_EQ(name, "nepromenjeno");
}

// Three users are seeded and one, Nikolić, is inactive. The first search would match all three but
// leaves two; the second matches just the inactive one, so the list is empty and Enter accepts
// nothing.
TEST_F(ChooserTest, UserChooserListsActiveUsersOnly)
{
    int rowsLeft = -1;
    searchThenEnter(QStringLiteral("i"), &rowsLeft); // every name holds an i
    korvel::TUserDesc user;
    ASSERT_TRUE(korvel::console::ChooseUser(*db, user));
    EXPECT_EQ(rowsLeft, 2);
    EXPECT_EQ(user.FirstName, "Dragan");
    EXPECT_EQ(user.LastName, "Đokić");

    searchThenEnter(QStringLiteral("nikol"), &rowsLeft);
    korvel::TUserDesc none;
    EXPECT_FALSE(korvel::console::ChooseUser(*db, none));
    EXPECT_EQ(rowsLeft, 0);
}

// The first name is Žika, and plain letters do not match those with a caron, so "zika" can be
// found through the user name alone.
TEST_F(ChooserTest, UserChooserFindsByUserNameAndGivesTheId)
{
    searchThenEnter(QStringLiteral("zika"));
    korvel::TUserDesc user;
    ASSERT_TRUE(korvel::console::ChooseUser(*db, user));
    EXPECT_EQ(user.FirstName, "Žika");
    EXPECT_EQ(user.LastName, "Šarić");
    EXPECT_EQ(user.UserID, idOf(*db, "SELECT userid FROM user WHERE username = ?", "zika"));
}

// Placed into the statement as SQL, this text would make the condition true and leave all three
// partners. Treated as a value it occurs in no name, contact person or city, so the list is empty
// and Enter accepts nothing.
TEST_F(ChooserTest, QuotesAndPatternsTypedAreSearchedAsValues)
{
    auto module = choosers(*db);
    int rowsLeft = -1;
    searchThenEnter(QStringLiteral("' OR '1'='1"), &rowsLeft);
    korvel::TPartnerDesc partner;
    EXPECT_FALSE(module->GetPartner(partner));
    EXPECT_EQ(rowsLeft, 0);
}

} // namespace
} // namespace console_tests
