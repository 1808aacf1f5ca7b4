/*
 * Builds the main window round a console that the caller owns, and moves each loaded module
 * through its tab's life. LoadModules picks the libraries, loadModule has the console load one and
 * wraps it in a page, and every tab change, like the window's own showing, ends in showPage. That
 * method alone switches pages, with shownPage_ remembering which one is active. ShutDown takes it
 * all down in a fixed order, and must run while the console is still alive.
 */
#include "app/MainWindow.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "app/Console.h"
#include "app/OptionsDialog.h"
#include "app/SnapinPage.h"
#include "host/CommonResourceString.h"
#include "modules/TransportServices.h"
#include "ui_MainWindow.h"
#include "widgets/Actions.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/LoadStatus.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

namespace korvel::console {

// The value is a macro's, so the folder is fixed when the console is compiled.
const char *const InstalledModuleFolder = KORVEL_INSTALLED_MODULE_FOLDER;

TMainWindow::TMainWindow(TConsole &console, ConsoleSettings settings, QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TMainWindow>()), console_(console),
      settings_(std::move(settings)), actions_(new widgets::TActionList(this)),
      loadStatus_(new widgets::TLoadStatus)
{
    // Creates the tab widget, status bar and menus; everything below that goes through ui_ depends
    // on it having run.
    ui_->setupUi(this);
    connect(ui_->PageControl, &QTabWidget::currentChanged, this, &TMainWindow::showPage);

    // A status bar's permanent widgets cannot be laid out in Designer.
    ui_->StatusBar->addPermanentWidget(loadStatus_);
    auto *databaseLabel = new QLabel(QString::fromStdString(settings_.databaseDescription()));
    databaseLabel->setObjectName(QStringLiteral("DatabaseLabel"));
    ui_->StatusBar->addPermanentWidget(databaseLabel);
    auto *userLabel = new QLabel;
    userLabel->setObjectName(QStringLiteral("UserLabel"));
    ui_->StatusBar->addPermanentWidget(userLabel);
    const auto showUser = [this, userLabel] {
        const std::string &user = console_.security().signedInUserText();
        userLabel->setText(
            user.empty() ? QString() : QStringLiteral("Korisnik: ") + QString::fromStdString(user));
    };
    // Fills the label with the user known at this moment; later sign-ins arrive through the
    // callback. An empty name leaves the label blank.
    showUser();
    console_.security().onSignedIn = showUser;
    // No user, no console: without one no module is shown, and the window closes once the
    // command that connected has stopped (the program ends with it).
    console_.security().onSignInRefused = [this](const std::string &message) {
        ui_->PageControl->hide();
        // An empty message closes the window without an error box.
        if (!message.empty())
            widgets::ShowError(message);
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };

    auto *options = actions_->add(QStringLiteral("Options"), QStringLiteral("&Opcije..."), -1, {},
                                  [this](widgets::TAction &) { openOptions(); });
    auto *print = actions_->add(
        QStringLiteral("PrintWizard"), QStringLiteral("Čarobnjak za š&tampu..."), -1,
        QKeySequence(Qt::CTRL | Qt::Key_P), [this](widgets::TAction &) { runPrintWizard(); });
    print->onUpdate = [this](widgets::TAction &action) {
        action.setEnabled(console_.GetActiveGrid() != nullptr);
    };
    auto *quit =
        actions_->add(QStringLiteral("Exit"), QStringLiteral("&Izlaz"), -1,
                      QKeySequence(Qt::ALT | Qt::Key_F4), [this](widgets::TAction &) { close(); });
    QMenu *menu = ui_->ConsoleMenu;
    menu->addAction(options->qaction());
    menu->addAction(print->qaction());
    menu->addSeparator();
    menu->addAction(quit->qaction());
    addServiceCommands();
    widgets::RememberGeometry(this, QStringLiteral("MainWindow"), QSize(1200, 760));
}

void TMainWindow::addServiceCommands()
{
    using Command = void (*)(IConsole &, QWidget *);
    struct Service {
        const char *name;
        const char *caption;
        Command command;
    };
    const Service services[] = {
        {"PickErrand", "Izbor putnog &naloga...", PickTransportErrand},
        {"ErrandById", "Putni nalog po &id-u...", TransportErrandById},
        {"ErrandNumber", "&Broj novog putnog naloga...", ProposeTransportErrandNumber},
        {"PickVehicle", "Izbor &vozila...", PickTransportVehicle},
    };
    for (const Service &service : services) {
        // The lambda copies the function pointer, because service refers to a local array that is
        // gone by the time the user triggers the action.
        widgets::TAction *action = actions_->add(
            QString::fromLatin1(service.name), QString::fromUtf8(service.caption), -1, {},
            [this, command = service.command](widgets::TAction &) { command(console_, this); });
        ui_->ServicesMenu->addAction(action->qaction());
    }
}

TMainWindow::~TMainWindow()
{
    // After an earlier call there are no tabs left, so its loops over the pages do nothing.
    ShutDown();
    // Both callbacks capture this window, and the console may outlive it.
    console_.security().onSignedIn = nullptr;
    console_.security().onSignInRefused = nullptr;
}

void TMainWindow::LoadModules(const QString &programFolder)
{
    // Paths from the settings replace the search below altogether: with even one given, the
    // transport module is loaded only if it is among them.
    if (!settings_.modulePaths.empty()) {
        for (const std::string &path : settings_.modulePaths)
            loadModule(path);
        return;
    }
    const QString name = QString::fromLatin1(TransportLibraryName);
    const QString beside = QDir(programFolder).filePath(name);
    // cleanPath resolves the ".." steps, so that the message below shows a plain path. A folder
    // value of ../lib/k and a program in /opt/k/bin would give /opt/k/lib/k/ and the file name.
    const QString installed = QDir::cleanPath(
        QDir(programFolder).filePath(QString::fromLatin1(InstalledModuleFolder)) + u'/' + name);
    // The first file that exists decides. If it then fails to load, the error is shown and the
    // second place is not tried.
    for (const QString &transport : {beside, installed}) {
        if (QFileInfo::exists(transport)) {
            loadModule(transport.toStdString());
            return;
        }
    }
    statusBar()->showMessage(
        QStringLiteral("Modul prevoza nije pronađen (%1, %2).").arg(beside, installed));
}

void TMainWindow::loadModule(const std::string &path)
{
    TLoadedModule *module = nullptr;
    try {
        module = &console_.LoadModule(path);
    } catch (const ModuleLoadError &e) {
        widgets::ShowError(e.what());
        return;
    }
    auto *page = new TSnapinPage(*module);
    ISnapin *snapin = module->snapin();
    QIcon icon;
    QString caption;
    // The name is stored before the image is asked for, so an image that fails still leaves the
    // tab its caption. If the name itself fails, the tab is added without one.
    widgets::RunGuarded([&] {
        caption = QString::fromStdString(snapin->GetName());
        const QImage image = snapin->GetImage();
        if (!image.isNull())
            icon = QIcon(QPixmap::fromImage(image));
    });
    ui_->PageControl->addTab(page, icon, caption);
    // The key uses the file name without its folder and last suffix: /opt/k/libtransport.so gives
    // SnapinSplitter/libtransport.
    widgets::RememberSplitter(page->splitter(),
                              QStringLiteral("SnapinSplitter/") +
                                  QFileInfo(QString::fromStdString(path)).completeBaseName());
}

QTabWidget *TMainWindow::tabs() const { return ui_->PageControl; }

// Null for an index without a tab, such as the -1 that the tab widget reports once its last tab is
// gone; showPage relies on this.
TSnapinPage *TMainWindow::page(int index) const
{
    return qobject_cast<TSnapinPage *>(ui_->PageControl->widget(index));
}

QString TMainWindow::statusText() const { return statusBar()->currentMessage(); }

void TMainWindow::showPage(int index)
{
    // Until the window is shown no module is loaded; showEvent shows the current tab.
    if (!isVisible())
        return;
    TSnapinPage *next = page(index);
    // A window can be shown more than once, and each time showEvent passes the current tab; the
    // page already active is left alone.
    if (next == shownPage_)
        return;
    if (shownPage_ != nullptr)
        shownPage_->Deactivate();
    shownPage_ = next;
    // Set before Activate, which may run the module's first Load, so that the status bar follows
    // the rows from the start.
    loadStatus_->setDataSet(shownPage_ != nullptr ? shownPage_->dataSet() : nullptr);
    if (shownPage_ != nullptr)
        shownPage_->Activate();
}

void TMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    showPage(ui_->PageControl->currentIndex());
}

bool TMainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Queued, so that the children of the window are painted too before anyone reacts.
        QTimer::singleShot(0, this, &TMainWindow::firstPainted);
    }
    return handled;
}

void TMainWindow::ShutDown()
{
    // The data set belongs to a module, so the status bar must let go of it before the modules are
    // unloaded.
    loadStatus_->setDataSet(nullptr);
    // Detaching every page first also makes the removals below harmless: removing a tab can call
    // showPage for its neighbour, whose Activate then returns at once and whose dataSet is null.
    for (int i = 0; i < ui_->PageControl->count(); ++i)
        page(i)->Detach();
    shownPage_ = nullptr;
    // Runs while the pages still exist: the docked frames need their library's code to be
    // destroyed, so they must go before it does, not with the pages afterwards.
    console_.UnloadModules();
    while (ui_->PageControl->count() > 0) {
        // removeTab does not delete the page, so the pointer is taken first. Deleting comes after
        // the removal because showPage may still call Deactivate on this page while the tab goes.
        QWidget *gone = ui_->PageControl->widget(0);
        ui_->PageControl->removeTab(0);
        delete gone;
    }
}

void TMainWindow::openOptions()
{
    TOptionsDialog dialog(console_, settings_, this);
    dialog.exec();
}

void TMainWindow::runPrintWizard()
{
    // The wizard takes its title as a prefixed argument: a tab captioned Nalozi gives
    // "title:Nalozi".
    const QString title = ui_->PageControl->tabText(ui_->PageControl->currentIndex());
    console_.ExecuteWizard(_CMN_PRINT_WIZ_NAME, "title:" + title.toStdString());
}

} // namespace korvel::console
