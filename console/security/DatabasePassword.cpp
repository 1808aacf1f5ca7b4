#include "security/DatabasePassword.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace korvel::console {
namespace {

// Closes the descriptor when it goes.
struct Descriptor {
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

// The first line of the open file, without its line end.
std::string firstLine(int fd, const std::string &path)
{
    std::string line;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
            throw PasswordError("Datoteka sa lozinkom se ne može pročitati: " + path + ".");
        line.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 || line.find('\n') != std::string::npos)
            break;
    }
    line.erase(std::min(line.find('\n'), line.size()));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::string ReadDatabasePassword(const std::string &passwordFile)
{
    std::string password;
    if (passwordFile.empty()) {
        if (const char *fromEnvironment = std::getenv("KORVEL_DB_PASSWORD"))
            password = fromEnvironment;
    }
    ::unsetenv("KORVEL_DB_PASSWORD");
    if (passwordFile.empty())
        return password;
    // Not blocking on a pipe that someone put in its place; such a file is refused below.
    const Descriptor file(
        ::open(passwordFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        throw PasswordError("Datoteka sa lozinkom se ne može otvoriti: " + passwordFile + ".");
    if (!S_ISREG(info.st_mode))
        throw PasswordError("Datoteka sa lozinkom " + passwordFile +
                            " nije obična datoteka, pa se ne čita.");
    // A password in another user's file, or one that other users can read or write, is no
    // secret of ours.
    if (info.st_uid != ::geteuid())
        throw PasswordError("Datoteka sa lozinkom " + passwordFile +
                            " pripada drugom korisniku, pa se ne čita. Lozinku čuvajte u svojoj "
                            "datoteci, dostupnoj samo vama (chmod 600).");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw PasswordError("Datoteka sa lozinkom " + passwordFile +
                            " je dostupna i drugim korisnicima, pa se ne čita. Ograničite je na "
                            "vlasnika (chmod 600 " +
                            passwordFile + ").");
    return firstLine(file.fd, passwordFile);
}

void KeepProcessMemoryPrivate() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

} // namespace korvel::console
