// The console's menu "Usluge", which calls the transport module's services as any module of the
// console would: the picked errand and vehicle shown field by field, an errand by id shown or
// opened (an unknown id said), the number of a new errand following its date; without the
// transport module or without a connection each command shows the console's messages.

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "ModuleTestSupport.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "modules/ErrandByIdDialog.h"
#include "modules/ErrandNumberDialog.h"
#include "modules/ServiceRecordDialog.h"
#include "widgets/Actions.h"
#include "widgets/ValueListEditor.h"

namespace module_tests {
namespace {

using korvel::console::TErrandByIdDialog;
using korvel::console::TErrandNumberDialog;
using korvel::console::TServiceRecordDialog;

// The order matters to the first test, which collects the captions in this order and compares them
// with a fixed list; a command added here needs its caption added there at the same place.
const char *const kCommands[] = {"PickErrand", "ErrandById", "ErrandNumber", "PickVehicle"};

// GoogleTest registers the cases below for this suite alone: the classes derived from it inherit
// the helpers but none of the cases, and each needs an instantiation of its own to run.
class ServicesMenuTest : public ServicesFixture {
protected:
    // The tests read their results right after this call, so whatever is to handle the windows a
    // command opens has to be set up before it.
    void run(const char *command)
    {
        window->actions()->action(QString::fromLatin1(command))->execute();
    }
    // Reads the next record window into `shown` (field to value) and closes it.
    void readRecord(std::vector<std::pair<QString, QString>> &shown)
    {
        // This only sets the handler, which fills the vector later through a reference: call it
        // before the step that opens the record, and keep the vector alive until that window has
        // closed.
        console_tests::whenModal<TServiceRecordDialog>(
            context, [&shown](TServiceRecordDialog &record) {
                widgets::TValueListEditor &rows = *record.RecordVLE();
                // Rows are appended in the order shown, so a test can check the order of the
                // fields as well as their values, or pick a field by its index.
                for (int row = 0; row < rows.rowCount(); ++row)
                    shown.emplace_back(rows.key(row), rows.value(row));
                record.reject();
            });
    }

    QObject context;
};

TEST_P(ServicesMenuTest, TheMenuOffersTheFourCallsWithTheirAccelerators)
{
    QStringList captions;
    for (const char *command : kCommands)
        captions << window->actions()->action(QString::fromLatin1(command))->caption();
    // The ampersands are part of the comparison: they give the accelerators n, i, B and v, which
    // have to differ within one menu.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Izbor putnog &naloga..."),
                                     QStringLiteral("Putni nalog po &id-u..."),
                                     QStringLiteral("&Broj novog putnog naloga..."),
                                     QStringLiteral("Izbor &vozila...")}));
}

TEST_P(ServicesMenuTest, ThePickedErrandIsShownFieldByField)
{
    std::vector<std::pair<QString, QString>> shown;
    // The record's reader is set before the picker's script although its window opens second,
    // because both windows come and go within the one run() below.
    readRecord(shown);
    ModalScript pick([](QWidget &picker) {
        child<widgets::TValueListEditor>(picker, "SearchVLE")
            ->setValues(QStringLiteral("number"), QStringLiteral("0002"));
        child<QPushButton>(picker, "FindButton")->click();
        child<QPushButton>(picker, "OKButton")->click();
    });
    run("PickErrand");
    ASSERT_TRUE(pick.ran());
    // The other errand tests count on this layout of eleven rows: index 1 is the driver's id, 4
    // the date, 5 the number, 7 the driver and 8 the vehicle.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Id putnog naloga"), QStringLiteral("2")},
        {QStringLiteral("Id vozača"), QStringLiteral("2")},
        {QStringLiteral("Id vozila"), QStringLiteral("2")},
        {QStringLiteral("Id disponenta"), QStringLiteral("8")},
        {QStringLiteral("Datum"), QStringLiteral("05.03.2024")},
        {QStringLiteral("Broj"), QStringLiteral("0002/24")},
        {QStringLiteral("Relacija prevoza"), QStringLiteral("Niš - Sofija")},
        {QStringLiteral("Vozač"), QStringLiteral("Petar Petrović")},
        {QStringLiteral("Vozilo"), QStringLiteral("NS 456-ČD")},
        {QStringLiteral("Disponent"), QStringLiteral("Jovan Jovanović")},
        {QStringLiteral("Status"), QStringLiteral("z (Zatvoren)")},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(ServicesMenuTest, AnErrandByIdIsShownOrOpenedAndAnUnknownIdIsSaid)
{
    std::vector<std::pair<QString, QString>> shown;
    QString opened;
    // The whole scenario plays inside this handler while run() is still under way; the
    // expectations on what it gathered follow once the window is rejected.
    console_tests::whenModal<TErrandByIdDialog>(context, [&](TErrandByIdDialog &byId) {
        // The reader is set once, for errand 4 only, since the unknown id must bring a message and
        // no record window.
        readRecord(shown);
        byId.IdSE()->setValue(4);
        byId.ShowButton()->click();

        // Show and Open are both pressed for the same unknown id, which makes the two warnings
        // counted below.
        byId.IdSE()->setValue(99);
        byId.ShowButton()->click();
        byId.OpenButton()->click();

        byId.IdSE()->setValue(1);
        // The script must exist before the click on Open, and it leaves the editor by Cancel after
        // reading the number.
        ModalScript editor([&](QWidget &form) {
            opened = child<QLineEdit>(form, "NumberDBE")->text();
            child<QPushButton>(form, "CancelButton")->click();
        });
        byId.OpenButton()->click();
        EXPECT_TRUE(editor.ran());
        byId.reject();
    });
    run("ErrandById");
    // The size is asserted first because the iterators and indexes below would otherwise reach
    // past the end of a shorter record.
    ASSERT_EQ(shown.size(), 11u) << "the record of errand 4";
    // The half-open range from 7 to 9 takes rows 7 and 8, the driver and the vehicle. For errand 4
    // both names are empty, while the missing driver's id reads as 0.
    const std::vector<std::pair<QString, QString>> withoutDriver(shown.begin() + 7,
                                                                 shown.begin() + 9);
    EXPECT_EQ(withoutDriver,
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("Vozač"), QString()},
                                                        {QStringLiteral("Vozilo"), QString()}}));
    EXPECT_EQ(shown.at(1).second, QStringLiteral("0")) << "no driver's id";
    ASSERT_EQ(dialogs.shown.size(), 2u) << "Show and Open of the unknown id";
    for (const auto &message : dialogs.shown) {
        EXPECT_EQ(message.type, widgets::MsgType::Warning);
        EXPECT_EQ(message.text, "Putni nalog sa id-om 99 ne postoji.");
    }
    EXPECT_EQ(opened, QStringLiteral("0001/24")) << "the editor on errand 1";
}

TEST_P(ServicesMenuTest, TheNumberOfANewErrandFollowsTheDate)
{
    QString today, march7;
    console_tests::whenModal<TErrandNumberDialog>(context, [&](TErrandNumberDialog &number) {
        today = number.NumberE()->text();
        EXPECT_EQ(number.DateDE()->date(), QDate::currentDate());
        // Setting the date is enough: the number is read straight afterwards, with no button
        // pressed between.
        number.DateDE()->setDate(QDate(2024, 3, 7));
        march7 = number.NumberE()->text();
        number.reject();
    });
    run("ErrandNumber");
    const QDate now = QDate::currentDate();
    // Numbering starts again with each year. The errands of 2024 reach 0004, so the next is
    // 0005/24, while a year without errands gives 0001 and its last two digits, zero-padded: 2031
    // gives 0001/31.
    EXPECT_EQ(today, now.year() == 2024 ? QStringLiteral("0005/24")
                                        : QStringLiteral("0001/%1").arg(now.year() % 100, 2, 10,
                                                                        QLatin1Char('0')));
    EXPECT_EQ(march7, QStringLiteral("0005/24"));
}

TEST_P(ServicesMenuTest, ThePickedVehicleIsShownFieldByField)
{
    std::vector<std::pair<QString, QString>> shown;
    readRecord(shown);
    // Nothing is searched for here, so OK takes the row the picker opens on.
    ModalScript pick([](QWidget &picker) { child<QPushButton>(picker, "OKButton")->click(); });
    run("PickVehicle");
    ASSERT_TRUE(pick.ran());
    // The registration appears twice, as "BG 123-AB" and with the number first as "123-AB BG". The
    // driver's id is 0 although a driver is named.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Id vozila"), QStringLiteral("1")},
        {QStringLiteral("Id vozača"), QStringLiteral("0")},
        {QStringLiteral("Id aktivnog putnog naloga"), QStringLiteral("1")},
        {QStringLiteral("Registracija"), QStringLiteral("BG 123-AB")},
        {QStringLiteral("Registracija, broj prvi"), QStringLiteral("123-AB BG")},
        {QStringLiteral("Vozač"), QStringLiteral("Zoran Đukić")},
    };
    EXPECT_EQ(shown, expected) << "the firm's own vehicles first, the first of them";
}

TEST_P(ServicesMenuTest, WithoutTheTransportModuleEachCommandSaysSo)
{
    window->ShutDown();
    // This script is there to fail the test: any window that it gets to handle is reported by its
    // class name.
    ModalScript none(
        [](QWidget &shown) { ADD_FAILURE() << "a window: " << shown.metaObject()->className(); });
    for (const char *command : kCommands) {
        SCOPED_TRACE(command);
        // Clearing before each command makes the count of one message belong to that command
        // alone.
        dialogs.shown.clear();
        run(command);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text, "Modul \"Prevoz\" nije dostupan.");
    }
    runIdle();
    EXPECT_FALSE(none.ran());
}

INSTANTIATE_TEST_SUITE_P(SQLite, ServicesMenuTest, ::testing::Values(dataset::Dialect::SQLite),
                         testing_support::dialectName);

// What the record shows of an errand as each engine gives it back.
class ServiceRecordTest : public ServicesMenuTest {};

// An errand stored without a date shows an empty "Datum", not the day a date 0 would be.
TEST_P(ServiceRecordTest, AnErrandWithoutADateShowsAnEmptyDate)
{
    // The date is removed before the command runs, so the record is read from the changed row.
    connection->execute(
        "UPDATE transporterrand SET transporterranddate = NULL WHERE transporterrandid = 4");
    std::vector<std::pair<QString, QString>> shown;
    console_tests::whenModal<TErrandByIdDialog>(context, [&](TErrandByIdDialog &byId) {
        readRecord(shown);
        byId.IdSE()->setValue(4);
        byId.ShowButton()->click();
        byId.reject();
    });
    run("ErrandById");
    ASSERT_EQ(shown.size(), 11u);
    // The name is checked along with the value, so that a shifted layout cannot pass another empty
    // field off as the date. The number after it shows that the rest of the record is still
    // filled.
    EXPECT_EQ(shown.at(4).first.toStdString(), "Datum");
    EXPECT_EQ(shown.at(4).second.toStdString(), "");
    EXPECT_EQ(shown.at(5).second.toStdString(), "0004/24");
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceRecordTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// The console without its security module: the module has no connection.
class ServicesMenuWithoutSecurityTest : public ServicesMenuTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the list is already in place by
    // then.
    ServicesMenuWithoutSecurityTest() { without = {korvel::console::ConsoleModuleKind::Security}; }
};

TEST_P(ServicesMenuWithoutSecurityTest, EachCallShowsTheConsolesErrorsAndNoWindowOfItsOwn)
{
    // Each call must give exactly two errors in this order, the missing module and then the closed
    // connection. A failed ASSERT leaves only this lambda, before the clear, so the messages would
    // then add to the next call's count.
    const auto expectTheConsolesErrors = [this] {
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[0].text, "Modul \"Bezbednost\" nije dostupan.");
        EXPECT_EQ(dialogs.shown[1].text, "Veza sa bazom podataka nije otvorena.");
        for (const auto &message : dialogs.shown)
            EXPECT_EQ(message.type, widgets::MsgType::Error);
        dialogs.shown.clear();
    };
    // The window for an errand by id asks the module only when an id is given.
    bool asked = false;
    ModalScript byId([&](QWidget &opened) {
        // A cast to a reference throws if the window is of another type, so the script cannot go
        // on with the wrong one.
        auto &dialog = dynamic_cast<TErrandByIdDialog &>(opened);
        // The window has to stay open after the first refusal, since the second button is pressed
        // in the same one.
        for (QPushButton *button : {dialog.ShowButton(), dialog.OpenButton()}) {
            SCOPED_TRACE(button->text().toStdString());
            button->click();
            expectTheConsolesErrors();
        }
        asked = true;
        dialog.reject();
    });
    run("ErrandById");
    EXPECT_TRUE(asked);
    runIdle();

    ModalScript none(
        [](QWidget &shown) { ADD_FAILURE() << "a window: " << shown.metaObject()->className(); });
    // ErrandById is left out because its own window opens before the module is asked; these three
    // must fail without opening any.
    for (const char *command : {"PickErrand", "ErrandNumber", "PickVehicle"}) {
        SCOPED_TRACE(command);
        run(command);
        expectTheConsolesErrors();
    }
    runIdle();
    EXPECT_FALSE(none.ran());
}

INSTANTIATE_TEST_SUITE_P(SQLite, ServicesMenuWithoutSecurityTest,
                         ::testing::Values(dataset::Dialect::SQLite), testing_support::dialectName);

} // namespace
} // namespace module_tests
