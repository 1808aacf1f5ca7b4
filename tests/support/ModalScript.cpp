#include "support/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

namespace testing_support {

ModalScript::ModalScript(std::function<void(QWidget &)> act)
    : shown_(QApplication::activeModalWidget()), act_(std::move(act))
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget *window = QApplication::activeModalWidget();
        if (window == nullptr || window == shown_.data() || !window->isVisible())
            return;
        timer_.stop();
        ran_ = true;
        windowClass_ = window->metaObject()->className();
        try {
            act_(*window);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the script stopped: " << e.what();
        }
        if (window == QApplication::activeModalWidget() && window->isVisible()) {
            ADD_FAILURE() << "the script left " << windowClass_ << " open";
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->QDialog::done(QDialog::Rejected);
        }
    });
    timer_.start();
}

ModalScript::~ModalScript() { timer_.stop(); }

void runIdle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // A window closed by a command that a test ran outside any event loop waits for the outer
    // loop to be freed; there is none here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testing_support
