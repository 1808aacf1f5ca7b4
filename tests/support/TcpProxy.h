#pragma once
// A TCP proxy on a free loopback port in front of a database server, for tests of what a client
// sees when the server stops answering or stops altogether, without touching the server that
// other tests share.

#include <atomic>
#include <thread>
#include <vector>

namespace testing_support {

class TcpProxy {
public:
    // Forwards every connection made to port() to the server's port on loopback.
    explicit TcpProxy(unsigned serverPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    unsigned port() const { return port_; }
    // While held, nothing is forwarded: the server seems to stand still, as one stopped by
    // SIGSTOP; its clients wait for an answer.
    void hold(bool held) { held_ = held; }
    // While muted, what the server sends is dropped and what the clients send still goes
    // through: a statement reaches the server, which does it, and its answer is lost on the way
    // back, as when the network fails between the two just then.
    void mute(bool muted) { muted_ = muted; }
    // While cut, the server seems stopped: the connections it had are closed and new ones are
    // refused. Uncut, it takes connections again on the same port. Returns once done.
    void cut(bool cut);

private:
    struct Pair {
        int client, server;
    };

    void listen();
    int connectToServer() const;
    // Moves what one side sent to the other (drops it when `drop`); false when the side closed.
    static bool forward(int from, int to, bool drop);
    void closeAll();
    void run();

    unsigned serverPort_;
    unsigned port_ = 0;
    int listener_ = -1; // -1 while cut
    std::vector<Pair> pairs_;
    std::atomic<bool> held_{false}, muted_{false}, cutWanted_{false}, cutDone_{false}, stop_{false};
    std::thread thread_;
};

} // namespace testing_support
