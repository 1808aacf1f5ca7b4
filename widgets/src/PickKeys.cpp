/*
 * Gives controls keys that open a pick list or clear the value. SetPickKeys attaches an event
 * filter to each control; the filter recognises the key, claims it ahead of window shortcuts and
 * runs the matching callback through RunGuarded.
 */
#include "widgets/PickKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "widgets/ErrorDisplay.h"

namespace widgets {
namespace {

bool isClearKey(const QKeyEvent *event)
{
    // Keys of the numeric pad carry KeypadModifier; dropping it makes them count like the main
    // ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier &&
           (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace);
}

// Watches the keys of one control; it lives as long as the control.
class PickKeysFilter : public QObject {
public:
    PickKeysFilter(QWidget *control, std::function<void()> open, std::function<void()> clear)
        : QObject(control), open_(std::move(open)), clear_(std::move(clear))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride ahead of the key press to ask whether the control wants the
        // key; accepting it makes the key arrive as an ordinary KeyPress.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Without a clear callback, Delete and Backspace stay with the control and edit as usual.
        const std::function<void()> *run = isDropDownKey(key)          ? &open_
                                           : clear_ && isClearKey(key) ? &clear_
                                                                       : nullptr;
        if (run == nullptr)
            return QObject::eventFilter(watched, event);
        // The key is the field's: no shortcut of the window takes it first.
        event->accept();
        // Both events can come for one press, so the callback runs on KeyPress alone.
        if (event->type() == QEvent::KeyPress)
            RunGuarded(*run);
        return true;
    }

private:
    std::function<void()> open_;
    std::function<void()> clear_;
};

} // namespace

bool isDropDownKey(const QKeyEvent *event)
{
    // The modifiers must match exactly: Alt+F4, for instance, is not taken.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
           (event->key() == Qt::Key_Down && mods == Qt::AltModifier);
}

void SetPickKeys(std::initializer_list<QWidget *> controls, const std::function<void()> &open,
                 const std::function<void()> &clear)
{
    // The control owns its filter, which holds its own copies of the callbacks. A second call adds
    // another filter rather than replacing the first.
    for (QWidget *control : controls)
        new PickKeysFilter(control, open, clear);
}

} // namespace widgets
