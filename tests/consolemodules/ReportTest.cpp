// The report engine's errand and card pages, written as PDFs and read back with pdftotext.

#include <QDir>

#include "ConsoleTestSupport.h"
#include "data/TransportDMUnit.h"
#include "dataset/Query.h"
#include "modules/ErrandReport.h"

namespace console_tests {
namespace {

using korvel::console::TErrandReportInput;

// pdftotext keeps the words of a line but may widen the blanks between them.
QString squeezed(QString text) { return text.simplified(); }

// One errand with nearly every field filled, so that a label printed with the wrong value shows
// up. The PDFs are written without dialogs, hence the plain test base and no modal handlers.
class ErrandReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = consoleDatabase(dataset::Dialect::SQLite);
        // The rows refer to each other by number: the errand names vehicles 1 and 2, and its items
        // and products name errand 1. So the vehicles must go in before the errand and in this
        // order. The partners, employees and products it names come with the database. The
        // description holds a line break on purpose.
        testing_support::executeScript(*db, R"(
INSERT INTO vehicle (our, registrationarea, registrationnumber, vehiclebrandtype) VALUES ('y', 'ČA', '123-ŠŽ', 'Volvo FH');
INSERT INTO vehicle (our, registrationarea, registrationnumber, vehiclebrandtype) VALUES ('y', 'NS', '77-PR', 'Krone');
INSERT INTO transporterrand (number, transporterranddate, userid, transportrelation, status, employeeid, vehicleid, additionalvehicleid, additionalstartcounter, additionalendcounter, partnerid, contactperson, partnernumber, transporterpartnerid, transportercontactperson, contracteddate, transporter2partnerid, transporter2contactperson, loadingplace, unloadingplace, loadingstartdate, loadingenddate, unloadingstartdate, unloadingenddate, exportcustoms, importcustoms, bordercrossing, goods, quantity, weight, price, transporterprice, transporter2price, payment, comment, rloadingstartdate, rloadingenddate, runloadingstartdate, runloadingenddate, description) VALUES ('PN-0042/26', '2026-03-14', 1, 'Čačak - Šabac - Đakovo', 'a', 2, 1, 2, 120500, 121730, 1, 'Ljiljana Đurić', 'ŽP-77', 2, 'Nenad Ćirić', '2026-03-10', 3, 'Žarko Žižić', 'Hladnjača Čačak, Ljubićka 5', 'Silos Đakovo', '2026-03-15', '2026-03-16', '2026-03-17', '2026-03-18', 'Carinarnica Šabac', 'Carina Đakovo', 'Batrovci', 'Šećer u džakovima', '24 palete', '22.000 kg', '1.250 EUR', '1.050 EUR', '400 EUR', 'Virmanski, 15 dana', 'Hitno – paziti na vlagu', '2026-03-15', '2026-03-15', '2026-03-17', '2026-03-18', 'Prvi red opisa
Drugi red: čuvati od kiše');
INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, transporterrandid) VALUES (120500, 'Čačak', '2026-03-15 06:30:00', '2026-03-15 11:45:00', 1);
INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, transporterrandid) VALUES (121010, 'Šid', '2026-03-15 12:10:00', '2026-03-16 09:05:00', 1);
INSERT INTO transporterrandproduct (transporterrandid, productid, quantity, price, sort) VALUES (1, 1, 2.5, 1000, 1);
INSERT INTO transporterrandproduct (transporterrandid, productid, quantity, price, sort) VALUES (1, 3, 3, 199.99, 2);
)");
        errand.setConnection(db.get());
        // Uses the program's own errand query, so the names of partners, driver and dispatcher
        // reach the report by the same joins as in the program.
        errand.setSql(
            {transport::TTransportDM::TransportErrandSQLText("WHERE te.transporterrandid = 1")});
        errand.open();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to print
        // an empty query.
        ASSERT_EQ(errand.recordCount(), 1);
    }

    // Writes the input to a file in the shared output folder and gives back its text with single
    // blanks. A label and its value then stand side by side and can be looked for as one piece.
    QString writePdf(const TErrandReportInput &input, const char *name)
    {
        const QString file = QDir(outputDir()).filePath(QString::fromLatin1(name));
        korvel::console::WriteErrandReportPdf(input, file);
        return squeezed(pdfText(file));
    }

    // Declared before the query so that it is destroyed after it.
    std::unique_ptr<dataset::Connection> db;
    dataset::Query errand;
};

TEST_F(ErrandReportTest, ErrandPageCarriesCaptionDateHeaderFieldsDescriptionRouteAndProducts)
{
    // No item or product list is handed over here, so the report has to fetch the saved rows
    // itself.
    const QString text =
        writePdf({&errand, "Nalog za transport PN-0042/26", "14.03.2026"}, "errand.pdf");
    // The pieces also fix the formats. Dates turn from 2026-03-14 into 14.03.2026, amounts get a
    // decimal comma and dots for thousands, and counters stay plain. The product lines are worked
    // out: 2.5 times 1000 is 2.500,00, 3 times 199.99 is 599,97, and together they make 3.099,97.
    const char *expected[] = {
        "Nalog za transport PN-0042/26",
        "Datum: 14.03.2026",
        "Relacija prevoza Čačak - Šabac - Đakovo",
        "Status Aktivan",
        "Disponent Dragan Đokić",
        "Vozač Đorđe Šćekić",
        "Vozilo ČA 123-ŠŽ",
        "Priključno vozilo 77-PR NS",
        "Početni brojač 120500",
        "Krajnji brojač 121730",
        "Partner Žitopromet d.o.o.",
        "Kontakt osoba Ljiljana Đurić",
        "Broj partnera ŽP-77",
        "Datum ugov. trans. 10.03.2026",
        "Transporter Šećerana Crvenka",
        "Kontakt transportera Nenad Ćirić",
        "Transporter 2 Agrotrans",
        "Kontakt transportera 2 Žarko Žižić",
        "Mesto utovara Hladnjača Čačak, Ljubićka 5",
        "Datum utovara od 15.03.2026",
        "Datum utovara do 16.03.2026",
        "Mesto istovara Silos Đakovo",
        "Datum istovara od 17.03.2026",
        "Datum istovara do 18.03.2026",
        "Izvozna carina Carinarnica Šabac",
        "Uvozna carina Carina Đakovo",
        "Granični prelaz Batrovci",
        "Roba Šećer u džakovima",
        "Količina 24 palete",
        "Težina 22.000 kg",
        "Cena 1.250 EUR",
        "Cena transportera 1.050 EUR",
        "Cena transportera 2 400 EUR",
        "Plaćanje Virmanski, 15 dana",
        "Real. datum utov. od 15.03.2026",
        "Real. datum istov. do 18.03.2026",
        "Komentar Hitno – paziti na vlagu",
        "Prvi red opisa",
        "Drugi red: čuvati od kiše",
        // Route items, saved rows read by the errand's key.
        "120500 Čačak 15.03.2026 06:30 15.03.2026 11:45",
        "121010 Šid 15.03.2026 12:10 16.03.2026 09:05",
        // Products with amounts, and their total.
        "Šećer kristal 2,5 1.000,00 2.500,00",
        "Ulje suncokretovo 3 199,99 599,97",
        "Ukupno 3.099,97",
    };
    // The pieces are looked for one by one, so their order on the page is not checked.
    for (const char *piece : expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
}

TEST_F(ErrandReportTest, OpenItemAndProductListsShowTheirUnsavedRows)
{
    dataset::Query items(db.get());
    items.setSql({"SELECT * FROM transporterranditem WHERE transporterrandid = 1"});
    // With cached updates the posted row stays in this query and does not reach the table. A
    // report that read the table would miss it.
    items.setCachedUpdates(true);
    items.open();
    items.append();
    items.fieldByName("counterstatus").setInteger(121900);
    items.fieldByName("place").setString("Đakovo");
    items.fieldByName("starttime").setString("2026-03-16 10:00:00");
    items.fieldByName("endtime").setString("2026-03-16 12:00:00");
    items.fieldByName("transporterrandid").setInteger(1);
    items.post();
    dataset::Query products(db.get());
    // The product table is joined for its name, as the rows of the errand hold just the product's
    // number. The report finds it under productname.
    products.setSql({"SELECT tp.*, p.name AS productname FROM transporterrandproduct AS tp "
                     "LEFT JOIN product AS p ON p.productid = tp.productid"});
    products.setCachedUpdates(true);
    products.open();
    products.first();
    products.deleteRecord(); // the sugar goes, unsaved

    TErrandReportInput input{&errand, "Nalog za transport PN-0042/26", "14.03.2026"};
    // The input holds the addresses of the two queries, so they must live until the PDF is
    // written.
    input.items = &items;
    input.products = &products;
    const QString text = writePdf(input, "errand-unsaved.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("121900 Đakovo 16.03.2026 10:00 16.03.2026 12:00")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ulje suncokretovo 3 199,99 599,97")));
    EXPECT_FALSE(text.contains(QStringLiteral("Šećer kristal")));
    // The total must follow the list that was handed over: without the sugar's 2.500,00 just the
    // oil's 599,97 is left, while the table still holds both rows.
    EXPECT_TRUE(text.contains(QStringLiteral("Ukupno 599,97")));
}

TEST_F(ErrandReportTest, CardIsTheDispatchersShortPageWithoutPrices)
{
    TErrandReportInput input{&errand, "Karton odgovornog disponenta PN-0042/26", "14.03.2026"};
    // The same input with this one flag set gives the short page.
    input.card = true;
    const QString text = writePdf(input, "card.pdf");
    for (const char *piece :
         {"Karton odgovornog disponenta PN-0042/26", "Datum: 14.03.2026", "Disponent Dragan Đokić",
          "Vozač Đorđe Šćekić", "Vozilo ČA 123-ŠŽ", "Partner Žitopromet d.o.o.",
          "Mesto istovara Silos Đakovo", "Real. datum istov. od 17.03.2026",
          "121010 Šid 15.03.2026 12:10 16.03.2026 09:05", "Odgovorni disponent"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
    // "Cena" is also the start of the labels for the transporters' prices, so this one word covers
    // all three price lines.
    for (const char *absent : {"Cena", "Šećer kristal", "Plaćanje", "Prvi red opisa"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(ErrandReportTest, NewErrandPrintsItsTypedValuesAndNoRoute)
{
    // Moves the query to a new row that has no key yet, which is the state of an errand printed
    // before its first save.
    errand.append();
    errand.fieldByName("number").setString("PN-NOVI");
    // The angle brackets and the ampersand must come out as typed. If the text were taken for
    // markup, "<rasuto>" would vanish from the page as an unknown tag.
    errand.fieldByName("goods").setString("Žito <rasuto> & suvo");
    const QString text = writePdf({&errand, "Nalog za transport PN-NOVI", ""}, "errand-new.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Nalog za transport PN-NOVI")));
    EXPECT_TRUE(text.contains(QStringLiteral("Roba Žito <rasuto> & suvo")));
    // Without a key there are no saved items or products to find, and then the headings and the
    // total line must be left out too, not printed over an empty table.
    EXPECT_FALSE(text.contains(QStringLiteral("Stanje brojila")));
    EXPECT_FALSE(text.contains(QStringLiteral("Ukupno")));
    // Drops the new row, so nothing of it is written to the database.
    errand.cancel();
}

} // namespace
} // namespace console_tests
