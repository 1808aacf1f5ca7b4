// The errand register on the real console window over the module library, by the keyboard: the
// first keys typed go to the first search value, Tab walks the values, "Traži" and the list and
// Shift+Tab back, a Find that found errands puts the focus in the list, where Enter opens the
// current one; Delete empties a value and "Očisti" every one, the picked vehicle with them; the
// status bar says how many errands were found or that none was; a saved new errand stands at its
// place in the newest-first list; and the last search's keys and the widths given to the list's
// columns come back when the console starts again.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "ModuleTestSupport.h"
#include "widgets/LoadStatus.h"
#include "widgets/ValueListEditor.h"
#include "widgets/WindowGeometry.h"

namespace module_tests {
namespace {

// The rows of the search, as the pane lists them.
enum SearchRow { Number, DateFrom, DateTo, Status, Vehicle = 6, Partner = 9, Transporter = 10 };
enum ListColumn { NumberColumn, DateColumn, StatusColumn, RelationColumn };

class RegisterKeysTest : public ServicesFixture {
protected:
    // The user's settings file, as the console installs it.
    RegisterKeysTest() { previousSettings_ = widgets::setGeometrySettings(&userSettings); }
    ~RegisterKeysTest() override { widgets::setGeometrySettings(previousSettings_); }

    // The console's window shown and active, as after the user started it.
    void start()
    {
        showTab();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        runIdle();
    }
    // Back in the console's window after a modal one closed, as the window manager does.
    void backInTheWindow()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        runIdle();
    }
    // The console closed and started again, on the same database and settings file.
    void startAgain()
    {
        window->close();
        window.reset();
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules({});
        ASSERT_EQ(window->tabs()->count(), 1);
        start();
    }

    QWidget *focus() const { return QApplication::focusWidget(); }
    // Keys as the user types them, to the control that has the focus.
    void type(const QString &text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(focus(), nullptr);
        QTest::keyClick(focus(), key, modifiers);
    }
    // Tab (or Shift+Tab) that many times.
    void tab(int times, bool back = false)
    {
        for (int i = 0; i < times; ++i)
            press(back ? Qt::Key_Backtab : Qt::Key_Tab);
    }

    widgets::TValueListEditor *keys()
    {
        return child<widgets::TValueListEditor>(*window->page(0)->navigatorPane(), "SearchVLE");
    }
    QPushButton *findButton()
    {
        return child<QPushButton>(*window->page(0)->navigatorPane(), "FindButton");
    }
    QString found() const { return window->loadStatus()->text(); }
    // Finds with the keys as they are, by Enter on "Traži".
    void find()
    {
        findButton()->setFocus();
        press(Qt::Key_Return);
        runIdle();
    }
    // Picks the vehicle that the picker ("..." of the vehicle row) lists first.
    void pickTheFirstVehicle()
    {
        ModalScript pick([](QWidget &picker) { child<QPushButton>(picker, "OKButton")->click(); });
        keys()->editButtonClick(keys()->model()->index(Vehicle, 1));
        ASSERT_TRUE(pick.ran());
        backInTheWindow();
    }

    QTemporaryDir folder;
    QSettings userSettings{folder.filePath(QStringLiteral("korvel-console.ini")),
                           QSettings::IniFormat};

private:
    QSettings *previousSettings_ = nullptr;
};

TEST_P(RegisterKeysTest, TheFirstKeysGoToTheSearchAndTabWalksOnToTraziAndTheListAndBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(focus(), keys()) << "the first search value has the focus at once";
    EXPECT_EQ(keys()->row(), Number);
    type(QStringLiteral("0002"));
    tab(1);
    EXPECT_EQ(keys()->values(QStringLiteral("number")), QStringLiteral("0002"));
    EXPECT_EQ(keys()->row(), DateFrom);
    // Tab from a value being typed into goes on typing in the next one.
    tab(Transporter - DateFrom);
    EXPECT_EQ(keys()->row(), Transporter);
    EXPECT_TRUE(keys()->isAncestorOf(focus()));
    tab(1);
    EXPECT_EQ(focus(), findButton());
    tab(1);
    EXPECT_EQ(focus(), tabList());
    tab(1, true);
    EXPECT_EQ(focus(), findButton());
    tab(1, true);
    EXPECT_EQ(focus(), keys());
    EXPECT_EQ(keys()->row(), Transporter);

    // Enter on "Traži" finds; the list that found the errand has the focus, Enter opens it.
    tab(1);
    press(Qt::Key_Return);
    runIdle();
    ASSERT_EQ(listed(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(focus(), tabList());
    // A list with rows is left by Shift+Tab too, not walked cell by cell.
    tab(1, true);
    EXPECT_EQ(focus(), findButton());
    tab(1);
    EXPECT_EQ(focus(), tabList());
    QString opened;
    ModalScript edit([&](QWidget &editor) {
        opened = child<QLineEdit>(editor, "NumberDBE")->text();
        child<QPushButton>(editor, "CancelButton")->click();
    });
    press(Qt::Key_Return);
    EXPECT_TRUE(edit.ran());
    EXPECT_EQ(opened, QStringLiteral("0002/24"));
    ASSERT_NO_FATAL_FAILURE(backInTheWindow());
    EXPECT_EQ(focus(), tabList()) << "back in the list";
}

TEST_P(RegisterKeysTest, TheStatusBarSaysHowManyWereFoundOrThatNoneWasWhichLeavesTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(found(), QString()) << "nothing said before a search";
    keys()->setValues(QStringLiteral("number"), QStringLiteral("9"));
    find();
    EXPECT_EQ(found(), QStringLiteral("Ništa nije pronađeno."));
    EXPECT_EQ(focus(), findButton()) << "an empty list takes no focus";
    keys()->setValues(QStringLiteral("number"), QString());
    find();
    EXPECT_EQ(found(), QStringLiteral("Pronađeno: 4"));
    EXPECT_EQ(focus(), tabList());
    EXPECT_EQ(services.sortedGrids, (std::vector<widgets::TDBGrid *>{tabList()}))
        << "the list is sorted by its titles through the console's grid sorter";
}

TEST_P(RegisterKeysTest, DeleteEmptiesAValueAndOcistiEveryOneThePickedVehicleWithThem)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pickTheFirstVehicle());
    EXPECT_EQ(keys()->values(QStringLiteral("vehicle")), QStringLiteral("BG 123-AB"));
    find();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1}));

    // Delete on the vehicle forgets the vehicle, not only its text.
    keys()->setFocus();
    keys()->setRow(Vehicle);
    press(Qt::Key_Delete);
    EXPECT_EQ(keys()->values(QStringLiteral("vehicle")), QString());
    find();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}));

    ASSERT_NO_FATAL_FAILURE(pickTheFirstVehicle());
    keys()->setValues(QStringLiteral("status"), QStringLiteral("Aktivan"));
    keys()->setValues(QStringLiteral("partner"), QStringLiteral("Nema"));
    keys()->setFocus();
    press(Qt::Key_I, Qt::AltModifier);
    runIdle(300); // the accelerator's button is pressed after a short flash
    for (int row = 0; row < keys()->rowCount(); ++row)
        EXPECT_EQ(keys()->value(row), QString()) << row;
    EXPECT_EQ(focus(), keys());
    EXPECT_EQ(keys()->row(), Number);
    find();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}));
}

TEST_P(RegisterKeysTest, ASavedNewErrandStandsAtItsPlaceInTheNewestFirstList)
{
    ASSERT_NO_FATAL_FAILURE(start());
    find();
    ASSERT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}));
    dataset::Query &q = errands();
    ModalScript add([&](QWidget &editor) {
        q.fieldByName("transportrelation").setString("Čačak - Užice");
        q.fieldByName("employeeid").setInteger(1);
        q.fieldByName("driver").setString("Zoran Đukić");
        q.fieldByName("vehicleid").setInteger(1);
        q.fieldByName("vehicle").setString("BG 123-AB");
        child<QPushButton>(editor, "OKButton")->click();
    });
    press(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_TRUE(add.ran());
    ASSERT_NO_FATAL_FAILURE(backInTheWindow());
    const std::vector<std::int64_t> shown = listed();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(std::vector<std::int64_t>(shown.begin() + 1, shown.end()),
              (std::vector<std::int64_t>{4, 3, 2, 1}))
        << "today's errand first, before those of 2024";
    EXPECT_EQ(q.fieldByName("transporterrandid").asLargeInt(), shown.front()) << "and current";
    EXPECT_EQ(tabList()->currentIndex().row(), 0);
    EXPECT_EQ(found(), QStringLiteral("Pronađeno: 5"));
}

TEST_P(RegisterKeysTest, TheLastSearchsKeysAndTheListsWidthsComeBackWhenTheConsoleStartsAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pickTheFirstVehicle());
    keys()->setValues(QStringLiteral("status"), QStringLiteral("Aktivan"));
    keys()->setValues(QStringLiteral("datefrom"), QStringLiteral("05.03.2024"));
    find();
    ASSERT_EQ(listed(), (std::vector<std::int64_t>{1}));
    // Typed after the search, not searched: not kept.
    keys()->setValues(QStringLiteral("partner"), QStringLiteral("Prevoz"));
    tabList()->horizontalHeader()->resizeSection(RelationColumn, 222);

    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_EQ(keys()->values(QStringLiteral("status")), QStringLiteral("Aktivan"));
    EXPECT_EQ(keys()->values(QStringLiteral("datefrom")), QStringLiteral("05.03.2024"));
    EXPECT_EQ(keys()->values(QStringLiteral("vehicle")), QStringLiteral("BG 123-AB"));
    EXPECT_EQ(keys()->values(QStringLiteral("partner")), QString());
    EXPECT_EQ(listed(), std::vector<std::int64_t>{}) << "kept, not searched";
    EXPECT_EQ(tabList()->columnWidth(RelationColumn), 222);
    find();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1})) << "the vehicle picked, not only its text";

    // Keys emptied and searched are kept empty.
    keys()->setFocus();
    press(Qt::Key_I, Qt::AltModifier);
    runIdle(300);
    find();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    for (int row = 0; row < keys()->rowCount(); ++row)
        EXPECT_EQ(keys()->value(row), QString()) << row;
    find();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterKeysTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace module_tests
