#pragma once
// The MariaDB password of the console and of korvel-demo, and keeping it out of what others of
// the machine may see: the password file is checked as opened, the environment variable goes
// once read, and the process makes no core dumps. Without Qt, so that both programs share it.

#include <stdexcept>
#include <string>

namespace korvel::console {

// A password file that cannot be used; the message is for the user and never holds the password.
class PasswordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The password: the first line of `passwordFile` (its line end left out), else the environment's
// KORVEL_DB_PASSWORD, else empty. The file is opened first and the open file checked, so that
// the file checked is the file read: it must be an ordinary file of the user running the
// program that nobody else may read or write; else PasswordError. KORVEL_DB_PASSWORD is removed
// from the environment in either case, so that no program started later inherits it.
std::string ReadDatabasePassword(const std::string &passwordFile);

// Makes the process keep its memory, and the password in it, to itself: no core dump, and
// /proc/<pid>/ readable by nobody but root.
void KeepProcessMemoryPrivate();

} // namespace korvel::console
