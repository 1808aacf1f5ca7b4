// The console's shell over a real module library (the test snap-in): loading, the tab and its
// panes, Load on first showing only, the options dialog's module page, releasing every
// reference before the library goes, libraries that are no modules, and GetSnapin.

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestSnapinProbe.h"
#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/SnapinPage.h"
#include "dataset/Error.h"
#include "dataset/Sqlite.h"
#include "host/CommonResourceString.h"
#include "host/DBIniFile.h"
#include "host/TransportIntf.h"
#include "schema/ConsoleSchema.h"
#include "widgets/Actions.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

using korvel::IRef;
using korvel::console::ConsoleModuleKind;
using korvel::console::ConsoleSettings;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TOptionsDialog;
using korvel::console::TSecurityModule;

namespace {

// Runs a real TConsole and TMainWindow over shared libraries loaded from disk, and judges them by
// counters that each library keeps about its own objects and calls. The fixture prepares a
// temporary folder, a database path in it and two copies of one module. window() stores the module
// paths in settings_, builds the main window over the console that console() makes on demand, and
// loads the modules; counters() then reaches a loaded module through its snap-in. Showing the
// window triggers the first tab's Load, and ShutDown() releases the modules again. The console
// outlives a single window, so a test may build several in turn, with a ShutDown() between them.
const std::string kTestSnapin = KORVEL_TESTSNAPIN;
// This library can be opened but has no GetSnapinFactory, so the console has to complain about the
// missing function, not about a failed load.
const std::string kNoEntry = KORVEL_NOENTRY;

// A console on a new SQLite file in a temporary folder, and its main window.
class ConsoleShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the path is chosen here. The file must not exist yet, because databaseTouched()
        // takes its existence as the sign of a connection.
        settings_.sqlitePath = folder_.filePath(QStringLiteral("korvel.db")).toStdString();
        // A copy is a second module with counters of its own.
        secondSnapin_ = folder_.filePath(QStringLiteral("libsecond.so")).toStdString();
        std::filesystem::copy_file(kTestSnapin, secondSnapin_);
        // The loader's own references keep both libraries mapped after the console unloads
        // them, so that their counters can still be read.
        for (const std::string &path : {kTestSnapin, secondSnapin_}) {
            // The handle is stored before it is checked, so a failed dlopen leaves a null in the
            // list, which TearDown has to skip.
            keepers_.push_back(dlopen(path.c_str(), RTLD_NOW));
            ASSERT_NE(keepers_.back(), nullptr) << dlerror();
        }
    }
    // Runs from the users down to what they use: the window refers to the console, and the
    // console's objects run code from the libraries. The loader's handles are therefore closed
    // last. console_ may be null here, when SetUp failed or a test never asked for a console.
    void TearDown() override
    {
        window_.reset();
        if (console_)
            console_->UnloadModules();
        console_.reset();
        for (void *keeper : keepers_)
            if (keeper != nullptr)
                dlclose(keeper);
    }

    // The set of modules to leave out counts only on the call that creates the console; later
    // calls return the same one and ignore the argument. A test that wants another set must reset
    // console_ first.
    TConsole &console(std::set<ConsoleModuleKind> without = {})
    {
        if (!console_) {
            IRef<TSecurityModule> security(
                new TSecurityModule(dataset::createSqliteConnection(settings_.sqlitePath), "demo"));
            console_ = IRef<TConsole>(new TConsole(security, std::move(without)));
        }
        return *console_;
    }
    // A further call builds the new window before the old one is destroyed, and both use the same
    // console. The old window therefore has to be shut down first, or its modules would still be
    // in the console when the new list is loaded.
    TMainWindow &window(std::vector<std::string> modules)
    {
        settings_.modulePaths = std::move(modules);
        window_ = std::make_unique<TMainWindow>(console(), settings_);
        // The temporary folder plays the program's own folder. It has no libtransport.so, so an
        // empty module list finds nothing to load there.
        window_->LoadModules(folder_.path());
        return *window_;
    }
    // The counters of the test snap-in loaded in the console as module `index`.
    testsnapin::Counters &counters(std::size_t index = 0)
    {
        // at() throws if the module did not load. The probe's reference ends on return, so it does
        // not hold the snap-in alive, while the counters stay readable even after ShutDown because
        // keepers_ holds the library mapped.
        auto probe = IRef<korvel::ISnapin>(console_->modules().at(index)->snapin())
                         .query<testsnapin::ITestSnapinProbe>();
        return *probe->counters();
    }
    bool databaseTouched() const { return std::filesystem::exists(settings_.sqlitePath); }

    QTemporaryDir folder_;
    ConsoleSettings settings_;
    std::string secondSnapin_;
    std::vector<void *> keepers_;
    // Null until console() is first called, and again after a test resets it.
    IRef<TConsole> console_;
    std::unique_ptr<TMainWindow> window_;
};

// Records, when a module's last object goes, whether the console still had its library loaded.
struct LastObjectWatch {
    // Not owned. The callback reads it during ShutDown, so it must be taken from the console while
    // the module is still listed.
    korvel::console::TLoadedModule *module;
    int calls = 0;
    bool libraryLoaded = false;

    // Leaves a pointer to this object in the library's counters, which live longer than the test's
    // locals. The caller has to clear whenAllGone before the watch goes out of scope.
    void watch(testsnapin::Counters &counters)
    {
        counters.whenAllGoneContext = this;
        // The lambda captures nothing and gets its object through the context pointer.
        counters.whenAllGone = [](void *context) {
            auto *self = static_cast<LastObjectWatch *>(context);
            // The count tells a callback that never came from one that found the library unloaded,
            // since libraryLoaded is false in both cases. It also shows an object count that
            // reached zero twice.
            ++self->calls;
            self->libraryLoaded = self->module->loaded();
        };
    }
};

// Walks two tabs through loading, first showing, switching away and back, and shutdown. The
// counters add up over the whole test, so each expected number includes the earlier steps.
TEST_F(ConsoleShellTest, TabIsLoadedOnFirstShowingAndEveryReferenceGoesBeforeUnload)
{
    widgets::ScriptedMessageDialogs dialogs;
    TMainWindow &w = window({kTestSnapin, secondSnapin_});
    ASSERT_EQ(w.tabs()->count(), 2);
    EXPECT_EQ(w.tabs()->tabText(0).toStdString(), testsnapin::SnapinName);
    EXPECT_FALSE(w.tabs()->tabIcon(0).isNull());
    testsnapin::Counters &first = counters(0), &second = counters(1);
    // Different addresses prove that the copy is a module with its own state; with shared counters
    // the checks per tab would mean nothing.
    ASSERT_NE(&first, &second);
    EXPECT_EQ(first.liveObjects, 3); // the snap-in, its viewer and its navigator
    EXPECT_EQ(first.loadCalls + second.loadCalls, 0);
    EXPECT_FALSE(databaseTouched());

    // Showing the window shows only tab 0, so the second module's Load stays at 0 until its tab is
    // chosen, and the database file appears now.
    w.show();
    EXPECT_EQ(first.loadCalls, 1);
    EXPECT_EQ(first.showCalls, 1);
    EXPECT_EQ(first.showNavigatorCalls, 1);
    EXPECT_EQ(second.loadCalls, 0);
    EXPECT_TRUE(databaseTouched());
    auto *page = w.page(0);
    ASSERT_EQ(page->viewerPane()->findChildren<widgets::TDBGrid *>().size(), 1);
    EXPECT_EQ(console_->GetActiveGrid(), page->viewerPane()->findChild<widgets::TDBGrid *>());
    EXPECT_EQ(page->navigatorPane()->children().size(), 2u); // its layout and the search frame
    EXPECT_EQ(page->splitter()->widget(0), page->navigatorPane());
    EXPECT_EQ(first.liveObjects, 5); // and the two frames

    // Leaving tab 0 hides both its panes and gives tab 1 its first Load. Going back shows tab 0
    // again, so its showCalls reach 2 while loadCalls stay at 1.
    w.tabs()->setCurrentIndex(1);
    EXPECT_EQ(first.hideCalls, 1);
    EXPECT_EQ(first.hideNavigatorCalls, 1);
    EXPECT_EQ(second.loadCalls, 1);
    EXPECT_EQ(second.showCalls, 1);
    w.tabs()->setCurrentIndex(0);
    EXPECT_EQ(first.loadCalls, 1);
    EXPECT_EQ(first.showCalls, 2);
    EXPECT_EQ(second.hideCalls, 1);

    EXPECT_EQ(dialogs.shown.size(), 0u);
    // Taken before ShutDown, after which modules() is empty.
    LastObjectWatch firstGone{console_->modules()[0].get()};
    LastObjectWatch secondGone{console_->modules()[1].get()};
    firstGone.watch(first);
    secondGone.watch(second);
    w.ShutDown();
    // The watches are locals, while the counters stay mapped until TearDown; a callback left in
    // place would point at dead objects.
    first.whenAllGone = second.whenAllGone = nullptr;
    // One hide from the switch to tab 1, and one from shutting down while tab 0 was showing.
    EXPECT_EQ(first.hideCalls, 2);
    EXPECT_EQ(first.liveObjects + second.liveObjects, 0);
    EXPECT_EQ(firstGone.calls, 1);
    EXPECT_TRUE(firstGone.libraryLoaded);
    EXPECT_EQ(secondGone.calls, 1);
    EXPECT_TRUE(secondGone.libraryLoaded);
    EXPECT_EQ(first.factoryReferences(), 1); // the library's own
    EXPECT_EQ(second.factoryReferences(), 1);
    EXPECT_TRUE(console_->modules().empty());
    EXPECT_EQ(w.tabs()->count(), 0);
    EXPECT_EQ(console_->GetActiveGrid(), nullptr);
}

// Opens three dialogs over one module: the first is refused and then accepted, the second
// cancelled, the third destroyed without an answer. The frame counters run on through all of them.
TEST_F(ConsoleShellTest, OptionsDialogCreatesChecksStoresAndDestroysTheModulePage)
{
    TMainWindow &w = window({kTestSnapin});
    testsnapin::Counters &c = counters();
    {
        TOptionsDialog dialog(console(), settings_);
        ASSERT_EQ(dialog.pages()->count(), 2);
        EXPECT_EQ(dialog.pages()->tabText(1).toStdString(), testsnapin::SnapinName);
        EXPECT_EQ(c.optionFramesCreated, 1);
        ASSERT_TRUE(dialog.getWindowBox()->isEnabled());
        EXPECT_FALSE(dialog.getWindowBox()->isChecked());
        // Changed before the refused accept, so that the check below can tell whether anything was
        // stored too early.
        dialog.getWindowBox()->setChecked(true);

        // A page that refuses its values keeps the dialog open and nothing is stored.
        c.checkValuesAnswer = false;
        dialog.accept();
        EXPECT_EQ(c.checkValuesCalls, 1);
        EXPECT_EQ(c.updateCalls, 0);
        EXPECT_EQ(c.optionFramesDestroyed, 0);
        // The default is false, so a missing entry also reads as false. After the second accept,
        // true can only come from a stored value.
        EXPECT_FALSE(korvel::TDBIniFile(*console().security().GetConnection())
                         .ReadBool("Appearance", "GetWindow", false));

        c.checkValuesAnswer = true;
        dialog.accept();
        EXPECT_EQ(c.checkValuesCalls, 2);
        EXPECT_EQ(c.updateCalls, 1);
        // The frame goes within accept() itself. The same number after the block shows that the
        // dialog's destructor does not destroy it a second time.
        EXPECT_EQ(c.optionFramesDestroyed, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(korvel::TDBIniFile(*console().security().GetConnection())
                        .ReadBool("Appearance", "GetWindow", false));
    }
    EXPECT_EQ(c.optionFramesDestroyed, 1);

    // Cancelled, or dropped without closing: the page is destroyed, nothing is stored.
    {
        TOptionsDialog cancelled(console(), settings_);
        // A new dialog starts from the stored setting, not from the unchecked state of the first
        // one.
        EXPECT_TRUE(cancelled.getWindowBox()->isChecked());
        cancelled.reject();
        EXPECT_EQ(c.optionFramesDestroyed, 2);
    }
    {
        TOptionsDialog dropped(console(), settings_);
    }
    EXPECT_EQ(c.optionFramesCreated, 3);
    EXPECT_EQ(c.optionFramesDestroyed, 3);
    EXPECT_EQ(c.updateCalls, 1);
    // The same three objects as after loading: snap-in, viewer and navigator. A fourth would be an
    // options frame left behind.
    EXPECT_EQ(c.liveObjects, 3);
    w.ShutDown();
}

TEST_F(ConsoleShellTest, StatusBarAndOptionsShowTheUserSignedIn)
{
    TMainWindow &w = window({kTestSnapin});
    auto *label = w.findChild<QLabel *>(QStringLiteral("UserLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty()) << "nobody is signed in before the first connection";
    w.show(); // the tab's Load connects, and so signs in
    EXPECT_EQ(label->text().toStdString(), "Korisnik: Jelena Đorđević (demo)");
    TOptionsDialog dialog(console(), settings_);
    // Gathers the text of every line edit, so the test does not depend on which field shows the
    // user.
    QStringList shown;
    for (const QLineEdit *edit : dialog.findChildren<QLineEdit *>())
        shown << edit->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Jelena Đorđević (demo)")))
        << shown.join(u'|').toStdString();
    w.ShutDown();
}

TEST_F(ConsoleShellTest, ADatabaseOfANewerProgramIsRefusedWhenTheTabFirstShows)
{
    const int program = korvel::consoleSchemaVersion();
    {
        // Builds a complete schema and then raises only its version number by one. The inner block
        // ends this connection before the console opens the same file.
        auto newer = dataset::createSqliteConnection(settings_.sqlitePath);
        newer->open();
        korvel::createConsoleSchema(*newer);
        newer->execute("PRAGMA user_version = " + std::to_string(program + 1));
    }
    // Must exist before the window is shown, because the error comes up during show() and is
    // recorded here.
    widgets::ScriptedMessageDialogs dialogs;
    TMainWindow &w = window({kTestSnapin});
    w.show();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown.front().type, widgets::MsgType::Error);
    // rfind with position 0 is a test for the beginning of the text. With a program at version 7
    // the message has to start with "Baza je novije verzije (8) od programa (7): "; what follows
    // is left open.
    EXPECT_EQ(dialogs.shown.front().text.rfind("Baza je novije verzije (" +
                                                   std::to_string(program + 1) + ") od programa (" +
                                                   std::to_string(program) + "): ",
                                               0),
              0u)
        << dialogs.shown.front().text;
    auto *label = w.findChild<QLabel *>(QStringLiteral("UserLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty()) << "nobody signed in";
    w.ShutDown();
}

TEST_F(ConsoleShellTest, LibrariesThatAreNoModulesGiveAMessageAndTheConsoleRuns)
{
    struct Case {
        std::string broken;
        bool failCreate;
        const char *said; // part of the message
    };
    const Case cases[] = {
        {folder_.filePath(QStringLiteral("libnone.so")).toStdString(), false, "se ne može učitati"},
        {kNoEntry, false, "nema funkciju GetSnapinFactory"},
        {kTestSnapin, true, "probni kvar"},
        {secondSnapin_, false, "je već učitan"}, // listed twice
    };
    // Each round lists the broken library first and the good copy second, so a tab for the copy
    // proves that loading went on after the error. In the last round the copy is listed twice: the
    // first loads, the second is refused, and one tab remains.
    for (const Case &c : cases) {
        // Both libraries read the same variable, so in this round neither can create its snap-in:
        // two messages and no tab. It is unset right after loading, so that the next round is not
        // affected.
        if (c.failCreate)
            ::setenv(testsnapin::FailVariable, "1", 1);
        widgets::ScriptedMessageDialogs dialogs;
        TMainWindow &w = window({c.broken, secondSnapin_});
        ::unsetenv(testsnapin::FailVariable);
        ASSERT_FALSE(dialogs.shown.empty()) << c.broken;
        const auto &said = dialogs.shown.front();
        EXPECT_EQ(said.type, widgets::MsgType::Error);
        EXPECT_NE(said.text.find(c.broken), std::string::npos) << said.text;
        EXPECT_NE(said.text.find(c.said), std::string::npos) << said.text;
        EXPECT_EQ(dialogs.shown.size(), c.failCreate ? 2u : 1u); // the copy fails alike
        EXPECT_EQ(w.tabs()->count(), c.failCreate ? 0 : 1);
        EXPECT_EQ(console_->modules().size(), static_cast<std::size_t>(w.tabs()->count()));
        // The console is shared by the rounds. Without this the copy would still be loaded in the
        // next round and be refused as a duplicate.
        w.ShutDown();
    }
}

TEST_F(ConsoleShellTest, MissingTransportModuleIsOnlySaidInTheStatusBar)
{
    widgets::ScriptedMessageDialogs dialogs;
    TMainWindow &w = window({});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(w.tabs()->count(), 0);
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("libtransport.so")))
        << w.statusText().toStdString();
}

TEST_F(ConsoleShellTest, TransportModuleIsTakenFromBesideTheProgramElseFromTheInstalledFolder)
{
    // An installed console: the program in bin/, the module in the console's folder under lib/.
    const QDir program(folder_.filePath(QStringLiteral("bin")));
    // The module folder is relative to the program's folder and leads up out of bin/. cleanPath
    // resolves that in the text alone, so it works before the folders exist.
    const QString installed = QDir::cleanPath(
        program.filePath(QString::fromLatin1(korvel::console::InstalledModuleFolder)));
    ASSERT_TRUE(installed.startsWith(folder_.filePath(QStringLiteral("lib/"))))
        << installed.toStdString();
    ASSERT_TRUE(QDir().mkpath(program.path()) && QDir().mkpath(installed));
    const std::string installedModule = installed.toStdString() + "/libtransport.so";
    // The test snap-in under the transport module's name is enough, since only the place it is
    // loaded from matters.
    std::filesystem::copy_file(kTestSnapin, installedModule);
    // Leaves modulePaths empty, so the window has to find the module by itself. The path is copied
    // before ShutDown empties the list, and is empty if nothing was loaded, which fails the
    // comparison instead of reading past the end.
    const auto loadedFrom = [this, &program] {
        window_ = std::make_unique<TMainWindow>(console(), settings_);
        window_->LoadModules(program.path());
        EXPECT_EQ(window_->tabs()->count(), 1) << window_->statusText().toStdString();
        const std::string path = console_->modules().empty() ? "" : console_->modules()[0]->path();
        window_->ShutDown();
        return path;
    };
    EXPECT_EQ(loadedFrom(), installedModule);

    // A build tree: the module beside the program.
    const std::string besideModule =
        program.filePath(QStringLiteral("libtransport.so")).toStdString();
    // Now both places have the module, and the one beside the program has to win.
    std::filesystem::copy_file(kTestSnapin, besideModule);
    EXPECT_EQ(loadedFrom(), besideModule);
}

TEST_F(ConsoleShellTest, GetSnapinAnswersTheConsoleModulesThatAreOnAndLoadedSnapins)
{
    struct Module {
        ConsoleModuleKind kind;
        korvel::TGUID iid;
    };
    const Module modules[] = {
        {ConsoleModuleKind::Security, korvel::ISecurityModule::IID},
        {ConsoleModuleKind::Employee, korvel::IEmployeeModule::IID},
        {ConsoleModuleKind::Partner, korvel::IPartnerModule::IID},
        {ConsoleModuleKind::Product, korvel::IProductModule::IID},
        {ConsoleModuleKind::Warehouse, korvel::IWarehouseModule::IID},
        {ConsoleModuleKind::Document, korvel::IDocumentModule::IID},
    };
    for (const Module &off : modules) {
        // Without the reset, console() would return the previous round's console and ignore the
        // kind to leave out.
        console_.reset();
        TConsole &c = console({off.kind});
        for (const Module &m : modules) {
            void *found = nullptr;
            const bool answered = c.GetSnapin(m.iid, &found);
            EXPECT_EQ(answered, m.kind != off.kind) << m.iid.ToString();
            EXPECT_EQ(found != nullptr, answered);
            // A successful GetSnapin hands the caller a reference, which has to be given back.
            if (found != nullptr)
                static_cast<korvel::IInterface *>(found)->Release();
        }
        EXPECT_FALSE(c.security().GetConnection()->connected());
    }

    void *probe = nullptr;
    EXPECT_FALSE(console().GetSnapin(testsnapin::ITestSnapinProbe::IID, &probe));
    TMainWindow &w = window({kTestSnapin});
    ASSERT_TRUE(console().GetSnapin(testsnapin::ITestSnapinProbe::IID, &probe));
    // adopt takes over the reference that GetSnapin gave, without adding another, and reset
    // releases it. Otherwise the snap-in would still be held when ShutDown unloads its library.
    IRef<testsnapin::ITestSnapinProbe>::adopt(static_cast<testsnapin::ITestSnapinProbe *>(probe))
        .reset();
    // probe still has the old address here, so the null expected next shows that a failed call
    // clears the caller's pointer.
    EXPECT_FALSE(console().GetSnapin(korvel::ITransportModule::IID, &probe));
    EXPECT_EQ(probe, nullptr);
    w.ShutDown();
    EXPECT_FALSE(console().GetSnapin(testsnapin::ITestSnapinProbe::IID, &probe));
}

TEST_F(ConsoleShellTest, WizardsOtherThanThePrintWizardAndAPrintWithoutGridAreRefused)
{
    TConsole &c = console();
    EXPECT_THROW(c.ExecuteWizard("ReportWizard", ""), dataset::DatabaseError);
    EXPECT_THROW(c.ExecuteWizard(korvel::_CMN_PRINT_WIZ_NAME, "title:x"), dataset::DatabaseError);

    TMainWindow &w = window({kTestSnapin});
    widgets::TAction *print = w.actions()->action(QStringLiteral("PrintWizard"));
    // The enabled state is worked out again on each update(). It follows the active grid: none
    // before the tab is shown, one afterwards, and none once ShutDown has removed the tab.
    print->update();
    EXPECT_FALSE(print->enabled());
    w.show();
    print->update();
    EXPECT_TRUE(print->enabled());
    w.ShutDown();
    print->update();
    EXPECT_FALSE(print->enabled());
}

} // namespace
