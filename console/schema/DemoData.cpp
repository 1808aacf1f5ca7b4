/*
 * Fills an existing console schema with a fixed set of sample rows, built from the constant arrays
 * below and a generator with a fixed seed. Master data goes in first, and the key of each inserted
 * user, employee, partner, tax, product and vehicle is kept in Keys at the same position as its
 * array entry. Vehicles and errands then turn array indexes into foreign keys through those
 * vectors, so the insert steps depend on their order. Errands also share a running odometer per
 * vehicle, which carries counter readings from one trip to the next. The whole load runs in one
 * transaction, committed after the last step.
 */
#include "schema/DemoData.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "dataset/Value.h"

namespace korvel {
namespace {

using dataset::Value;
using Field = std::pair<std::string_view, Value>;
using Day = std::chrono::sys_days;

// Inserts one row, every value bound; answers the key the database gave it.
std::int64_t insertRow(dataset::Connection &connection, std::string_view table,
                       const std::vector<Field> &fields)
{
    // Fields a and b on table t give "INSERT INTO t (a, b) VALUES (?, ?)". Table and column names
    // are pasted into the SQL text, since only values can be bound, so they must be literals from
    // this code and never outside input.
    std::string names, marks;
    std::vector<Value> args;
    // One pass builds the names, the marks and the arguments, which keeps the n-th argument under
    // the n-th column.
    for (const auto &[name, value] : fields) {
        names += (names.empty() ? "" : ", ") + std::string(name);
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(value);
    }
    connection.execute(
        "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks + ")", args);
    // Has to follow the INSERT directly: another insert on the same connection in between would
    // change the answer.
    return connection.lastInsertId();
}

// Month and day must form a real calendar date. A day past the end of its month would roll over
// into the next month without an error.
Day day(int year, unsigned month, unsigned dayOfMonth)
{
    return Day{std::chrono::year{year} / std::chrono::month{month} / dayOfMonth};
}

// Zero padding keeps the text at ten characters for four-digit years, so that dates sort as text
// in calendar order.
std::string isoDate(Day d)
{
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

// A date-time text `minutes` after midnight of day `d` (may run into the following days).
std::string isoDateTime(Day d, int minutes)
{
    // Whole days move the date and the remainder becomes the clock time: 2005 minutes gives the
    // next day at 09:25:00. The division truncates towards zero, so minutes must not be negative.
    const Day at = d + std::chrono::days{minutes / (24 * 60)};
    const int inDay = minutes % (24 * 60);
    // The text starts with the blank that separates it from the date put in front of it on return.
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:00", inDay / 60, inDay % 60);
    return isoDate(at) + buf;
}

// "22400" as "22.400", the way the dispatchers write amounts.
std::string thousands(long value)
{
    std::string digits = std::to_string(value);
    // Walks from the right, so an inserted dot never shifts the positions still to come: 1234567
    // becomes 1234.567 at i = 4, then 1.234.567 at i = 1. Stopping at i > 0 keeps "100" without a
    // leading dot. Meant for values of zero or more, because a minus sign would be counted as a
    // digit.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ".");
    return digits;
}

// Tests the pointer before a Value is made from it, so that the customs and border fields of a
// domestic route become an empty Value rather than text.
Value orNull(const char *text) { return text ? Value(text) : Value(); }

struct Person {
    const char *firstName;
    const char *lastName;
};

struct User {
    const char *username;
    Person name;
    const char *email;
};

// Positions matter: errands are given to entries 1 to 3 in turn, and entry 0 gets none. Fewer than
// four entries would make insertErrands read past the end of keys.users.
const User kUsers[] = {
    {"admin", {"Marko", "Petrović"}, "marko.petrovic@korvel-prevoz.rs"},
    {"demo", {"Jelena", "Đorđević"}, "jelena.djordjevic@korvel-prevoz.rs"},
    {"dispecer", {"Milan", "Šarić"}, "milan.saric@korvel-prevoz.rs"},
    {"ana", {"Ana", "Kovačević"}, "ana.kovacevic@korvel-prevoz.rs"},
};

// Entries 0 to 6 drive the own tractor unit with the same index in kVehicles. Entry 7 is
// kEscortDriver and gets the other job title, so inserting or reordering entries means adjusting
// the vehicle indexes, that constant and the n < 7 test.
const Person kDrivers[] = {
    {"Dragan", "Jovanović"}, {"Nenad", "Stojanović"}, {"Zoran", "Đukić"},   {"Miloš", "Ćirić"},
    {"Goran", "Živković"},   {"Saša", "Marković"},    {"Dejan", "Nikolić"}, {"Branko", "Čolić"},
};

struct Partner {
    const char *name;
    const char *contactPerson;
    const char *address;
    const char *city;
    const char *postcode;
    const char *taxNumber;
    const char *phone;
};

// The first seven order transports, the last three carry them out (transporters).
const Partner kPartners[] = {
    {"Voćar Arilje d.o.o.", "Snežana Lazić", "Svetog Ahilija 12", "Arilje", "31230", "101234567",
     "031 389 120"},
    {"Žitopromet a.d.", "Đorđe Vučković", "Glavna 45", "Senta", "24400", "100876543",
     "024 812 300"},
    {"Čelik Smederevo d.o.o.", "Ivan Ristić", "Industrijska zona bb", "Smederevo", "11300",
     "104455667", "026 615 200"},
    {"Nameštaj Ćuprija d.o.o.", "Vesna Ilić", "Karađorđeva 7", "Ćuprija", "35230", "102233445",
     "035 870 410"},
    {"Mlekara Šabac a.d.", "Petar Obradović", "Kneza Miloša 101", "Šabac", "15000", "100112233",
     "015 342 800"},
    {"Građevinar Niš d.o.o.", "Slobodan Pešić", "Bulevar Nemanjića 33", "Niš", "18000", "105566778",
     "018 455 900"},
    {"Autodelovi Zemun d.o.o.", "Ljiljana Tošić", "Cara Dušana 210", "Beograd", "11080",
     "106677889", "011 316 2240"},
    {"Transšped d.o.o.", "Aleksandar Bošković", "Autoput 22", "Beograd", "11070", "107788990",
     "011 228 5500"},
    {"Šumadija prevoz d.o.o.", "Mirjana Đurić", "Kralja Petra I 15", "Kragujevac", "34000",
     "108899001", "034 300 711"},
    {"Dunav logistika d.o.o.", "Nikola Šipka", "Temerinski put 50", "Novi Sad", "21000",
     "109900112", "021 480 3300"},
};
// Transporter and foreign truck are both chosen with i % 3, so partners 7, 8 and 9 must stand in
// the same order as their trucks 11, 12 and 13 in kVehicles.
constexpr int kFirstTransporter = 7;
// The transporters' vehicles come with their own driver; ours rides along.
constexpr int kEscortDriver = 7;

struct Tax {
    const char *name;
    double value;
};

// Products refer to these rates by position, so a new rate belongs at the end unless the tax index
// of each product is changed as well.
const Tax kTaxes[] = {{"Opšta stopa PDV", 20}, {"Posebna stopa PDV", 10}, {"Oslobođeno PDV", 0}};

struct Product {
    const char *name;
    double price;
    int tax; // index into kTaxes
    const char *unit;
};

// The unit decides how insertErrands makes up a quantity: "km", "kg" and "sat" have their own
// rules, and other units count as pieces. The number of entries must keep three picks in steps of
// two distinct, which nine does.
const Product kProducts[] = {
    {"Usluga prevoza - domaći", 150, 0, "km"},
    {"Usluga prevoza - međunarodni", 160, 2, "km"},
    {"Paleta EUR", 1200, 0, "kom"},
    {"Malina smrznuta", 520, 1, "kg"},
    {"Brašno T-500", 65, 1, "kg"},
    {"Šećer kristal", 98, 1, "kg"},
    {"Čelični profil HEA 200", 14500, 0, "kom"},
    {"Stolica hrastova", 8900, 0, "kom"},
    {"Pretovar robe", 3500, 0, "sat"},
};

// Exactly one of driver and driverName is filled. With driver at -1 the name must not be nullptr,
// because insertVehicles builds a std::string from it. An enginePower of 0 marks a trailer and
// leaves its engine columns empty.
struct Vehicle {
    bool our;
    const char *area;
    const char *number;
    int driver;             // index into kDrivers, or -1
    const char *driverName; // typed name when there is no driver employee
    const char *brandType;
    int mass, tonnage, volume;
    int yearManufactured;
    int enginePower, engineVolume;
    const char *officialOwner;
};

// Own tractor units 0-6, own trailers 7-10, other firms' vehicles 11-14.
const Vehicle kVehicles[] = {
    {true, "BG", "123-AB", 0, nullptr, "Mercedes-Benz Actros 1845", 7600, 10400, 0, 2019, 330,
     12800, "Korvel prevoz d.o.o."},
    {true, "BG", "456-CD", 1, nullptr, "Volvo FH 460", 7800, 10200, 0, 2020, 338, 12800,
     "Korvel prevoz d.o.o."},
    {true, "NS", "234-ŠK", 2, nullptr, "Scania R450", 7500, 10500, 0, 2018, 331, 12700,
     "Korvel prevoz d.o.o."},
    {true, "NI", "078-ŽC", 3, nullptr, "MAN TGX 18.470", 7700, 10300, 0, 2021, 346, 12400,
     "Korvel prevoz d.o.o."},
    {true, "KG", "311-EF", 4, nullptr, "DAF XF 480", 7400, 10600, 0, 2022, 355, 12900,
     "Korvel prevoz d.o.o."},
    {true, "ČA", "145-ĆT", 5, nullptr, "Iveco S-Way 490", 7900, 10100, 0, 2023, 360, 12900,
     "Intesa Leasing d.o.o."},
    {true, "ŠA", "902-MN", 6, nullptr, "Renault T 480", 7550, 10450, 0, 2017, 353, 12800,
     "Korvel prevoz d.o.o."},
    {true, "BG", "1001-AP", -1, "Dragan Jovanović", "Schmitz Cargobull SCS 24", 6800, 27000, 90,
     2019, 0, 0, "Korvel prevoz d.o.o."},
    {true, "NS", "1002-AP", -1, "Zoran Đukić", "Krone Profi Liner", 6600, 27200, 92, 2020, 0, 0,
     "Korvel prevoz d.o.o."},
    {true, "NI", "1003-AP", -1, "Miloš Ćirić", "Kögel Cargo", 6900, 26900, 88, 2016, 0, 0,
     "Korvel prevoz d.o.o."},
    {true, "KG", "1004-AP", -1, "Goran Živković", "Schwarzmüller hladnjača", 7900, 25800, 82, 2022,
     0, 0, "Intesa Leasing d.o.o."},
    {false, "SU", "555-TR", -1, "Laslo Kovač", "Mercedes-Benz Actros 1851", 7700, 10300, 0, 2021,
     375, 12800, "Transšped d.o.o."},
    {false, "KG", "321-KL", -1, "Stevan Milić", "Volvo FH 500", 7800, 10200, 0, 2022, 368, 12800,
     "Šumadija prevoz d.o.o."},
    {false, "ZR", "888-ĐA", -1, "Radovan Čupić", "Scania S500", 7650, 10350, 0, 2023, 368, 12700,
     "Dunav logistika d.o.o."},
    {false, "ZR", "4321-PR", -1, "Radovan Čupić", "Krone Cool Liner", 7200, 26500, 85, 2021, 0, 0,
     "Dunav logistika d.o.o."},
};
// These constants describe positions in kVehicles and must move with it. They also index
// keys.vehicles and the odometer array, so a wrong one links errands to the wrong vehicle without
// any error.
constexpr int kOwnTrucks = 7;
constexpr int kFirstOwnTrailer = 7;
constexpr int kOwnTrailers = 4;
constexpr int kFirstForeignTruck = 11;
constexpr int kForeignTrailer = 14;

// The two customs offices and the border crossing are set together or are all nullptr;
// insertErrands looks at borderCrossing alone to tell an international route. The km are one way,
// and the return trip is added where counters are advanced.
struct Route {
    const char *relation;
    const char *loadingPlace;
    const char *unloadingPlace;
    const char *exportCustoms; // nullptr on a domestic route
    const char *importCustoms;
    const char *borderCrossing;
    std::array<const char *, 4> stops; // the places of the trip log, first to last
    int km;
    int drivingDays;
    int partner; // index into kPartners
    const char *goods;
    const char *quantity;
    const char *weight;
};

// Each partner index stays within 0 to 6, the partners that order transports. All four stops must
// be filled, since a trip log can use any of them.
const Route kRoutes[] = {
    {"Beograd - Minhen",
     "Beograd, Cara Dušana 210",
     "München, Lilienthalallee 29, Nemačka",
     "Carinarnica Beograd",
     "Zollamt München-Freimann",
     "Batrovci",
     {"Beograd", "Batrovci", "Zagreb", "Minhen"},
     1080,
     2,
     6,
     "Auto delovi",
     "24 palete",
     "11.800 kg"},
    {"Novi Sad - Beč",
     "Senta, Glavna 45",
     "Wien, Industriestraße 12, Austrija",
     "Carinarnica Novi Sad",
     "Zollamt Wien",
     "Horgoš",
     {"Senta", "Horgoš", "Budimpešta", "Beč"},
     560,
     1,
     1,
     "Suncokretovo ulje",
     "33 palete",
     "22.400 kg"},
    {"Niš - Sofija",
     "Niš, Bulevar Nemanjića 33",
     "Sofija, bul. Sitnjakovo 48, Bugarska",
     "Carinarnica Niš",
     "Mitnica Sofija",
     "Gradina",
     {"Niš", "Pirot", "Gradina", "Sofija"},
     160,
     1,
     5,
     "Građevinski materijal",
     "26 paleta",
     "24.000 kg"},
    {"Ćuprija - Skoplje",
     "Ćuprija, Karađorđeva 7",
     "Skoplje, Industriska zona Vizbegovo, Severna Makedonija",
     "Carinarnica Kragujevac",
     "Carinarnica Skoplje",
     "Preševo",
     {"Ćuprija", "Niš", "Preševo", "Skoplje"},
     380,
     1,
     3,
     "Nameštaj",
     "18 paleta",
     "6.300 kg"},
    {"Senta - Budimpešta",
     "Senta, Glavna 45",
     "Budapest, Illatos út 5, Mađarska",
     "Carinarnica Subotica",
     "Vámhivatal Budapest",
     "Kelebija",
     {"Senta", "Kelebija", "Kiškunhalaš", "Budimpešta"},
     240,
     1,
     1,
     "Pšenica u rasutom stanju",
     "rasuto",
     "24.500 kg"},
    {"Šabac - Zagreb",
     "Šabac, Kneza Miloša 101",
     "Zagreb, Slavonska avenija 52, Hrvatska",
     "Carinarnica Šabac",
     "Carinarnica Zagreb",
     "Batrovci",
     {"Šabac", "Sremska Mitrovica", "Batrovci", "Zagreb"},
     400,
     1,
     4,
     "Mleko u prahu",
     "30 paleta",
     "18.000 kg"},
    {"Beograd - Niš",
     "Beograd, Bulevar vojvode Mišića 17",
     "Niš, Industrijska zona Sever bb",
     nullptr,
     nullptr,
     nullptr,
     {"Beograd", "Jagodina", "Paraćin", "Niš"},
     240,
     0,
     6,
     "Rezervni delovi",
     "12 paleta",
     "4.800 kg"},
    {"Užice - Sarajevo",
     "Arilje, Svetog Ahilija 12",
     "Sarajevo, Rajlovac bb, BiH",
     "Carinarnica Užice",
     "Carinarnica Sarajevo",
     "Kotroman",
     {"Arilje", "Užice", "Kotroman", "Sarajevo"},
     220,
     1,
     0,
     "Smrznuto voće",
     "22 palete",
     "15.400 kg"},
    {"Smederevo - Temišvar",
     "Smederevo, Industrijska zona bb",
     "Timișoara, Calea Șagului 200, Rumunija",
     "Carinarnica Smederevo",
     "Vama Timișoara",
     "Vatin",
     {"Smederevo", "Vršac", "Vatin", "Temišvar"},
     190,
     1,
     2,
     "Čelični profili",
     "14 svežnjeva",
     "23.700 kg"},
    {"Arilje - Hamburg",
     "Arilje, Svetog Ahilija 12",
     "Hamburg, Hafenstraße 3, Nemačka",
     "Carinarnica Užice",
     "Zollamt Hamburg-Hafen",
     "Batrovci",
     {"Arilje", "Beograd", "Batrovci", "Hamburg"},
     1750,
     3,
     0,
     "Malina smrznuta (-18 °C)",
     "33 palete",
     "21.000 kg"},
    {"Ćuprija - Čačak",
     "Ćuprija, Karađorđeva 7",
     "Čačak, Kneza Miloša 4",
     nullptr,
     nullptr,
     nullptr,
     {"Ćuprija", "Kraljevo", "Mrčajevci", "Čačak"},
     110,
     0,
     3,
     "Pločasti nameštaj",
     "10 paleta",
     "3.200 kg"},
};

// Errands cycle through the payments with i % 3 and the comments with i / 4 % 4, so shortening
// either array requires changing the matching divisor.
const char *const kPayments[] = {"Virmanski, 30 dana", "Avansno", "Virmanski, 15 dana od fakture"};
const char *const kComments[] = {"Hitna isporuka", "Roba osetljiva na temperaturu",
                                 "Najaviti dolazak dan ranije", "Utovar rampom, viljuškar"};
const char *const kDescription =
    "Vozač preuzima CMR i fakturu pri utovaru.\r\nIstovar se najavljuje telefonom.\r\n";

// Fifty errands, 14.4 days apart on average, put the last one on 14 December 2026 at the latest,
// just before kToday. Raising the count without moving kToday would date errands after it.
constexpr int kErrands = 50;
const Day kFirstErrandDay = day(2025, 1, 6);
// A fixed date instead of the system clock, so that which errands are open does not depend on the
// day the data is installed.
const Day kToday = day(2026, 12, 18);

// Each vector runs parallel to its constant array: drivers[3] is the database key of kDrivers[3].
// This holds because the rows are inserted in array order and each key is appended at once.
struct Keys {
    std::vector<std::int64_t> users, drivers, partners, taxes, products, vehicles;
};

// Fills every key vector except vehicles. Taxes must precede products, whose rows take their taxid
// from keys.taxes.
void insertPeopleAndPlaces(dataset::Connection &c, Keys &keys)
{
    for (const auto &u : kUsers)
        keys.users.push_back(insertRow(c, "user",
                                       {{"username", u.username},
                                        {"firstname", u.name.firstName},
                                        {"lastname", u.name.lastName},
                                        {"email", u.email},
                                        {"active", "y"}}));
    int n = 0;
    for (const auto &d : kDrivers) {
        char phone[16];
        // Spreads made-up numbers by index: n = 0 gives "064 210 1000" and n = 7 gives "064 259
        // 5291". Both groups keep their width for these eight entries, and the text fits the
        // buffer.
        std::snprintf(phone, sizeof phone, "064 %03d %04d", 210 + n * 7, 1000 + n * 613);
        keys.drivers.push_back(insertRow(c, "employee",
                                         {{"firstname", d.firstName},
                                          {"lastname", d.lastName},
                                          {"jobtitle", n < 7 ? "Vozač C+E" : "Vozač pratilac"},
                                          {"phone", phone},
                                          {"email", Value()}}));
        ++n;
    }
    for (const auto &p : kPartners)
        keys.partners.push_back(insertRow(c, "partner",
                                          {{"name", p.name},
                                           {"contactperson", p.contactPerson},
                                           {"address", p.address},
                                           {"city", p.city},
                                           {"postcode", p.postcode},
                                           {"taxnumber", p.taxNumber},
                                           {"phone", p.phone},
                                           {"email", Value()}}));
    for (const auto &t : kTaxes)
        keys.taxes.push_back(insertRow(c, "tax", {{"name", t.name}, {"value", t.value}}));
    for (const auto &p : kProducts)
        keys.products.push_back(insertRow(c, "product",
                                          {{"name", p.name},
                                           {"price", p.price},
                                           {"taxid", keys.taxes[static_cast<std::size_t>(p.tax)]},
                                           {"unit", p.unit}}));
    // The keys of warehouses and currencies are dropped because no later row refers to them. One
    // row of each kind is marked primary.
    insertRow(c, "warehouse",
              {{"name", "Centralni magacin Beograd"},
               {"address", "Autoput za Zagreb 18, Beograd"},
               {"status", "primary"}});
    insertRow(c, "warehouse",
              {{"name", "Magacin Novi Sad"},
               {"address", "Temerinski put 50, Novi Sad"},
               {"status", "active"}});
    insertRow(c, "currency", {{"code", "RSD"}, {"name", "Srpski dinar"}, {"status", "primary"}});
    insertRow(c, "currency", {{"code", "EUR"}, {"name", "Evro"}, {"status", "active"}});
}

// Needs keys.drivers filled, since own tractor units link to their employee. The numbers, dates
// and amounts that kVehicles lacks are derived from the position n, which keeps them distinct or
// spread out, yet equal on every run.
void insertVehicles(dataset::Connection &c, Keys &keys)
{
    const char *const insurers[] = {"Dunav osiguranje a.d.o.", "DDOR Novi Sad a.d.o.",
                                    "Generali osiguranje Srbija"};
    int n = 0;
    for (const auto &v : kVehicles) {
        // The day takes the values 3, 8, 13, 18 and 23, valid in every month. Vehicle 6 gets 8
        // July and vehicle 14 gets 23 March. The service date is 12 days earlier, so vehicle 0,
        // registered on 3 January 2026, was serviced on 22 December 2025.
        const Day registered =
            day(2026, 1 + static_cast<unsigned>(n % 12), 3 + static_cast<unsigned>(n * 5 % 25));
        const bool hasDriver = v.driver >= 0;
        // The name is stored for every vehicle, also when employeeid links to an employee. It is
        // taken from the same kDrivers entry, so link and text agree.
        const std::string driverName = hasDriver ? std::string(kDrivers[v.driver].firstName) + " " +
                                                       kDrivers[v.driver].lastName
                                                 : std::string(v.driverName);
        char serviceNumber[16], chassis[24], certificate[16];
        std::snprintf(serviceNumber, sizeof serviceNumber, "TP-%05d", 4100 + n * 37);
        // Seven fixed characters and ten padded digits make 17, the length of a vehicle
        // identification number. Vehicle 1 gets WDB96340003107919.
        std::snprintf(chassis, sizeof chassis, "WDB9634%010d", 3100000 + n * 7919);
        std::snprintf(certificate, sizeof certificate, "LU-%03d/2026", 11 + n);
        // Separates tractor units from trailers; trailers get empty engine fields and no
        // certificate. The refunds depend on v.our instead: each own vehicle has a monthly one,
        // and vehicles 1, 5 and 9 also have the same amount due, for instance 1975 for vehicle 1.
        const bool truck = v.enginePower > 0;
        keys.vehicles.push_back(insertRow(
            c, "vehicle",
            {{"our", v.our ? "y" : "n"},
             {"registrationarea", v.area},
             {"registrationnumber", v.number},
             {"employeeid",
              hasDriver ? Value(keys.drivers[static_cast<std::size_t>(v.driver)]) : Value()},
             {"employeename", driverName},
             {"vehiclebrandtype", v.brandType},
             {"lastservicenumber", serviceNumber},
             {"lastservicedate", isoDate(registered - std::chrono::days{12})},
             {"registrationdate", isoDate(registered)},
             {"mass", v.mass},
             {"tonnage", v.tonnage},
             {"volume", v.volume},
             {"chassisnumber", chassis},
             {"enginepower", truck ? Value(v.enginePower) : Value()},
             {"enginevolume", truck ? Value(v.engineVolume) : Value()},
             {"yearmanufactured", v.yearManufactured},
             {"assurance", insurers[n % 3]},
             {"assurancedate", isoDate(registered)},
             {"officialowner", v.officialOwner},
             {"monthlyrefund", v.our ? Value(1850.0 + 125.0 * n) : Value()},
             {"duerefund", v.our && n % 4 == 1 ? Value(1850.0 + 125.0 * n) : Value()},
             {"medicalcertificate", truck ? Value(certificate) : Value()}}));
        ++n;
    }
}

// Two years of errands, numbered "NNNN/yy" per year in date order, the older ones closed.
void insertErrands(dataset::Connection &c, const Keys &keys)
{
    std::minstd_rand random(20261218); // the same rows on every run
    // Gives 0 to count - 1; count must be above zero. A plain remainder is used because the
    // standard fixes the output of the engine but not that of its distributions, which may differ
    // between libraries. Each call advances the one shared sequence, so adding, removing or moving
    // a call changes the rows that follow.
    auto pick = [&random](int count) {
        return static_cast<int>(random() % static_cast<unsigned>(count));
    };
    // Holds the current reading of each vehicle, trailers included, indexed like kVehicles. It
    // lives outside the loop so that counters rise from errand to errand; vehicle 2 starts at
    // 203500.
    std::array<long, std::size(kVehicles)> odometer{};
    for (std::size_t v = 0; v < odometer.size(); ++v)
        odometer[v] = 120000 + static_cast<long>(v) * 41750;

    int year = 0, counter = 0;
    for (int i = 0; i < kErrands; ++i) {
        // Multiplying before dividing spreads the 14.4 day step in integers: i = 1 gives 14 days,
        // i = 5 gives 72. The random 0 to 2 days are less than the step, so dates strictly rise,
        // and the numbering below relies on that.
        const Day date = kFirstErrandDay + std::chrono::days{i * 144 / 10 + pick(3)};
        const int errandYear = static_cast<int>(std::chrono::year_month_day{date}.year());
        // Year 0 makes the first errand start the count. The counter restarts when the year
        // changes, so i = 0 to 24 become 0001/25 to 0025/25 and i = 25 begins again at 0001/26.
        if (errandYear != year) {
            year = errandYear;
            counter = 0;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%04d/%02d", ++counter, year % 100);

        const Route &route = kRoutes[pick(static_cast<int>(std::size(kRoutes)))];
        // Every fifth errand runs on another firm's truck. Own trucks otherwise take turns by i %
        // 7.
        const bool foreign = i % 5 == 2;
        const int truck = foreign ? kFirstForeignTruck + i % 3 : i % kOwnTrucks;
        // A transporter couples only its own trailer.
        const bool transportersTrailer = std::string_view(kVehicles[truck].officialOwner) ==
                                         kVehicles[kForeignTrailer].officialOwner;
        // An own truck pulls a trailer only on routes over 200 km, so the 190 km route goes
        // without. Of the foreign trucks only number 13 has the same owner as the foreign trailer;
        // the owners are compared as text, not as pointers. A -1 means no trailer.
        const int trailer = foreign ? (transportersTrailer ? kForeignTrailer : -1)
                                    : (route.km > 200 ? kFirstOwnTrailer + i % kOwnTrailers : -1);
        const int driver = foreign ? kEscortDriver : kVehicles[truck].driver;
        const int transporter = foreign ? kFirstTransporter + i % 3 : -1;
        // True for errands 8, 25 and 42. Only 42 also has a first transporter, partner 7, which
        // differs from the second, partner 9. Another modulus or a larger kErrands could name the
        // same partner twice.
        const bool secondTransporter = i % 17 == 8;
        // Errands from 8 November 2026 on are open, which are the last three. The second test
        // leaves 6, 19, 32 and 45 open as well, so that older open errands occur too.
        const bool active = date >= kToday - std::chrono::days{40} || i % 13 == 6;
        const bool international = route.borderCrossing != nullptr;

        // Each date builds on the one before, so they can never run backwards. For i = 12 on a
        // route with two driving days, loading runs from day 1 to day 2 after the errand date and
        // unloading from day 4 to day 5.
        const Day loadingStart = date + std::chrono::days{1};
        const Day loadingEnd = loadingStart + std::chrono::days{i % 3 == 0 ? 1 : 0};
        const Day unloadingStart = loadingEnd + std::chrono::days{route.drivingDays};
        const Day unloadingEnd = unloadingStart + std::chrono::days{i % 4 == 0 ? 1 : 0};
        // International prices are 1.3 per km plus 250 in EUR, domestic ones 160 per km in RSD:
        // 1080 km gives 1404 + 250, written "1.654 EUR", and 240 km gives "38.400 RSD". The number
        // is kept beside the text because the transporters' shares are computed from it.
        const long price = international ? route.km * 13 / 10 + 250 : route.km * 160;
        const char *currency = international ? " EUR" : " RSD";
        const std::string priceText = thousands(price) + currency + (i % 2 ? "" : " + PDV");
        // The remainder is taken before 100 is added, so the last part always has three digits: i
        // = 49 gives 100 + 343, or NAR-26-443.
        char partnerNumber[24];
        std::snprintf(partnerNumber, sizeof partnerNumber, "NAR-%02d-%03d", year % 100,
                      100 + i * 7 % 900);

        // Turns an array index into a database key, with -1 becoming an empty Value. The index
        // must belong to the array that the given key vector was filled from.
        auto id = [](const std::vector<std::int64_t> &keysOf, int index) {
            return index < 0 ? Value() : Value(keysOf[static_cast<std::size_t>(index)]);
        };
        // The actual dates are known once the errand is closed.
        auto actual = [active](Day d) { return active ? Value() : Value(isoDate(d)); };
        // Read before this errand advances the odometer. A closed errand stores this start plus
        // twice the route length, the same distance that is added to the trailer's odometer
        // further down.
        const long trailerStart = trailer >= 0 ? odometer[static_cast<std::size_t>(trailer)] : 0;
        // The errand row has to exist before its log and product rows, which carry its key.
        const std::int64_t errandId = insertRow(
            c, "transporterrand",
            {{"number", number},
             {"transporterranddate", isoDate(date)},
             {"userid", keys.users[static_cast<std::size_t>(1 + i % 3)]},
             {"transportrelation", route.relation},
             {"status", active ? "a" : "z"},
             {"employeeid", id(keys.drivers, driver)},
             {"vehicleid", id(keys.vehicles, truck)},
             {"additionalvehicleid", id(keys.vehicles, trailer)},
             {"additionalstartcounter", trailer >= 0 ? Value(std::int64_t{trailerStart}) : Value()},
             {"additionalendcounter", trailer >= 0 && !active
                                          ? Value(std::int64_t{trailerStart + 2L * route.km})
                                          : Value()},
             {"partnerid", id(keys.partners, route.partner)},
             {"contactperson", kPartners[route.partner].contactPerson},
             {"partnernumber", partnerNumber},
             {"transporterpartnerid", id(keys.partners, transporter)},
             {"transportercontactperson",
              transporter >= 0 ? Value(kPartners[transporter].contactPerson) : Value()},
             {"contracteddate", isoDate(date - std::chrono::days{1 + pick(3)})},
             {"transporter2partnerid",
              secondTransporter ? id(keys.partners, kFirstTransporter + 2) : Value()},
             {"transporter2contactperson",
              secondTransporter ? Value(kPartners[kFirstTransporter + 2].contactPerson) : Value()},
             {"loadingplace", route.loadingPlace},
             {"unloadingplace", route.unloadingPlace},
             {"loadingstartdate", isoDate(loadingStart)},
             {"loadingenddate", isoDate(loadingEnd)},
             {"unloadingstartdate", isoDate(unloadingStart)},
             {"unloadingenddate", isoDate(unloadingEnd)},
             {"exportcustoms", orNull(route.exportCustoms)},
             {"importcustoms", orNull(route.importCustoms)},
             {"bordercrossing", orNull(route.borderCrossing)},
             {"goods", route.goods},
             {"quantity", route.quantity},
             {"weight", route.weight},
             {"price", priceText},
             {"transporterprice",
              transporter >= 0 ? Value(thousands(price * 85 / 100) + currency) : Value()},
             {"transporter2price",
              secondTransporter ? Value(thousands(price * 40 / 100) + currency) : Value()},
             {"payment", kPayments[i % 3]},
             {"comment", i % 4 == 0 ? Value(kComments[i / 4 % 4]) : Value()},
             {"rloadingstartdate", actual(loadingStart)},
             {"rloadingenddate", actual(loadingEnd)},
             {"runloadingstartdate", actual(unloadingStart)},
             {"runloadingenddate", actual(unloadingEnd)},
             {"description", i % 3 == 0 ? Value(kDescription) : Value()}});

        // The trip log: one to four legs along the route's places, the counter rising.
        const int legs = 1 + pick(4);
        // Integer division drops the remainder: 1750 km in four legs gives 437 km each, and the
        // log covers 1748 km.
        const long legKm = route.km / legs;
        // A reference, so the additions below are written back into odometer and the truck's next
        // errand continues from there. Trucks and trailers have different indexes, so the trailer
        // update cannot touch this reading.
        long &counterReading = odometer[static_cast<std::size_t>(truck)];
        int minutes = 6 * 60;
        for (int leg = 0; leg < legs; ++leg) {
            // Minutes at 65 km/h plus 30: a leg of 270 km takes 249 + 30 = 279 minutes. Starting
            // at 06:00 it ends at 10:39, and the next leg starts 45 minutes later, at 11:24.
            const int drive = static_cast<int>(legKm * 60 / 65) + 30;
            // Spreads the legs over the four stops: four legs use 0, 1, 2, 3, three use 0, 1, 3,
            // and two use 0 and 3. With one leg, std::max keeps the divisor at 1 and the place is
            // stop 0.
            const auto stop = static_cast<std::size_t>(leg * 3 / std::max(legs - 1, 1));
            insertRow(c, "transporterranditem",
                      {{"counterstatus", std::int64_t{counterReading}},
                       {"place", route.stops[stop]},
                       {"starttime", isoDateTime(loadingStart, minutes)},
                       {"endtime", isoDateTime(loadingStart, minutes + drive)},
                       {"transporterrandid", errandId}});
            // Added after the row is written, so each row shows the reading at the start of its
            // leg.
            counterReading += legKm;
            minutes += drive + 45;
        }
        counterReading += route.km; // the way back
        // Done for open errands too, although their end counter is left empty, so the next errand
        // with this trailer starts from a higher reading.
        if (trailer >= 0)
            odometer[static_cast<std::size_t>(trailer)] += 2L * route.km;

        // Zero to three products, each once, in the errand's own order.
        const int products = pick(4);
        const int first = pick(static_cast<int>(std::size(kProducts)));
        for (int k = 0; k < products; ++k) {
            // Steps of two round nine products cannot meet again within three picks: first = 8
            // gives 8, 1 and 3.
            const int p = (first + 2 * k) % static_cast<int>(std::size(kProducts));
            const std::string_view unit = kProducts[p].unit;
            // Distance products take the route length and draw no random number. The others draw
            // one: 500 to 20000 kg in steps of 500, 0.5 to 4 hours in half hours, or 1 to 30
            // pieces. Changing a product's unit can therefore shift every later random choice.
            const double quantity = unit == "km"    ? route.km
                                    : unit == "kg"  ? 500.0 * (1 + pick(40))
                                    : unit == "sat" ? 0.5 * (1 + pick(8))
                                                    : 1.0 + pick(30);
            insertRow(c, "transporterrandproduct",
                      {{"transporterrandid", errandId},
                       {"productid", keys.products[static_cast<std::size_t>(p)]},
                       {"quantity", quantity},
                       {"price", kProducts[p].price},
                       {"sort", k + 1}});
        }
    }
}

// Stores two settings under one section. The number format has the same shape as the NNNN/yy
// numbers written by insertErrands, and the description text is the one used on every third
// errand, so a change to either belongs in both places.
void insertSettings(dataset::Connection &c)
{
    insertRow(c, "dbinifile",
              {{"section", "TransportErrand"},
               {"keyname", "TranErrNumFmt"},
               {"value", "{g}{g}{g}{g}/yy"}});
    insertRow(c, "dbinifile",
              {{"section", "TransportErrand"},
               {"keyname", "TransportErrandDesc"},
               {"value", kDescription}});
}

} // namespace

// The tables must exist already, and nothing here looks for rows from an earlier run. People and
// places come before vehicles, and both before errands, because each step reads keys stored by the
// previous ones. An exception from any insert leaves before the commit is reached.
void installDemoData(dataset::Connection &connection)
{
    dataset::Transaction transaction(connection);
    Keys keys;
    insertPeopleAndPlaces(connection, keys);
    insertVehicles(connection, keys);
    insertErrands(connection, keys);
    insertSettings(connection);
    transaction.commit();
}

} // namespace korvel
