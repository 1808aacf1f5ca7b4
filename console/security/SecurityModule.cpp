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

// Fills `user` from the statement's current row of userid, firstname, lastname.
bool readUser(dataset::Statement &statement, TUserDesc &user)
{
    if (statement.eof())
        return false;
    user.UserID = static_cast<std::int32_t>(statement.value("userid").asInt());
    user.FirstName = statement.value("firstname").asText();
    user.LastName = statement.value("lastname").asText();
    return true;
}

// A new SQLite file gets the whole schema and the demo data; a file made by an older console
// gets the tables it lacks, and keeps its data.
void installSchemaAndDemo(dataset::Connection &connection)
{
    const int created = completeConsoleSchema(connection);
    if (created == static_cast<int>(consoleTableNames().size()))
        installDemoData(connection);
}

constexpr const char *kUserColumns = "SELECT userid, firstname, lastname FROM user ";

} // namespace

TSecurityModule::TSecurityModule(std::unique_ptr<dataset::Connection> connection,
                                 std::string signInName)
    : connection_(std::move(connection)),
      signInName_(signInName.empty() ? OperatingSystemUserName() : std::move(signInName))
{
}

TSecurityModule::~TSecurityModule() = default;

bool TSecurityModule::Connect()
{
    if (!connection_->connected()) {
        connection_->open();
        if (connection_->dialect() == dataset::Dialect::SQLite &&
            !hasConsoleSchema(*connection_))
            installSchemaAndDemo(*connection_);
    }
    return connection_->connected();
}

bool TSecurityModule::FindUser(TUserDesc &user, bool byId)
{
    Connect();
    dataset::Statement statement(*connection_);
    if (byId) {
        statement.setSql(std::string(kUserColumns) + "WHERE userid = :id");
        statement.bind("id", user.UserID);
        statement.open();
        return readUser(statement, user);
    }
    if (!signInName_.empty()) {
        statement.setSql(std::string(kUserColumns) + "WHERE username = :name");
        statement.bind("name", signInName_);
        statement.open();
        if (readUser(statement, user))
            return true;
    }
    statement.setSql(std::string(kUserColumns) + "ORDER BY userid LIMIT 1");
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
    if (const passwd *entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    const char *name = std::getenv("USER");
    return name != nullptr ? std::string(name) : std::string();
}

} // namespace korvel::console
