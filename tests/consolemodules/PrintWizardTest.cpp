// The print wizard: its pages start from the parameter text and the grid, walking them and
// finishing shows the preview of what was chosen, a choice without columns is refused with a
// message, a grid whose rows still come in is printed whole, and the table it prints, written as
// a PDF and read back with pdftotext.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "ConsoleTestSupport.h"
#include "dataset/DataSource.h"
#include "dataset/Error.h"
#include "dataset/Query.h"
#include "modules/PrintWizard.h"
#include "schema/DemoData.h"
#include "support/ModalScript.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

namespace console_tests {
namespace {

using korvel::console::TGridPrint;
using korvel::console::TPrintWizard;

// pdftotext keeps the words of a line but may widen the blanks between them.
QString squeezed(QString text) { return text.simplified(); }

// Two foreign vehicles in a grid of six columns, the chassis number hidden.
class VehicleGrid : public ModalTest {
protected:
    // The order counts: the rows go in before the query opens, and the query has its fields and is
    // open before the grid takes the source and its columns.
    void SetUp() override
    {
        db = consoleDatabase(dataset::Dialect::SQLite);
        // Both chassis numbers begin with TAJNA, so one search of the printed text covers both
        // rows. The key is left to the database, and the first row inserted is expected first in
        // vehicleid order.
        testing_support::executeScript(*db, R"(
INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, chassisnumber) VALUES ('n', 'ŠA', '456-ĆŽ', 'Đorđe Šćekić', 'Scania R450', 7800, 'TAJNA-1');
INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, chassisnumber) VALUES ('n', 'NI', '12-ČČ', 'Živko Čolić', 'MAN TGX', 8100, 'TAJNA-2');
)");
        // The last text of a field is its title, which the tests expect again in the wizard's list
        // and in the PDF. vehicleid gets no grid column, so column numbers run one behind field
        // numbers: registrationarea is field 1 but column 0.
        vehicles.setConnection(db.get());
        vehicles.setSql({"SELECT * FROM vehicle ORDER BY vehicleid"});
        vehicles.addField({"vehicleid", dataset::FieldType::Integer64});
        vehicles.addField({"registrationarea", dataset::FieldType::String, 5, "Reg. područje"});
        vehicles.addField({"registrationnumber", dataset::FieldType::String, 20, "Reg. broj"});
        vehicles.addField({"employeename", dataset::FieldType::String, 50, "Ime vozača"});
        vehicles.addField(
            {"vehiclebrandtype", dataset::FieldType::String, 30, "Marka i tip vozila"});
        vehicles.addField({"mass", dataset::FieldType::Integer64, 0, "Masa"});
        vehicles.addField({"chassisnumber", dataset::FieldType::String, 30, "Broj šasije"});
        vehicles.open();
        grid.setDataSource(&source);
        for (const char *name : {"registrationarea", "registrationnumber", "employeename",
                                 "vehiclebrandtype", "mass", "chassisnumber"})
            grid.addColumn(name, 100);
        // Counted in grid columns from 0, 5 is chassisnumber, although it is field 6. The columns
        // left are 0 to 4, the set the wizard must start with.
        grid.setColumnHidden(5, true);
    }

    // Prints the fixture's grid as the given choice says and gives the PDF's text as one line with
    // single blanks, so an expected piece may run across a line end. Tests sharing the output
    // folder need different names, or one overwrites the other's file.
    QString pdf(const TGridPrint &print, const char *name)
    {
        const QString file = QDir(outputDir()).filePath(QString::fromLatin1(name));
        korvel::console::WritePdf(korvel::console::GridPrintDocument(grid, print), file);
        return squeezed(pdfText(file));
    }

    // Members are destroyed in reverse order: the grid goes first, then the source it shows, the
    // query behind that and the connection last. Moving one of them up or down would leave a
    // pointer to something already gone.
    std::unique_ptr<dataset::Connection> db;
    dataset::Query vehicles;
    dataset::DataSource source{&vehicles};
    widgets::TDBGrid grid;
};

TEST(PrintWizardParameters, TitleAndHeaderAreReadFromTheParameterText)
{
    // The third case holds most of the rules: a key's case and the blanks around it do not matter,
    // the unknown key color is passed over, and only the first colon divides a part, so the header
    // keeps "Vreme: 10:30" whole. The fourth has a part without a colon and a title without a
    // value, and both results stay empty.
    const struct {
        const char *parameters;
        const char *title;
        const char *header;
    } cases[] = {
        {"title:Vozila;header:Tip - Samo tuđa", "Vozila", "Tip - Samo tuđa"},
        {"header:Tip - Sva vozila;title:Vozila", "Vozila", "Tip - Sva vozila"},
        {" TITLE : Vozila ; color:red;header:Vreme: 10:30", "Vozila", "Vreme: 10:30"},
        {"bez dvotačke;title:", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const auto parsed = korvel::console::ParseWizardParameters(c.parameters);
        EXPECT_EQ(parsed.title, QString::fromUtf8(c.title)) << c.parameters;
        EXPECT_EQ(parsed.header, QString::fromUtf8(c.header)) << c.parameters;
    }
}

TEST_F(VehicleGrid, TheWizardStartsFromTheParameterTextAndTheGridsVisibleColumns)
{
    // The start choice comes from two places: title and header from the text, the column list from
    // the grid. The columns are grid column numbers, so the hidden 5 is missing.
    const TGridPrint start =
        korvel::console::DefaultGridPrint(grid, "title:Vozila;header:Tip - Samo tuđa");
    EXPECT_EQ(start.columns, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(start.orientation, QPageLayout::Portrait);
    TPrintWizard wizard(grid, start);
    EXPECT_EQ(namedChild<QLineEdit>(wizard, "TitleE")->text(), QStringLiteral("Vozila"));
    EXPECT_EQ(namedChild<QLineEdit>(wizard, "HeaderE")->text(), QStringLiteral("Tip - Samo tuđa"));
    EXPECT_TRUE(namedChild<QRadioButton>(wizard, "PortraitRB")->isChecked());
    // The number in brackets is the count of rows in the dataset, here the two from SetUp; the
    // ampersand marks the accelerator and is part of the text.
    EXPECT_EQ(namedChild<QRadioButton>(wizard, "AllRowsRB")->text(),
              QStringLiteral("&Svi redovi tabele (2)"));
    QListWidget *columns = namedChild<QListWidget>(wizard, "ColumnsLB");
    QStringList titles;
    for (int i = 0; i < columns->count(); ++i) {
        titles << columns->item(i)->text();
        EXPECT_EQ(columns->item(i)->checkState(), Qt::Checked);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Reg. područje"), QStringLiteral("Reg. broj"),
                                   QStringLiteral("Ime vozača"),
                                   QStringLiteral("Marka i tip vozila"), QStringLiteral("Masa")}));
    // Nothing was touched, so the choice read back from the widgets must equal the one the wizard
    // was given.
    const TGridPrint choice = wizard.Choice();
    EXPECT_EQ(choice.title, start.title);
    EXPECT_EQ(choice.header, start.header);
    EXPECT_EQ(choice.columns, start.columns);
    EXPECT_FALSE(choice.currentRowOnly);
}

TEST_F(VehicleGrid, AGridWhoseRowsStillComeInIsPrintedWhole)
{
    // One transaction around the 600 inserts; with the two rows from SetUp the table then holds
    // 602.
    dataset::Transaction fill(*db);
    for (int i = 0; i < 600; ++i)
        db->execute("INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, "
                    "vehiclebrandtype, mass) VALUES ('y', 'BG', '1-AA', 'Vozač', 'Volvo', 1)");
    fill.commit();
    // The gate lets 300 rows through and then holds the loader, so the load is certain to be
    // unfinished after the open. It has to be in place before the query is opened again.
    auto gate = std::make_shared<testing_support::RowGate>();
    dynamic_cast<testing_support::InterposedConnection &>(*db).gate = gate;
    gate->allow(300);
    vehicles.close();
    vehicles.setLoadInBackground(true);
    vehicles.open();
    ASSERT_TRUE(vehicles.loading());
    ASSERT_LT(vehicles.recordCount(), 602);
    bool ran = false;
    // The script is set up before RunPrintWizard, which does not return while its window is open.
    // The label must already say 602, so the remaining rows have to be in before the page is
    // built. The flag shows that the script ran; without it the check inside could be skipped
    // unnoticed.
    testing_support::ModalScript wizard([&](QWidget &window) {
        EXPECT_EQ(namedChild<QRadioButton>(window, "AllRowsRB")->text(),
                  QStringLiteral("&Svi redovi tabele (602)"));
        qobject_cast<QDialog *>(&window)->reject();
        ran = true;
    });
    // Opened before the wizard starts, since with the gate shut the remaining rows could not
    // arrive and the count of 602 could not be reached.
    gate->open();
    korvel::console::RunPrintWizard(grid, "title:Vozila");
    EXPECT_TRUE(ran);
    EXPECT_FALSE(vehicles.loading());
}

TEST_F(VehicleGrid, WalkingThePagesAndFinishingShowsThePreviewOfTheChoice)
{
    // Makes the second vehicle, NI 12-ČČ, the current row, which is the one row the choice below
    // prints.
    vehicles.last();
    TGridPrint chosen;
    // Both window scripts are registered before RunPrintWizard is called, because the call blocks
    // in the wizard and then in the preview. The choice is copied out while the wizard still
    // exists.
    whenModal<TPrintWizard>(context, [&chosen](TPrintWizard &wizard) {
        EXPECT_EQ(wizard.currentId(), TPrintWizard::RowsPage);
        // The key combination reaches the button through the window's shortcuts, which work only
        // in an active window, so the test waits for activation first.
        wizard.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&wizard));
        QTest::keyClick(&wizard, Qt::Key_T, Qt::AltModifier); // Samo &tekući red
        // The accelerator clicks the button the way a mouse would, after a short press.
        QRadioButton *currentRow = namedChild<QRadioButton>(wizard, "CurrentRowRB");
        EXPECT_TRUE(QTest::qWaitFor([currentRow] { return currentRow->isChecked(); }, 5000));
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TPrintWizard::TitlePage);
        QLineEdit *title = namedChild<QLineEdit>(wizard, "TitleE");
        // The field already holds "Vozila" from the parameter text; with it selected, typing
        // replaces it instead of adding to it.
        title->selectAll();
        typeText(title, QStringLiteral("Vozilo Živka Čolića"));
        wizard.next();
        namedChild<QRadioButton>(wizard, "LandscapeRB")->setChecked(true);
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TPrintWizard::ColumnsPage);
        // Item 4 is "Masa". List positions equal grid columns here only because the hidden column
        // is the last one.
        namedChild<QListWidget>(wizard, "ColumnsLB")->item(4)->setCheckState(Qt::Unchecked);
        chosen = wizard.Choice();
        wizard.button(QWizard::FinishButton)->click();
    });
    // Copied inside the preview's script, as the dialog is not there to be asked once
    // RunPrintWizard has returned.
    QString previewTitle;
    QPageLayout::Orientation previewOrientation = QPageLayout::Portrait;
    whenModal<QPrintPreviewDialog>(context, [&](QPrintPreviewDialog &preview) {
        previewTitle = preview.windowTitle();
        previewOrientation = preview.printer()->pageLayout().orientation();
        preview.reject();
    });
    korvel::console::RunPrintWizard(grid, "title:Vozila;header:Tip - Samo tuđa");
    EXPECT_EQ(previewTitle, QStringLiteral("Vozilo Živka Čolića"));
    EXPECT_EQ(previewOrientation, QPageLayout::Landscape);
    EXPECT_TRUE(chosen.currentRowOnly);
    EXPECT_EQ(chosen.columns, (std::vector<int>{0, 1, 2, 3}));

    // The preview was rejected and left no file to read, so the same choice is printed once more
    // into a PDF to see its contents.
    const QString text = pdf(chosen, "wizard-chosen.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Vozilo Živka Čolića"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NI 12-ČČ Živko Čolić MAN TGX")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Scania"))) << "only the current row";
    EXPECT_FALSE(text.contains(QStringLiteral("Masa"))) << "the column taken out";
}

TEST_F(VehicleGrid, WithoutAColumnTheWizardSaysSoAndCancelShowsNoPreview)
{
    // Takes the place of the real message boxes and records each message in shown, so the warning
    // needs no window script of its own.
    widgets::ScriptedMessageDialogs dialogs;
    bool stayedOpen = false;
    // Three steps lead from the rows page over title and orientation to the columns. Finish with
    // nothing ticked must leave the wizard visible on that page; Escape then ends it, which lets
    // RunPrintWizard return.
    whenModal<TPrintWizard>(context, [&stayedOpen](TPrintWizard &wizard) {
        wizard.next();
        wizard.next();
        wizard.next();
        namedChild<QPushButton>(wizard, "NoColumnsButton")->click();
        wizard.button(QWizard::FinishButton)->click();
        stayedOpen = wizard.isVisible() && wizard.currentId() == TPrintWizard::ColumnsPage;
        QTest::keyClick(&wizard, Qt::Key_Escape);
    });
    bool previewShown = false;
    // Expected not to run. If a preview did open, this closes it, so the test fails on the flag
    // instead of waiting in a modal loop.
    whenModal<QPrintPreviewDialog>(context, [&previewShown](QPrintPreviewDialog &preview) {
        previewShown = true;
        preview.reject();
    });
    korvel::console::RunPrintWizard(grid, "title:Vozila");
    EXPECT_TRUE(stayedOpen);
    // An assertion that ends the test, because the next lines read element 0.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Warning);
    EXPECT_EQ(dialogs.shown[0].text, "Označite bar jednu kolonu koja se štampa.");
    EXPECT_FALSE(previewShown);
}

TEST_F(VehicleGrid, PrintsTheGridsVisibleColumnsAndRowsUnderTitleAndHeader)
{
    const QString file = QDir(outputDir()).filePath(QStringLiteral("wizard.pdf"));
    // Goes straight to the file without showing the wizard, with the choice the parameter text and
    // the grid give.
    korvel::console::WritePrintWizardPdf(grid, "title:Vozila;header:Tip - Samo tuđa", file);
    const QString text = squeezed(pdfText(file));
    for (const char *piece :
         {"Vozila", "Tip - Samo tuđa", "Reg. područje Reg. broj Ime vozača Marka i tip vozila Masa",
          "Strana 1 od 1", "ŠA 456-ĆŽ Đorđe Šćekić Scania R450 7800",
          "NI 12-ČČ Živko Čolić MAN TGX 8100"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
    // Both the title and the values of the hidden column must be missing; looking for one alone
    // would not notice the other.
    EXPECT_FALSE(text.contains(QStringLiteral("Broj šasije")));
    EXPECT_FALSE(text.contains(QStringLiteral("TAJNA")));
}

// The text of one page of a PDF.
QString pageText(const QString &file, int page)
{
    QProcess process;
    // The same number as first and last page limits pdftotext to that page, and the final dash
    // sends the text to standard output instead of a file.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                   QString::number(page), file, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(20000) && process.exitCode() == 0);
    return squeezed(QString::fromUtf8(process.readAllStandardOutput()));
}

// Every column of the demo vehicles, too many for one landscape page: the table goes on in a
// second band of columns, each row numbered, every page begins with a band's titles, and no
// value is broken.
TEST(PrintWizard, AWideGridGoesOntoLandscapePagesWithItsTitlesOnEach)
{
    auto db = testing_support::freshDatabase(dataset::Dialect::SQLite);
    korvel::createConsoleSchema(*db);
    korvel::installDemoData(*db);
    dataset::Query vehicles(db.get());
    // Three times the demo vehicles: more rows than one page holds.
    vehicles.setSql({"SELECT * FROM vehicle UNION ALL SELECT * FROM vehicle "
                     "UNION ALL SELECT * FROM vehicle"});
    vehicles.open();
    dataset::DataSource source(&vehicles);
    widgets::TDBGrid grid;
    grid.setDataSource(&source);
    // The query declares no fields of its own, so the columns are made after the open, from the
    // fields the result brought. Counting from 1 leaves out field 0.
    for (int f = 1; f < vehicles.fieldCount(); ++f)
        grid.addColumn(vehicles.field(f).fieldName(), 70);

    const QString file = QDir(outputDir()).filePath(QStringLiteral("wizard-wide.pdf"));
    korvel::console::WritePrintWizardPdf(grid, "title:Vozila;header:Tip - Sva vozila", file);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString facts = QString::fromUtf8(info.readAllStandardOutput());
    // pdfinfo gives the page size in points; A4 is 842 by 595 when lying on its side.
    EXPECT_TRUE(facts.contains(QStringLiteral("842 x 595"))) << facts.toStdString();
    // Without a match the captured text is empty and becomes 0, which the next check refuses.
    const int pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(facts).captured(1).toInt();
    EXPECT_GE(pages, 2);
    const QString text = squeezed(pdfText(file));
    // The count minds upper and lower case, so "vozila" in the header "Tip - Sva vozila" does not
    // add to it.
    EXPECT_EQ(text.count(QStringLiteral("Vozila")), 1) << "the title stands once, on page one";
    EXPECT_GE(text.count(QStringLiteral("Rb.")), 2) << "each band numbers its rows";
    const QStringList broken = wordsBrokenInPdf(*grid.model(), file);
    EXPECT_TRUE(broken.empty()) << broken.join(QStringLiteral(", ")).toStdString();
    // Starts at 2, since page one begins with the title and header rather than with column titles.
    for (int page = 2; page <= pages; ++page)
        EXPECT_TRUE(pageText(file, page).startsWith(QStringLiteral("Rb. ")))
            << "the titles on page " << page;
    // arg fills both places of %1, so four pages would give "Strana 4 od 4", the foot of the last
    // page.
    EXPECT_TRUE(text.contains(QStringLiteral("Strana %1 od %1").arg(pages)));
}

TEST(PrintWizard, AFileThatCannotBeWrittenIsReported)
{
    // The grid has neither source nor columns; the missing folder alone must surface as a
    // DatabaseError rather than as a silent return.
    widgets::TDBGrid grid;
    EXPECT_THROW(korvel::console::WritePrintWizardPdf(grid, "title:X",
                                                      QStringLiteral("/nonexistent/dir/x.pdf")),
                 dataset::DatabaseError);
}

} // namespace
} // namespace console_tests
