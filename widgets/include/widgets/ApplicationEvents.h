#pragma once
// An application-wide message hook: while it lives, every event that the application
// delivers passes its handler first.

#include <functional>

#include <QObject>

#include "widgets/widgets_export.h"

class QEvent;

namespace widgets {

class WIDGETS_EXPORT TApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit TApplicationEvents(QObject *parent = nullptr);
    ~TApplicationEvents() override;

    // Answers true when it handled the event, which then goes no further.
    std::function<bool(QObject *receiver, QEvent *event)> onMessage;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Turns a mouse-wheel turn into presses of the Up arrow key (wheel turned away from the user)
// or the Down arrow key, one per notch, sent to the widget that has the focus. Answers true
// when the event was such a turn and has been replaced.
WIDGETS_EXPORT bool wheelToArrowKeys(QObject *receiver, QEvent *event);

} // namespace widgets
