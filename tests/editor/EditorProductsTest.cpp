// The errand's products in the editor: adding from the product module (which saves first),
// removing the noted product, moving up and down, and the order 1..n kept through all of it.

#include <string>
#include <vector>

#include <QAction>
#include <QTest>

#include "EditorTestSupport.h"
#include "host/CommonResourceString.h"
#include "widgets/DBGrid.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using widgets::MsgResult;

// Drives an errand's product list through the editor's buttons, menu items and grid keys, once for
// each database dialect. The tests act inside the runEditor callback while the form is open. They
// check two views of the same list: listed() walks the products dataset in memory, storedOrder()
// reads the table. The two differ while changes are pending, so the final storedOrder() checks
// stand after the callback, when OKButton has been clicked. Answers of the dialogs and of the
// product chooser have to be prepared before the click or key that asks for them.
class EditorProductsTest : public EditorTest {};

// The product list as the grid shows it: name and sort of each row, top to bottom.
std::string listed()
{
    dataset::Query &q = products();
    // Walking the rows moves the dataset's own cursor, on which the editor's commands also act.
    // The position is kept here and put back at the end, so that a check between two commands does
    // not change which product the second one takes.
    const int at = q.recNo();
    std::string text;
    for (int row = 0; row < q.recordCount(); ++row) {
        // Record numbers count from 1, the loop from 0.
        q.setRecNo(row + 1);
        text +=
            q.fieldByName("productname").asString() + ":" + q.fieldByName("sort").asString() + " ";
    }
    if (at > 0)
        q.setRecNo(at);
    return text;
}

// Gives product ids instead of names: "3:2 " is product 3 in second place. Because rows come by
// sort, the ids show the stored order and the numbers show any gap or duplicate left in it.
std::string storedOrder(dataset::Connection &db, std::int64_t errand)
{
    auto cursor =
        db.query("SELECT productid, sort FROM transporterrandproduct WHERE transporterrandid = " +
                 std::to_string(errand) + " ORDER BY sort");
    std::string text;
    while (cursor->next())
        text += std::string(cursor->getText(0)) + ":" + std::string(cursor->getText(1)) + " ";
    return text;
}

// Triggers the action without opening the menu. Qt ignores trigger() on a disabled action, so a
// disabled item and a handler that declines look alike to the tests.
void menuItem(Form &form, const char *name) { control<QAction>(form, name)->trigger(); }

TEST_P(EditorProductsTest, AddingOnANewErrandSavesItFirstAndNumbersTheProducts)
{
    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        addProduct(form, *console, {1, "Cement", 10.5});
        const std::int64_t key = errands().fieldByName("transporterrandid").asLargeInt();
        // Two errands are stored beforehand, so a key above 2 belongs to the new one. The total of
        // 3 at the end confirms it.
        EXPECT_GT(key, 2) << "the errand was inserted before the product was chosen";
        addProduct(form, *console, {3, "Šljunak", 4.25});
        addProduct(form, *console, {2, "Pesak", 1});
        // The numbers follow the order of adding, not the product ids: products 1, 3 and 2 get
        // sort 1, 2 and 3.
        EXPECT_EQ(listed(), "Cement:1 Šljunak:2 Pesak:3 ");
        EXPECT_EQ(products().fieldByName("transporterrandid").asLargeInt(), key);

        // Quantities show up to three decimals, prices two, with the decimal comma.
        EXPECT_EQ(products().fieldByName("quantity").displayText(), "1");
        EXPECT_EQ(products().fieldByName("price").displayText(), "1,00");
        // Pesak, added last, is still the current row, so this edit gives product 2 the quantity
        // that the last query looks for.
        products().edit();
        products().fieldByName("quantity").setFloat(2.5);
        products().post();
        EXPECT_EQ(products().fieldByName("quantity").displayText(), "2,5");
        products().setRecNo(2);
        EXPECT_EQ(products().fieldByName("price").displayText(), "4,25");
        click(form, "OKButton");
    });
    // The message after << is evaluated only when the check fails, that is when the list has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    const std::int64_t key = errands().fieldByName("transporterrandid").asLargeInt();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 3);
    EXPECT_EQ(storedOrder(*db, key), "1:1 3:2 2:3 ");
    EXPECT_EQ(
        scalar(
            "SELECT COUNT(*) FROM transporterrandproduct WHERE quantity = 2.5 AND productid = 2"),
        1);
}

TEST_P(EditorProductsTest, RemovingTakesTheNotedProductAndClosesTheGap)
{
    openErrand(kSavedErrand); // Cement:1 Pesak:2
    runEditor([&](Form &form) {
        addProduct(form, *console, {3, "Šljunak", 4.25});
        addProduct(form, *console, {1, "Cement", 9}); // pending: the removal saves them first
        // From here product 1 is in the list twice, so a product id alone does not tell which row
        // is meant; the current row does.
        products().setRecNo(2);
        dialogs.answer(MsgResult::Yes);
        click(form, "RemoveProductButton");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_DELETE_PROMT);
        EXPECT_EQ(dialogs.shown[0].buttons, widgets::MsgButtons::YesNo);
        EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);
        // The rows behind the removed one move up by one: Šljunak goes from 3 to 2 and the second
        // Cement from 4 to 3.
        EXPECT_EQ(listed(), "Cement:1 Šljunak:2 Cement:3 ") << "Pesak, the second, is gone";

        dialogs.answer(MsgResult::No);
        click(form, "RemoveProductButton");
        EXPECT_EQ(listed(), "Cement:1 Šljunak:2 Cement:3 ");

        products().last();
        dialogs.answer(MsgResult::Yes);
        click(form, "RemoveProductButton");
        EXPECT_EQ(listed(), "Cement:1 Šljunak:2 ") << "removing the last renumbers nothing";

        // An untouched new row is dropped by the save before the question: nothing else goes.
        products().append();
        click(form, "RemoveProductButton");
        // The three are the questions answered above with Yes, No and Yes.
        EXPECT_EQ(dialogs.shown.size(), 3u) << "no question";
        EXPECT_EQ(listed(), "Cement:1 Šljunak:2 ");
        click(form, "OKButton");
    });
    EXPECT_EQ(storedOrder(*db, kSavedErrand), "1:1 3:2 ");
}

TEST_P(EditorProductsTest, MovesSwapNeighboursOnlyOnAnActiveErrandInBrowse)
{
    openErrand(kSavedErrand); // Cement:1 Pesak:2
    runEditor([&](Form &form) {
        addProduct(form, *console, {3, "Šljunak", 4.25});
        products().setRecNo(2);
        menuItem(form, "Moveup1");
        EXPECT_EQ(listed(), "Pesak:1 Cement:2 Šljunak:3 ");
        // listed() has put the cursor back, so this is the position the move itself left.
        EXPECT_EQ(products().recNo(), 1) << "the moved product stays selected";
        EXPECT_EQ(products().fieldByName("productname").asString(), "Pesak");

        menuItem(form, "Moveup1"); // already first
        products().last();
        menuItem(form, "Movedown1"); // already last
        EXPECT_EQ(listed(), "Pesak:1 Cement:2 Šljunak:3 ");

        products().setRecNo(1);
        menuItem(form, "Movedown1");
        EXPECT_EQ(listed(), "Cement:1 Pesak:2 Šljunak:3 ");
        EXPECT_EQ(products().recNo(), 2);

        products().edit(); // a cell being edited
        menuItem(form, "Moveup1");
        // The edit is given up before listed() runs, because listed() moves the cursor.
        products().cancel();
        EXPECT_EQ(listed(), "Cement:1 Pesak:2 Šljunak:3 ");

        action(form, "StatusClosed").execute();
        runIdle();
        EXPECT_FALSE(control<QWidget>(form, "AddProductButton")->isEnabled());
        EXPECT_FALSE(control<QWidget>(form, "RemoveProductButton")->isEnabled());
        products().setRecNo(2);
        menuItem(form, "Moveup1");
        EXPECT_EQ(listed(), "Cement:1 Pesak:2 Šljunak:3 ") << "a closed errand keeps its order";
        click(form, "OKButton");
    });
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    // The one move up and the one move down cancel out, and the refused moves wrote nothing, so
    // the products stand in the order of adding.
    EXPECT_EQ(storedOrder(*db, kSavedErrand), "1:1 2:2 3:3 ");
}

// The product grid's keys are "Dodaj" and "Izbaci": Insert adds through the product module,
// Ctrl+Delete saves first and asks as "Izbaci" does, and Down below the last product makes no
// row (one without a product, which could never be posted). On a closed errand no key adds or
// removes a product.
TEST_P(EditorProductsTest, TheGridsKeysAddAndRemoveAsDodajAndIzbaciDo)
{
    openErrand(kSavedErrand); // Cement:1 Pesak:2
    runEditor([&](Form &form) {
        auto *grid = control<widgets::TDBGrid>(form, "TransportErrandProductDBG");
        grid->setFocus();
        console->product().chooser.answer = korvel::TProductDesc{3, "Šljunak", 4.25};
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(console->product().chooser.calls, 1);
        EXPECT_EQ(listed(), "Cement:1 Pesak:2 Šljunak:3 ");
        EXPECT_EQ(products().state(), DataSetState::Browse);
        QTest::keyClick(grid, Qt::Key_Down); // on the last product
        EXPECT_EQ(products().state(), DataSetState::Browse);
        EXPECT_EQ(products().recordCount(), 3);

        products().setRecNo(1);
        dialogs.answer(MsgResult::Yes);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_DELETE_PROMT);
        EXPECT_EQ(listed(), "Pesak:1 Šljunak:2 ");
        // The table still holds Cement as 1:1, since the removal is only pending. Šljunak is there
        // as 3:3 because the save before the question wrote it; the renumbered list "2:1 3:2 " is
        // checked after OK.
        EXPECT_EQ(storedOrder(*db, kSavedErrand), "1:1 2:2 3:3 ") << "saved before the question";

        action(form, "StatusClosed").execute();
        runIdle();
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        products().last();
        QTest::keyClick(grid, Qt::Key_Down);
        // The chooser still has its answer from the first Insert, so a second call would both
        // raise this count and add a product.
        EXPECT_EQ(console->product().chooser.calls, 1);
        EXPECT_EQ(dialogs.shown.size(), 1u) << "no question either";
        EXPECT_EQ(listed(), "Pesak:1 Šljunak:2 ");
        EXPECT_EQ(products().state(), DataSetState::Browse);
        // The status change has already written the pending removal, so anything pending now would
        // come from the keys pressed after it.
        EXPECT_FALSE(products().updatesPending());
        click(form, "OKButton");
    });
    EXPECT_EQ(storedOrder(*db, kSavedErrand), "2:1 3:2 ");
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(EditorProductsTest, WithoutAProductModuleAddingSaysSoAndAddsNothing)
{
    console->setPresent(testing_support::ConsoleModule::Product, false);
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        click(form, "AddProductButton");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text, "Modul \"Proizvodi\" nije dostupan.");
        EXPECT_EQ(products().recordCount(), 2);

        // The module comes back while the editor is open and the next click reaches it, so its
        // presence is not settled once when the editor opens.
        console->setPresent(testing_support::ConsoleModule::Product, true);
        console->product().chooser.answer.reset(); // the user cancels the chooser
        click(form, "AddProductButton");
        EXPECT_EQ(products().recordCount(), 2);
        // A cancelled choice must not leave an empty row behind, which the row count and the
        // pending updates check together.
        EXPECT_FALSE(products().updatesPending());
        click(form, "OKButton");
    });
}

// A TEST_P body runs only through an instantiation. This one runs every test of the suite once per
// dialect, and dialectName provides the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, EditorProductsTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
