/*
 * Relays bytes between clients and a loopback server on one worker thread, which alone uses the
 * sockets while it runs. The constructor opens the listening socket before starting that thread,
 * so the port is known and a failed bind throws to the caller. The public switches only set
 * atomics that run() reads on its next turn; cut() also waits until the thread has closed or
 * reopened the sockets.
 */
#include "support/TcpProxy.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace testing_support {

TcpProxy::TcpProxy(unsigned serverPort) : serverPort_(serverPort)
{
    listen();
    thread_ = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy()
{
    stop_ = true;
    // closeAll() uses pairs_ and listener_ without a lock, so the thread must have ended first.
    thread_.join();
    closeAll();
}

void TcpProxy::cut(bool cut)
{
    cutWanted_ = cut;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The worker sets cutDone_ after closeAll() or listen(), so the change has taken effect when
    // this loop ends. Asking for the state already in force returns at once.
    while (cutDone_ != cut) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("proxy: the cut did not change");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// On the port the proxy had (any free one the first time); the address may be reused at once,
// so that the port comes back after a cut.
void TcpProxy::listen()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose the first time; getsockname() reads the choice back, and later
    // calls bind that same number.
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("proxy: no loopback port");
    port_ = ntohs(address.sin_port);
}

int TcpProxy::connectToServer() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TcpProxy::forward(int from, int to, bool drop)
{
    char buffer[16384];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    // Zero means the sender closed, a negative value that the read failed; either way run() closes
    // both sockets of the pair.
    if (n <= 0)
        return false;
    // The bytes have left the socket by now, so they are lost for good while the pair stays alive.
    if (drop)
        return true;
    for (ssize_t sent = 0; sent < n;) {
        // send() may take only part: if it accepts 10000 of 16384 bytes, the next turn sends the
        // other 6384. MSG_NOSIGNAL makes a closed peer an error here instead of a signal that ends
        // the process.
        const ssize_t w =
            ::send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        sent += w;
    }
    return true;
}

void TcpProxy::closeAll()
{
    for (const Pair &p : pairs_) {
        ::close(p.client);
        ::close(p.server);
    }
    pairs_.clear();
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

void TcpProxy::run()
{
    while (!stop_) {
        if (cutWanted_ != cutDone_) {
            if (cutWanted_)
                closeAll();
            else
                listen();
            cutDone_ = cutWanted_.load();
        }
        // Held connections stay open and unread, their bytes waiting in the kernel. A cut is
        // handled above, so it works while held too.
        if (held_ || listener_ < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Pair &p : pairs_) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // The 20 ms limit lets an idle proxy notice its switches. held_ is tested again because it
        // may have been set during the poll.
        if (::poll(fds.data(), fds.size(), 20) <= 0 || held_)
            continue;
        const std::size_t polled = pairs_.size();
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            const int server = connectToServer();
            if (client >= 0 && server >= 0) {
                pairs_.push_back({client, server});
            } else {
                ::close(client);
                ::close(server);
            }
        }
        std::vector<Pair> open;
        for (std::size_t i = 0; i < polled; ++i) {
            // Entry 0 is the listener, so pair 1 has its client at 3 and its server at 4.
            const pollfd &c = fds[1 + 2 * i], &s = fds[2 + 2 * i];
            const bool alive = (!(c.revents & (POLLIN | POLLHUP | POLLERR)) ||
                                forward(pairs_[i].client, pairs_[i].server, false)) &&
                               (!(s.revents & (POLLIN | POLLHUP | POLLERR)) ||
                                forward(pairs_[i].server, pairs_[i].client, muted_));
            if (alive) {
                open.push_back(pairs_[i]);
            } else {
                ::close(pairs_[i].client);
                ::close(pairs_[i].server);
            }
        }
        // A connection accepted above has no entry in fds yet and is kept as it is.
        open.insert(open.end(), pairs_.begin() + static_cast<std::ptrdiff_t>(polled), pairs_.end());
        pairs_ = std::move(open);
    }
}

} // namespace testing_support
