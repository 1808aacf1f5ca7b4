// Actions: idle-time update handlers, executing from code, and the one display of errors.

#include <stdexcept>

#include <QPushButton>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "dataset/Error.h"
#include "widgets/Actions.h"
#include "widgets/MessageDialogs.h"

using namespace widgets;
using widget_tests::runIdle;

TEST(Actions, UpdateHandlerRunsWhenTheApplicationIsIdle)
{
    // The list, not the test, makes the action here; the pointer that add() returns is used for as
    // long as the list lives.
    TActionList list;
    bool allowed = false;
    int updates = 0;
    TAction *save = list.add(QStringLiteral("Save"), QStringLiteral("Sačuvaj"));
    // The handler captures `allowed` by reference, so a changed value reaches the action at the
    // next idle pass without any further call from the test.
    save->onUpdate = [&](TAction &a) {
        a.setEnabled(allowed);
        ++updates;
    };
    QPushButton button;
    save->connectButton(&button);
    EXPECT_EQ(button.text(), QStringLiteral("Sačuvaj"));

    runIdle();
    EXPECT_FALSE(save->enabled());
    EXPECT_FALSE(button.isEnabled());
    // Only a lower bound is checked, because how many idle passes fit into one run is left open.
    EXPECT_GT(updates, 0);

    allowed = true;
    runIdle();
    EXPECT_TRUE(save->enabled());
    EXPECT_TRUE(button.isEnabled());

    // Idle means idle: with nothing to do the loop sleeps instead of updating in circles.
    updates = 0;
    runIdle(200);
    // The bound leaves room for a few passes. A handler whose own setEnabled() call kept waking
    // the loop would run far more often than this.
    EXPECT_LT(updates, 20);
}

TEST(Actions, AButtonWithItsOwnCaptionShowsTheActionsCaptionAsItsHint)
{
    TActionList list;
    bool allowed = false;
    TAction *pick = list.add(QStringLiteral("Pick"), QStringLiteral("Izaberi..."));
    pick->onUpdate = [&](TAction &a) { a.setEnabled(allowed); };
    int runs = 0;
    pick->onExecute = [&](TAction &) { ++runs; };
    QPushButton button(QStringLiteral("..."));
    // With ButtonCaption::Own the button keeps its "..." and the action's caption goes to the
    // tooltip. The plain connectButton() in the test above overwrites the button's text instead.
    pick->connectButton(&button, TAction::ButtonCaption::Own);
    EXPECT_EQ(button.text(), QStringLiteral("..."));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Izaberi..."));

    runIdle();
    EXPECT_FALSE(button.isEnabled());
    allowed = true;
    runIdle();
    // This stops the test early, since click() on a disabled QPushButton does nothing and the run
    // count would then fail for a misleading reason.
    ASSERT_TRUE(button.isEnabled());
    button.click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button.text(), QStringLiteral("..."));
}

// `enabledByUpdate` is applied in one of two ways: inside the update handler when `hasUpdate` is
// set, otherwise directly on the action before it is executed.
struct ExecuteCase {
    const char *name;
    bool enabledByUpdate;
    bool hasUpdate;
    bool expectRun;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failures
// instead of the struct's raw bytes.
void PrintTo(const ExecuteCase &c, std::ostream *os) { *os << c.name; }

class ActionExecute : public ::testing::TestWithParam<ExecuteCase> {};

TEST_P(ActionExecute, RunsOnlyWhenTheUpdateHandlerLeavesItEnabled)
{
    const ExecuteCase &c = GetParam();
    // The event loop does not run in this test, so no idle pass can help: execute() itself has to
    // call the update handler before it decides.
    TAction action;
    int runs = 0;
    action.onExecute = [&](TAction &) { ++runs; };
    if (c.hasUpdate)
        action.onUpdate = [&c](TAction &a) { a.setEnabled(c.enabledByUpdate); };
    else
        action.setEnabled(c.enabledByUpdate);
    // The action was enabled before; executing re-evaluates it first.
    if (c.hasUpdate)
        action.setEnabled(true);
    EXPECT_EQ(action.execute(), c.expectRun);
    // For DisabledByUpdate the action starts enabled, the handler turns it off during execute(),
    // and the count stays 0.
    EXPECT_EQ(runs, c.expectRun ? 1 : 0);
    // A click on a menu item or toolbar button goes the same way.
    action.setEnabled(true);
    // QAction::trigger() ignores a disabled action, so the action is enabled again just before;
    // what stops the run in the disabled case is then the update handler. The counter is not
    // reset, hence 2 for the enabled cases: one run from execute(), one from here.
    action.qaction()->trigger();
    EXPECT_EQ(runs, c.expectRun ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionExecute,
                         ::testing::Values(ExecuteCase{"DisabledByUpdate", false, true, false},
                                           ExecuteCase{"EnabledByUpdate", true, true, true},
                                           ExecuteCase{"EnabledWithoutUpdate", true, false, true}),
                         [](const auto &param) { return std::string(param.param.name); });

// This case would not fit the ExecuteCase table: the test there enables the action again before
// trigger(), and with no update handler to turn it off, it would run.
TEST(Actions, DisabledWithoutUpdateHandlerDoesNothing)
{
    TAction action;
    int runs = 0;
    action.onExecute = [&](TAction &) { ++runs; };
    action.setEnabled(false);
    EXPECT_FALSE(action.execute());
    EXPECT_EQ(runs, 0);
}

// `raise` is expected to throw. `boxes` is the number of error boxes that must follow, and `text`
// is compared only when that number is above 0.
struct ErrorCase {
    const char *name;
    std::function<void()> raise;
    int boxes;
    std::string text;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

class ActionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ActionErrors, ReachTheErrorDisplay)
{
    const ErrorCase &c = GetParam();
    // It has to exist before execute(), so that the error box is recorded in `shown` and can be
    // examined afterwards.
    ScriptedMessageDialogs dialogs;
    TAction action;
    bool after = false;
    action.onExecute = [&](TAction &) {
        c.raise();
        after = true;
    };
    // The exception must end inside execute(), which reports it as false; one that escaped would
    // fail the test here.
    EXPECT_FALSE(action.execute());
    EXPECT_FALSE(after);
    // A fatal check, because shown[0] below is valid only when a box was recorded.
    ASSERT_EQ(static_cast<int>(dialogs.shown.size()), c.boxes);
    if (c.boxes > 0) {
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].buttons, MsgButtons::OK);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionErrors,
    ::testing::Values(ErrorCase{"DatabaseError",
                                [] {
                                    // The message of a DatabaseError, like that of a
                                    // std::exception, is expected in the box word for word. A
                                    // thrown int carries no message and gets a fixed sentence, and
                                    // abortOperation() ends the action with no box at all.
                                    throw dataset::DatabaseError(
                                        dataset::ErrorCategory::Required,
                                        "Polje \"Broj\" mora imati vrednost.");
                                },
                                1, "Polje \"Broj\" mora imati vrednost."},
                      ErrorCase{"Abort", [] { dataset::abortOperation(); }, 0, ""},
                      ErrorCase{"StandardException", [] { throw std::runtime_error("Nema veze."); },
                                1, "Nema veze."},
                      ErrorCase{"Other", [] { throw 42; }, 1, "Došlo je do neočekivane greške."}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(Actions, ListGivesImagesAndFindsActionsByName)
{
    TActionList list;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Index 0 is a null icon and index 1 the red one, so the check on the icon below also fails if
    // the index is off by one.
    list.setImages({QIcon(), QIcon(red)});
    TAction *add = list.add(QStringLiteral("TransportErrandAdd"), QStringLiteral("Dodaj"), 1,
                            QKeySequence(QStringLiteral("Ctrl+Insert")));
    EXPECT_EQ(list.action(QStringLiteral("TransportErrandAdd")), add);
    EXPECT_EQ(list.action(QStringLiteral("Nema")), nullptr);
    EXPECT_FALSE(add->qaction()->icon().isNull());
    EXPECT_EQ(add->shortcut(), QKeySequence(QStringLiteral("Ctrl+Insert")));
    add->setImageIndex(7); // outside the list: no picture
    // The red picture set through index 1 must be cleared, not kept, when the new index has no
    // image.
    EXPECT_TRUE(add->qaction()->icon().isNull());
}
