// Printing from the editor: the report engine gets the errand, its items and its products as the
// editor holds them, so that the page shows unsaved input; printing saves nothing; a null
// description first takes the module's default description, left pending.

#include <optional>
#include <string>

#include <QDir>
#include <QLineEdit>

#include "EditorTestSupport.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "data/TransportOptionKeys.h"
#include "dataset/Format.h"
#include "host/DBIniFile.h"
#include "modules/ErrandReport.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using Report = testing_support::ScriptedConsoleServices::Report;

// Clicking Print adds a Report to services.reports instead of showing a page. The report points at
// the editor's own datasets, so printed() must be called inside runEditor and before the data
// changes again, or the page shows the later values.
class EditorPrintTest : public EditorTest {
protected:
    // The page that the console's report engine makes of the report, as pdftotext reads it.
    QString printed(const Report &report, const std::string &name)
    {
        // The test parameter is part of the file name, so the runs for different dialects do not
        // overwrite each other's page.
        const QString file = QDir(console_tests::outputDir())
                                 .filePath(QString::fromStdString(
                                     name + "-" + ::testing::PrintToString(GetParam()) + ".pdf"));
        korvel::console::WriteErrandReportPdf({report.dataSet, report.caption, report.dateText,
                                               report.card, report.lists.items,
                                               report.lists.products},
                                              file);
        // Runs of blanks and line breaks become single blanks, which lets the tests look for a
        // table row as one text, such as "Cement 7 10,50 73,50".
        return console_tests::pdfText(file).simplified();
    }
};

// The errand is in no table yet, so whatever the page shows must come from the editor. The first
// print also has to take over text that is still being typed; the second shows the caption and
// date text when their columns are null.
TEST_P(EditorPrintTest, ANewErrandPrintsWhatTheEditorShowsAndStaysUnsaved)
{
    appendErrand();
    runEditor([&](Form &form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        fillRequired();
        addItem(form, 4321, "Subotica");
        auto *goods = control<QLineEdit>(form, "GoodsDBE");
        goods->setFocus();
        // The angle brackets must reach the page as plain characters and not be taken for markup.
        typeText(goods,
                 QStringLiteral("Šljunak <rasuti>")); // still in the control when Print is clicked
        click(form, "PrintButton");

        ASSERT_EQ(services.reports.size(), 1u);
        const Report &report = services.reports[0];
        const std::string number = errands().fieldByName("number").asString();
        EXPECT_FALSE(number.empty());
        EXPECT_EQ(report.caption, "Nalog za transport " + number);
        EXPECT_EQ(report.dateText, dataset::formatDateTime("dd.mm.yyyy", dataset::today()));
        EXPECT_FALSE(report.card);
        // The addresses are compared: the report has to use the live datasets, not copies of them
        // or rows read again from the database.
        EXPECT_EQ(report.dataSet, &errands());
        EXPECT_EQ(report.lists.items, &items());
        EXPECT_EQ(report.lists.products, &products());
        const QString page = printed(report, "new-errand");
        for (const std::string &piece :
             {"Nalog za transport " + number, "Datum: " + report.dateText,
              std::string("Relacija prevoza Niš - Skoplje"), std::string("Vozač Zoran Đukić"),
              std::string("Roba Šljunak <rasuti>"), std::string("4321 Subotica")})
            EXPECT_TRUE(page.contains(QString::fromStdString(piece))) << piece << "\n"
                                                                      << page.toStdString();

        EXPECT_EQ(errands().state(), DataSetState::Insert) << "printing saves nothing";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
        // The one item is the saved errand's; the item added above is still pending.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem"), 1);

        // Without a number the caption is the title and one blank; without a date the date
        // text is empty.
        errands().fieldByName("number").clear();
        errands().fieldByName("transporterranddate").clear();
        click(form, "PrintButton");
        ASSERT_EQ(services.reports.size(), 2u);
        EXPECT_EQ(services.reports[1].caption, "Nalog za transport ");
        EXPECT_EQ(services.reports[1].dateText, "");
        click(form, "CancelButton");
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
}

// The changed quantity is posted to the dataset only, while the table keeps 2. The page must count
// with the new one: 7 at 10,50 gives 73,50, and with 3,00 for Pesak the total is 76,50.
TEST_P(EditorPrintTest, AClosedErrandPrintsItsUnsavedProductChangesAndTheCard)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        action(form, "StatusClosed").execute();
        products().first(); // Cement, 2 at 10,50
        products().edit();
        products().fieldByName("quantity").setFloat(7);
        products().post();
        click(form, "PrintButton");
        ASSERT_EQ(services.reports.size(), 1u);
        const QString page = printed(services.reports[0], "closed-errand");
        for (const char *piece :
             {"Nalog za transport PN-1", "Status Zatvoren", "Cement 7 10,50 73,50",
              "Pesak 1 3,00 3,00", "Ukupno 76,50", "1000 Beograd 05.03.2024 08:00"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(piece))) << piece << "\n"
                                                                 << page.toStdString();

        // The card's button is hidden; its command still prints the card.
        auto *card = control<QPushButton>(form, "PrintCardButton");
        EXPECT_TRUE(card->isHidden());
        // A hidden button still reacts to click() as long as it is enabled.
        card->click();
        ASSERT_EQ(services.reports.size(), 2u);
        EXPECT_TRUE(services.reports[1].card);
        EXPECT_EQ(services.reports[1].caption, "Karton odgovornog disponenta PN-1");
        click(form, "CancelButton");
    });
    EXPECT_EQ(scalar("SELECT quantity FROM transporterrandproduct WHERE productid = 1"), 2)
        << "printing saved nothing";
}

// What printing makes of the errand's description: a null one takes the default of the module's
// options with every line ended by CR LF, left pending; any other is kept.
struct DescriptionCase {
    const char *name;
    std::optional<std::string> stored;  // the errand's description; none: null
    std::optional<std::string> setting; // the default description; none: not stored
    std::string printed;
    // Whether printing leaves the row in Edit, with Apply enabled.
    bool pending;
};

// Null and empty are different here: null asks for the default, while an emptied description is
// the user's own and stays. A null description becomes pending even when no default is stored and
// the text stays empty.
TEST_P(EditorPrintTest, ANullDescriptionTakesTheDefaultWithItsLinesEndedByCrLf)
{
    // In the mixed case CR LF, a lone CR and a lone LF each end one line, the empty line survives,
    // and the break at the end adds no further line: "a", "b", "c", "" and "d" give five CR LF.
    const DescriptionCase cases[] = {
        {"null, no default", std::nullopt, std::nullopt, "", true},
        {"null, two lines", std::nullopt, "Prvi red\nDrugi red: čuvati od kiše",
         "Prvi red\r\nDrugi red: čuvati od kiše\r\n", true},
        {"null, mixed breaks and an empty line", std::nullopt, "a\r\nb\rc\n\nd\r\n",
         "a\r\nb\r\nc\r\n\r\nd\r\n", true},
        {"null, one line", std::nullopt, "Jedan red", "Jedan red\r\n", true},
        {"emptied", "", "Prvi red", "", false},
        {"own text", "Moj opis", "Prvi red", "Moj opis", false},
    };
    korvel::TDBIniFile settings(*db);
    for (const DescriptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const dataset::Value description[] = {c.stored ? dataset::Value(*c.stored)
                                                       : dataset::Value()};
        // The description and the default are both set before the errand is opened. Clearing
        // dbinifile removes the default of the previous case, which would otherwise count for the
        // cases without one.
        db->execute("UPDATE transporterrand SET description = ? WHERE transporterrandid = 1",
                    description);
        db->execute("DELETE FROM dbinifile");
        if (c.setting)
            settings.WriteString(transport::kTransportErrandSection,
                                 transport::kTransportErrandDescKey, *c.setting);
        openErrand(kSavedErrand);
        runEditor([&](Form &form) {
            click(form, "PrintButton");
            EXPECT_EQ(errands().fieldByName("description").asString(), c.printed);
            EXPECT_EQ(errands().state(), c.pending ? DataSetState::Edit : DataSetState::Browse);
            // The Apply button follows the row's state when idle.
            runIdle();
            EXPECT_EQ(control<QPushButton>(form, "ApplyButton")->isEnabled(), c.pending);
            // Looks for the first character after the label only, as the page may break the lines
            // in its own way. That takes one byte, which is enough because each default starts
            // with an ASCII letter. The reports of earlier cases are still in the list, so the
            // last one is used.
            if (c.setting && c.pending) {
                const QString page = printed(services.reports.back(), "description");
                EXPECT_TRUE(
                    page.contains(QString::fromStdString("Opis " + c.setting->substr(0, 1))))
                    << page.toStdString();
            }
            click(form, "CancelButton");
        });
        EXPECT_EQ(stored("SELECT description FROM transporterrand WHERE transporterrandid = 1"),
                  c.stored ? *c.stored : "<null>")
            << "the default is not saved by printing";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EditorPrintTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
