// The vehicle register's printout over the demo vehicles, as the print wizard first proposes
// it: written as a PDF and read back with pdftotext, no number, date or word of a cell is
// broken over two lines.

#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "consolemodules/ConsoleTestSupport.h"
#include "data/TransportDMUnit.h"
#include "modules/GridPrint.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "shell/TransportRegistration.h"
#include "support/FakeConsole.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

namespace {

using dataset::Dialect;
using namespace transport;

// Runs the test once per dialect against a fresh demo database, with a fake console and a
// transport data module published through the globals GlobalConsole and TransportDM.
class VehiclePrintTest : public console_tests::ModalTest,
                         public ::testing::WithParamInterface<Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        // The skip returns from SetUp before anything is published; GoogleTest then omits the test
        // body but still runs TearDown, where resetting an empty dm does nothing.
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        korvel::createConsoleSchema(*db);
        korvel::installDemoData(*db);
        console = new testing_support::FakeConsole;
        console->security().connection = db.get();
        GlobalConsole = console;
        dm = std::make_unique<TTransportDM>();
        dm->SetZConnection(db.get());
        TransportDM = dm.get();
    }
    void TearDown() override
    {
        // Clear the global before its object is destroyed, so it never points at a dead module.
        TransportDM = nullptr;
        dm.reset();
        GlobalConsole = nullptr;
    }

    // Declared first and so destroyed last: the console and the module hold raw pointers to this
    // connection.
    std::unique_ptr<dataset::Connection> db;
    korvel::IRef<testing_support::FakeConsole> console;
    std::unique_ptr<TTransportDM> dm;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
};

TEST_P(VehiclePrintTest, ThePrintedRegisterBreaksNoValueOverTwoLines)
{
    const QString file = QDir(console_tests::outputDir()).filePath(QStringLiteral("vozila.pdf"));
    QStringList broken;
    // Set up before VehicleManage is called, since the callback works on the form while that is
    // open.
    console_tests::whenModal<TVehicleForm>(context, [&](TVehicleForm &form) {
        form.PrintButton->click();
        ASSERT_EQ(console->wizardCalls.size(), 1u);
        const widgets::TDBGrid &grid = *form.VehicleDBG;
        // Guards against an empty pass: a grid with few rows could hardly show a broken value.
        ASSERT_GT(grid.model()->rowCount(), 10);
        korvel::console::WritePrintWizardPdf(grid, console->wizardCalls[0].parameters, file);
        // Compared while the form still exists, because the expected texts come from its grid's
        // model; only the list outlives the callback.
        broken = console_tests::wordsBrokenInPdf(*grid.model(), file);
        form.CloseButton->click();
    });
    VehicleManage();
    EXPECT_TRUE(broken.empty()) << broken.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, VehiclePrintTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
