// korvel-demo: opens (or creates) a console database, installs the schema and the demo data
// when it has none yet (an older one it upgrades to the program's schema), and prints what the
// database holds.
//
//   korvel-demo [--database FILE]
//   korvel-demo --mariadb-host H --mariadb-port P --mariadb-database D --mariadb-user U
//               [--password-file F]
//
// The MariaDB password comes from the environment (KORVEL_DB_PASSWORD) or from the first line
// of a file that only its owner may read, as for the console; it is never taken from the
// command line and never printed.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/TransportDMUnit.h"
#include "dataset/Collation.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Sqlite.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "security/DatabasePassword.h"

namespace {

// Which database is used follows from mariaDb: when it is set, MariaDB; otherwise the SQLite file
// in database, where an empty string stands for the default path.
struct Options {
    std::string database;
    std::optional<dataset::MariaDbSettings> mariaDb;
    std::string passwordFile;
};

const char *const kUsage =
    "Upotreba: korvel-demo [--database DATOTEKA]\n"
    "          korvel-demo --mariadb-host H --mariadb-port P --mariadb-database D\n"
    "                      --mariadb-user U [--password-file DATOTEKA]\n"
    "Lozinka za MariaDB: promenljiva okruženja KORVEL_DB_PASSWORD ili --password-file.\n";

// A variable that is set but empty counts as not set.
std::string envOr(const char *name, const std::string &fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// With HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share/korvel/korvel.db; with
// XDG_DATA_HOME=/data it gives /data/korvel/korvel.db. Without HOME the path starts at the current
// folder.
std::string defaultDatabasePath()
{
    const std::string home = envOr("HOME", ".");
    const std::string dataHome = envOr("XDG_DATA_HOME", home + "/.local/share");
    return dataHome + "/korvel/korvel.db";
}

// Throws std::invalid_argument with the message for the user.
Options parseArguments(int argc, char **argv)
{
    Options options;
    // Creates the settings on first use, so a single --mariadb-* option is enough to choose
    // MariaDB, and fields not named on the command line keep the defaults of the settings type.
    auto maria = [&options]() -> dataset::MariaDbSettings & {
        if (!options.mariaDb)
            options.mariaDb.emplace();
        return *options.mariaDb;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help travels as an exception with an empty message; main then prints the usage text
        // alone and returns 2.
        if (arg == "--help" || arg == "-h")
            throw std::invalid_argument("");
        // Catches both "--password x" and "--password=x". "--password-file" passes, because a '-'
        // and not a '=' follows the common part.
        if (arg == "--password" || arg.rfind("--password=", 0) == 0)
            throw std::invalid_argument("Lozinka se ne zadaje na komandnoj liniji: koristite "
                                        "KORVEL_DB_PASSWORD ili --password-file.");
        // From here on an option needs a value in the next argument. An unknown option standing
        // last is therefore reported as lacking its value, not as unknown.
        if (i + 1 >= argc)
            throw std::invalid_argument("Nedostaje vrednost za " + arg + ".");
        const std::string value = argv[++i];
        if (arg == "--database")
            options.database = value;
        else if (arg == "--mariadb-host")
            maria().host = value;
        else if (arg == "--mariadb-port") {
            // strtoul gives 0 when there are no digits, so "abc" is refused together with "0";
            // "-1" wraps to a huge number and falls to the upper limit, as does 65536.
            const unsigned long port = std::strtoul(value.c_str(), nullptr, 10);
            if (port == 0 || port > 65535)
                throw std::invalid_argument("Neispravan port: " + value + ".");
            maria().port = static_cast<unsigned>(port);
        } else if (arg == "--mariadb-database")
            maria().database = value;
        else if (arg == "--mariadb-user")
            maria().user = value;
        else if (arg == "--password-file")
            options.passwordFile = value;
        else
            throw std::invalid_argument("Nepoznata opcija: " + arg + ".");
    }
    // Checked after the loop, since the options may come in any order.
    if (options.mariaDb && !options.database.empty())
        throw std::invalid_argument("Zadajte ili --database ili opcije --mariadb-*, ne oba.");
    if (options.mariaDb && (options.mariaDb->database.empty() || options.mariaDb->user.empty()))
        throw std::invalid_argument("Za MariaDB su potrebni --mariadb-database i --mariadb-user.");
    return options;
}

std::unique_ptr<dataset::Connection> openDatabase(Options &options)
{
    std::unique_ptr<dataset::Connection> connection;
    if (options.mariaDb) {
        options.mariaDb->password = korvel::console::ReadDatabasePassword(options.passwordFile);
        const auto &s = *options.mariaDb;
        std::cout << "Baza: MariaDB " << s.database << " na " << s.host << ":" << s.port
                  << " (korisnik " << s.user << ")\n";
        connection = dataset::createMariaDbConnection(s);
    } else {
        if (options.database.empty())
            options.database = defaultDatabasePath();
        const auto folder = std::filesystem::path(options.database).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        std::cout << "Baza: SQLite " << options.database << "\n";
        connection = dataset::createSqliteConnection(options.database);
    }
    connection->open();
    return connection;
}

// Pads to a width counted in characters, so that č and ž take one column like c and z.
std::string padded(const std::string &text, std::size_t width)
{
    const std::size_t length = dataset::utf8Length(text);
    // Text that is too long is returned uncut. The comparison also keeps the unsigned subtraction
    // from wrapping around.
    return length >= width ? text : text + std::string(width - length, ' ');
}

// "2024-03-05" becomes "05.03.2024", and a time after the day is dropped. Text shorter than ten
// bytes, such as the empty string of a null date, is returned unchanged.
std::string displayDate(const std::string &iso)
{
    return iso.size() >= 10 ? iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4)
                            : iso;
}

void printCounts(dataset::Connection &connection)
{
    // A table missing from this map is still counted and is printed under its own name.
    static const std::map<std::string_view, const char *> labels = {
        {"user", "Korisnici"},
        {"employee", "Zaposleni"},
        {"partner", "Partneri"},
        {"tax", "Poreske stope"},
        {"product", "Proizvodi"},
        {"warehouse", "Magacini"},
        {"currency", "Valute"},
        {"vehicle", "Vozila"},
        {"transporterrand", "Putni nalozi"},
        {"transporterranditem", "Stavke putnih naloga"},
        {"transporterrandproduct", "Proizvodi putnih naloga"},
        {"document", "Dokumenti"},
        {"documentitem", "Stavke dokumenata"},
        {"dbinifile", "Podešavanja"},
    };
    for (const auto table : korvel::consoleTableNames()) {
        // The table names are the schema's own, never user input.
        auto cursor = connection.query("SELECT COUNT(*) FROM " + std::string(table));
        // COUNT(*) without grouping yields exactly one row, so the result of next() needs no test.
        cursor->next();
        const auto label = labels.find(table);
        const std::string name = label != labels.end() ? label->second : std::string(table);
        std::cout << "  " << padded(name + ":", 26) << cursor->getInt(0) << "\n";
    }
}

// The newest errands first, as the errand list sorts them on the client.
void printNewestErrands(dataset::Connection &connection, std::size_t count)
{
    // isoDate and id serve only the sorting; cells holds the printed texts in the order of the
    // headers below.
    struct Row {
        std::string isoDate;
        std::int64_t id;
        std::vector<std::string> cells;
    };
    auto cursor = connection.query(transport::TTransportDM::TransportErrandSQLText(""));
    // Finds columns by name, so the query may reorder them. A missing one throws before a row is
    // read instead of giving a wrong index.
    auto column = [&cursor](std::string_view name) {
        for (int i = 0; i < cursor->columnCount(); ++i)
            if (cursor->columnName(i) == name)
                return i;
        throw dataset::DatabaseError(dataset::ErrorCategory::Statement,
                                     "Upit nema kolonu " + std::string(name) + ".");
    };
    auto text = [&cursor](int c) {
        return cursor->isNull(c) ? std::string() : std::string(cursor->getText(c));
    };
    const int id = column("transporterrandid"), date = column("transporterranddate");
    const int number = column("number"), driver = column("driver"), vehicle = column("vehicle");
    const int partner = column("partnername"), status = column("status");
    std::vector<Row> rows;
    while (cursor->next()) {
        const std::string code = text(status);
        // Codes other than "a" and "z" are printed as they are.
        rows.push_back(
            {text(date),
             cursor->getInt(id),
             {text(number), displayDate(text(date)), text(driver), text(vehicle), text(partner),
              code == "a"   ? "aktivan"
              : code == "z" ? "zatvoren"
                            : code}});
    }
    // ISO dates sort correctly as text: "2024-10-01" is greater than "2024-09-30". On equal dates
    // the higher id comes first, and rows without a date end up last.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.isoDate != b.isoDate ? a.isoDate > b.isoDate : a.id > b.id;
    });
    // Cut only after sorting; cutting earlier would keep whichever rows the query happened to
    // return first.
    if (rows.size() > count)
        rows.resize(count);

    const std::vector<std::string> headers = {"Broj",   "Datum",   "Vozač",
                                              "Vozilo", "Partner", "Status"};
    // Measured after the cut, so a long name in a row that is not printed does not widen its
    // column. There is one width for each header, so a row must not have more cells than there are
    // headers.
    std::vector<std::size_t> widths;
    for (const auto &h : headers)
        widths.push_back(dataset::utf8Length(h));
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            widths[c] = std::max(widths[c], dataset::utf8Length(row.cells[c]));
    // The last cell is not padded, which avoids trailing spaces.
    auto printLine = [&widths](const std::vector<std::string> &cells) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c)
            line += "  " + (c + 1 < cells.size() ? padded(cells[c], widths[c]) : cells[c]);
        std::cout << line << "\n";
    };
    printLine(headers);
    for (const auto &row : rows)
        printLine(row.cells);
}

} // namespace

int main(int argc, char **argv)
{
    korvel::console::KeepProcessMemoryPrivate();
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const std::invalid_argument &e) {
        if (*e.what())
            std::cerr << e.what() << "\n";
        std::cerr << kUsage;
        return 2;
    }
    try {
        auto connection = openDatabase(options);
        const auto kind = korvel::consoleDatabaseKind(*connection);
        if (kind == korvel::ConsoleDatabaseKind::Foreign)
            throw std::runtime_error(
                std::string(connection->dialect() == dataset::Dialect::SQLite ? "datoteka"
                                                                              : "baza") +
                " nije baza podataka konzole (u njoj su podaci drugog programa); ništa u nju "
                "nije upisano.");
        const int from = korvel::upgradeConsoleSchema(*connection);
        if (kind == korvel::ConsoleDatabaseKind::Empty && from == 0) {
            korvel::installDemoData(*connection);
            std::cout << "Šema i demo podaci su upisani.\n";
        } else if (from < korvel::consoleSchemaVersion()) {
            std::cout << "Šema je nadograđena na verziju " << korvel::consoleSchemaVersion()
                      << ".\n";
        }
        std::cout << "\nBroj redova po tabelama:\n";
        printCounts(*connection);
        std::cout << "\nNajnovijih 10 putnih naloga:\n";
        printNewestErrands(*connection, 10);
        connection->close();
    } catch (const std::exception &e) {
        std::cerr << "Greška: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
