// Closing and reopening an errand in the editor: the status is saved at once, the menu offers
// only the other status, and a closed errand locks exactly its planned data.

#include <set>

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "EditorTestSupport.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/StatusBar.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;

// Checks what the status of an errand does to an open editor: when it reaches the database, which
// controls it locks, and what happens when the database holds another status than the editor does.
// The tests execute the actions StatusClosed and StatusActive, then compare the caption and
// lockedControls() with the expected sets, and the table with stored() and scalar(). Locks are
// read after runIdle(), while the stored status and the caption are checked right after the
// action. Another workstation is played by a second connection that updates the errand while the
// form is open.
class EditorStatusTest : public EditorTest {};

// What a closed errand locks: the planned fields, their date buttons, the route items.
const std::set<std::string> kLockTable = {"NumberDBE",
                                          "DateDBE",
                                          "DateButton",
                                          "TransportRelationDBE",
                                          "StartCounterDBE",
                                          "EndCounterDBE",
                                          "TransportErrandItemDBG",
                                          "TransportErrandItemDBN",
                                          "LSDateDBE",
                                          "LSDateButton",
                                          "LEDateDBE",
                                          "LEDateButton",
                                          "USDateDBE",
                                          "USDateButton",
                                          "UEDateDBE",
                                          "UEDateButton",
                                          "ContactPersonDBE",
                                          "PartnerNumberDBE",
                                          "TransporterContactPersonDBE",
                                          "ContractedDateDBE",
                                          "ContractedDateButton",
                                          "Transporter2ContactPersonDBE",
                                          "LDBMemo",
                                          "UDBMemo",
                                          "ExpCustomsDBE",
                                          "BorderCrossDBE",
                                          "ImpCustomsDBE",
                                          "GoodsDBE",
                                          "QuantityDBE",
                                          "WeightDBE",
                                          "PriceDBE",
                                          "TransporterPriceDBE",
                                          "Transporter2PriceDBE",
                                          "PaymentDBE"};

// What the status-bound commands disable: the seven pickers and adding and removing products.
const std::set<std::string> kStatusBoundButtons = {
    "DriverButton",  "PublisherButton",         "PartnerButton",    "TransporterButton",  "Button1",
    "VehicleButton", "AdditionalVehicleButton", "AddProductButton", "RemoveProductButton"};

// Every control of the window that does not take changes now: read-only edits and grids (display
// fields aside, which are read-only in every status) and disabled buttons and navigators.
std::set<std::string> lockedControls(Form &form)
{
    // The result is compared for equality with the union of the two tables above, so a control
    // that should lock but does not fails the test, and so does one that locks without being
    // listed. A new control that locks on a closed errand has to be entered in one of the tables.
    std::set<std::string> locked;
    // Controls are known by object name alone, so two locked controls with the same name would
    // count as one.
    const auto add = [&locked](const QObject *o) { locked.insert(o->objectName().toStdString()); };
    // findChildren searches the whole tree below the form and also finds subclasses of QLineEdit.
    // Edits without a name are skipped, since they could not be matched to an entry of the tables.
    for (const QLineEdit *e : form.findChildren<QLineEdit *>())
        if (!qobject_cast<const widgets::TDBText *>(e) && e->isReadOnly() &&
            !e->objectName().isEmpty())
            add(e);
    for (const QPlainTextEdit *m : form.findChildren<QPlainTextEdit *>())
        if (m->isReadOnly())
            add(m);
    // Edits, memos and grids count as locked when they are read-only; buttons and navigators when
    // they are disabled. A grid that is disabled but not read-only would not be reported here.
    for (const widgets::TDBGrid *g : form.findChildren<widgets::TDBGrid *>())
        if (g->readOnly())
            add(g);
    // ApplyButton is in neither table, so counting it whenever it is disabled would break the
    // comparison.
    for (const QPushButton *b : form.findChildren<QPushButton *>())
        if (!b->isEnabled() && b->objectName() != "ApplyButton")
            add(b);
    for (const widgets::TDBNavigator *n : form.findChildren<widgets::TDBNavigator *>())
        if (!n->isEnabled())
            add(n);
    return locked;
}

std::set<std::string> unite(const std::set<std::string> &a, const std::set<std::string> &b)
{
    std::set<std::string> all = a;
    all.insert(b.begin(), b.end());
    return all;
}

// The status as the user reads it, from the status bar's panel with index 1: "Aktivan" goes with
// the stored 'a' and "Zatvoren" with 'z'.
QString statusCaption(Form &form)
{
    return control<widgets::TStatusBar>(form, "StatusBar")->panelText(1);
}

TEST_P(EditorStatusTest, ClosingAndReopeningLockExactlyThePlannedData)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        runIdle();
        EXPECT_EQ(lockedControls(form), std::set<std::string>{})
            << "an active errand locks nothing";
        EXPECT_EQ(statusCaption(form), QStringLiteral("Aktivan"));
        EXPECT_FALSE(action(form, "StatusActive").enabled());
        EXPECT_TRUE(action(form, "StatusClosed").enabled());

        // The text is neither applied nor posted here. Finding it in the table after the status
        // change shows that the change saves the whole errand and not just its status column.
        typeInto(form, "GoodsDBE", QStringLiteral("Kukuruz")); // pending, written with the status
        action(form, "StatusClosed").execute();
        // Read before any idle pass or button click, so the write must have happened within
        // execute().
        EXPECT_EQ(stored("SELECT status FROM transporterrand WHERE transporterrandid = 1"), "z")
            << "saved at once";
        EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"),
                  "Kukuruz");
        EXPECT_EQ(statusCaption(form), QStringLiteral("Zatvoren"));
        // The lock sets are compared only after an idle pass; the caption above did not need one.
        runIdle();
        EXPECT_EQ(lockedControls(form), unite(kLockTable, kStatusBoundButtons));
        EXPECT_TRUE(action(form, "StatusActive").enabled());
        EXPECT_FALSE(action(form, "StatusClosed").enabled());
        // The menu under the button holds the two and offers only the other status.
        auto *menu = control<QPushButton>(form, "StatusButton")->menu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        // The first entry is the active status and the second the closed one. With the errand
        // closed, only the first can be chosen.
        EXPECT_TRUE(menu->actions()[0]->isEnabled());
        EXPECT_FALSE(menu->actions()[1]->isEnabled());

        // What is filled in after the trip stays open: the comment, the realised dates, quantities.
        typeInto(form, "CommentDBE", QStringLiteral("Istovareno"));
        // Typed as day.month.year and stored in ISO order: 06.03.2024 is found below as
        // 2024-03-06.
        typeInto(form, "RLSDateDBE", QStringLiteral("06.03.2024"));
        products().edit();
        products().fieldByName("quantity").setFloat(4);
        // The product row is still being edited, with no post() before the click. The quantity 4
        // found in the table below shows that saving posts an open row first.
        click(form, "ApplyButton");
        click(form, "OKButton");
    });
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(stored("SELECT comment FROM transporterrand WHERE transporterrandid = 1"),
              "Istovareno");
    EXPECT_EQ(stored("SELECT rloadingstartdate FROM transporterrand WHERE transporterrandid = 1"),
              "2024-03-06");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrandproduct WHERE quantity = 4"), 1);

    // The errand is opened again with the status 'z' that the first editor stored, so the locks
    // must come from the data and not from a status action.
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        runIdle();
        EXPECT_EQ(lockedControls(form), unite(kLockTable, kStatusBoundButtons))
            << "locked from the start";
        EXPECT_EQ(statusCaption(form), QStringLiteral("Zatvoren"));
        action(form, "StatusActive").execute();
        EXPECT_EQ(stored("SELECT status FROM transporterrand WHERE transporterrandid = 1"), "a");
        runIdle();
        EXPECT_EQ(lockedControls(form), std::set<std::string>{});
        EXPECT_EQ(statusCaption(form), QStringLiteral("Aktivan"));
        click(form, "CancelButton");
    });
    // The status was written when the action ran, before Cancel was clicked, so Cancel has nothing
    // of it left to discard.
    EXPECT_EQ(stored("SELECT status FROM transporterrand WHERE transporterrandid = 1"), "a")
        << "Cancel does not undo a status change";
}

TEST_P(EditorStatusTest, ClosingANewErrandInsertsItThenStoresTheStatus)
{
    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        addItem(form, 300, "Zrenjanin");
        action(form, "StatusClosed").execute();
        // Browse shows that the new errand has left the insert state, so the action posted the row
        // itself before OK was clicked.
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        click(form, "OKButton");
    });
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 3);
    EXPECT_EQ(
        stored("SELECT status FROM transporterrand WHERE transportrelation = 'Niš - Skoplje'"),
        "z");
    // The two errands stored beforehand have the keys up to 2. A higher key on the item shows that
    // it was written under the key of the newly inserted errand.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE place = 'Zrenjanin' AND "
                     "transporterrandid > 2"),
              1);
}

TEST_P(EditorStatusTest, AStatusChangeWhoseFirstSaveFailsChangesNothing)
{
    appendErrand(); // no driver or vehicle yet: the errand is refused
    runEditor([&](Form &form) {
        action(form, "StatusClosed").execute();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Error);
        // The refused errand remains an unsaved new row that the user can complete, and its status
        // field and caption still say active.
        EXPECT_EQ(errands().state(), DataSetState::Insert);
        EXPECT_EQ(errands().fieldByName("status").asString(), "a");
        EXPECT_EQ(statusCaption(form), QStringLiteral("Aktivan"));
        click(form, "CancelButton");
    });
    // Still the two errands from before: neither the refused save nor Cancel left a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
}

TEST_P(EditorStatusTest, TheTimeButtonOfAnItemActsOnlyOnAnActiveErrand)
{
    const dataset::TDateTime chosen = *dataset::parseIsoDateTime("2024-03-07 14:45:00");
    // The answers are used in the order given: the first time button gets the chosen time, the
    // second gets a cancelled dialog. Nothing is prepared for the third click, because it must not
    // ask.
    services.answerDateTime(chosen);
    services.cancelDateTime();
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        auto *grid = control<widgets::TDBGrid>(form, "TransportErrandItemDBG");
        grid->editButtonClick(grid->model()->index(0, 3)); // "Vreme dolaska"
        EXPECT_EQ(items().state(), DataSetState::Edit);
        EXPECT_EQ(items().fieldByName("endtime").displayText(), "07.03.2024 14:45");
        // Only the time of the clicked column changes; the other time of the item keeps its value.
        EXPECT_EQ(items().fieldByName("starttime").displayText(), "05.03.2024 08:00");
        // Back to Browse, so that the state checked after the next click is the result of that
        // click alone.
        items().cancel();

        grid->editButtonClick(grid->model()->index(0, 2)); // cancelled
        EXPECT_EQ(items().state(), DataSetState::Browse);

        action(form, "StatusClosed").execute();
        // There is no idle pass between closing and this click, so the refusal cannot depend on
        // one.
        grid->editButtonClick(grid->model()->index(0, 2));
        EXPECT_EQ(items().state(), DataSetState::Browse);
        click(form, "OKButton");
    });
    EXPECT_EQ(services.dateTimesAsked.size(), 2u) << "a closed errand does not ask";
    EXPECT_EQ(services.unexpected, 0);
}

// Another workstation closes the errand while this editor holds it as active: the editor's
// save is refused with a warning that says so, nothing of it is written and the input stays.
// On request the status is taken from the database, and the editor locks as for a closed
// errand.
TEST_P(EditorStatusTest, AStaleEditorDoesNotChangeAnErrandClosedMeanwhile)
{
    openErrand(kSavedErrand);
    // A separate connection to the same database, so its updates go past the editor's datasets and
    // the editor still believes the errand is active.
    auto other = testing_support::anotherConnection(*db);
    runEditor([&](Form &form) {
        typeInto(form, "GoodsDBE", QStringLiteral("Kukuruz"));
        auto *goods = control<QLineEdit>(form, "GoodsDBE");
        addItem(form, 1100, "Pančevo");
        // Comes after the typing and the added item, so the editor holds pending input for both
        // the errand and its items when the status changes underneath.
        other->execute("UPDATE transporterrand SET status = 'z' WHERE transporterrandid = 1");

        dialogs.answer(widgets::MsgResult::No);
        click(form, "ApplyButton");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Warning);
        EXPECT_EQ(dialogs.shown[0].buttons, widgets::MsgButtons::YesNo);
        EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);
        // Only this part of the message is compared; the wording around it is free to change.
        EXPECT_NE(dialogs.shown[0].text.find("u međuvremenu zatvoren; ne zna se ko ga je zatvorio"),
                  std::string::npos)
            << dialogs.shown[0].text;
        EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"),
                  "<null>");
        // Only the item stored from the start is there; Pančevo is held back together with the
        // goods, so a refused save is not written in part.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"),
                  1);
        EXPECT_EQ(errands().state(), DataSetState::Edit);
        EXPECT_EQ(goods->text(), QStringLiteral("Kukuruz"));
        EXPECT_TRUE(items().updatesPending());
        EXPECT_EQ(statusCaption(form), QStringLiteral("Aktivan")) << "No leaves the status";

        // Yes: the errand is closed in the editor too; what a closed errand locks shows what is
        // stored again, what it leaves open (the comment) keeps the input, and a save then
        // writes only that.
        typeInto(form, "CommentDBE", QStringLiteral("Istovareno"));
        dialogs.answer(widgets::MsgResult::Yes);
        click(form, "ApplyButton");
        ASSERT_EQ(dialogs.shown.size(), 2u);
        // Answering No settled nothing: the next attempt to save meets the same conflict and asks
        // the same question.
        EXPECT_EQ(dialogs.shown[1].text, dialogs.shown[0].text);
        EXPECT_EQ(statusCaption(form), QStringLiteral("Zatvoren"));
        runIdle();
        EXPECT_EQ(lockedControls(form), unite(kLockTable, kStatusBoundButtons));
        // The stored goods are NULL, which stored() gives as "<null>" and the edit shows as empty
        // text. "Kukuruz" is gone from the editor.
        EXPECT_EQ(goods->text(), QString()) << "a closed errand's goods are what is stored";
        EXPECT_FALSE(items().updatesPending()) << "a closed errand's route items are as stored";
        EXPECT_EQ(control<QLineEdit>(form, "CommentDBE")->text(), QStringLiteral("Istovareno"));
        // With the status now the same on both sides this save goes through without a question. It
        // writes the comment and leaves the goods NULL.
        click(form, "ApplyButton");
        EXPECT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"),
                  "<null>");
        EXPECT_EQ(stored("SELECT comment FROM transporterrand WHERE transporterrandid = 1"),
                  "Istovareno");
        click(form, "CancelButton");
    });
    // Cancel follows a completed save, so the status set by the other connection and the single
    // item remain as they were.
    EXPECT_EQ(stored("SELECT status FROM transporterrand WHERE transporterrandid = 1"), "z");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"), 1);
    EXPECT_EQ(dialogs.unexpected, 0);
}

// Changing the status stays possible in a stale editor: closing an errand that another
// workstation closed meanwhile, and reopening one that another reopened.
TEST_P(EditorStatusTest, AStaleEditorStillChangesTheStatus)
{
    openErrand(kSavedErrand);
    auto other = testing_support::anotherConnection(*db);
    runEditor([&](Form &form) {
        // The errand is already closed in the database when the editor, which still shows it as
        // active, closes it too.
        other->execute("UPDATE transporterrand SET status = 'z' WHERE transporterrandid = 1");
        action(form, "StatusClosed").execute();
        EXPECT_EQ(statusCaption(form), QStringLiteral("Zatvoren"));
        other->execute("UPDATE transporterrand SET status = 'a' WHERE transporterrandid = 1");
        other->execute("UPDATE transporterrand SET status = 'z' WHERE transporterrandid = 1");
        action(form, "StatusActive").execute();
        EXPECT_EQ(statusCaption(form), QStringLiteral("Aktivan"));
        click(form, "OKButton");
    });
    // No warning appears here, unlike for an ordinary save in a stale editor: the status actions
    // go ahead even though the other connection has written to the errand.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(stored("SELECT status FROM transporterrand WHERE transporterrandid = 1"), "a");
}

// The route-item grid's keys make a row that the user fills in the grid and that then posts
// and is saved, and they insert or delete nothing on a closed errand.
TEST_P(EditorStatusTest, TheItemGridsKeysMakeRowsThatPostAndLeaveAClosedErrandsItems)
{
    // One answer for each time button clicked below, in the same order: 07:00 for column 2, then
    // 10:30 for column 3.
    services.answerDateTime(*dataset::parseIsoDateTime("2024-03-06 07:00:00"));
    services.answerDateTime(*dataset::parseIsoDateTime("2024-03-06 10:30:00"));
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        auto *grid = control<widgets::TDBGrid>(form, "TransportErrandItemDBG");
        grid->setFocus();
        // Down makes a new row only from the last item, so the cursor has to stand there first.
        items().last();
        QTest::keyClick(grid, Qt::Key_Down); // below the last item: a new one
        ASSERT_EQ(items().state(), DataSetState::Insert);
        // Taken after the key press, so that it is the index of the new row, into which the cells
        // are then typed.
        const int row = items().currentRow();
        EXPECT_EQ(typeIntoCell(*grid, row, 0, QStringLiteral("1250")), nullptr);
        EXPECT_EQ(typeIntoCell(*grid, row, 1, QStringLiteral("Pirot")), nullptr);
        grid->editButtonClick(grid->model()->index(row, 2));
        grid->editButtonClick(grid->model()->index(row, 3));
        // The new row has not been posted by the test. Apply has to post it and write it, which
        // the count query then confirms.
        click(form, "ApplyButton");
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1 "
                         "AND place = 'Pirot' AND counterstatus = 1250"),
                  1);

        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(items().state(), DataSetState::Insert);
        // The new row carries the key of its errand from the moment it is made, before the user
        // fills in anything.
        EXPECT_EQ(items().fieldByName("transporterrandid").asLargeInt(), kSavedErrand);
        QTest::keyClick(grid, Qt::Key_Escape);
        // Escape drops the untouched row, which leaves the item stored from the start and Pirot.
        EXPECT_EQ(items().recordCount(), 2);

        action(form, "StatusClosed").execute();
        runIdle();
        items().last();
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        // State, count and pending updates are checked together: a key that started a row would
        // change the state, and one that removed an item would lower the count and leave an update
        // pending.
        EXPECT_EQ(items().state(), DataSetState::Browse);
        EXPECT_EQ(items().recordCount(), 2);
        EXPECT_FALSE(items().updatesPending());
        click(form, "OKButton");
    });
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"), 2);
}

// Runs each test of this suite once per dialect, since the saves, refusals and status changes have
// to give the same result on all of them.
INSTANTIATE_TEST_SUITE_P(Engines, EditorStatusTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
