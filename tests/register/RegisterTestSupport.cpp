/*
 * Gives each case a fresh database with known rows, and the console and data module on top of it.
 * setUpDatabase has to succeed before anything else here is used, because it sets the two globals,
 * GlobalConsole and TransportDM, and errands() goes through the latter. TearDown takes both away
 * again while the database is still open. To check results, scalar asks the database directly,
 * while listed reads what the errand dataset has loaded.
 */
#include "RegisterTestSupport.h"

#include "schema/ConsoleSchema.h"
#include "shell/TransportRegistration.h"

namespace register_tests {

using transport::TransportDM;

// Looks TransportDM up at each call; a reference kept past TearDown would dangle, since the data
// module is deleted there.
dataset::Query &errands() { return TransportDM->TransportErrandZQ; }

bool RegisterFixture::setUpDatabase(dataset::Dialect dialect)
{
    db = testing_support::freshDatabase(dialect);
    // Leaves before either global is touched, so the caller can skip or fail the case.
    if (!db)
        return false;
    korvel::createConsoleSchema(*db);
    // Errands 1, 2 and 5 share a date, so their expected order 5, 2, 1 shows that equal dates fall
    // back on the higher id. Errand 4 has no driver, vehicle or partner, so a search joining those
    // tables must keep rows without a match.
    testing_support::executeScript(*db, R"(
INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić'), (2, 'Petar', 'Petrović');
INSERT INTO user (userid, username, firstname, lastname) VALUES (7, 'milica', 'Milica', 'Šević'), (8, 'jovan', 'Jovan', 'Jovanović');
INSERT INTO partner (partnerid, name) VALUES (1, 'Kod O''Brajena'), (2, 'Prevoz Sava'), (3, 'Alfa Trans');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (1, 'y', 'BG', '123-AB', 'Zoran Đukić', 'Volvo', 1, 1, 1), (2, 'n', 'NS', '456-CD', 'Petar Petrović', 'MAN', 1, 1, 1);
INSERT INTO transporterrand (transporterrandid, number, transporterranddate, userid, transportrelation, status, employeeid, vehicleid, partnerid, transporterpartnerid)
  VALUES (1, '0105/24', '2024-03-05', 7, 'Beograd - Beč', 'a', 1, 1, 1, 2),
         (2, '0501/24', '2024-03-05', 8, 'Niš - Sofija', 'z', 2, 2, 2, 3),
         (3, '05-A', '2024-03-04', 7, 'Subotica - Segedin', 'a', 1, 2, 3, NULL),
         (4, '1205/24', '2024-03-06', 8, 'Kragujevac - Kraljevo', 'a', NULL, NULL, NULL, NULL),
         (5, '0502/24', '2024-03-05', 7, 'Beograd - Budimpešta', 'a', 1, 1, 1, NULL);
INSERT INTO product (productid, name, price) VALUES (1, 'Cement', 10.5);
INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, transporterrandid)
  VALUES (1000, 'Beograd', '2024-03-05 08:00:00', '2024-03-05 12:30:00', 1),
         (1400, 'Beč', '2024-03-05 14:00:00', '2024-03-05 18:30:00', 1),
         (500, 'Niš', '2024-03-05 08:00:00', '2024-03-05 10:00:00', 2);
INSERT INTO transporterrandproduct (transporterrandid, productid, quantity, price, sort)
  VALUES (1, 1, 2, 10.5, 1), (2, 1, 1, 10.5, 1);
)");
    console = new testing_support::FakeConsole;
    // A plain pointer: the fixture's db stays the owner and, being declared first, is destroyed
    // after console.
    console->security().connection = db.get();
    console->security().signedInUser = korvel::TUserDesc{7, "Milica", "Šević"};
    transport::GlobalConsole = console;
    TransportDM = new transport::TTransportDM;
    TransportDM->SetZConnection(db.get());
    TransportDM->LoadOptions();
    return true;
}

void RegisterFixture::TearDown()
{
    runIdle(); // forms closed by the case are freed while the data module still exists
    // TearDown also runs after a skipped SetUp; deleting a null pointer does nothing.
    delete TransportDM;
    TransportDM = nullptr;
    transport::GlobalConsole = nullptr;
}

// Answers the first column of the first row, as for a COUNT(*); a statement without rows throws,
// which fails the case.
long long RegisterFixture::scalar(const std::string &sql)
{
    auto cursor = db->query(sql);
    if (!cursor->next())
        throw std::runtime_error("no row: " + sql);
    return cursor->getInt(0);
}

std::vector<std::int64_t> RegisterFixture::listed()
{
    std::vector<std::int64_t> ids;
    dataset::Query &q = errands();
    // A closed dataset gives the same empty list as a search without hits, so a case that must
    // tell them apart checks active() as well.
    if (!q.active())
        return ids;
    for (int row = 0; row < q.recordCount(); ++row)
        ids.push_back(q.valueAt(row, q.fieldByName("transporterrandid").index()).asInt());
    return ids;
}

} // namespace register_tests
