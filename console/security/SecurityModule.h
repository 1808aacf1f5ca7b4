#pragma once
// The console's security module: it owns the database connection that every module shares and
// signs the user in. The connection opens on the first Connect, not before, so that a console
// start touches no database until a module needs it; the user is signed in on that first
// Connect. Nothing runs for nobody: a sign-in that ends without a user closes the connection for
// good, and every later Connect refuses.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dataset/Connection.h"
#include "host/ModuleIntf.h"

namespace korvel::console {

// Asks who signs in when the operating system's user has no row in `user`: true and the record
// filled when a user was chosen.
using TSignInChooser = std::function<bool(dataset::Connection &, TUserDesc &)>;

class TSecurityModule final : public TInterfacedObject<ISecurityModule> {
public:
    // `connection` is not open yet. `signInName` is the user name given to the console; empty
    // means the operating system's user, for whom `chooseSignIn` asks when that name has no
    // row (without a chooser nobody is signed in then).
    TSecurityModule(std::unique_ptr<dataset::Connection> connection, std::string signInName,
                    TSignInChooser chooseSignIn = {});
    ~TSecurityModule() override;

    dataset::Connection *GetConnection() override { return connection_.get(); }
    // Opens the connection when it is closed and signs the user in once. A new or empty SQLite
    // file gets the schema and the demo data, another program's file is refused with nothing
    // written into it; a database of an older console (on MariaDB, one that holds the console's
    // schema) is upgraded to the program's schema version, a newer one is refused. A refused
    // database is closed again. Only an active user whose name is exactly the given one signs
    // in: another given name is refused as unknown, and a chooser that is cancelled stops the
    // command silently.
    bool Connect() override;
    // By id: the user with that UserID. Without: the signed-in user.
    bool FindUser(TUserDesc &user, bool byId) override;
    bool SelectUser(TUserDesc &user) override;

    // The signed-in user as "first last (username)"; empty while nobody is signed in.
    const std::string &signedInUserText() const { return signedInText_; }
    // True once the given name has been refused.
    bool nameRefused() const { return refusal_ && !refusal_->empty(); }
    // Called once a user is signed in.
    std::function<void()> onSignedIn;
    // Called once when the sign-in ends without a user, with the refusal's message (empty for a
    // cancelled chooser), in place of raising it: the command that connected then stops
    // silently.
    std::function<void(const std::string &message)> onSignInRefused;

private:
    void prepareDatabase();
    void signIn();
    // The active user named exactly `name`; false when there is none.
    bool findActiveUser(const std::string &name, TUserDesc &user, std::string &username);
    [[noreturn]] void refuseSignIn(const std::string &message);
    [[noreturn]] void raiseRefusal() const;

    std::unique_ptr<dataset::Connection> connection_;
    std::string signInName_;
    TSignInChooser chooseSignIn_;
    std::optional<TUserDesc> signedIn_;
    std::string signedInText_;
    std::optional<std::string> refusal_; // once the sign-in ended without a user: its message
    bool refusalShown_ = false;          // onSignInRefused has shown it
};

// The name of the operating system's user running the console; empty when unknown.
std::string OperatingSystemUserName();

} // namespace korvel::console
