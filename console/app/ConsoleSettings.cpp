#include "app/ConsoleSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <QSettings>

#include "dataset/Sqlite.h"
#include "dataset/ThreadedConnection.h"
#include "security/DatabasePassword.h"

namespace korvel::console {

const char *const ConsoleUsage =
    "Upotreba: korvel-console [--database DATOTEKA]\n"
    "          korvel-console --mariadb-host H --mariadb-port P --mariadb-database D\n"
    "                         --mariadb-user U [--password-file DATOTEKA]\n"
    "                         [--mariadb-ssl-ca DATOTEKA] [--mariadb-timeout SEKUNDE]\n"
    "Ostale opcije:\n"
    "  --user IME             prijavljeni korisnik (podrazumevano: korisnik sistema)\n"
    "  --module PUTANJA       biblioteka modula (može više puta; podrazumevano libtransport.so\n"
    "                         pored programa)\n"
    "  --without LISTA        isključeni moduli konzole: security, employee, partner, product,\n"
    "                         warehouse, document (razdvojeni zarezom)\n"
    "  --exit-after-first-paint  završava rad čim se glavni prozor prvi put iscrta\n"
    "Lozinka za MariaDB: promenljiva okruženja KORVEL_DB_PASSWORD ili --password-file (datoteka\n"
    "samo za vlasnika, chmod 600). Veza sa serverom van ovog računara je uvek šifrovana (TLS) i\n"
    "proverava sertifikat servera prema --mariadb-ssl-ca (podrazumevano: sertifikati sistema).\n"
    "--mariadb-timeout: koliko se čeka odgovor servera (podrazumevano 30 s).\n"
    "Podešavanja: korvel-console.ini u korisničkoj fascikli podešavanja, pa\n"
    "/etc/korvel/korvel-console.ini za sve korisnike računara (odeljci database, console;\n"
    "ključevi kao opcije, bez \"--\").\n";

namespace {

// A name has to match exactly, case included, for parseModuleNames to accept it.
const std::map<std::string, ConsoleModuleKind> &moduleNames()
{
    static const std::map<std::string, ConsoleModuleKind> names = {
        {"security", ConsoleModuleKind::Security},   {"employee", ConsoleModuleKind::Employee},
        {"partner", ConsoleModuleKind::Partner},     {"product", ConsoleModuleKind::Product},
        {"warehouse", ConsoleModuleKind::Warehouse}, {"document", ConsoleModuleKind::Document},
    };
    return names;
}

// Any one of these, on the command line or in the file, is enough to select MariaDB. password-file
// is left out, so giving it alone does not change the engine.
const char *const kMariaDbKeys[] = {"mariadb-host", "mariadb-port",   "mariadb-database",
                                    "mariadb-user", "mariadb-ssl-ca", "mariadb-timeout"};

// The values given for each option (the last one counts, --module collects).
using Values = std::map<std::string, std::vector<std::string>>;

// Collects the values in the order given and leaves ranges and module names to be checked later.
// An entry is created only together with a value, so no list in the result is empty; `last` in
// ParseConsoleSettings relies on that when it calls back().
Values commandLineValues(const QStringList &arguments)
{
    static const std::set<std::string> withValue = {
        "database",     "mariadb-host",   "mariadb-port",    "mariadb-database",
        "mariadb-user", "mariadb-ssl-ca", "mariadb-timeout", "password-file",
        "user",         "module",         "without"};
    Values values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const std::string arg = arguments[i].toStdString();
        if (arg.rfind("--", 0) != 0)
            throw SettingsError("Nepoznat argument: " + arg + ".");
        // "--name=value" or "--name value"; only the name ever goes into a message.
        const auto equals = arg.find('=');
        // For "--user=x" the equals sign is at 6, so 4 characters from position 2 give "user".
        // Only the first equals sign splits, so a value may contain more of them.
        const std::string name = arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
        if (name == "password")
            throw SettingsError("Lozinka se ne zadaje na komandnoj liniji: koristite "
                                "KORVEL_DB_PASSWORD ili --password-file.");
        // Help leaves through the same exception as a wrong command line, so no argument after it
        // is looked at.
        if (name == "help")
            throw SettingsError("");
        // The only option without a value. Written with "=", it falls through to the check below
        // and is refused as unknown, because it is not in withValue.
        if (name == "exit-after-first-paint" && equals == std::string::npos) {
            values[name].push_back("1");
            continue;
        }
        if (!withValue.contains(name))
            throw SettingsError("Nepoznata opcija: --" + name + ".");
        if (equals != std::string::npos) {
            values[name].push_back(arg.substr(equals + 1));
        } else {
            // The next argument is taken as the value whatever it starts with, and the increment
            // keeps the loop from reading it again as an option.
            if (i + 1 >= arguments.size())
                throw SettingsError("Nedostaje vrednost za --" + name + ".");
            values[name].push_back(arguments[++i].toStdString());
        }
    }
    return values;
}

// The stored settings: the user's file over the system-wide one.
struct StoredLayers {
    QSettings &user;
    const QSettings *system;

    QVariant value(const char *section, const char *key) const
    {
        const QString name = QString::fromLatin1(section) + u'/' + QString::fromLatin1(key);
        if (system == nullptr || user.contains(name))
            return user.value(name);
        return system->value(name);
    }

    // Whether the stored settings choose MariaDB: the user's file decides when it names a
    // database, else the system-wide one. A file that names both an SQLite file and a server is
    // refused.
    bool namesMariaDb() const
    {
        for (const QSettings *layer : {static_cast<const QSettings *>(&user), system}) {
            if (layer == nullptr)
                continue;
            const auto named = [layer](const char *key) {
                return !layer->value(QStringLiteral("database/") + QString::fromLatin1(key))
                            .toString()
                            .isEmpty();
            };
            const bool file = named("database");
            const bool server =
                std::any_of(std::begin(kMariaDbKeys), std::end(kMariaDbKeys), named);
            if (file && server)
                throw SettingsError(
                    "Podešavanja navode i SQLite datoteku i MariaDB; ostavite jedno.");
            if (file || server)
                return server;
        }
        return false;
    }
};

// The stored value of a key as text; empty when absent.
std::string stored(const StoredLayers &settings, const char *section, const char *key)
{
    return settings.value(section, key).toString().toStdString();
}

std::vector<std::string> storedList(const StoredLayers &settings, const char *section,
                                    const char *key)
{
    std::vector<std::string> list;
    const QVariant value = settings.value(section, key);
    for (const QString &item : value.toStringList())
        if (!item.trimmed().isEmpty())
            list.push_back(item.trimmed().toStdString());
    return list;
}

// A whole number from `least` to `most`; `what` names it in the message.
unsigned parseNumber(const std::string &text, unsigned long least, unsigned long most,
                     const std::string &what)
{
    char *end = nullptr;
    // strtoul by itself would skip leading spaces and accept a sign, turning "-1" into a huge
    // number, so the first character must be a digit. "80x" fails because `end` stops at the x,
    // and a number too large for the type comes back as the largest value, which is above `most`.
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' ||
        number < least || number > most)
        throw SettingsError(what + ": " + text + ".");
    return static_cast<unsigned>(number);
}

// Merges several comma-separated lists into one set, so repeated names and repeated --without
// options do no harm. Names are not trimmed here: on the command line "warehouse, document" fails
// on the name with the leading space, whereas storedList has already trimmed its entries.
std::set<ConsoleModuleKind> parseModuleNames(const std::vector<std::string> &lists)
{
    std::set<ConsoleModuleKind> kinds;
    for (const std::string &list : lists) {
        std::size_t start = 0;
        while (start <= list.size()) {
            // Without another comma, find gives npos and min cuts it to the end of the list.
            // "warehouse,,document" (19 characters) yields commas at 9 and 10 and then 19; the
            // empty middle name is skipped, and start becomes 20, which ends the loop.
            const std::size_t comma = std::min(list.find(',', start), list.size());
            const std::string name = list.substr(start, comma - start);
            start = comma + 1;
            if (name.empty())
                continue;
            const auto found = moduleNames().find(name);
            if (found == moduleNames().end())
                throw SettingsError("Nepoznat modul konzole: " + name + ".");
            kinds.insert(found->second);
        }
    }
    return kinds;
}

} // namespace

ConsoleSettings ParseConsoleSettings(const QStringList &arguments, QSettings &userSettings,
                                     const std::string &defaultSqlitePath,
                                     const QSettings *systemSettings)
{
    const StoredLayers storedSettings{userSettings, systemSettings};
    const Values given = commandLineValues(arguments);
    auto last = [&given](const std::string &name) -> const std::string * {
        const auto found = given.find(name);
        return found == given.end() ? nullptr : &found->second.back();
    };
    auto value = [&](const char *section, const char *name) {
        const std::string *fromLine = last(name);
        return fromLine ? *fromLine : stored(storedSettings, section, name);
    };

    bool lineMariaDb = false;
    for (const char *key : kMariaDbKeys)
        lineMariaDb = lineMariaDb || last(key) != nullptr;
    const bool lineFile = last("database") != nullptr;
    if (lineFile && lineMariaDb)
        throw SettingsError("Zadajte ili --database ili opcije --mariadb-*, ne oba.");

    ConsoleSettings settings;
    const bool useMariaDb = lineMariaDb || (!lineFile && storedSettings.namesMariaDb());
    if (useMariaDb) {
        dataset::MariaDbSettings maria;
        if (const std::string host = value("database", "mariadb-host"); !host.empty())
            maria.host = host;
        if (const std::string port = value("database", "mariadb-port"); !port.empty())
            maria.port = parseNumber(port, 1, 65535, "Neispravan port");
        maria.database = value("database", "mariadb-database");
        maria.user = value("database", "mariadb-user");
        maria.sslCa = value("database", "mariadb-ssl-ca");
        if (const std::string timeout = value("database", "mariadb-timeout"); !timeout.empty())
            maria.timeoutSeconds = parseNumber(
                timeout, 1, 3600, "Neispravno vreme čekanja servera (1 do 3600 sekundi)");
        if (maria.database.empty() || maria.user.empty())
            throw SettingsError("Za MariaDB su potrebni --mariadb-database i --mariadb-user.");
        settings.mariaDb = maria;
        settings.passwordFile = value("database", "password-file");
    } else {
        settings.sqlitePath = value("database", "database");
        if (settings.sqlitePath.empty())
            settings.sqlitePath = defaultSqlitePath;
    }

    settings.userName = value("console", "user");
    if (const auto found = given.find("module"); found != given.end())
        settings.modulePaths = found->second;
    else
        settings.modulePaths = storedList(storedSettings, "console", "module");
    const auto without = given.find("without");
    settings.withoutModules =
        parseModuleNames(without != given.end() ? without->second
                                                : storedList(storedSettings, "console", "without"));
    settings.exitAfterFirstPaint = last("exit-after-first-paint") != nullptr;
    return settings;
}

std::string SystemSettingsPath()
{
    const char *path = std::getenv("KORVEL_SYSTEM_SETTINGS");
    return path != nullptr && *path != '\0' ? std::string(path)
                                            : std::string("/etc/korvel/korvel-console.ini");
}

std::string ConsoleSettings::databaseDescription() const
{
    if (!mariaDb)
        return "SQLite: " + sqlitePath;
    return "MariaDB: " + mariaDb->database + " na " + mariaDb->host + ":" +
           std::to_string(mariaDb->port) + " (korisnik " + mariaDb->user + ")";
}

void CreatePrivateFolder(const std::string &path)
{
    if (path.empty())
        return;
    // Grows by one part per step, so "a/b/c" tries "a", then "a/b", then "a/b/c". Parents come
    // first because mkdir makes a single level; EEXIST is the normal answer for those already
    // there.
    std::filesystem::path folder;
    for (const auto &part : std::filesystem::path(path)) {
        folder /= part;
        // Folders that exist keep their rights; the ones made here are the user's alone.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw SettingsError("Fascikla " + folder.string() +
                                " ne može da se napravi: " + std::strerror(errno) + ".");
    }
}

void PrepareSettingsFile(const QSettings &stored)
{
    const std::filesystem::path file = stored.fileName().toStdString();
    CreatePrivateFolder(file.parent_path().string());
    // The settings are written through a new file that takes over the old one's rights.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        throw SettingsError("Datoteka podešavanja " + file.string() +
                            " ne može da se napravi: " + std::strerror(errno) + ".");
}

std::unique_ptr<dataset::Connection> CreateConnection(const ConsoleSettings &settings)
{
    if (settings.mariaDb) {
        dataset::MariaDbSettings maria = *settings.mariaDb;
        maria.password = ReadDatabasePassword(settings.passwordFile);
        return std::make_unique<dataset::ThreadedConnection>(
            dataset::createMariaDbConnection(maria));
    }
    CreatePrivateFolder(std::filesystem::path(settings.sqlitePath).parent_path().string());
    return std::make_unique<dataset::ThreadedConnection>(
        dataset::createSqliteConnection(settings.sqlitePath));
}

} // namespace korvel::console
