#include "ScreenUser.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "support/ModalScript.h"

namespace acceptance {
namespace {

// A window that stays on top longer than this is taken for a hang: the test fails and the
// window is closed, so that the suite always ends.
constexpr int kWatchTickMs = 500;
constexpr int kHangMs = 60000;

// The window that takes the user's input now: an open popup menu, else the top modal window.
QWidget *topWindow()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

std::string describe(const QWidget *window)
{
    std::string text = window->metaObject()->className();
    if (const auto *box = qobject_cast<const QMessageBox *>(window))
        text += " \"" + box->text().toStdString() + "\"";
    else if (!window->windowTitle().isEmpty())
        text += " \"" + window->windowTitle().toStdString() + "\"";
    return text;
}

// Closes a window the test could not finish with; a form's own close question is skipped.
void closeWindow(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->QDialog::done(QDialog::Rejected);
    else
        window->hide();
}

// Waits until the window is the active one, the keyboard's, as a window manager makes a window
// that opens or that the user returns to; asks for it when that does not come by itself.
void activate(QWidget *window)
{
    const auto active = [window] { return QApplication::activeWindow() == window; };
    if (QTest::qWaitFor(active, 200))
        return;
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor(active, 5000)) << describe(window) << " did not become active";
}

QString withoutAccelerator(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption.section(QLatin1Char('\t'), 0, 0);
}

} // namespace

// The order in which the windows were last shown, for the offscreen picture of the screen.
class TScreenUser::ShowOrder : public QObject {
public:
    ShowOrder() { qApp->installEventFilter(this); }
    ~ShowOrder() override { qApp->removeEventFilter(this); }

    std::vector<QWidget *> shown() const
    {
        std::vector<QWidget *> windows;
        for (const QPointer<QWidget> &w : order_)
            if (w && w->isWindow() && w->isVisible()) // a frame shown alone may be docked now
                windows.push_back(w);
        return windows;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow()) {
                std::erase_if(order_,
                              [widget](const QPointer<QWidget> &w) { return !w || w == widget; });
                order_.emplace_back(widget);
            }
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> order_;
};

TScreenUser::TScreenUser(const QString &folder)
    : folder_(folder), pauseMs_(qEnvironmentVariableIntValue("KORVEL_ACCEPTANCE_PAUSE_MS")),
      showOrder_(std::make_unique<ShowOrder>())
{
    QDir dir(folder_);
    dir.mkpath(QStringLiteral("."));
    for (const QString &old :
         dir.entryList({QStringLiteral("[0-9][0-9]-*.png"), QStringLiteral("*.pdf")}, QDir::Files))
        dir.remove(old);
    watchdog_.setInterval(kWatchTickMs);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] { watch(); });
    watchdog_.start();
}

TScreenUser::~TScreenUser() = default;

QString TScreenUser::file(const QString &name) const { return QDir(folder_).filePath(name); }

void TScreenUser::pause(int share) const
{
    if (pauseMs_ > 0)
        QTest::qWait(pauseMs_ / share);
}

void TScreenUser::idle() { testing_support::runIdle(20); }

void TScreenUser::step(const QString &name)
{
    pause(1);
    idle();
    const QString fileName =
        QStringLiteral("%1-%2.png").arg(++steps_, 2, 10, QLatin1Char('0')).arg(name);
    const QImage picture = screenPicture();
    EXPECT_FALSE(picture.isNull()) << "no picture of the screen for " << fileName.toStdString();
    EXPECT_TRUE(picture.save(file(fileName))) << file(fileName).toStdString();
    std::printf("[ step     ] %s\n", fileName.toUtf8().constData());
    std::fflush(stdout);
}

QImage TScreenUser::screenPicture() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return screen->grabWindow(0).toImage();
    QImage picture(screen->geometry().size(), QImage::Format_RGB32);
    picture.fill(QColor(0x3b, 0x42, 0x4c));
    QPainter painter(&picture);
    for (QWidget *window : showOrder_->shown())
        painter.drawPixmap(window->geometry().topLeft() - screen->geometry().topLeft(),
                           window->grab());
    return picture;
}

void TScreenUser::click(QWidget *control) { clickAt(control, control->rect().center()); }

void TScreenUser::clickAt(QWidget *control, const QPoint &at)
{
    pause(3);
    idle(); // a user clicks after the window went idle and updated its commands
    if (!control->isVisible() || !control->isEnabled())
        throw std::runtime_error(control->objectName().toStdString() + " cannot be clicked: " +
                                 (control->isVisible() ? "disabled" : "hidden"));
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
}

namespace {

QRect cellRect(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    if (!index.isValid())
        throw std::runtime_error("no cell " + std::to_string(row) + ", " + std::to_string(column));
    view->scrollTo(index);
    return view->visualRect(index);
}

} // namespace

void TScreenUser::clickCell(QAbstractItemView *view, int row, int column)
{
    pause(3);
    idle();
    const bool current = view->currentIndex() == view->model()->index(row, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellRect(view, row, column).center());
    // A click on the current cell opens its editor once no second click can follow; a user
    // who types at once loses the letters to the grid's keyboard search.
    if (current)
        QTest::qWait(QApplication::doubleClickInterval() + 50);
}

void TScreenUser::doubleClickCell(QAbstractItemView *view, int row, int column)
{
    pause(3);
    idle();
    const QPoint at = cellRect(view, row, column).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TScreenUser::rightClickCell(QAbstractItemView *view, int row, int column)
{
    pause(3);
    idle();
    const QPoint at = cellRect(view, row, column).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The window system follows a right click with a context-menu request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &request);
}

void TScreenUser::clickCellButton(QAbstractItemView *view, int row, int column)
{
    pause(3);
    idle();
    const QRect cell = cellRect(view, row, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.right() - 4, cell.center().y()));
}

void TScreenUser::chooseInMenu(QMenu &menu, const QString &caption)
{
    pause(3);
    for (QAction *item : menu.actions()) {
        if (item->isSeparator() || withoutAccelerator(item->text()) != caption)
            continue;
        if (!item->isEnabled())
            throw std::runtime_error("the menu item \"" + caption.toStdString() + "\" is disabled");
        const QPoint at = menu.actionGeometry(item).center();
        QTest::mouseMove(&menu, at);
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    throw std::runtime_error("the menu has no item \"" + caption.toStdString() + "\"");
}

QWidget *TScreenUser::keyboardTarget()
{
    // Keys go to an open popup, to its focused control where it has one.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr)
        throw std::runtime_error("no control has the keyboard focus");
    return focus;
}

void TScreenUser::type(const QString &text)
{
    pause(3);
    // The focus may move on the way: the first letter typed into a grid opens its cell editor.
    // The pace is kept between the letters, not by QTest's key delay, which waits between the
    // press and the release of a key, when the press may have freed the control.
    for (const QChar ch : text) {
        pause(10);
        QTest::sendKeyEvent(QTest::Click, keyboardTarget(), Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
    }
}

void TScreenUser::press(int key, Qt::KeyboardModifiers modifiers)
{
    pause(3);
    QTest::keyClick(keyboardTarget(), static_cast<Qt::Key>(key), modifiers);
}

void TScreenUser::retype(const QString &text)
{
    press(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

void TScreenUser::inWindows(const std::function<void()> &open, const std::vector<Window> &windows)
{
    // The windows open before are not the ones looked for, also when one comes back on top.
    std::vector<QPointer<QWidget>> before;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.emplace_back(w);
    const auto isNew = [&before](const QWidget *w) {
        return std::none_of(before.begin(), before.end(),
                            [w](const QPointer<QWidget> &b) { return b.data() == w; });
    };
    const QPointer<QWidget> returnTo = QApplication::activeWindow();
    std::size_t next = 0;
    bool failed = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *opened = topWindow();
        if (opened == nullptr || !opened->isVisible() || !isNew(opened))
            return;
        const Window &expected = windows[next];
        if (!opened->inherits(expected.className)) {
            if (qobject_cast<QDialog *>(opened) != nullptr) {
                look.stop();
                failed = true;
                ADD_FAILURE() << "instead of " << expected.className << " came "
                              << describe(opened);
                closeWindow(opened);
            }
            return;
        }
        look.stop();
        const QPointer<QWidget> guard(opened);
        if (opened->windowType() != Qt::Popup)
            activate(opened);
        pause(2);
        try {
            expected.act(*opened);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "in " << expected.className << ": " << e.what();
        }
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << describe(guard) << " was left open";
            closeWindow(guard);
        }
        if (++next < windows.size())
            look.start();
    });
    look.start();
    open();
    // A popup opens without an event loop of its own, so `open` may return before it is used.
    const QDeadlineTimer deadline(5000 + 4 * pauseMs_);
    while (next < windows.size() && !failed && !deadline.hasExpired())
        QTest::qWait(10);
    look.stop();
    for (std::size_t missing = next; missing < windows.size() && !failed; ++missing)
        ADD_FAILURE() << "no " << windows[missing].className << " opened";
    // As a window manager does, the window that was active before gets the focus back.
    if (returnTo && returnTo->isVisible())
        activate(returnTo);
}

void TScreenUser::watch()
{
    QWidget *window = topWindow();
    if (window != watchedWindow_.data()) {
        watchedWindow_ = window;
        watchedTicks_ = 0;
        return;
    }
    if (window == nullptr || ++watchedTicks_ * kWatchTickMs < kHangMs + 40 * pauseMs_)
        return;
    ADD_FAILURE() << describe(window) << " stayed open; it is closed so that the test ends";
    watchedTicks_ = 0;
    closeWindow(window);
}

} // namespace acceptance
