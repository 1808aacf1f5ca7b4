// The security module's user chooser over table `user`: the active users.

#include "modules/ChooserModule.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {

bool ChooseUser(dataset::Connection &connection, TUserDesc &user, const QString &caption)
{
    return RunChooser(
        connection, TChooserKind::User,
        [&user](const dataset::Query &q) {
            user.UserID = q.fieldByName("userid").asInteger();
            user.FirstName = q.fieldByName("firstname").asString();
            user.LastName = q.fieldByName("lastname").asString();
        },
        StartingOn("userid", user.UserID), dataset::Value(user.UserID), caption);
}

} // namespace korvel::console
