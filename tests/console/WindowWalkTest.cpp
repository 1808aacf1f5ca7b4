// A walk through the console's windows, each opened as a user opens it: in every window each
// visible button, form label and menu item has its accelerator and no two share one, and the
// window fits the available geometry of a 1366 by 768 laptop at 100 % and at 150 %. With
// KORVEL_SHOTS_DIR set, every window walked is also saved there as a picture.

#include <cmath>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QToolButton>

#include "TestSnapinProbe.h"
#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/SerbianLanguage.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "dataset/Sqlite.h"
#include "host/ConsoleIntf.h"
#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"
#include "modules/DateDialog.h"
#include "modules/PrintWizard.h"
#include "modules/ServiceRecordDialog.h"
#include "support/ModalScript.h"
#include "widgets/Actions.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

namespace {

using korvel::IRef;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;

// The accelerator letter of a caption ("Š&tampaj": t), lower case; none without one.
QChar accelerator(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i; // "&&" is a plain ampersand
    }
    return {};
}

bool isFormLabel(const QLabel *label)
{
    const auto *form = label->parentWidget()
                           ? qobject_cast<QFormLayout *>(label->parentWidget()->layout())
                           : nullptr;
    if (form == nullptr)
        return false;
    int row = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(const_cast<QLabel *>(label), &row, &role);
    return row >= 0 && role == QFormLayout::LabelRole;
}

// Every caption of the window that needs an accelerator has one, and none is taken twice. The
// menu bar's titles share the window's letters; each menu has letters of its own.
void expectAccelerators(QWidget *window, const std::string &name)
{
    std::map<QChar, QString> taken;
    const auto take = [&](std::map<QChar, QString> &letters, const QString &caption) {
        const QChar letter = accelerator(caption);
        EXPECT_FALSE(letter.isNull())
            << name << ": \"" << caption.toStdString() << "\" has no accelerator";
        if (letter.isNull())
            return;
        const auto [at, fresh] = letters.emplace(letter, caption);
        EXPECT_TRUE(fresh) << name << ": \"" << caption.toStdString() << "\" and \""
                           << at->second.toStdString() << "\" share Alt+"
                           << QString(letter).toStdString();
    };
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // Tool buttons (toolbars, the calendar's navigation, clear buttons) go by their
        // actions' shortcuts, as on the desktop.
        if (!button->isVisible() || qobject_cast<QToolButton *>(button) || button->text().isEmpty())
            continue;
        take(taken, button->text());
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        const bool accelerated = !accelerator(label->text()).isNull();
        if (label->buddy() != nullptr || isFormLabel(label)) {
            take(taken, label->text());
        } else {
            EXPECT_FALSE(accelerated) << name << ": \"" << label->text().toStdString()
                                      << "\" has an accelerator but no buddy";
        }
        if (isFormLabel(label)) {
            EXPECT_NE(label->buddy(), nullptr)
                << name << ": \"" << label->text().toStdString() << "\" has no buddy";
        }
    }
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        for (QAction *title : bar->actions()) {
            if (!title->isVisible())
                continue;
            take(taken, title->text());
            std::map<QChar, QString> items;
            if (QMenu *menu = title->menu())
                for (QAction *item : menu->actions())
                    if (item->isVisible() && !item->isSeparator())
                        take(items, item->text());
        }
    }
}

// The logical pixels a 1366 by 768 laptop offers a window at a scale: the screen less a
// taskbar of 40 pixels.
QSize laptopArea(double scale)
{
    return {static_cast<int>(std::floor(1366 / scale)),
            static_cast<int>(std::floor(768 / scale)) - 40};
}

void expectFitsTheLaptop(QWidget *window, const std::string &name)
{
    const QMargins frame = widgets::WindowFrameAllowance;
    const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize()) +
                           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    for (const double scale : {1.0, 1.5}) {
        const QSize area = laptopArea(scale);
        EXPECT_LE(smallest.width(), area.width()) << name << " at " << scale * 100 << " %";
        EXPECT_LE(smallest.height(), area.height()) << name << " at " << scale * 100 << " %";
    }
    // As it starts now, it is inside its screen.
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), screen.width()) << name;
    EXPECT_LE(window->height(), screen.height()) << name;
}

void saveShot(QWidget *window, const std::string &name)
{
    const QString folder = qEnvironmentVariable("KORVEL_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(
        QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".png")));
}

void walk(QWidget *window, const std::string &name)
{
    QCoreApplication::processEvents();
    expectAccelerators(window, name);
    expectFitsTheLaptop(window, name);
    saveShot(window, name);
}

// The console as it runs: Qt's texts in Serbian, a SQLite file with the demo data, the test
// module's tab shown (its grid is the one the print wizard prints).
class WindowWalk : public console_tests::ModalTest {
protected:
    static void SetUpTestSuite()
    {
        static const bool installed = korvel::console::InstallSerbianLanguage(*qApp);
        ASSERT_TRUE(installed);
    }

    void SetUp() override
    {
        settings.sqlitePath = folder.filePath(QStringLiteral("korvel.db")).toStdString();
        settings.modulePaths = {modulePath};
        services = korvel::console::CreateConsoleServices();
        previousServices = korvel::SetConsoleServices(services.get());
        IRef<TSecurityModule> security(
            new TSecurityModule(dataset::createSqliteConnection(settings.sqlitePath), "demo"));
        ASSERT_TRUE(security->Connect());
        console = IRef<TConsole>(new TConsole(security, {}));
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules(folder.path());
        window->show();
    }
    void TearDown() override
    {
        // A module's window that closed itself is freed while the module's code is still there.
        testing_support::runIdle();
        window.reset();
        console->UnloadModules();
        console.reset();
        korvel::SetConsoleServices(previousServices);
    }

    // Walks the next modal window once it is up, then closes it with Esc.
    void walkModal(const std::string &name)
    {
        console_tests::whenModal<QWidget>(context, [name](QWidget &modal) {
            walk(&modal, name);
            QTest::keyClick(&modal, Qt::Key_Escape);
            if (modal.isVisible())
                static_cast<QDialog &>(modal).reject();
        });
    }

    const char *modulePath = KORVEL_TESTSNAPIN; // the module whose tab is shown
    QTemporaryDir folder;
    korvel::console::ConsoleSettings settings;
    std::unique_ptr<korvel::IConsoleServices> services;
    korvel::IConsoleServices *previousServices = nullptr;
    IRef<TConsole> console;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(WindowWalk, MainWindow)
{
    ASSERT_EQ(window->tabs()->count(), 1);
    walk(window.get(), "MainWindow");
}

TEST_F(WindowWalk, OptionsDialog)
{
    walkModal("OptionsDialog");
    window->actions()->action(QStringLiteral("Options"))->execute();
}

TEST_F(WindowWalk, PrintWizardPagesAndPreview)
{
    int pages = 0;
    console_tests::whenModal<korvel::console::TPrintWizard>(
        context, [&pages](korvel::console::TPrintWizard &wizard) {
            for (const int page : wizard.pageIds()) {
                EXPECT_EQ(wizard.currentId(), page);
                walk(&wizard, "PrintWizard-" + wizard.currentPage()->objectName().toStdString());
                ++pages;
                if (page != wizard.pageIds().back())
                    wizard.next();
            }
            wizard.accept();
        });
    bool previewed = false;
    console_tests::whenModal<QPrintPreviewDialog>(context,
                                                  [&previewed](QPrintPreviewDialog &preview) {
                                                      walk(&preview, "PrintPreview");
                                                      previewed = true;
                                                      preview.reject();
                                                  });
    window->actions()->action(QStringLiteral("PrintWizard"))->execute();
    EXPECT_EQ(pages, 4);
    EXPECT_TRUE(previewed);
}

// The windows of the console's modules and services, each opened through its interface.
struct ModalWindow {
    const char *name;
    std::function<void(TConsole &)> open;
};

void PrintTo(const ModalWindow &window, std::ostream *os) { *os << window.name; }

class ModalWindowWalk : public WindowWalk, public ::testing::WithParamInterface<ModalWindow> {};

TEST_P(ModalWindowWalk, HasUniqueAcceleratorsAndFitsTheLaptop)
{
    bool walked = false;
    console_tests::whenModal<QWidget>(context, [&walked](QWidget &modal) {
        walk(&modal, GetParam().name);
        walked = true;
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
    GetParam().open(*console);
    EXPECT_TRUE(walked);
}

template <class Module>
IRef<Module> module(TConsole &console)
{
    IRef<Module> found = korvel::GetSnapin<Module>(&console);
    EXPECT_TRUE(found);
    return found;
}

INSTANTIATE_TEST_SUITE_P(
    EveryModalWindow, ModalWindowWalk,
    ::testing::Values(
        ModalWindow{"EmployeeChooser",
                    [](TConsole &c) {
                        korvel::TEmployeeDesc employee;
                        module<korvel::IEmployeeModule>(c)->GetEmployee(employee);
                    }},
        ModalWindow{"PartnerChooser",
                    [](TConsole &c) {
                        korvel::TPartnerDesc partner;
                        module<korvel::IPartnerModule>(c)->GetPartner(partner);
                    }},
        ModalWindow{"ProductChooser",
                    [](TConsole &c) {
                        korvel::TProductDesc product;
                        module<korvel::IProductModule>(c)->GetProduct(product);
                    }},
        ModalWindow{"WarehouseChooser",
                    [](TConsole &c) {
                        std::int32_t id = 0;
                        std::string name;
                        module<korvel::IWarehouseModule>(c)->GetWarehouse(id, name, false);
                    }},
        ModalWindow{"UserChooser",
                    [](TConsole &c) {
                        korvel::TUserDesc user;
                        module<korvel::ISecurityModule>(c)->SelectUser(user);
                    }},
        ModalWindow{"DateDialog",
                    [](TConsole &) {
                        dataset::TDateTime date = 0;
                        korvel::GetDate(date);
                    }},
        ModalWindow{"DateTimeDialog",
                    [](TConsole &) {
                        dataset::TDateTime value = 0;
                        korvel::GetDateTime(value);
                    }},
        ModalWindow{"ChoiceQuestion", [](TConsole &) { korvel::ChangeOptions(); }},
        ModalWindow{"MessageBoxOK",
                    [](TConsole &) { widgets::ShowError("Polje \"Broj\" mora biti popunjeno."); }},
        ModalWindow{"MessageBoxYesNo",
                    [](TConsole &) {
                        widgets::MessageDlg("Izbrisati zapis?", widgets::MsgType::Confirmation,
                                            widgets::MsgButtons::YesNo);
                    }},
        ModalWindow{"MessageBoxYesNoCancel",
                    [](TConsole &) {
                        widgets::MessageDlg("Da li želite da sačuvate izmene?",
                                            widgets::MsgType::Confirmation,
                                            widgets::MsgButtons::YesNoCancel);
                    }}),
    [](const auto &test) { return std::string(test.param.name); });

// The windows of the console's menu "Usluge" over the transport module, each opened from the
// menu; some are reached through the window that the command opens first.
struct ServiceWindow {
    const char *name;
    const char *command;
    void (*through)(QWidget &first); // leads from the first window to the walked one; none: walk it
};

void PrintTo(const ServiceWindow &window, std::ostream *os) { *os << window.name; }

class ServiceWindowWalk : public WindowWalk, public ::testing::WithParamInterface<ServiceWindow> {
protected:
    ServiceWindowWalk() { modulePath = KORVEL_TRANSPORT_MODULE; }
};

TEST_P(ServiceWindowWalk, HasUniqueAcceleratorsAndFitsTheLaptop)
{
    bool walked = false;
    const std::function<void(QWidget &)> walkIt = [&walked](QWidget &modal) {
        walk(&modal, GetParam().name);
        walked = true;
        QTest::keyClick(&modal, Qt::Key_Escape);
    };
    if (GetParam().through != nullptr) {
        console_tests::whenModal<QWidget>(context,
                                          [](QWidget &first) { GetParam().through(first); });
        console_tests::whenModal<korvel::console::TServiceRecordDialog>(
            context, [walkIt](korvel::console::TServiceRecordDialog &record) { walkIt(record); });
    } else {
        console_tests::whenModal<QWidget>(context, walkIt);
    }
    window->actions()->action(QString::fromLatin1(GetParam().command))->execute();
    EXPECT_TRUE(walked);
}

// In a picker: the first row accepted (the errand picker searches first).
void acceptFirstRow(QWidget &picker)
{
    if (auto *find = picker.findChild<QAbstractButton *>(QStringLiteral("FindButton")))
        find->click();
    picker.findChild<QAbstractButton *>(QStringLiteral("OKButton"))->click();
}

INSTANTIATE_TEST_SUITE_P(
    ServicesMenu, ServiceWindowWalk,
    ::testing::Values(ServiceWindow{"ErrandPicker", "PickErrand", nullptr},
                      ServiceWindow{"PickedErrandRecord", "PickErrand", acceptFirstRow},
                      ServiceWindow{"ErrandByIdDialog", "ErrandById", nullptr},
                      ServiceWindow{"ErrandNumberDialog", "ErrandNumber", nullptr},
                      ServiceWindow{"PickedVehicleRecord", "PickVehicle", acceptFirstRow}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
