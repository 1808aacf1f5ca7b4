#pragma once
// A user at the screen of the real console: the mouse and the keyboard on the controls a user
// sees (a click where the control is drawn, keys to the control that has the focus), the
// windows that a command opens handled inside their own event loop, and a picture of the
// screen after each step. KORVEL_ACCEPTANCE_PAUSE_MS slows every action down so that a person
// can follow the walk on a real screen.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QAbstractItemView;
class QMenu;

namespace acceptance {

class TScreenUser {
public:
    // The pictures go into `folder`, which is made when missing; the pictures and PDFs of an
    // earlier walk there are removed first.
    explicit TScreenUser(const QString &folder);
    ~TScreenUser();
    TScreenUser(const TScreenUser &) = delete;
    TScreenUser &operator=(const TScreenUser &) = delete;

    const QString &folder() const { return folder_; }
    // A file of the walk's folder.
    QString file(const QString &name) const;

    // A step is done: the screen as it stands is saved as "NN-name.png".
    void step(const QString &name);

    // A left click in the middle of a control that is shown and enabled.
    void click(QWidget *control);
    // A left click at a point of a control (a tab, a menu title).
    void clickAt(QWidget *control, const QPoint &at);
    // Clicks on a cell of a table (the cell scrolled into view first).
    void clickCell(QAbstractItemView *view, int row, int column);
    void doubleClickCell(QAbstractItemView *view, int row, int column);
    void rightClickCell(QAbstractItemView *view, int row, int column);
    // Clicks the "…" button that the data grids draw at the right of the current cell.
    void clickCellButton(QAbstractItemView *view, int row, int column);
    // Clicks the menu item with that caption (the accelerator's "&" left out); it must be
    // enabled.
    void chooseInMenu(QMenu &menu, const QString &caption);
    // Types the text, letter by letter, into the control that has the keyboard focus.
    void type(const QString &text);
    // A key, with its modifiers, to the control that has the keyboard focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Selects all of the focused control's text and types the text over it.
    void retype(const QString &text);

    // One window that an action of the user opens, and what the user does in it.
    struct Window {
        const char *className;
        std::function<void(QWidget &)> act;
    };
    // The window of class `className` (W or a class derived from it), in which the user does
    // `act`.
    template <class W>
    static Window window(const std::function<void(W &)> &act,
                         const char *className = W::staticMetaObject.className())
    {
        return {className, [act](QWidget &opened) {
                    W *w = qobject_cast<W *>(&opened);
                    if (w == nullptr)
                        throw std::runtime_error(std::string(opened.metaObject()->className()) +
                                                 " is no " + W::staticMetaObject.className());
                    act(*w);
                }};
    }

    // Runs the windows' acts, each inside its window (a modal dialog or a popup) once it is
    // shown and active, in the order in which `open` opens them. The test fails when one of
    // them did not open, when another dialog opened instead (a message box is reported with
    // its text), or when an act left its window open (it is then closed).
    void inWindows(const std::function<void()> &open, const std::vector<Window> &windows);
    template <class W>
    void inWindow(const std::function<void()> &open, const std::function<void(W &)> &act,
                  const char *className = W::staticMetaObject.className())
    {
        inWindows(open, {window<W>(act, className)});
    }

    // Lets the event loop run until the windows are idle and their commands updated.
    void idle();
    // The whole screen: on a real display what it shows, offscreen the windows drawn in the
    // order they were shown.
    QImage screenPicture() const;

private:
    void pause(int share) const;
    QWidget *keyboardTarget();
    void watch();

    class ShowOrder;
    QString folder_;
    int pauseMs_ = 0;
    int steps_ = 0;
    std::unique_ptr<ShowOrder> showOrder_;
    QTimer watchdog_;
    QPointer<QWidget> watchedWindow_;
    int watchedTicks_ = 0;
};

// A control of a window by its name; throws when there is none, which ends the step.
template <class T = QWidget>
T *control(const QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (found == nullptr)
        throw std::runtime_error(std::string(window.metaObject()->className()) + " has no " + name);
    return found;
}

} // namespace acceptance
