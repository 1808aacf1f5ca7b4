#pragma once
// The console's main window: one tab for every loaded module, captioned with its name and
// icon; the menu "&Konzola" with the options dialog, the print wizard for the active grid and
// exit; the menu "&Usluge" with the console's own calls of the transport module's services
// (pick an errand, an errand by id, the number of a new errand, pick a vehicle); the status bar
// with the database, what went wrong at start-up, and the rows of the shown tab's main data set
// while they come in (with a way to stop them). The window and each tab's splitter remember
// their geometry. A sign-in that ends without a user hides the modules and closes the window.

#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/ConsoleSettings.h"

class QTabWidget;

namespace Ui {
class TMainWindow;
}

namespace widgets {
class TActionList;
class TLoadStatus;
} // namespace widgets

namespace korvel::console {

class TConsole;
class TSnapinPage;

// The file name of the transport module, looked for beside the program (a build tree), else in
// the installed module folder.
inline constexpr const char *TransportLibraryName = "libtransport.so";
// The installed console's module folder, relative to the program's: the console's own folder
// under lib/ beside bin/.
extern const char *const InstalledModuleFolder;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    TMainWindow(TConsole &console, ConsoleSettings settings, QWidget *parent = nullptr);
    ~TMainWindow() override; // ShutDown()

    // Loads the libraries the settings name, or the transport module in `programFolder` or in
    // the installed module folder beside it when they name none; one tab for each. A library
    // that fails shows an error box; a transport module missing from both is only said in the
    // status bar.
    void LoadModules(const QString &programFolder);
    // Hides the shown tab, unloads every module and removes their tabs.
    void ShutDown();

    QTabWidget *tabs() const;
    TSnapinPage *page(int index) const;
    widgets::TActionList *actions() const { return actions_; }
    QString statusText() const;
    // The rows of the shown tab's main data set that have come in while it loads.
    widgets::TLoadStatus *loadStatus() const { return loadStatus_; }

Q_SIGNALS:
    // Once, right after the window's first paint.
    void firstPainted();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addServiceCommands();
    void loadModule(const std::string &path);
    void showPage(int index);
    void openOptions();
    void runPrintWizard();

    std::unique_ptr<Ui::TMainWindow> ui_;
    TConsole &console_;
    ConsoleSettings settings_;
    widgets::TActionList *actions_;
    widgets::TLoadStatus *loadStatus_;
    TSnapinPage *shownPage_ = nullptr;
    bool painted_ = false;
};

} // namespace korvel::console
