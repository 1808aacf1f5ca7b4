// The security module's user chooser over table `user`: the active users.

#include <QApplication>

#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"

namespace korvel::console {

bool ChooseUser(dataset::Connection &connection, TUserDesc &user, const QString &caption)
{
    using dataset::FieldType;
    // `user` is a plain identifier on both engines; quoted it would be a string on MariaDB.
    const TChooserSetup setup{
        caption,
        "SELECT userid, username, firstname, lastname FROM user "
        "WHERE COALESCE(active, 'y') = 'y' AND (COALESCE(username, '') LIKE :search "
        "OR CONCAT(COALESCE(firstname, ''), ' ', COALESCE(lastname, '')) LIKE :search "
        "OR COALESCE(lastname, '') LIKE :search) "
        "ORDER BY lastname, firstname, userid",
        {{"userid", FieldType::Integer64},
         {"username", FieldType::String, 30, "Korisničko ime"},
         {"firstname", FieldType::String, 50, "Ime"},
         {"lastname", FieldType::String, 50, "Prezime"}},
        {{"username", 130}, {"firstname", 130}, {"lastname", 150}}};
    TChooserDialog dialog(connection, setup, QApplication::activeWindow());
    if (!dialog.Execute())
        return false;
    const dataset::Query &q = dialog.ChooserZQ();
    user.UserID = q.fieldByName("userid").asInteger();
    user.FirstName = q.fieldByName("firstname").asString();
    user.LastName = q.fieldByName("lastname").asString();
    return true;
}

} // namespace korvel::console
