// Copying an errand into an invoice: the save first, then one document row and one line per
// product still in the product table, every column as the document module expects it, under
// the warehouse the user picks (the primary one otherwise) and the primary currency, all in
// one transaction.

#include <optional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "host/CommonResourceString.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using testing_support::ConsoleModule;
using widgets::MsgResult;
using widgets::MsgType;

// The copy's success text without its number line. copied() builds the full message from it, and
// the refused-line test compares the error box with it.
constexpr const char *kCopied = "Novi Račun je kreiran.";

// What the copy says once the invoice is written: the module's text, then the number.
std::string copied(const std::string &number) { return kCopied + ("\nBroj računa: " + number); }

// Runs each test once per database engine, on the saved errands of the shared fixture plus the
// rows below. The helpers read the database back with plain SQL, so a test checks what was stored
// and not what the editor shows.
class EditorInvoiceTest : public EditorTest {
protected:
    // Warehouse 2 and RSD are the primary ones; Cement and Pesak carry a tax, the others none.
    const char *moreRows() const override
    {
        // The rate 19.996 has more than two decimals so that rounding shows: the line must store
        // 20. The doubled quotes are SQL escapes, so product 4 is named Kamen 'lomljeni' and its
        // quotes have to survive the copy's insert. Neither primary row comes first or has the
        // lowest key alone to recommend it, so a copy that took the first warehouse or currency
        // would fail.
        return R"(
INSERT INTO tax (taxid, name, value) VALUES (1, 'Opšta stopa PDV', 19.996);
UPDATE product SET taxid = 1 WHERE productid IN (1, 2);
INSERT INTO product (productid, name, price) VALUES (4, 'Kamen ''lomljeni''', 10);
INSERT INTO warehouse (warehouseid, name, status) VALUES (1, 'Sporedni', 'active'), (2, 'Centralni', 'primary'), (3, 'Novi Sad', 'active');
INSERT INTO currency (code, name, status) VALUES ('EUR', 'Evro', 'active'), ('RSD', 'Dinar', 'primary');
)";
    }

    long long documents() { return scalar("SELECT COUNT(*) FROM document"); }
    long long lines() { return scalar("SELECT COUNT(*) FROM documentitem"); }
    // Takes the highest key as the newest document. On an empty table MAX gives NULL, so call it
    // after a copy has written something.
    std::int64_t lastDocument() { return scalar("SELECT MAX(documentid) FROM document"); }
    // Reads one column of the newest document as text, with SQL NULL appearing as <null>. The
    // column name is pasted into the statement, so it must be a plain column name or expression.
    std::string documentColumn(const std::string &column)
    {
        return stored("SELECT " + column +
                      " FROM document WHERE documentid = " + std::to_string(lastDocument()));
    }
    // Reads a floating-point value for comparisons that text would make fragile. A missing row
    // throws, because a fatal gtest assertion cannot be used in a function that returns a value;
    // the test then fails with the query in the message.
    double number(const std::string &sql)
    {
        auto cursor = db->query(sql);
        if (!cursor->next())
            throw std::runtime_error("no row: " + sql);
        return cursor->getDouble(0);
    }
};

// A document line as the copy writes it, with the columns that differ between lines.
struct Line {
    std::int64_t productId;
    const char *productName;
    // itemValue is the price times the quantity before the quantity is rounded for the line.
    // taxValue is the rate in percent, not an amount of money.
    double price, quantity, itemValue, taxValue;
    // A product without a tax gives 0 here, not NULL.
    std::int64_t taxId;
};

// Leaves three kinds of unsaved or missing data for the copy to handle: edited product rows, an
// errand still in edit, and a product that no longer exists. It then checks the dialogs, the calls
// to the other modules, and the stored document with its lines.
TEST_P(EditorInvoiceTest, TheCopySavesFirstAndWritesEveryColumnOfTheDocumentAndItsLines)
{
    appendErrand();
    // Declared outside the callback because the checks after the editor has closed need the key.
    std::int64_t errand = 0;
    runEditor([&](Form &form) {
        fillRequired();
        console->partner().chooser.answer = korvel::TPartnerDesc{"Agrotrans", 5, "Mira Kostić"};
        click(form, "PartnerButton");
        addProduct(form, *console, {1, "Cement", 2}); // saves the new errand
        // The key can be read here because adding the first product has already stored the errand.
        errand = errands().fieldByName("transporterrandid").asLargeInt();
        addProduct(form, *console, {3, "Šljunak", 4.25});
        addProduct(form, *console, {4, "Kamen 'lomljeni'", 10});
        db->execute("DELETE FROM product WHERE productid = 3"); // gives no line and no gap
        // Pending when the copy starts: the copy saves them first.
        products().first();
        // The first row is Cement, and five decimals tell rounded from unrounded use: the document
        // line stores 1.235, while its value is 2 * 1.23456 = 2.46912. With the rounded quantity
        // it would be 2.47.
        products().edit();
        products().fieldByName("quantity").setFloat(1.23456);
        products().post();
        products().last();
        products().edit();
        products().fieldByName("quantity").setFloat(3);
        products().post();
        // Left in edit without a post, so the copy itself has to post the errand. PB-7 turning up
        // in the invoice number shows that the number is put together from the edited value.
        errands().edit();
        errands().fieldByName("partnernumber").setString("PB-7");

        // Warehouse 3 is not the primary one, so finding 3 in the document proves that the user's
        // pick wins over the default.
        console->warehouse().answer =
            testing_support::FakeWarehouseModule::Warehouse{3, "Novi Sad"};
        console->document().numbers = {"R-2024-0007"};
        // Answers are queued before the click, since the box opens and has to be answered while
        // the click is still running.
        dialogs.answer(MsgResult::OK);
        click(form, "CopyButton");

        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Information);
        EXPECT_EQ(dialogs.shown[0].text, copied("R-2024-0007 PB-7"));
        // Browse state and no pending updates together show that both the errand and its product
        // list were saved.
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        EXPECT_FALSE(products().updatesPending());
        // The copy must leave the list as the user can work with it: on a row, and with its
        // controls enabled again.
        EXPECT_EQ(products().recNo(), 1) << "the product list is back on its first row";
        EXPECT_FALSE(products().controlsDisabled());
        ASSERT_EQ(console->warehouse().calls.size(), 1u);
        EXPECT_EQ(console->warehouse().calls[0].presetId, 2)
            << "the chooser starts on the primary warehouse";
        EXPECT_FALSE(console->warehouse().calls[0].byId);
        ASSERT_EQ(console->document().calls.size(), 1u);
        EXPECT_EQ(console->document().calls[0].documentType, "R");
        EXPECT_EQ(console->document().calls[0].secondCode, "n");
        EXPECT_EQ(console->document().calls[0].date, dataset::today());
        // The number is requested for the picked warehouse, so the choice has to come before the
        // request to the document module.
        EXPECT_EQ(console->document().calls[0].warehouseId, 3);
        click(form, "OKButton");
    });
    // The errand keeps the full 1.23456; the rounding to 1.235 belongs to the document line alone.
    EXPECT_DOUBLE_EQ(number("SELECT quantity FROM transporterrandproduct WHERE productid = 1 AND "
                            "transporterrandid = " +
                            std::to_string(errand)),
                     1.23456)
        << "the pending quantity was saved";
    ASSERT_EQ(documents(), 1);
    const std::string today = dataset::toIsoDate(dataset::today());
    const std::string errandNumber = errands().fieldByName("number").asString();
    // Column and expected text, compared one by one below. The <null> entries matter as much as
    // the values: they keep columns the copy has no value for from being filled with 0 or an empty
    // text.
    const std::pair<const char *, std::string> row[] = {
        {"comment", "Automatski kreirano iz: Putni nalog " + errandNumber},
        {"documentcurrency", "RSD"},
        {"documentdate", today},
        {"valutedate", today},
        {"description", "<null>"},
        {"direction", "-1"},
        {"exchangelistid", "<null>"},
        {"inputcurrency", "<null>"},
        {"number", "R-2024-0007 PB-7"},
        {"partnerid", "5"},
        {"status", "n"},
        {"documenttype", "R"},
        {"warehouseid", "3"},
        {"userid", "<null>"},
        {"statement", "n"},
        {"inwarehouseid", "<null>"},
        {"reservationid", "<null>"},
        {"relateddocumentid", "<null>"},
        {"documentissuedate", today},
        {"partneraddressid", "<null>"},
        {"vehicleid", "1"},
        {"transporterrandid", std::to_string(errand)},
        {"docreturn", "n"},
        {"correctgoods", "n"},
        {"documentadmissiondate", "<null>"},
        {"documentchargetypeid", "<null>"},
    };
    // EXPECT instead of ASSERT, so one run reports all the columns that differ, each by name.
    for (const auto &[column, text] : row)
        EXPECT_EQ(documentColumn(column), text) << column;

    // Product 3 was deleted, so two lines remain. Cement: 2 * 1.23456 = 2.46912, rate 19.996
    // stored as 20. Kamen: 10 * 3 = 30, no tax, hence 0 for both the rate and the tax key.
    const Line expected[] = {
        {1, "Cement", 2, 1.235, 2.46912, 20, 1},
        {4, "Kamen 'lomljeni'", 10, 3, 30, 0, 0},
    };
    ASSERT_EQ(lines(), 2);
    int sort = 1;
    for (const Line &line : expected) {
        SCOPED_TRACE(line.productName);
        // Finds each line by its sort number, which runs 1, 2 without a hole for the deleted
        // product. A gap would make the second lookup find no row.
        const std::string where =
            " FROM documentitem WHERE documentid = " + std::to_string(lastDocument()) +
            " AND sort = " + std::to_string(sort++);
        EXPECT_EQ(stored("SELECT productid" + where), std::to_string(line.productId));
        EXPECT_EQ(stored("SELECT productname" + where), line.productName);
        EXPECT_EQ(stored("SELECT taxid" + where), std::to_string(line.taxId));
        EXPECT_DOUBLE_EQ(number("SELECT price" + where), line.price);
        EXPECT_DOUBLE_EQ(number("SELECT quantity" + where), line.quantity);
        EXPECT_DOUBLE_EQ(number("SELECT itemvalue" + where), line.itemValue);
        EXPECT_DOUBLE_EQ(number("SELECT taxvalue" + where), line.taxValue);
        // Checks the columns that are the same on both lines in one query. A NULL in one of them
        // makes its comparison unknown, so the CASE falls to 'changed' and the check fails as it
        // does for a wrong value.
        EXPECT_EQ(
            stored("SELECT CASE WHEN documentitemid > 0 AND cost = 0 AND costtype = 'T' AND rebate "
                   "= 0 AND "
                   "rebatetype = 'P' AND margin = 0 AND marginetype = 'P' AND price2 = 0 AND intax "
                   "= 0 AND "
                   "specialrebate = 0 AND specialrebatetype = 'P' THEN 'fixed' ELSE 'changed' END" +
                   where),
            "fixed");
    }
}

// The smallest errand the copy accepts: no partner, no products, no warehouse picked. It still
// yields a document, and a second copy adds another one instead of replacing the first.
TEST_P(EditorInvoiceTest, AnErrandWithoutProductsOrPartnerCopiedTwiceGivesTwoDocuments)
{
    appendErrand();
    runEditor([&](Form &form) {
        fillRequired();
        console->document().numbers = {"R-2024-0001", "R-2024-0002"};
        console->warehouse().answer.reset(); // the user cancels the warehouse chooser
        // Three boxes over two clicks: the first copy's message, the second copy's question, then
        // its message.
        dialogs.answer(MsgResult::OK);
        dialogs.answer(MsgResult::Yes); // another invoice
        dialogs.answer(MsgResult::OK);
        click(form, "CopyButton");
        EXPECT_EQ(errands().state(), DataSetState::Browse) << "the new errand was saved first";
        click(form, "CopyButton");
        ASSERT_EQ(dialogs.shown.size(), 3u);
        // The message shows the number without the trailing blank that the stored number has, as
        // the checks below show.
        EXPECT_EQ(dialogs.shown[0].text, copied("R-2024-0001"));
        EXPECT_EQ(dialogs.shown[2].text, copied("R-2024-0002"));
        click(form, "OKButton");
    });
    const std::string key = errands().fieldByName("transporterrandid").asString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM document WHERE transporterrandid = " + key), 2);
    EXPECT_EQ(stored("SELECT number FROM document ORDER BY documentid"), "R-2024-0001 ")
        << "the number and one blank: the errand has no partner number";
    EXPECT_EQ(documentColumn("number"), "R-2024-0002 ");
    // Without a partner the document gets 0, not NULL.
    EXPECT_EQ(documentColumn("partnerid"), "0");
    EXPECT_EQ(documentColumn("warehouseid"), "2") << "the primary warehouse";
    EXPECT_EQ(lines(), 0);
}

// A copy of an errand that invoices were made from asks first, naming them (only the errand's
// own invoices), with No as the default: No makes nothing and saves nothing.
TEST_P(EditorInvoiceTest, ASecondCopyAsksFirstNamingTheInvoicesMadeAlready)
{
    openErrand(kSavedErrand);
    // Two decoys: a document of another type for this errand, and an invoice of another errand.
    // The first copy must ask nothing, so neither may count as an invoice already made.
    db->execute("INSERT INTO document (documenttype, number, transporterrandid) VALUES "
                "('P', 'P-2024-0001 ', 1), ('R', 'R-2024-0099 ', 2)");
    runEditor([&](Form &form) {
        console->document().numbers = {"R-2024-0001", "R-2024-0002"};
        dialogs.answer(MsgResult::OK);
        click(form, "CopyButton");
        ASSERT_EQ(dialogs.shown.size(), 1u) << "the first copy asks nothing";
        EXPECT_EQ(dialogs.shown[0].text, copied("R-2024-0001"));

        // Puts the errand into edit, so that the check after No can tell whether the question
        // comes before the save: had the save come first, the state would be Browse.
        typeInto(form, "GoodsDBE", QStringLiteral("Ž"));
        dialogs.answer(MsgResult::No);
        click(form, "CopyButton");
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].type, MsgType::Confirmation);
        EXPECT_EQ(dialogs.shown[1].text,
                  "Od ovog putnog naloga je već napravljen račun R-2024-0001.\n\nDa li da se "
                  "napravi još jedan račun?");
        EXPECT_EQ(dialogs.shown[1].buttons, widgets::MsgButtons::YesNo);
        EXPECT_EQ(dialogs.shown[1].defaultButton, widgets::MsgDefault::No);
        // Two are the planted P document and the first copy; No added none.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM document WHERE transporterrandid = 1"), 2);
        EXPECT_EQ(errands().state(), DataSetState::Edit) << "No saves nothing either";

        dialogs.answer(MsgResult::Yes);
        dialogs.answer(MsgResult::OK);
        click(form, "CopyButton");
        ASSERT_EQ(dialogs.shown.size(), 4u);
        EXPECT_EQ(dialogs.shown[3].text, copied("R-2024-0002"));
        EXPECT_EQ(errands().state(), DataSetState::Browse);

        // With two invoices the question changes to the plural and lists both numbers in the order
        // they were made.
        dialogs.answer(MsgResult::No);
        click(form, "CopyButton");
        ASSERT_EQ(dialogs.shown.size(), 5u);
        EXPECT_EQ(dialogs.shown[4].text,
                  "Od ovog putnog naloga su već napravljeni računi R-2024-0001, R-2024-0002."
                  "\n\nDa li da se napravi još jedan račun?");
        EXPECT_EQ(dialogs.unexpected, 0);
        click(form, "OKButton");
    });
    // The planted P document plus the two copies that went through.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM document WHERE transporterrandid = 1"), 3);
}

// What the copy does with the warehouse module, the primary warehouse and currency and the
// document module present or not.
struct FallbackCase {
    const char *name;
    // An empty string means there is nothing to run; the loop tests its first character.
    const char *before; // statements that set the case up, undone by `after`
    const char *after;
    bool warehouseModule;
    // Has no effect when the warehouse module is absent: that case sets 3 and still expects
    // warehouse 2.
    std::optional<std::int32_t> picked; // the warehouse the user picks; none: cancels
    bool documentModule;
    // Also sets how many answers are queued, so an empty list means the copy is expected to stop
    // without a box.
    std::vector<std::string> messages; // the boxes shown, in order
    std::int32_t warehouse;            // of the document; 0: no document
};

// Runs all the cases in one editor session, so each case has to set its own answers and undo its
// own database changes.
TEST_P(EditorInvoiceTest, WarehouseCurrencyAndDocumentModuleFallbacks)
{
    const std::string made = copied("R-2024-0100");
    // A missing warehouse module is reported and the copy goes on with the primary warehouse,
    // while a missing document module is reported and ends it. A primary warehouse is needed even
    // when the user picks another: with 3 picked but none primary, no document is made.
    const FallbackCase cases[] = {
        {"picked", "", "", true, 3, true, {made}, 3},
        {"cancelled", "", "", true, std::nullopt, true, {made}, 2},
        {"no warehouse module",
         "",
         "",
         false,
         3,
         true,
         {"Modul \"Magacini\" nije dostupan.", made},
         2},
        {"no primary warehouse",
         "UPDATE warehouse SET status = 'active'",
         "UPDATE warehouse SET status = 'primary' WHERE warehouseid = 2",
         true,
         3,
         true,
         {},
         0},
        {"no primary currency",
         "UPDATE currency SET status = 'active'",
         "UPDATE currency SET status = 'primary' WHERE code = 'RSD'",
         true,
         3,
         true,
         {},
         0},
        {"no document module", "", "", true, 3, false, {"Modul \"Dokumenti\" nije dostupan."}, 0},
    };
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        for (const FallbackCase &c : cases) {
            SCOPED_TRACE(c.name);
            if (*c.before)
                db->execute(c.before);
            console->setPresent(ConsoleModule::Warehouse, c.warehouseModule);
            console->setPresent(ConsoleModule::Document, c.documentModule);
            // Cleared first, or the pick of the case before would still be there when this one
            // cancels.
            console->warehouse().answer.reset();
            if (c.picked)
                console->warehouse().answer =
                    testing_support::FakeWarehouseModule::Warehouse{*c.picked, "Izabrani"};
            console->document().numbers = {"R-2024-0100"};
            // Each case copies an errand that no invoice was made from yet.
            db->execute("UPDATE document SET transporterrandid = NULL");
            for (std::size_t i = 0; i < c.messages.size(); ++i)
                dialogs.answer(MsgResult::OK);
            // Documents pile up from case to case, so the check is on the difference and not on
            // the total.
            const long long before = documents();
            dialogs.shown.clear();

            click(form, "CopyButton");
            std::vector<std::string> shown;
            for (const auto &box : dialogs.shown)
                shown.push_back(box.text);
            // Compares the whole list, so a missing box, an extra one or a wrong order fails.
            EXPECT_EQ(shown, c.messages);
            EXPECT_EQ(documents(), before + (c.warehouse ? 1 : 0));
            if (c.warehouse) {
                EXPECT_EQ(documentColumn("warehouseid"), std::to_string(c.warehouse));
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM documentitem WHERE documentid = " +
                                 std::to_string(lastDocument())),
                          2);
            }
            // Undone at once because the next case relies on it: the currency case needs warehouse
            // 2 primary again, or the copy could stop for the wrong reason.
            if (*c.after)
                db->execute(c.after);
        }
        EXPECT_EQ(lines(), 6) << "two lines for each of the three documents, none of the others";
        EXPECT_EQ(dialogs.unexpected, 0);
        // The last case took the document module away; it is put back before the editor closes.
        console->setPresent(ConsoleModule::Document, true);
        click(form, "OKButton");
    });
}

// Makes the copy fail late, when the document and two of its lines have been inserted, so that
// zero rows afterwards prove the whole transaction was undone.
TEST_P(EditorInvoiceTest, ALineTheDatabaseRefusesLeavesNoDocumentAndNoLines)
{
    // Only one line per product: the third line, a second Cement, is refused.
    db->execute("CREATE UNIQUE INDEX documentitem_one_per_product ON documentitem (productid)");
    openErrand(kSavedErrand); // Cement, Pesak
    runEditor([&](Form &form) {
        addProduct(form, *console, {1, "Cement", 9});
        // The failed try uses up the first number, so the retry gets R-2024-0006.
        console->document().numbers = {"R-2024-0005", "R-2024-0006"};
        dialogs.answer(MsgResult::OK);
        click(form, "CopyButton");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_NE(dialogs.shown[0].text, kCopied);
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(lines(), 0);
        EXPECT_FALSE(products().controlsDisabled()) << "the product list shows again";

        // Once the database takes the lines, the same command writes the whole invoice.
        db->execute(GetParam() == dataset::Dialect::SQLite
                        ? "DROP INDEX documentitem_one_per_product"
                        : "DROP INDEX documentitem_one_per_product ON documentitem");
        // One answer is enough: the failed try left no invoice behind, so the retry does not ask
        // about an earlier one.
        dialogs.answer(MsgResult::OK);
        click(form, "CopyButton");
        EXPECT_EQ(dialogs.shown.back().text, copied("R-2024-0006"));
        click(form, "OKButton");
    });
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(documentColumn("number"), "R-2024-0006 ");
    // Cement, Pesak and the second Cement, which the index had refused.
    EXPECT_EQ(lines(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, EditorInvoiceTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
