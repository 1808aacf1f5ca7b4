// The real module library, loaded as the console loads it: what it exports, what its load does
// (no database, no window), one factory and one snap-in, GlobalConsole following the last
// console, the snap-in's values and interfaces, the viewer's connect step and panes, the
// services that connect first, and the unload that frees the data module.

#include <dlfcn.h>
#include <elf.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include "dataset/Query.h"
#include "host/CommonResourceString.h"
#include "host/ConsoleIntf.h"
#include "host/DBIniFile.h"
#include "host/SnapinEntry.h"
#include "host/TransportIntf.h"
#include "host/VehicleIntf.h"
#include "schema/ConsoleSchema.h"
#include "support/FakeConsole.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

namespace {

using korvel::IRef;
using testing_support::FakeConsole;

// The path is a macro set by the build. The same path goes to QLibrary, dlopen and the symbol
// reader, so all three look at one file.
const QString kModule = QStringLiteral(KORVEL_TRANSPORT_MODULE);

// The names that a shared library exports: its defined global and weak dynamic symbols.
std::set<std::string> exportedSymbols(const std::string &path)
{
    // The whole file is read into memory, and the pointers below point into that buffer. A file
    // that cannot be opened gives an empty buffer and, through the size check, an empty set.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    // The bytes are taken as a 64-bit ELF file: the header gives the offset of the section table,
    // and each section gives the offset of its own data.
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(image.data());
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(image.data() + header->e_shoff);
    for (int s = 0; s < header->e_shnum; ++s) {
        // Only the dynamic symbol table counts, as it is what the dynamic linker sees. The full
        // symbol table, which also lists internal names, is passed over.
        if (sections[s].sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the index of the section with its strings; st_name is an
        // offset into that section.
        const char *strings = image.data() + sections[sections[s].sh_link].sh_offset;
        const auto *symbols =
            reinterpret_cast<const Elf64_Sym *>(image.data() + sections[s].sh_offset);
        const std::size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned bind = ELF64_ST_BIND(symbols[i].st_info);
            // An undefined symbol is one the library imports, for example a Qt function it calls,
            // so it is left out. Weak symbols are kept because inline functions and template
            // instances are usually exported that way.
            if (symbols[i].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                names.insert(strings + symbols[i].st_name);
        }
    }
    return names;
}

// RTLD_NOLOAD gives a handle only if the library is already in the process, and never loads it. A
// handle that was given counts as one more reference, so it is closed again; otherwise the check
// itself would keep the library mapped and a later unload would not remove it.
bool libraryMapped()
{
    void *handle = dlopen(kModule.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

// The module library loaded and its factory taken, as the console does it; the console of a
// test on an SQLite database with the console's schema.
class ModuleLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is complete and closed before the module is loaded, so any opening of it
        // later is the module's doing. Vehicle 4 is the row that the services test reads.
        db = testing_support::freshDatabase(dataset::Dialect::SQLite);
        korvel::createConsoleSchema(*db);
        testing_support::executeScript(*db, R"(
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (4, 'y', 'KG', '77-XY', 'Marko Marković', 'Iveco', 1, 1, 1);
)");
        db->close(); // the module's connect step opens it
        // The console gets a bare pointer; the fixture keeps ownership of the connection.
        console->security().connection = db.get();
        // A library left over from an earlier test would keep its old data module, and the tests
        // here need a fresh load.
        ASSERT_FALSE(libraryMapped());
        // Counted before the load, so that a window created by the load or by the snap-in would
        // show up as a difference.
        windowsBefore = QApplication::topLevelWidgets().size();
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        entry = reinterpret_cast<korvel::GetSnapinFactoryFunction *>(
            library.resolve(korvel::SnapinEntryName));
        ASSERT_NE(entry, nullptr);
        // entry() returns a bare pointer, and the reference held here is one of those that
        // unload() must release.
        factory = IRef<korvel::ISnapinFactory>::adopt(entry());
        ASSERT_TRUE(factory);
    }
    // Also runs after a test that has unloaded already. The references are then empty and
    // isLoaded() is false, so the second call does nothing.
    void TearDown() override { unload(); }

    // What the console does before it unloads a module: it releases its references.
    void unload()
    {
        // Releasing a reference runs code inside the library, so all three go while it is still
        // mapped. A test that holds further references in local variables has to drop them before
        // it calls this.
        viewer.reset();
        snapin.reset();
        factory.reset();
        if (library.isLoaded()) {
            // QLibrary reports false when the library could not be unloaded, for instance because
            // another QLibrary still uses it.
            EXPECT_TRUE(library.unload());
        }
    }
    IRef<korvel::ISnapin> createSnapin(FakeConsole &to) { return factory->CreateSnapin(&to); }

    // Members are destroyed in reverse order: the connection is declared first and so outlives the
    // console and everything from the module, and the library object outlives the references
    // declared after it.
    std::unique_ptr<dataset::Connection> db;
    IRef<FakeConsole> console{new FakeConsole};
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
    QLibrary library{kModule};
    korvel::GetSnapinFactoryFunction *entry = nullptr;
    IRef<korvel::ISnapinFactory> factory;
    IRef<korvel::ISnapin> snapin;
    IRef<korvel::IViewer> viewer;
    qsizetype windowsBefore = 0;
};

TEST_F(ModuleLibraryTest, ExportsTheEntryPointAlone)
{
    // The sets are compared whole, so one additional exported name fails the test just as a
    // missing entry point does.
    EXPECT_EQ(exportedSymbols(kModule.toStdString()), std::set<std::string>{"GetSnapinFactory"});
}

TEST_F(ModuleLibraryTest, OneFactoryOneSnapinAndGlobalConsoleFollowsTheLastConsole)
{
    // Declared outside the block so that its count can still be read after the unload.
    IRef<FakeConsole> second(new FakeConsole);
    {
        // Every reference into the module goes before it is unloaded, as the console does it.
        const IRef<korvel::ISnapinFactory> again = IRef<korvel::ISnapinFactory>::adopt(entry());
        EXPECT_EQ(again, factory);

        // The one reference is the fixture's own; whatever is added below comes from the module.
        ASSERT_EQ(console->RefCount(), 1);
        snapin = createSnapin(*console);
        ASSERT_TRUE(snapin);
        // The exact count depends on how many parts of the snap-in keep the console, so it is
        // recorded and not fixed. If it were 5, it would have to be 4 once GlobalConsole has moved
        // on.
        const std::int32_t boundToFirst = console->RefCount();
        EXPECT_GT(boundToFirst, 2) << "the snap-in, its panes and GlobalConsole hold the console";
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore) << "no window";
        EXPECT_EQ(console->security().connectCalls, 0) << "no database access";
        EXPECT_EQ(snapin->GetDataSet()->connection(), nullptr);

        // The second call returns the existing snap-in and ignores the new console except for
        // GlobalConsole. That is why the second console has just two references, the test's own
        // and GlobalConsole's, while the first loses exactly one.
        const IRef<korvel::ISnapin> other = createSnapin(*second);
        EXPECT_EQ(other, snapin);
        EXPECT_EQ(second->RefCount(), 2) << "GlobalConsole is the second console now";
        EXPECT_EQ(console->RefCount(), boundToFirst - 1) << "the snap-in stays bound to the first";
        EXPECT_EQ(second->security().connectCalls, 0);
    }
    unload();
    EXPECT_FALSE(libraryMapped());
    EXPECT_EQ(console->RefCount(), 1) << "nothing of the module holds a console any more";
    EXPECT_EQ(second->RefCount(), 1);
}

TEST_F(ModuleLibraryTest, TheSnapinsValuesAndInterfaces)
{
    snapin = createSnapin(*console);
    EXPECT_EQ(snapin->GetName(), "Prevoz");
    EXPECT_EQ(snapin->GetDescription(), "Upravljanje prevozom");
    EXPECT_EQ(snapin->GetSnapinType(), 2019);
    ASSERT_NE(snapin->GetDataSet(), nullptr);
    EXPECT_NE(snapin->GetDataSet()->findField("transporterrandid"), nullptr)
        << "the errand dataset";
    EXPECT_FALSE(snapin->GetDataSet()->active());
    const QImage image = snapin->GetImage();
    EXPECT_FALSE(image.isNull());
    // The size is compared in logical pixels: at a device pixel ratio of 2, an image of 32 by 32
    // pixels still counts as 16 by 16.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(16, 16));

    const auto first = snapin.query<korvel::IViewer>();
    const auto twice = snapin.query<korvel::IViewer>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, twice);
    EXPECT_TRUE(snapin.query<korvel::INavigable>());
    // Pointers to different interfaces of one object can have different addresses, so each is
    // first turned into IInterface and only those are compared. Equal ones mean the snap-in
    // implements that interface itself.
    const auto self = snapin.query<korvel::IInterface>();
    EXPECT_EQ(snapin.query<korvel::IOptionsTab>().query<korvel::IInterface>(), self);
    EXPECT_EQ(snapin.query<korvel::IVehicleModule>().query<korvel::IInterface>(), self);
    EXPECT_EQ(snapin.query<korvel::ITransportModule>().query<korvel::IInterface>(), self);
    EXPECT_NE(first.query<korvel::IInterface>(), self) << "the viewer is an object of its own";
}

TEST_F(ModuleLibraryTest, LoadConnectsOnceAndWithoutSecurityModuleSaysSo)
{
    snapin = createSnapin(*console);
    viewer = snapin.query<korvel::IViewer>();
    // Without the security module there is no connection to be had. Load must report that in a
    // message and leave the dataset unconnected, so that a later Load can try again.
    console->setPresent(testing_support::ConsoleModule::Security, false);
    viewer->Load(nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Error);
    EXPECT_EQ(dialogs.shown[0].text, "Modul \"Bezbednost\" nije dostupan.");
    EXPECT_EQ(snapin->GetDataSet()->connection(), nullptr);

    console->setPresent(testing_support::ConsoleModule::Security, true);
    viewer->Load(nullptr);
    EXPECT_EQ(snapin->GetDataSet()->connection(), db.get());
    EXPECT_TRUE(db->connected());
    // The failed Load is not in the count, as it never got as far as asking for a connection.
    EXPECT_EQ(console->security().connectCalls, 1);
    viewer->Load(nullptr);
    EXPECT_EQ(console->security().connectCalls, 1) << "connected: the second Load returns at once";

    // A connection found closed later is connected again, the same object kept.
    db->close();
    viewer->Load(nullptr);
    EXPECT_EQ(console->security().connectCalls, 2);
    EXPECT_EQ(snapin->GetDataSet()->connection(), db.get());
    // Still only the message from the first Load: neither the connect nor the reconnect reported
    // anything.
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(ModuleLibraryTest, ShowHandsTheListsGridToTheConsoleAndHideTakesItBack)
{
    snapin = createSnapin(*console);
    viewer = snapin.query<korvel::IViewer>();
    viewer->Load(nullptr);
    viewer->Show();
    QWidget *frame = viewer->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName(), QStringLiteral("TransportViewerForm"));
    // Exactly one call, so neither Load nor the creation of the snap-in has already announced a
    // grid.
    ASSERT_EQ(console->setActiveGridCalls.size(), 1u);
    EXPECT_EQ(console->setActiveGridCalls[0],
              frame->findChild<widgets::TDBGrid *>(QStringLiteral("DBG")));
    EXPECT_NE(viewer->GetActionList(), nullptr);
    viewer->Hide();
    ASSERT_EQ(console->setActiveGridCalls.size(), 2u);
    // Null tells the console that no grid is active any more.
    EXPECT_EQ(console->setActiveGridCalls[1], nullptr);

    const auto navigator = snapin.query<korvel::INavigable>();
    navigator->ShowNavigator();
    ASSERT_NE(navigator->GetNavigatorFrame(), nullptr);
    EXPECT_EQ(navigator->GetNavigatorFrame()->objectName(),
              QStringLiteral("TransportNavigatorForm"));
}

TEST_F(ModuleLibraryTest, ServicesConnectFirstAlsoWhenTheTabWasNeverShown)
{
    snapin = createSnapin(*console);
    const auto vehicles = snapin.query<korvel::IVehicleModule>();
    korvel::TVehicleDesc vehicle;
    // The id goes in through the descriptor, and the call fills in the rest from the row inserted
    // in SetUp.
    vehicle.VehicleID = 4;
    EXPECT_TRUE(vehicles->GetVehicle(vehicle, true, false));
    // Area KG and number 77-XY are joined area first here; the other overload's numberArea has
    // them the other way round, as "77-XY KG".
    EXPECT_EQ(vehicle.AreaNumber.str(), "KG 77-XY");
    // Nobody called Load in this test, so the service itself made the one connection. The second
    // service call finds it open and leaves the count at 1.
    EXPECT_EQ(console->security().connectCalls, 1);
    std::int32_t id = 4;
    std::string areaNumber, numberArea;
    EXPECT_TRUE(vehicles->GetVehicle(id, areaNumber, numberArea, true, false));
    EXPECT_EQ(numberArea, "77-XY KG");
    EXPECT_EQ(console->security().connectCalls, 1);
}

TEST_F(ModuleLibraryTest, TheOptionsPageOfTheConsolesDialog)
{
    snapin = createSnapin(*console);
    const auto tab = snapin.query<korvel::IOptionsTab>();
    EXPECT_EQ(tab->GetTabCaption(), "Prevoz");
    QWidget *page = tab->CreateFrame();
    ASSERT_NE(page, nullptr);
    // The page comes without a parent, so until a dialog takes it in, it is DestroyFrame that
    // removes it.
    EXPECT_EQ(page->parentWidget(), nullptr);
    EXPECT_EQ(console->security().connectCalls, 1) << "CreateFrame connects first";
    auto *pattern = page->findChild<QLineEdit *>(QStringLiteral("TranErrNumFmtE"));
    auto *description = page->findChild<QPlainTextEdit *>(QStringLiteral("TranErrDescMemo"));
    ASSERT_TRUE(pattern && description);
    EXPECT_EQ(pattern->text(), QStringLiteral("{g}{g}{g}{g}/yy"));
    pattern->setText(QStringLiteral("PN{g}{g}{g}"));
    description->setPlainText(QStringLiteral("Prvi\nDrugi"));
    // The values are checked before they are stored, and Update writes them to the database.
    EXPECT_TRUE(tab->CheckValues());
    tab->Update();
    // Read back through the fixture's own connection, independently of the page.
    const korvel::TDBIniFile ini(*db);
    EXPECT_EQ(ini.ReadString("TransportErrand", "TranErrNumFmt", ""), "PN{g}{g}{g}");
    // Each line of the memo is stored with CR LF after it, the last one included: the two lines
    // "Prvi" and "Drugi" give two line ends.
    EXPECT_EQ(ini.ReadString("TransportErrand", "TransportErrandDesc", ""), "Prvi\r\nDrugi\r\n");
    // A QPointer turns null when its widget is destroyed, whereas page would just dangle. Being
    // null right after the call means the frame was deleted at once and not left to the event
    // loop.
    QPointer<QWidget> gone = page;
    tab->DestroyFrame();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(ModuleLibraryTest, AfterUnloadTheDataModuleIsGoneAndAReloadStartsAfresh)
{
    snapin = createSnapin(*console);
    snapin.query<korvel::IViewer>()->Load(nullptr);
    // This bare pointer leads into the module's data module and must not be used after the unload.
    dataset::Query *errands = snapin->GetDataSet();
    ASSERT_EQ(errands->connection(), db.get());
    // The dataset is left open on purpose, so the unload has to free a data module that is
    // connected and active.
    errands->open();
    ASSERT_TRUE(errands->active());
    unload();
    EXPECT_FALSE(libraryMapped());
    EXPECT_EQ(console->RefCount(), 1);

    ASSERT_TRUE(library.load());
    // The entry point is resolved again, because the old address belonged to the mapping that is
    // gone. The new factory and snap-in go into the fixture's members, so TearDown releases them
    // before its own unload.
    entry = reinterpret_cast<korvel::GetSnapinFactoryFunction *>(
        library.resolve(korvel::SnapinEntryName));
    factory = IRef<korvel::ISnapinFactory>::adopt(entry());
    snapin = createSnapin(*console);
    EXPECT_EQ(snapin->GetDataSet()->connection(), nullptr)
        << "a new data module, without connection";
    EXPECT_FALSE(snapin->GetDataSet()->active());
}

} // namespace
