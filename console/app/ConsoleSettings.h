#pragma once
// What the console starts with: the database, the signed-in user, the module libraries and the
// console modules switched off. Each comes from the command line, else from the user's settings
// file (an ini file in the user's configuration folder), else from the machine's system-wide one
// (the same keys, kept by the firm's administrator), else from the default.
//
// The MariaDB password is read from a file (--password-file) or the environment
// (KORVEL_DB_PASSWORD) only when the connection is made (security/DatabasePassword.h); it is
// never taken from the command line or the settings file, and never shown.

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QStringList>

#include "dataset/Connection.h"
#include "dataset/MariaDb.h"

class QSettings;

namespace korvel::console {

// The console's own modules, as --without names them.
enum class ConsoleModuleKind { Security, Employee, Partner, Product, Warehouse, Document };

// A command line or a setting the console cannot start with; the message is for the user.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConsoleSettings {
    std::string sqlitePath;                          // used when mariaDb is empty
    std::optional<dataset::MariaDbSettings> mariaDb; // password stays empty here
    std::string passwordFile;
    std::string userName;                 // empty: the operating system's user
    std::vector<std::string> modulePaths; // empty: the transport module beside the program
    std::set<ConsoleModuleKind> withoutModules;
    bool exitAfterFirstPaint = false;

    // One line for the status bar and the options page: engine and place, never the password.
    std::string databaseDescription() const;
};

// The command line (without the program name) over the user's stored settings over the
// system-wide ones (`system`, when given): a key the user's file has wins, even when empty.
// `defaultSqlitePath` is used when none names a database. Throws SettingsError.
ConsoleSettings ParseConsoleSettings(const QStringList &arguments, QSettings &stored,
                                     const std::string &defaultSqlitePath,
                                     const QSettings *system = nullptr);

// The system-wide settings file: KORVEL_SYSTEM_SETTINGS when set, else
// /etc/korvel/korvel-console.ini.
std::string SystemSettingsPath();

// Creates the folders of `path` that are missing, readable by their owner alone (0700).
void CreatePrivateFolder(const std::string &path);

// Makes the settings file's missing folders (0700) and the file itself when it is missing,
// readable by its owner alone (0600), before anything is written into it; a file that exists
// keeps its rights. Throws SettingsError.
void PrepareSettingsFile(const QSettings &stored);

// The connection the settings name, not yet open, whose statements run on a thread of their own
// (dataset::ThreadedConnection), off the window's; the MariaDB password is read now
// (ReadDatabasePassword, which throws PasswordError). An SQLite file's missing folders are
// created as private folders.
std::unique_ptr<dataset::Connection> CreateConnection(const ConsoleSettings &settings);

// The usage text for --help and for a wrong command line.
extern const char *const ConsoleUsage;

} // namespace korvel::console
