// The data-module base, its field checks and the settings store, on both engines.

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "host/CommonResourceString.h"
#include "host/CustomDM.h"
#include "host/DBIniFile.h"
#include "schema/ConsoleSchema.h"
#include "support/TestDatabases.h"
#include "widgets/MessageDialogs.h"

using namespace dataset;
using namespace korvel;

namespace {

// A data module over the vehicle table with two checks, as a module would declare them.
class VehicleDM : public TCustomDM {
public:
    // The order matters. The fields are declared before the checks look them up by name, and the
    // validator comes last because it is built from the finished list. The steps run in this
    // constructor because a virtual call from a base constructor would not reach the override of
    // CreateFieldValidations.
    explicit VehicleDM(Connection &c) : VehicleZQ(&c)
    {
        VehicleZQ.setSql({"SELECT * FROM vehicle"});
        VehicleZQ.addField({"vehicleid", FieldType::Integer64});
        // The last argument is the name that the error messages quote to the user.
        VehicleZQ.addField({"registrationarea", FieldType::String, 5, "Reg. područje"});
        VehicleZQ.addField({"registrationnumber", FieldType::String, 20, "Reg. broj"});
        VehicleZQ.addField({"registrationdate", FieldType::Date, 0, "Datum registracije"});
        VehicleZQ.addField({"monthlyrefund", FieldType::Float, 0, "Mesečna rata"});
        // Ties the common checks to the query, so a plain post or deleteRecord goes through them
        // before the row is touched.
        VehicleZQ.beforePost = [this](Query &q) { CommonBeforePost(q); };
        VehicleZQ.beforeDelete = [this](Query &q) { CommonBeforeDelete(q); };
        SetZConnection(&c);
        DataModuleCreate();
        Validator = std::make_unique<TValidator>(FieldValidations);
    }
    Query VehicleZQ;

protected:
    void CreateFieldValidations() override
    {
        // Each check holds a pointer to its field, then the message for a missing value and the
        // one for a wrong value. For this text field, an empty string counts as missing.
        FieldValidations.push_back({&VehicleZQ.fieldByName("registrationarea"), TestZeroLength,
                                    _CMN_FIELD_REQUIRED_ERR, _CMN_FIELD_INVALIDE_ERR});
        FieldValidations.push_back({&VehicleZQ.fieldByName("registrationdate"), TestDate,
                                    _CMN_FIELD_REQUIRED_ERR, _CMN_FIELD_INVALIDE_ERR});
        // Zero is refused as a wrong value and null as a missing one, but a negative amount such
        // as -2.5 passes.
        FieldValidations.push_back({&VehicleZQ.fieldByName("monthlyrefund"), TestMoneyNoZero,
                                    _CMN_FIELD_REQUIRED_ERR, _CMN_FIELD_INVALIDE_ERR});
    }
};

class HostDataTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        // GTEST_SKIP returns from SetUp, so the schema is not created on a null connection.
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        createConsoleSchema(*db);
    }
    std::unique_ptr<Connection> db;
};

TEST_P(HostDataTest, ValidatorNamesTheFieldAndKeepsTheRow)
{
    VehicleDM dm(*db);
    dm.VehicleZQ.open();
    EXPECT_TRUE(dm.VehicleZQ.fieldByName("registrationarea").required());
    // Each refused case spoils one value of an otherwise good row, so the message can only come
    // from that field. 1899-12-31 is a real date and still refused: the check looks at the value
    // as well as its presence.
    struct Case {
        const char *area, *date;
        std::optional<double> refund;
        std::string message; // empty: accepted
    } cases[] = {
        {"", "2024-01-01", 1, "Polje \"Reg. područje\" mora biti popunjeno."},
        {"BG", nullptr, 1, "Polje \"Datum registracije\" mora biti popunjeno."},
        {"BG", "1899-12-31", 1, "Polje \"Datum registracije\" nema ispravnu vrednost."},
        {"BG", "2024-01-01", 0, "Polje \"Mesečna rata\" nema ispravnu vrednost."},
        {"BG", "2024-01-01", std::nullopt, "Polje \"Mesečna rata\" mora biti popunjeno."},
        {"BG", "2024-01-01", -2.5, ""},
    };
    for (const Case &c : cases) {
        dm.VehicleZQ.append();
        dm.VehicleZQ.fieldByName("registrationarea").setString(c.area);
        dm.VehicleZQ.fieldByName("registrationnumber").setString("123-AB");
        // A null pointer leaves the field unset, which is how the missing date is produced; the
        // missing refund works the same way.
        if (c.date)
            dm.VehicleZQ.fieldByName("registrationdate").setString(c.date);
        if (c.refund)
            dm.VehicleZQ.fieldByName("monthlyrefund").setFloat(*c.refund);
        try {
            dm.VehicleZQ.post();
            // Reached only when post did not throw, so a bad row that gets through fails here and
            // the expected message is printed.
            EXPECT_EQ(c.message, "") << "accepted";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.what(), c.message);
            // A refused post keeps the row in insert state with what was entered, so the user can
            // correct it. The cancel below drops it before the next case appends.
            EXPECT_EQ(dm.VehicleZQ.state(), DataSetState::Insert);
            EXPECT_EQ(dm.VehicleZQ.fieldByName("registrationarea").asString(), c.area);
            dm.VehicleZQ.cancel();
        }
    }
    // Only the last case is accepted, so the id belongs to that row. No case sets vehicleid: the
    // dataset took the generated key back after the insert.
    EXPECT_GT(dm.GetLastInsertID(), 0);
    EXPECT_EQ(dm.VehicleZQ.fieldByName("vehicleid").asInteger(), dm.GetLastInsertID());
}

TEST_P(HostDataTest, DeleteAsksUnlessChangesAreCached)
{
    VehicleDM dm(*db);
    db->execute(
        "INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, "
        "vehiclebrandtype, mass, tonnage, volume) VALUES ('y', 'NS', '1', 'x', 'y', 1, 1, 1)");
    dm.VehicleZQ.open();
    widgets::ScriptedMessageDialogs dialogs;
    dialogs.answer(widgets::MsgResult::No);
    // Answering No is reported as an exception, and the row stays.
    EXPECT_THROW(dm.VehicleZQ.deleteRecord(), DatabaseError);
    EXPECT_EQ(dm.VehicleZQ.recordCount(), 1);
    dialogs.answer(widgets::MsgResult::Yes);
    dm.VehicleZQ.deleteRecord();
    EXPECT_EQ(dm.VehicleZQ.recordCount(), 0);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, _CMN_DELETE_PROMT);
    EXPECT_EQ(dialogs.shown[0].buttons, widgets::MsgButtons::YesNo);
    // No is the default button, so a hasty Enter does not delete.
    EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);

    db->execute(
        "INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, "
        "vehiclebrandtype, mass, tonnage, volume) VALUES ('y', 'NS', '2', 'x', 'y', 1, 1, 1)");
    // The reopened query loads the second vehicle, which was inserted behind its back, now with
    // cached updates on.
    dm.VehicleZQ.close();
    dm.VehicleZQ.setCachedUpdates(true);
    dm.VehicleZQ.open();
    dm.VehicleZQ.deleteRecord();
    // Still the two dialogs from before: a delete that is only cached asks nothing.
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(HostDataTest, SettingsStoreReadsDefaultsAndKeepsTextExactly)
{
    TDBIniFile ini(*db);
    // Nothing is stored yet, so the default comes back, with its braces unchanged.
    EXPECT_EQ(ini.ReadString("TransportErrand", "Nema", "{g}{g}/yy"), "{g}{g}/yy");
    EXPECT_TRUE(ini.ReadBool("Appearance", "GetWindow", true));
    // Line breaks, apostrophes, a non-ASCII letter and a trailing blank line must all survive the
    // trip to the database and back.
    const std::string multiLine = "Prvi red\r\nDrugi red sa č i 'navodnicima'\r\n\r\n";
    ini.WriteString("TransportErrand", "TransportErrandDesc", multiLine);
    EXPECT_EQ(ini.ReadString("TransportErrand", "TransportErrandDesc", ""), multiLine);
    // A second write to the same key replaces the value.
    ini.WriteString("TransportErrand", "TransportErrandDesc", "drugo");
    EXPECT_EQ(ini.ReadString("TransportErrand", "TransportErrandDesc", ""), "drugo");
    ini.WriteBool("Appearance", "GetWindow", false);
    // The default is true here, so false can only be the stored value.
    EXPECT_FALSE(ini.ReadBool("Appearance", "GetWindow", true));
    // A text that is no boolean gives the default. The value stored before was false, so true
    // cannot be a leftover.
    ini.WriteString("Appearance", "GetWindow", "možda");
    EXPECT_TRUE(ini.ReadBool("Appearance", "GetWindow", true));
}

INSTANTIATE_TEST_SUITE_P(Engines, HostDataTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

TEST(FormatText, FillsPlaceholdersInOrder)
{
    EXPECT_EQ(FormatText(_CMN_NO_MODULE, {_CMN_MOD_PARTNER_NAME}),
              "Modul \"Partneri\" nije dostupan.");
    // The arguments are texts, for %d as well, and %% prints one percent sign.
    EXPECT_EQ(FormatText("%s-%d 100%%", {"a", "7"}), "a-7 100%");
    // A placeholder without an argument becomes empty, and the space before it stays.
    EXPECT_EQ(FormatText("%s %s", {"samo"}), "samo ");
}

} // namespace
