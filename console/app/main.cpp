// korvel-console: the console that loads the transport module.
//
//   korvel-console [--database FILE | --mariadb-host H --mariadb-port P --mariadb-database D
//                  --mariadb-user U [--password-file F]] [--user NAME] [--module PATH]...
//                  [--without employee,partner,...] [--exit-after-first-paint]

#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/Console.h"
#include "app/ConsoleSettings.h"
#include "app/MainWindow.h"
#include "app/SerbianLanguage.h"
#include "modules/ConsoleModules.h"
#include "security/SecurityModule.h"
#include "widgets/DatabaseWait.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

using namespace korvel::console;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The window keeps painting while the database is slow to answer, and the user can stop
    // the wait.
    const widgets::TDatabaseWait databaseWait;
    QCoreApplication::setApplicationName(QStringLiteral("korvel"));
    InstallSerbianLanguage(app);

    QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvel"),
                     QStringLiteral("korvel-console"));
    // The windows keep their geometry in the settings file too.
    widgets::setGeometrySettings(&stored);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ConsoleSettings settings;
    try {
        settings = ParseConsoleSettings(
            QCoreApplication::arguments().mid(1), stored,
            QDir(dataFolder).filePath(QStringLiteral("korvel.db")).toStdString());
    } catch (const SettingsError &e) {
        if (*e.what() != '\0')
            std::cerr << e.what() << "\n";
        std::cerr << ConsoleUsage;
        return 2;
    }

    std::unique_ptr<dataset::Connection> connection;
    try {
        // The per-user folders hold the database and settings: they are the user's alone.
        CreatePrivateFolder(QFileInfo(stored.fileName()).absolutePath().toStdString());
        connection = CreateConnection(settings);
    } catch (const std::exception &e) {
        widgets::ShowError(e.what());
        return 1;
    }

    const std::unique_ptr<korvel::IConsoleServices> services = CreateConsoleServices();
    korvel::SetConsoleServices(services.get());
    int result = 0;
    {
        // The system's user without a row of its own chooses who signs in; Esc ends the program
        // (once its event loop runs, since the first sign-in may come before it).
        const TSignInChooser chooseSignIn = [](dataset::Connection &c, korvel::TUserDesc &user) {
            if (ChooseUser(c, user, QStringLiteral("Prijava korisnika")))
                return true;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return false;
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
        // Every reference into the modules goes before their libraries, and the modules before
        // the console and its connection.
        window.ShutDown();
    }
    korvel::SetConsoleServices(nullptr);
    widgets::setGeometrySettings(nullptr);
    return result;
}
