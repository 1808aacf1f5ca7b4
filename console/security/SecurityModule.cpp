#include "security/SecurityModule.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "dataset/Error.h"
#include "dataset/Statement.h"
#include "modules/ConsoleModules.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"

namespace korvel::console {

namespace {

// The trailing blank lets a WHERE clause be appended directly.
constexpr const char *kUserColumns = "SELECT userid, username, firstname, lastname FROM user ";

// Fills `user` from the statement's current row of userid, firstname, lastname.
bool readUser(dataset::Statement &statement, TUserDesc &user)
{
    // Without a row the record stays as the caller passed it.
    if (statement.eof())
        return false;
    user.UserID = static_cast<std::int32_t>(statement.value("userid").asInt());
    user.FirstName = statement.value("firstname").asText();
    user.LastName = statement.value("lastname").asText();
    return true;
}

std::string sqliteFileName(dataset::Connection &connection)
{
    auto cursor = connection.query("SELECT file FROM pragma_database_list WHERE name = 'main'");
    return cursor->next() ? std::string(cursor->getText(0)) : std::string();
}

} // namespace

TSecurityModule::TSecurityModule(std::unique_ptr<dataset::Connection> connection,
                                 std::string signInName, TSignInChooser chooseSignIn)
    : connection_(std::move(connection)), signInName_(std::move(signInName)),
      chooseSignIn_(std::move(chooseSignIn))
{}

TSecurityModule::~TSecurityModule() = default;

bool TSecurityModule::Connect()
{
    if (refusal_)
        raiseRefusal();
    if (!connection_->connected()) {
        connection_->open();
        // A database that cannot be used is closed again: the next Connect asks it anew.
        try {
            prepareDatabase();
        } catch (...) {
            connection_->close();
            throw;
        }
    }
    if (!signedIn_)
        signIn();
    return connection_->connected();
}

void TSecurityModule::prepareDatabase()
{
    const bool sqlite = connection_->dialect() == dataset::Dialect::SQLite;
    const ConsoleDatabaseKind kind = consoleDatabaseKind(*connection_);
    if (sqlite && kind == ConsoleDatabaseKind::Foreign)
        throw dataset::DatabaseError(dataset::ErrorCategory::Connection,
                                     "Datoteka \"" + sqliteFileName(*connection_) +
                                         "\" nije baza podataka konzole: u njoj su podaci drugog "
                                         "programa, pa konzola u nju ništa ne upisuje. Pokrenite "
                                         "konzolu sa drugom datotekom "
                                         "(--database).");
    // A MariaDB database is made by its administrator (korvel-demo makes one with the schema);
    // the console upgrades one that holds the console's schema and leaves any other as it is.
    if (!sqlite && (kind == ConsoleDatabaseKind::Empty || kind == ConsoleDatabaseKind::Foreign))
        return;
    // A new file gets the whole schema and the demo data; an older database is upgraded to the
    // program's schema, its data kept; a newer one is refused.
    const int from = upgradeConsoleSchema(*connection_);
    if (kind == ConsoleDatabaseKind::Empty && from == 0)
        installDemoData(*connection_);
}

void TSecurityModule::signIn()
{
    const bool given = !signInName_.empty();
    const std::string name = given ? signInName_ : OperatingSystemUserName();
    TUserDesc user;
    std::string username;
    if (!findActiveUser(name, user, username)) {
        if (given)
            refuseSignIn("Korisnik \"" + name +
                         "\" ne postoji u bazi podataka. Pokrenite konzolu sa korisničkim imenom "
                         "postojećeg korisnika (--user) ili bez te opcije.");
        // The system's user has no active row of its own: the chooser asks who signs in.
        if (!chooseSignIn_ || !chooseSignIn_(*connection_, user))
            refuseSignIn({});
        dataset::Statement chosen(*connection_, std::string(kUserColumns) + "WHERE userid = :id");
        chosen.bind("id", user.UserID);
        chosen.open();
        username = chosen.eof() ? std::string() : chosen.value("username").asText();
    }
    signedIn_ = user;
    signedInText_ = user.FirstName.str() + " " + user.LastName.str() +
                    (username.empty() ? std::string() : " (" + username + ")");
    if (onSignedIn)
        onSignedIn();
}

bool TSecurityModule::findActiveUser(const std::string &name, TUserDesc &user,
                                     std::string &username)
{
    // The database compares names without case (and MariaDB without trailing blanks): the row
    // must hold the name byte for byte.
    dataset::Statement statement(*connection_, std::string(kUserColumns) +
                                                   "WHERE username = :name AND "
                                                   "COALESCE(active, 'y') = 'y'");
    statement.bind("name", name);
    for (statement.open(); !statement.eof(); statement.next())
        if (statement.value("username").asText() == name) {
            username = name;
            return readUser(statement, user);
        }
    return false;
}

void TSecurityModule::refuseSignIn(const std::string &message)
{
    connection_->close();
    refusal_ = message;
    if (onSignInRefused) {
        refusalShown_ = true; // what follows stops silently
        onSignInRefused(message);
    }
    raiseRefusal();
}

void TSecurityModule::raiseRefusal() const
{
    if (refusalShown_ || refusal_->empty())
        dataset::abortOperation();
    throw dataset::DatabaseError(dataset::ErrorCategory::Validation, *refusal_);
}

bool TSecurityModule::FindUser(TUserDesc &user, bool byId)
{
    Connect();
    if (!byId) {
        if (!signedIn_)
            return false;
        user = *signedIn_;
        return true;
    }
    // UserID is the input here; when no row matches, the record is unchanged and the result is
    // false.
    dataset::Statement statement(*connection_, std::string(kUserColumns) + "WHERE userid = :id");
    statement.bind("id", user.UserID);
    statement.open();
    return readUser(statement, user);
}

bool TSecurityModule::SelectUser(TUserDesc &user)
{
    Connect();
    return ChooseUser(*connection_, user);
}

std::string OperatingSystemUserName()
{
    // The effective user's account entry is preferred; the USER variable serves only when there is
    // none.
    if (const passwd *entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    const char *name = std::getenv("USER");
    return name != nullptr ? std::string(name) : std::string();
}

} // namespace korvel::console
