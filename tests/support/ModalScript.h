#pragma once
// Acting inside the modal windows that a command opens: a script that runs in the next modal
// window once its loop runs, and an idle turn of the event loop that frees closed windows.

#include <functional>
#include <string>

#include <QPointer>
#include <QTimer>

class QWidget;

namespace testing_support {

// Runs `act` inside the next modal window once its loop runs: not in the one shown when the
// script was made, whose own loop runs while the next is being made (while its statements are
// answered). A window still open when `act` returns fails the test and is closed. Looks for
// windows while it lives.
class ModalScript {
public:
    explicit ModalScript(std::function<void(QWidget &)> act);
    ~ModalScript();
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    // Whether a modal window came and `act` ran in it.
    bool ran() const { return ran_; }
    // The class of the window it ran in.
    const std::string &windowClass() const { return windowClass_; }

private:
    QTimer timer_;
    QPointer<QWidget> shown_;
    std::function<void(QWidget &)> act_;
    bool ran_ = false;
    std::string windowClass_;
};

// Runs the event loop for a while, then frees the windows closed meanwhile.
void runIdle(int ms = 30);

} // namespace testing_support
