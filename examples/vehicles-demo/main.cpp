// korvel-vehicles: the transport module's vehicle register over a console database.
//
//   korvel-vehicles [--database FILE]
//
// Without --database it opens the console's own SQLite file. A new file gets the console's
// schema and demo data, as the console gives it on its first start. The register runs inside
// the console's services: its employee chooser, date dialog and print wizard.

#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "app/Console.h"
#include "data/TransportDMUnit.h"
#include "modules/ConsoleModules.h"
#include "security/SecurityModule.h"
#include "shell/TransportRegistration.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/ErrorDisplay.h"

using namespace korvel::console;

namespace {

const char *const kUsage = "Upotreba: korvel-vehicles [--database DATOTEKA]\n";

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvel"));

    ConsoleSettings settings;
    settings.sqlitePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                              .filePath(QStringLiteral("korvel.db"))
                              .toStdString();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--database")) {
        settings.sqlitePath = arguments[1].toStdString();
    } else if (!arguments.isEmpty()) {
        std::cerr << kUsage;
        return 2;
    }

    const std::unique_ptr<korvel::IConsoleServices> services = CreateConsoleServices();
    korvel::SetConsoleServices(services.get());
    transport::TTransportDM dataModule;
    transport::TransportDM = &dataModule;
    const bool ran = widgets::RunGuarded([&] {
        korvel::IRef<TSecurityModule> security(new TSecurityModule(CreateConnection(settings), ""));
        korvel::IRef<TConsole> console(new TConsole(security, {}));
        security->Connect();
        dataModule.SetZConnection(security->GetConnection());
        dataModule.LoadOptions();
        transport::GlobalConsole = console;
        transport::VehicleManage();
        transport::GlobalConsole = nullptr;
        dataModule.VehicleZQ.close();
        dataModule.SetZConnection(nullptr);
    });
    transport::GlobalConsole = nullptr;
    transport::TransportDM = nullptr;
    korvel::SetConsoleServices(nullptr);
    return ran ? 0 : 1;
}
