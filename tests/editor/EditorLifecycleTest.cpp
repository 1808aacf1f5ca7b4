// The errand editor's life: what it opens with, the save in its order, Apply's enabling,
// Cancel, the close question, and saves that stop at a refused step. Each case drives the real
// editor inside its modal loop on both engines.

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include "EditorTestSupport.h"
#include "data/TransportDMUnit.h"
#include "dataset/Format.h"
#include "host/CommonResourceString.h"
#include "widgets/DBEdit.h"
#include "widgets/DBNavigator.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using widgets::MsgButtons;
using widgets::MsgResult;
using widgets::MsgType;

// Each case puts a row in the errands dataset with appendErrand or openErrand, then hands
// runEditor a lambda that acts on the open form. The cases build on fixed stored data: two
// errands, of which errand 1 is PN-1 with one item and two products. Counts such as 2, 3 or 1
// below are measured against that data, so a change to it moves many expectations at once.
class EditorLifecycleTest : public EditorTest {};

// Takes the year from today's date in two digits, because the proposed numbers carry it: in 2024
// the third errand is 0003/24. A fixed year here would fail from the next January on.
std::string yearSuffix() { return dataset::formatDateTime("yy", dataset::today()); }

TEST_P(EditorLifecycleTest, TheRoadOfANewErrand)
{
    // The chooser's answer has to be in place before AddProductButton is clicked. Its three values
    // reappear in the stored row: product 2 at price 3.5, with quantity 1.
    console->product().chooser.answer = korvel::TProductDesc{2, "Pesak", 3.5};
    appendErrand();
    const int result = runEditor([&](Form &form) {
        auto *number = control<widgets::TDBEdit>(form, "NumberDBE");
        // Two errands of this year are stored, so the proposal counts the third.
        EXPECT_EQ(number->text().toStdString(), "0003/" + yearSuffix());
        EXPECT_EQ(form.focusWidget(), number);
        // ApplyButton's state is read after runIdle throughout this case, so that idle processing
        // has had its turn before the check.
        runIdle();
        EXPECT_TRUE(form.ApplyButton->isEnabled()) << "a new errand is pending from the start";

        typeInto(form, "TransportRelationDBE", QStringLiteral("Niš - Skoplje"));
        typeInto(form, "CommentDBE", QStringLiteral("Hitno, ručni utovar"));
        fillRequired();
        addItem(form, 1200, "Niš");
        addItem(form, 1450, "Skoplje");
        // The new errand has no key until its row is inserted, so its items carry 0 as their link.
        // The save fills it in, which the counts by key further down confirm.
        EXPECT_EQ(items().fieldByName("transporterrandid").asLargeInt(), 0)
            << "not linked before the save";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2) << "nothing written yet";

        // Adding a product saves first: the errand is inserted and its items written with its key.
        click(form, "AddProductButton");
        // The key is readable only now, after the click has saved the errand. Two errands are
        // stored already, so a key above 2 shows that a new row was made.
        const std::int64_t key = errands().fieldByName("transporterrandid").asLargeInt();
        EXPECT_GT(key, 2);
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        const std::string of = " WHERE transporterrandid = " + std::to_string(key);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem" + of), 2);
        // The save ran before the product was appended, so the product is in the dataset while the
        // table still has none for this key. That one pending row is what keeps Apply enabled
        // below.
        EXPECT_EQ(products().recordCount(), 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrandproduct" + of), 0)
            << "the product waits for the save";

        runIdle();
        EXPECT_TRUE(form.ApplyButton->isEnabled());
        click(form, "ApplyButton");
        runIdle();
        EXPECT_FALSE(form.ApplyButton->isEnabled()) << "nothing pending after a save";
        click(form, "OKButton");
    });

    EXPECT_EQ(result, QDialog::Accepted);
    // The text after << is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    // The errands dataset still stands on the saved row after the editor has closed, so the key
    // can be read from it again for the queries below.
    const std::string key = std::to_string(errands().fieldByName("transporterrandid").asLargeInt());
    const auto column = [&](const char *name) {
        return stored(std::string("SELECT ") + name +
                      " FROM transporterrand WHERE transporterrandid = " + key);
    };
    EXPECT_EQ(column("number"), "0003/" + yearSuffix());
    EXPECT_EQ(column("transportrelation"), "Niš - Skoplje");
    EXPECT_EQ(column("comment"), "Hitno, ručni utovar");
    EXPECT_EQ(column("status"), "a");
    EXPECT_EQ(column("userid"), "7");
    // Two errands were there before, and both the product button and Apply saved this one. A count
    // of 3 shows that the second save updated the row instead of inserting another.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 3) << "inserted once";
    EXPECT_EQ(stored("SELECT place FROM transporterranditem WHERE transporterrandid = " + key +
                     " AND counterstatus = 1450"),
              "Skoplje");
    EXPECT_EQ(
        stored("SELECT productid FROM transporterrandproduct WHERE transporterrandid = " + key),
        "2");
    // Sort numbers the products within their errand, so the first one gets 1. The case with a
    // refused number adds a product to an errand that has two, and there it gets 3.
    EXPECT_EQ(stored("SELECT sort FROM transporterrandproduct WHERE transporterrandid = " + key),
              "1");
    // Quantity and price are compared inside the SQL, so the check does not depend on how an
    // engine writes 3.5 as text.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = " +
                     key + " AND quantity = 1 AND price = 3.5"),
              1);
}

TEST_P(EditorLifecycleTest, AnExistingErrandOpensWithItsListsAndNothingPending)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        EXPECT_EQ(control<widgets::TDBEdit>(form, "NumberDBE")->text(), QStringLiteral("PN-1"));
        EXPECT_EQ(items().recordCount(), 1);
        EXPECT_EQ(products().recordCount(), 2);
        EXPECT_EQ(products().fieldByName("productname").asString(), "Cement") << "ordered by place";
        runIdle();
        EXPECT_FALSE(form.ApplyButton->isEnabled());
        // One letter is enough: the field need not be left, nor the row posted, for the change to
        // count as pending.
        typeInto(form, "GoodsDBE", QStringLiteral("G"));
        runIdle();
        EXPECT_TRUE(form.ApplyButton->isEnabled()) << "one typed letter is pending";
        click(form, "ApplyButton");
        runIdle();
        EXPECT_FALSE(form.ApplyButton->isEnabled());
        click(form, "OKButton"); // nothing pending: closes at once
    });
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"), "G");
}

enum class CancelBy { Button, Escape };

TEST_P(EditorLifecycleTest, CancelDiscardsWithoutAskingAndANewErrandLeavesNoRow)
{
    // Both ways run against the same database without a reset. The counts of 2 errands and 1 item
    // in the second pass therefore also prove that the first pass left nothing behind.
    for (const CancelBy by : {CancelBy::Button, CancelBy::Escape}) {
        SCOPED_TRACE(by == CancelBy::Button ? "Cancel button" : "Esc");
        const auto cancel = [by](Form &form) {
            // Escape is sent to the form itself and not to one of its controls, and it must end in
            // the same Rejected result as the button.
            if (by == CancelBy::Button)
                click(form, "CancelButton");
            else
                QTest::keyClick(&form, Qt::Key_Escape);
        };
        appendErrand();
        const int result = runEditor([&](Form &form) {
            typeInto(form, "TransportRelationDBE", QStringLiteral("Čačak - Atina"));
            fillRequired();
            addItem(form, 10, "Čačak");
            cancel(form);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(dialogs.shown.empty()) << "Cancel asks nothing";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem"), 1);
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        // The dataset held nothing but the appended row, so discarding that row leaves it empty
        // and back in Browse.
        EXPECT_EQ(errands().recordCount(), 0) << "the new row is gone";
        EXPECT_FALSE(items().updatesPending());
    }

    // A new errand saved with Apply stays as that save left it.
    appendErrand();
    // Apply ends one round of changes and Cancel drops only what came after it. The errand itself
    // stays, making 3, while the goods typed later and the item at 20 never reach the tables.
    runEditor([&](Form &form) {
        fillRequired();
        click(form, "ApplyButton");
        typeInto(form, "GoodsDBE", QStringLiteral("Kreč"));
        addItem(form, 20, "Kraljevo");
        click(form, "CancelButton");
    });
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 3);
    // fillRequired sets this relation, which is how the row is found here. A null column comes
    // back from stored as the text <null>.
    EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transportrelation = 'Niš - Skoplje'"),
              "<null>");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem"), 1);
}

TEST_P(EditorLifecycleTest, TheCloseQuestionSavesDiscardsOrKeepsTheWindowOpen)
{
    struct Case {
        MsgResult answer;
        bool closes;
        const char *storedGoods; // after the editor closed
        long long storedItems;
    };
    // The order matters, as all three cases open the same errand. Cancel and No leave it
    // unchanged, so the next case starts from the same data; Yes stores the goods and a second
    // item and therefore comes last.
    const Case cases[] = {
        {MsgResult::Cancel, false, "<null>", 1},
        {MsgResult::No, true, "<null>", 1},
        {MsgResult::Yes, true, "Šećer", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        openErrand(kSavedErrand);
        // The recorder keeps its messages from one pass to the next. Without clearing it, the
        // check for exactly one question would fail from the second case on.
        dialogs.shown.clear();
        // The answer is set in advance, since form.close() below asks its question and needs the
        // reply before it returns.
        dialogs.answer(c.answer);
        runEditor([&](Form &form) {
            typeInto(form, "GoodsDBE", QStringLiteral("Šećer"));
            addItem(form, 1100, "Novi Sad");
            form.close(); // the close box
            EXPECT_EQ(form.isVisible(), !c.closes);
            // Only the answer Cancel gets here. The changes must still be pending, and the window
            // then has to be closed by CancelButton so that runEditor can return; that discards
            // them, hence the unchanged stored values for this case.
            if (form.isVisible()) {
                EXPECT_EQ(errands().state(), DataSetState::Edit) << "the typed text stays";
                EXPECT_TRUE(items().updatesPending());
                click(form, "CancelButton");
            }
        });
        ASSERT_EQ(dialogs.shown.size(), 1u) << "one question, and Cancel after it asks nothing";
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Confirmation);
        EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_SAVE_CHANGES_PROMT);
        EXPECT_EQ(dialogs.shown[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"),
                  c.storedGoods);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"),
                  c.storedItems);
    }
}

TEST_P(EditorLifecycleTest, ANewErrandClosedByTheCloseBoxIsAskedAboutEvenUntouched)
{
    // A new errand counts as pending from the moment it opens, so closing it asks even when
    // nothing was typed. An existing errand opened and left alone has nothing pending.
    appendErrand();
    dialogs.answer(MsgResult::No);
    runEditor([&](Form &form) { form.close(); });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_SAVE_CHANGES_PROMT);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
}

TEST_P(EditorLifecycleTest, ARefusedErrandRowStopsTheSaveAndTheCorrectedOneWritesAllThree)
{
    console->product().chooser.answer = korvel::TProductDesc{3, "Šljunak", 4.25};
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        click(form, "AddProductButton"); // nothing pending yet: no save, the product waits
        addItem(form, 1300, "Subotica");
        auto *number = control<widgets::TDBEdit>(form, "NumberDBE");
        // The whole number is selected so that typing replaces PN-1; otherwise the new text would
        // be added to the old.
        number->selectAll();
        typeInto(form, "NumberDBE", QStringLiteral("PN-2")); // the other errand's number
        click(form, "ApplyButton");

        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text,
                  "Vrednost polja \"Broj\" (\"PN-2\") već postoji u bazi; upišite drugu.");
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(errands().state(), DataSetState::Edit);
        EXPECT_EQ(number->text(), QStringLiteral("PN-2")) << "the user's input is kept";
        // The errand row is written first, so its refusal keeps the save from reaching the lists.
        // The tables still hold one item and two products, though one more of each is waiting in
        // the editor.
        EXPECT_EQ(stored("SELECT number FROM transporterrand WHERE transporterrandid = 1"), "PN-1");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"),
                  1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = 1"),
                  2);

        number->selectAll();
        typeInto(form, "NumberDBE", QStringLiteral("PN-1a"));
        click(form, "OKButton");
    });
    // Still one message: the corrected save raised none of its own. It also wrote the item and
    // product left over from the refused attempt, so there are now two items, and the third
    // product has sort 3.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(stored("SELECT number FROM transporterrand WHERE transporterrandid = 1"), "PN-1a");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"), 2);
    EXPECT_EQ(stored("SELECT sort FROM transporterrandproduct WHERE transporterrandid = 1 AND "
                     "productid = 3"),
              "3");
}

// The save is one transaction: items refused after the new errand row was inserted leave no
// errand behind, and the errand is new again, without the key it had for a moment.
TEST_P(EditorLifecycleTest, ASaveWhoseItemsFailWritesNothingAndTheCorrectedOneWritesAll)
{
    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        auto *navigator = control<widgets::TDBNavigator>(form, "TransportErrandItemDBN");
        // The item is inserted through the navigator and filled field by field without a post. It
        // is still in Insert state when OK is clicked, so the save itself has to post it and meets
        // the missing place.
        navigator->button(widgets::NavButton::Insert)->click();
        items().fieldByName("counterstatus").setInteger(500); // the place is still missing
        items().fieldByName("starttime").setString("2024-03-05 08:00:00");
        items().fieldByName("endtime").setString("2024-03-05 09:00:00");
        click(form, "OKButton");

        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text, "Polje \"Mesto\" mora biti popunjeno.");
        EXPECT_TRUE(form.isVisible()) << "OK whose save failed stays open";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2) << "nothing is written";
        // Undoing the transaction in the database is not enough, as the datasets must go back too.
        // The errand returns to Insert with a null key and the item's link to 0; a key left over
        // would point to a row that no longer exists.
        EXPECT_EQ(errands().state(), DataSetState::Insert);
        EXPECT_TRUE(errands().fieldByName("transporterrandid").isNull());
        EXPECT_EQ(errands().fieldByName("transportrelation").asString(), "Niš - Skoplje");
        EXPECT_EQ(items().state(), DataSetState::Insert);
        EXPECT_EQ(items().fieldByName("counterstatus").asInteger(), 500)
            << "the item keeps its input";
        EXPECT_EQ(items().fieldByName("transporterrandid").asLargeInt(), 0);

        // Only the missing place is supplied. The rest of the item comes from the input kept after
        // the failure, so the second OK also tests that nothing was lost.
        items().fieldByName("place").setString("Leskovac");
        click(form, "OKButton");
    });

    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 3) << "the errand, once";
    const std::string key = std::to_string(errands().fieldByName("transporterrandid").asLargeInt());
    EXPECT_EQ(stored("SELECT place FROM transporterranditem WHERE transporterrandid = " + key),
              "Leskovac");
}

// When the engine undoes the save to settle a conflict with another workstation, the save runs
// again whole, from the rows as the user left them: the errand is inserted once, under a key
// of its own, with all its items and products, and the user is told nothing.
TEST_P(EditorLifecycleTest, ASaveUndoneByAConflictRunsAgainWholeFromTheInput)
{
    // The case needs a connection that can be interrupted before a statement, so it stops here if
    // the fixture's connection is of another type.
    auto *connection = dynamic_cast<testing_support::InterposedConnection *>(db.get());
    ASSERT_NE(connection, nullptr);
    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        addItem(form, 700, "Valjevo");
        addItem(form, 760, "Užice");
        // The product is appended straight to the dataset because AddProductButton would save the
        // errand first. This way errand, items and product all wait for the one save that is
        // struck.
        products().append();
        products().fieldByName("productid").setInteger(3);
        products().fieldByName("quantity").setFloat(2);
        products().fieldByName("price").setFloat(4.25);
        products().fieldByName("sort").setInteger(1);
        products().fieldByName("productname").setString("Šljunak");
        products().post();
        int struck = 0;
        connection->beforeStatement = [&](std::string_view statement) {
            // The product insert needs the errand's key, so the errand row is already written when
            // the conflict strikes. The first match sees struck at 0 and throws; the rerun sees 1
            // and passes, leaving struck at 2. With a single product there is one match per run.
            if (statement.starts_with("INSERT INTO transporterrandproduct") && struck++ == 0)
                throw dataset::DatabaseError(dataset::ErrorCategory::Deadlock,
                                             "Transakcija je poništena.");
        };
        click(form, "OKButton");
        // The hook refers to the local variable struck, while the connection outlives this lambda.
        // It must be removed before the lambda returns.
        connection->beforeStatement = nullptr;
        EXPECT_EQ(struck, 2) << "the conflict struck once, the second run went through";
    });
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(db->conflictReruns(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 3);
    const std::string key = std::to_string(errands().fieldByName("transporterrandid").asLargeInt());
    // The dataset must hold the key from the second run, not the one that was undone. The counts
    // below, 2 items and 1 product, show that the rerun did not double the rows.
    EXPECT_EQ(stored("SELECT transporterrandid FROM transporterrand WHERE transportrelation = "
                     "'Niš - Skoplje'"),
              key);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = " + key),
              2);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = " + key), 1);
}

TEST_P(EditorLifecycleTest, AProposalTakenMeanwhileGivesTheNextFreeNumberAndATypedOneStaysRefused)
{
    const std::string today = dataset::toIsoDate(dataset::today());
    const auto storeElsewhere = [&](const std::string &number) {
        // Another workstation saves an errand under that number while this editor is open.
        auto other = testing_support::anotherConnection(*db);
        other->execute(
            "INSERT INTO transporterrand (number, transporterranddate, userid, transportrelation, "
            "status, employeeid, vehicleid) VALUES (?, ?, 7, 'Drugi', 'a', 1, 1)",
            std::vector<dataset::Value>{dataset::Value(number), dataset::Value(today)});
    };

    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        // The editor proposed 0003 when it opened, with two errands stored. The rival row takes
        // that number before OK, so the save has to move on to 0004 and tell the user about the
        // change.
        storeElsewhere("0003/" + yearSuffix());
        click(form, "OKButton");
        EXPECT_FALSE(form.isVisible()) << "the save went through under the next free number";
    });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Information);
    EXPECT_EQ(dialogs.shown[0].text,
              "Broj \"0003/" + yearSuffix() +
                  "\" je u međuvremenu dobio drugi putni nalog; ovaj putni nalog je "
                  "sačuvan pod brojem \"0004/" +
                  yearSuffix() + "\".");
    // The rival row has the relation Drugi, so this query finds only the errand saved by the
    // editor.
    EXPECT_EQ(
        stored("SELECT number FROM transporterrand WHERE transportrelation = 'Niš - Skoplje'"),
        "0004/" + yearSuffix());

    // The first half left its information message in the list; it is cleared so that the refusal
    // below can be counted as the only one.
    dialogs.shown.clear();
    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        // Replacing the proposal makes the number the user's own choice. It is then refused with
        // an error when taken, and not exchanged for the next free one.
        errands().fieldByName("number").setString("RUČNO-1");
        storeElsewhere("RUČNO-1");
        click(form, "OKButton");
        EXPECT_TRUE(form.isVisible()) << "a typed number that is taken is refused";
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_EQ(errands().state(), DataSetState::Insert);
        EXPECT_EQ(errands().fieldByName("number").asString(), "RUČNO-1")
            << "the row keeps the typed number";
        click(form, "CancelButton");
    });
    // The one row is the rival's, as the refused errand was cancelled and never stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand WHERE number = 'RUČNO-1'"), 1);
}

// Every case above runs once for each dialect that allDialects returns, and dialectName supplies
// the suffix that tells the runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, EditorLifecycleTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
