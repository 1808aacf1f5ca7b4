#pragma once
// The console's security module: it owns the database connection that every module shares and
// knows the signed-in user. The connection opens on the first Connect, not before, so that a
// console start touches no database until a module needs it.

#include <memory>
#include <string>

#include "dataset/Connection.h"
#include "host/ModuleIntf.h"

namespace korvel::console {

class TSecurityModule final : public TInterfacedObject<ISecurityModule> {
public:
    // `connection` is not open yet. `signInName` is the user name to sign in as; empty means
    // the operating system's user.
    TSecurityModule(std::unique_ptr<dataset::Connection> connection, std::string signInName);
    ~TSecurityModule() override;

    dataset::Connection *GetConnection() override { return connection_.get(); }
    // Opens the connection when it is closed. A new SQLite file gets the schema and the demo
    // data on its first opening.
    bool Connect() override;
    // By id: the user with that UserID. Without: the signed-in user, that is the user whose
    // `username` is the sign-in name, or the first user when no name matches.
    bool FindUser(TUserDesc &user, bool byId) override;
    bool SelectUser(TUserDesc &user) override;

    const std::string &signInName() const { return signInName_; }

private:
    std::unique_ptr<dataset::Connection> connection_;
    std::string signInName_;
};

// The name of the operating system's user running the console; empty when unknown.
std::string OperatingSystemUserName();

} // namespace korvel::console
