// Every window of the console and of its transport module opens inside the screen it opens on,
// its buttons visible: the suite runs on a laptop's screen (1366 by 768) and a desktop's (1920
// by 1080), each at 100 %, 150 % and 200 % (QT_SCALE_FACTOR, see tests/CMakeLists.txt). Each
// case prints the size the window opened with ("[  size  ] ..."); with KORVEL_SHOTS_DIR set it
// also saves a picture of it there.

#include <cmath>
#include <iostream>

#include <QAbstractButton>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/SerbianLanguage.h"
#include "app/SnapinPage.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "host/ConsoleIntf.h"
#include "modules/ConsoleModules.h"
#include "support/ModalScript.h"
#include "widgets/Actions.h"
#include "widgets/DBGrid.h"
#include "widgets/WindowGeometry.h"

namespace {

using korvel::IRef;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;

// Whether the control lies inside a scroll area, which may scroll it out of view.
bool scrolled(const QWidget *control, const QWidget *window)
{
    // The walk starts at the parent and stops below the window itself, so a scroll area counts
    // only when it lies between the two. A window that is itself a scroll area does not exempt its
    // buttons.
    for (const QWidget *w = control->parentWidget(); w != nullptr && w != window;
         w = w->parentWidget())
        if (qobject_cast<const QScrollArea *>(w) != nullptr)
            return true;
    return false;
}

// The window with the frame a window manager adds lies in its screen's available geometry,
// and every button outside a scroll area shows whole.
void expectInsideTheScreen(QWidget &window, const std::string &name)
{
    // Pending show, resize and layout events are delivered first. Measured earlier, the geometry
    // and the visible regions could still be those from before the layout.
    QCoreApplication::processEvents();
    const QScreen &screen = *window.screen();
    const QRect area = screen.availableGeometry();
    // geometry() leaves out the window manager's frame, so a fixed allowance is added on each side
    // before the size is compared with the screen.
    const QRect framed = window.geometry().marginsAdded(widgets::WindowFrameAllowance);
    // The screens of tests/screens are named by their size in pixels.
    const QString scale = QString::number(std::lround(screen.devicePixelRatio() * 100));
    // The ratio is rounded to a whole percentage: 1.5 gives 150, so the label ends in "at 150 %".
    const std::string where =
        QString(screen.name() + QStringLiteral(" at ") + scale).toStdString() + " %";
    // Takes the larger of the layout's hint and the explicit minimum, for width and height
    // separately: 400x300 and 0x350 give 400x350. It is only printed, to show how far the window
    // could shrink.
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    std::cout << "[  size  ] " << where << ": " << name << " " << window.width() << "x"
              << window.height() << " (at least " << least.width() << "x" << least.height()
              << ") in " << area.width() << "x" << area.height() << "\n";
    // A variable that is set but empty counts as unset, and no picture is saved.
    if (const QString folder = qEnvironmentVariable("KORVEL_SHOTS_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(QDir(folder).filePath(screen.name() + QLatin1Char('@') + scale +
                                                 QLatin1Char('-') + QString::fromStdString(name) +
                                                 QStringLiteral(".png")));
    }
    // These are EXPECT checks, so one run reports every limit a window breaks instead of stopping
    // at the first.
    EXPECT_LE(framed.width(), area.width()) << name << ", " << where;
    EXPECT_LE(framed.height(), area.height()) << name << ", " << where;
    EXPECT_TRUE(area.contains(window.geometry()))
        << name << ", " << where << ": at " << window.x() << "," << window.y();
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        // Buttons on hidden pages are not visible and have no visible region to compare. Those in
        // a scroll area may rightly be cut, since the user can scroll to them.
        if (!button->isVisible() || scrolled(button, &window))
            continue;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        // The visible region is what parents and overlapping siblings leave of the button, in its
        // own coordinates. An 80x24 button whose parent cuts off 10 pixels on the right yields
        // 70x24, which differs from rect().
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect())
            << name << ", " << where << ": " << button->objectName().toStdString() << " \""
            << button->text().toStdString() << "\" is cut";
        // A button can be whole within its window and still lie off the screen, so its position is
        // also checked in global coordinates, the ones availableGeometry() uses.
        EXPECT_TRUE(area.contains(onScreen))
            << name << ", " << where << ": " << button->objectName().toStdString() << " \""
            << button->text().toStdString() << "\" is off the screen";
    }
}

// The console as a user starts it, over the transport module on a new demo database, its
// tab shown.
class WindowsFit : public console_tests::ModalTest {
protected:
    static void SetUpTestSuite()
    {
        // Being static, the language is installed once per process, although this runs for both
        // WindowsFit and ConsoleWindowsFit. The kept result makes a failed installation fail each
        // of them.
        static const bool installed = korvel::console::InstallSerbianLanguage(*qApp);
        ASSERT_TRUE(installed);
    }

    void SetUp() override
    {
        // The folder belongs to the fixture, which is created anew for each test, so every test
        // gets its own database.
        settings.sqlitePath = folder.filePath(QStringLiteral("korvel.db")).toStdString();
        settings.modulePaths = {KORVEL_TRANSPORT_MODULE};
        settings.userName = "demo";
        services = korvel::console::CreateConsoleServices();
        // Only a raw pointer is registered. The fixture keeps ownership in services and must put
        // the previous pointer back before that object is destroyed.
        previousServices = korvel::SetConsoleServices(services.get());
        IRef<TSecurityModule> security(
            new TSecurityModule(korvel::console::CreateConnection(settings), settings.userName));
        console = IRef<TConsole>(new TConsole(security, {}));
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules(folder.path());
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: the window goes before the console it was built on,
        // and the earlier services return last, while this fixture's own still exist.
        testing_support::runIdle();
        window->ShutDown();
        window.reset();
        console.reset();
        korvel::SetConsoleServices(previousServices);
    }

    widgets::TDBGrid &list()
    {
        auto *grid =
            window->page(0)->viewerPane()->findChild<widgets::TDBGrid *>(QStringLiteral("DBG"));
        EXPECT_NE(grid, nullptr);
        return *grid;
    }
    // A command of the errand list by its key, as a user gives it there.
    void listKey(Qt::Key key)
    {
        list().setFocus();
        QTest::keyClick(&list(), key, Qt::ControlModifier);
    }

    // Checks the next modal window, then closes it.
    void checkModal(const std::string &name, bool *checked)
    {
        // Must be called before the action that opens the window, because a modal window holds its
        // caller until it closes. The callback runs after checkModal has returned, so name is
        // copied, and the flag behind checked must outlive the window.
        console_tests::whenModal<QDialog>(context, [name, checked](QDialog &modal) {
            expectInsideTheScreen(modal, name);
            *checked = true;
            modal.reject();
        });
    }

    // Declared first and so destroyed last: the database's folder is removed only after the
    // members that may use it are gone.
    QTemporaryDir folder;
    korvel::console::ConsoleSettings settings;
    std::unique_ptr<korvel::IConsoleServices> services;
    korvel::IConsoleServices *previousServices = nullptr;
    IRef<TConsole> console;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(WindowsFit, MainWindow) { expectInsideTheScreen(*window, "MainWindow"); }

TEST_F(WindowsFit, ErrandEditorAndItsPrintPreview)
{
    bool editor = false;
    bool preview = false;
    console_tests::whenModal<QDialog>(context, [&](QDialog &form) {
        expectInsideTheScreen(form, "ErrandEditor");
        editor = true;
        // The preview's check is set up before the click that opens it. The click returns once
        // that check has closed the preview, and only then is the editor cancelled.
        checkModal("PrintPreview", &preview);
        form.findChild<QAbstractButton *>(QStringLiteral("PrintButton"))->click();
        form.findChild<QAbstractButton *>(QStringLiteral("CancelButton"))->click();
    });
    listKey(Qt::Key_Insert);
    // The flags prove that the callbacks ran. Without them, a window that never opened would go
    // unmeasured here.
    EXPECT_TRUE(editor);
    EXPECT_TRUE(preview);
}

TEST_F(WindowsFit, VehicleRegister)
{
    bool checked = false;
    checkModal("VehicleRegister", &checked);
    listKey(Qt::Key_Z);
    EXPECT_TRUE(checked);
}

TEST_F(WindowsFit, ModuleOptions)
{
    bool checked = false;
    checkModal("ModuleOptions", &checked);
    listKey(Qt::Key_O);
    EXPECT_TRUE(checked);
}

TEST_F(WindowsFit, ConsoleOptions)
{
    bool checked = false;
    checkModal("ConsoleOptions", &checked);
    window->actions()->action(QStringLiteral("Options"))->execute();
    EXPECT_TRUE(checked);
}

TEST_F(WindowsFit, PrintWizardAndItsPreview)
{
    // Find is clicked before the list takes the focus, so that the focus is on the list, not in
    // the navigator, when the wizard starts.
    QTest::mouseClick(window->page(0)->navigatorPane()->findChild<QAbstractButton *>(
                          QStringLiteral("FindButton")),
                      Qt::LeftButton);
    list().setFocus(); // the grid the wizard prints
    QCoreApplication::processEvents();
    bool wizard = false;
    bool preview = false;
    console_tests::whenModal<QDialog>(context, [&](QDialog &dialog) {
        expectInsideTheScreen(dialog, "PrintWizard");
        wizard = true;
        checkModal("PrintWizardPreview", &preview);
        // Accepted, not rejected as in checkModal, so that the wizard goes on to its preview,
        // whose check is already waiting.
        dialog.accept();
    });
    window->actions()->action(QStringLiteral("PrintWizard"))->execute();
    EXPECT_TRUE(wizard);
    EXPECT_TRUE(preview);
}

// The console's choosers and dialogs, each through its module or service.
struct ConsoleWindow {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    std::function<void(TConsole &)> open;
};

// GoogleTest finds this by argument type and prints the name; otherwise it would dump the
// parameter's bytes.
void PrintTo(const ConsoleWindow &window, std::ostream *os) { *os << window.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from WindowsFit.
class ConsoleWindowsFit : public WindowsFit, public ::testing::WithParamInterface<ConsoleWindow> {};

TEST_P(ConsoleWindowsFit, OpensInsideTheScreen)
{
    bool checked = false;
    checkModal(GetParam().name, &checked);
    GetParam().open(*console);
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(
    EveryChooserAndDialog, ConsoleWindowsFit,
    ::testing::Values(
        ConsoleWindow{"EmployeeChooser",
                      [](TConsole &c) {
                          korvel::TEmployeeDesc employee;
                          // The record starts out default and the result is ignored, since
                          // checkModal rejects the chooser.
                          korvel::GetSnapin<korvel::IEmployeeModule>(&c)->GetEmployee(employee);
                      }},
        ConsoleWindow{"PartnerChooser",
                      [](TConsole &c) {
                          korvel::TPartnerDesc partner;
                          korvel::GetSnapin<korvel::IPartnerModule>(&c)->GetPartner(partner);
                      }},
        ConsoleWindow{"ProductChooser",
                      [](TConsole &c) {
                          korvel::TProductDesc product;
                          korvel::GetSnapin<korvel::IProductModule>(&c)->GetProduct(product);
                      }},
        ConsoleWindow{"WarehouseChooser",
                      [](TConsole &c) {
                          std::int32_t id = 0;
                          std::string name;
                          korvel::GetSnapin<korvel::IWarehouseModule>(&c)->GetWarehouse(id, name,
                                                                                        false);
                      }},
        ConsoleWindow{"UserChooser",
                      [](TConsole &c) {
                          korvel::TUserDesc user;
                          korvel::GetSnapin<korvel::ISecurityModule>(&c)->SelectUser(user);
                      }},
        ConsoleWindow{"DateTimeDialog",
                      [](TConsole &) {
                          dataset::TDateTime value = 0;
                          korvel::GetDateTime(value);
                      }}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
