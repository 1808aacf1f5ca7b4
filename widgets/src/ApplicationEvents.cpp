/*
 * Puts a callback in front of the application's event delivery, and turns wheel movement into
 * arrow keys. The filter sits on qApp from constructor to destructor, and a true answer from
 * onMessage stops the event. wheelToArrowKeys() answers the same way: true once it has consumed a
 * vertical wheel event.
 */
#include "widgets/ApplicationEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include "widgets/ErrorDisplay.h"

namespace widgets {

TApplicationEvents::TApplicationEvents(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents()
{
    // qApp is null once the application is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (!onMessage)
        return false;
    // Stays false if the callback fails before answering, so the event is delivered as usual.
    bool handled = false;
    RunGuarded([&] { handled = onMessage(watched, event); });
    return handled;
}

bool wheelToArrowKeys(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    // A fine-grained wheel sends parts of a notch; whole notches are counted as they add up.
    static int pending = 0;
    const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
    if (delta == 0)
        return false;
    pending += delta;
    QObject *target = QApplication::focusWidget();
    if (!target)
        target = receiver;
    // A notch is 120: three deltas of 50 make 150, which sends one key pair and keeps 30 pending.
    while (pending >= QWheelEvent::DefaultDeltasPerStep ||
           pending <= -QWheelEvent::DefaultDeltasPerStep) {
        const bool up = pending > 0;
        pending += up ? -QWheelEvent::DefaultDeltasPerStep : QWheelEvent::DefaultDeltasPerStep;
        const int key = up ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
    return true;
}

} // namespace widgets
