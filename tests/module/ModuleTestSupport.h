#pragma once
// What the suites over the real module library share: finding a window's control by name; and
// for the service suites the real console over the library, on a database of the case's engine
// with four errands of 2024, the tab not shown yet, and the records of those errands as the
// services hand them out.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/SnapinPage.h"
#include "dataset/DateTime.h"
#include "dataset/Query.h"
#include "host/TransportIntf.h"
#include "schema/ConsoleSchema.h"
#include "support/ModalScript.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

namespace korvel {
// Failures show the record field by field.
inline void PrintTo(const TTransportErrandDesc &e, std::ostream *os)
{
    *os << "{" << e.TransportErrandID << ", " << e.EmployeeID << ", " << e.VehicleID << ", "
        << e.UserID << ", " << dataset::toIsoDateTime(e.TransportErrandDate) << ", \""
        << e.Number.str() << "\", \"" << e.TransportRelation.str() << "\", \"" << e.Driver.str()
        << "\", \"" << e.Vehicle.str() << "\", \"" << e.Publisher.str() << "\", \""
        << e.Status.str() << "\"}";
}
} // namespace korvel

namespace module_tests {

using korvel::IRef;
using korvel::TTransportErrandDesc;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;
using testing_support::ModalScript;
using testing_support::runIdle;

// Four errands of 2024, one closed, one without driver and vehicle.
inline constexpr const char *kErrands = R"(
INSERT INTO user (userid, username, firstname, lastname, active) VALUES (7, 'milica', 'Milica', 'Šević', 'y'), (8, 'jovan', 'Jovan', 'Jovanović', 'y'), (9, 'demo', 'Dragan', 'Đokić', 'y');
INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić'), (2, 'Petar', 'Petrović');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (1, 'y', 'BG', '123-AB', 'Zoran Đukić', 'Volvo', 1, 1, 1), (2, 'n', 'NS', '456-ČD', 'Petar Petrović', 'MAN', 1, 1, 1);
INSERT INTO transporterrand (transporterrandid, number, transporterranddate, userid, transportrelation, status, employeeid, vehicleid)
  VALUES (1, '0001/24', '2024-03-05', 7, 'Beograd - Beč', 'a', 1, 1),
         (2, '0002/24', '2024-03-05', 8, 'Niš - Sofija', 'z', 2, 2),
         (3, '0003/24', '2024-03-06', 7, 'Subotica - Segedin', 'a', 1, 2),
         (4, '0004/24', '2024-03-06', 8, 'Kragujevac - Kraljevo', 'a', NULL, NULL);
)";

inline const dataset::TDateTime kMarch7 = dataset::encodeDate(2024, 3, 7);

// clang-format off
inline TTransportErrandDesc errand2()
{
    return {2, 2, 2, 8, dataset::encodeDate(2024, 3, 5), "0002/24", "Niš - Sofija",
            "Petar Petrović", "NS 456-ČD", "Jovan Jovanović", "z"};
}

inline TTransportErrandDesc errand1()
{
    return {1, 1, 1, 7, dataset::encodeDate(2024, 3, 5), "0001/24", "Beograd - Beč",
            "Zoran Đukić", "BG 123-AB", "Milica Šević", "a"};
}

inline TTransportErrandDesc errand4()
{
    return {4, 0, 0, 8, dataset::encodeDate(2024, 3, 6), "0004/24", "Kragujevac - Kraljevo",
            "", "", "Jovan Jovanović", "a"};
}
// clang-format on

// A record that no service should touch.
inline TTransportErrandDesc untouched()
{
    return {99, 98, 97, 96, 1.0, "x", "y", "z", "v", "p", "s"};
}

// The window's control of that type and name; throws when there is none.
template <class T = QWidget>
T *child(QWidget &in, const char *name)
{
    T *found = in.findChild<T *>(QString::fromLatin1(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return found;
}

// The console as it runs, over a database of the case's engine with the errands above, the
// module library loaded and its tab not shown yet.
class ServicesFixture : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    void SetUp() override
    {
        auto db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        korvel::createConsoleSchema(*db);
        testing_support::executeScript(*db, kErrands);
        connection = db.get();
        IRef<TSecurityModule> security(new TSecurityModule(std::move(db), "demo"));
        console = IRef<TConsole>(new TConsole(security, without));
        settings.sqlitePath = "test";
        settings.modulePaths = {KORVEL_TRANSPORT_MODULE};
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules({});
        ASSERT_EQ(window->tabs()->count(), 1);
    }
    void TearDown() override
    {
        runIdle();
        window.reset();
        console.reset();
    }

    // As another module asks for it: by its identifier, through the console.
    IRef<korvel::ITransportModule> transport()
    {
        IRef<korvel::ITransportModule> found =
            korvel::GetSnapin<korvel::ITransportModule>(console.get());
        EXPECT_TRUE(found);
        return found;
    }
    dataset::Query &errands() { return *console->modules().front()->snapin()->GetDataSet(); }
    // The tab shown, its list and search on screen, as the user opens the console.
    void showTab()
    {
        window->resize(1000, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    widgets::TDBGrid *tabList()
    {
        return child<widgets::TDBGrid>(*window->page(0)->viewerPane(), "DBG");
    }
    // The ids the errand dataset holds, in its order.
    std::vector<std::int64_t> listed()
    {
        std::vector<std::int64_t> ids;
        dataset::Query &q = errands();
        for (int row = 0; q.active() && row < q.recordCount(); ++row)
            ids.push_back(q.valueAt(row, q.fieldByName("transporterrandid").index()).asInt());
        return ids;
    }

    // The console's own modules that GetSnapin does not answer; a derived fixture names them.
    std::set<korvel::console::ConsoleModuleKind> without;
    dataset::Connection *connection = nullptr;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
    korvel::console::ConsoleSettings settings;
    IRef<TConsole> console;
    std::unique_ptr<TMainWindow> window;
};

} // namespace module_tests
