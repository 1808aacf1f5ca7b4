// korvel-console: the console that loads the transport module.
//
//   korvel-console [--database FILE | --mariadb-host H --mariadb-port P --mariadb-database D
//                  --mariadb-user U [--password-file F]] [--user NAME] [--module PATH]...
//                  [--without employee,partner,...] [--exit-after-first-paint]

#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>

#include "app/Console.h"
#include "app/ConsoleSettings.h"
#include "app/MainWindow.h"
#include "app/SerbianLanguage.h"
#include "modules/ConsoleModules.h"
#include "security/DatabasePassword.h"
#include "security/SecurityModule.h"
#include "widgets/DatabaseWait.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

using namespace korvel::console;

int main(int argc, char **argv)
{
    // Before the password is in memory: no core dump of it, and nobody else reads the process.
    KeepProcessMemoryPrivate();
    QApplication app(argc, argv);
    // The window keeps painting while the database is slow to answer, and the user can stop
    // the wait.
    const widgets::TDatabaseWait databaseWait;
    QCoreApplication::setApplicationName(QStringLiteral("korvel"));
    InstallSerbianLanguage(app);
    // The desktop's menu entry and its icon in the icon theme, where the console is installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvel-console"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("korvel-console")));

    // The user's own settings lie over the firm's system-wide file; no other file counts.
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvel"),
                     QStringLiteral("korvel-console"));
    stored.setFallbacksEnabled(false);
    const QSettings systemStored(QString::fromStdString(SystemSettingsPath()),
                                 QSettings::IniFormat);
    // The windows keep their geometry in the settings file too.
    widgets::setGeometrySettings(&stored);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ConsoleSettings settings;
    try {
        settings = ParseConsoleSettings(
            QCoreApplication::arguments().mid(1), stored,
            QDir(dataFolder).filePath(QStringLiteral("korvel.db")).toStdString(), &systemStored);
    } catch (const SettingsError &e) {
        if (*e.what() != '\0')
            std::cerr << e.what() << "\n";
        std::cerr << ConsoleUsage;
        return 2;
    }

    std::unique_ptr<dataset::Connection> connection;
    try {
        // The per-user folders hold the database and settings: they are the user's alone.
        PrepareSettingsFile(stored);
        connection = CreateConnection(settings);
    } catch (const std::exception &e) {
        widgets::ShowError(e.what());
        return 1;
    }

    const std::unique_ptr<korvel::IConsoleServices> services = CreateConsoleServices();
    korvel::SetConsoleServices(services.get());
    int result = 0;
    {
        // The system's user without a row of its own chooses who signs in; Esc, like a refused
        // name, closes the main window and so ends the program.
        const TSignInChooser chooseSignIn = [](dataset::Connection &c, korvel::TUserDesc &user) {
            return ChooseUser(c, user, QStringLiteral("Prijava korisnika"));
        };
        korvel::IRef<TSecurityModule> security(
            new TSecurityModule(std::move(connection), settings.userName, chooseSignIn));
        korvel::IRef<TConsole> console(new TConsole(security, settings.withoutModules));
        TMainWindow window(*console, settings);
        if (settings.exitAfterFirstPaint)
            QObject::connect(&window, &TMainWindow::firstPainted, &app, &QApplication::quit);
        window.LoadModules(QCoreApplication::applicationDirPath());
        window.show();
        result = QApplication::exec();
        if (security->nameRefused())
            result = 1;
        // Every reference into the modules goes before their libraries, and the modules before
        // the console and its connection.
        window.ShutDown();
    }
    korvel::SetConsoleServices(nullptr);
    widgets::setGeometrySettings(nullptr);
    return result;
}
