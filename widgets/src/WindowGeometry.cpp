/*
 * Remembers window geometry, grid column widths, splitter positions and plain texts in a QSettings
 * object chosen by setGeometrySettings. Each Remember function first applies what was stored and
 * then attaches a Keeper, which writes the current state back whenever the widget is hidden.
 * Restored windows are fitted to the screen they are on, since the stored geometry may come from a
 * larger one. With no settings installed, nothing is read or written and windows take their
 * preferred size.
 */
#include "widgets/WindowGeometry.h"

#include <functional>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

#include "widgets/DBGrid.h"

namespace widgets {
namespace {

// QPointer turns null when the settings object is destroyed, so a widget hidden after that stores
// nothing instead of using a dead pointer.
QPointer<QSettings> &installed()
{
    static QPointer<QSettings> settings;
    return settings;
}

QString settingKey(const QString &key) { return QStringLiteral("windows/") + key; }

// Empty both when no settings are installed and when the key is missing; callers take either as
// nothing remembered.
QByteArray stored(const QString &key)
{
    QSettings *settings = installed();
    return settings ? settings->value(settingKey(key)).toByteArray() : QByteArray();
}

void store(const QString &key, const QByteArray &value)
{
    if (QSettings *settings = installed())
        settings->setValue(settingKey(key), value);
}

// The area a window's client rectangle may take on its screen.
QRect clientArea(const QWidget *window)
{
    // Window sizes here exclude the frame, so room for it is taken off the screen's area;
    // otherwise the title bar or borders could end up outside.
    const QScreen *screen = window->screen();
    // A null rectangle is invalid, which FitToArea takes as no limit.
    if (screen == nullptr)
        return {};
    return screen->availableGeometry().marginsRemoved(WindowFrameAllowance);
}

QSize minimumOf(const QWidget *window)
{
    return window->minimumSizeHint().expandedTo(window->minimumSize());
}

// Stores what `save` gives of the widget whenever the widget is hidden: closing its window,
// or switching away from its tab, hides it.
class Keeper : public QObject {
public:
    // The widget is its parent, so the filter and the widget pointer captured in save go away
    // together with the widget.
    Keeper(QWidget *widget, QString key, std::function<QByteArray()> save)
        : QObject(widget), widget_(widget), key_(std::move(key)), save_(std::move(save))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A minimized window is skipped, so its state does not replace the useful one stored
        // before. Returning false lets the event go on to the widget.
        if (watched == widget_ && event->type() == QEvent::Hide && !widget_->isMinimized())
            store(key_, save_());
        return false;
    }

private:
    QWidget *widget_;
    QString key_;
    std::function<QByteArray()> save_;
};

} // namespace

// Ownership stays with the caller; the previous object is returned so that it can be put back.
QSettings *setGeometrySettings(QSettings *settings)
{
    QSettings *previous = installed();
    installed() = settings;
    return previous;
}

QRect FitToArea(const QRect &wanted, QSize minimum, const QRect &available)
{
    if (!available.isValid())
        return wanted;
    // The area wins over the minimum. Wanted 1200x300 with a minimum of 400x350 in an area of
    // 1000x800 becomes 1000x300, then 1000x350.
    const QSize size =
        wanted.size().boundedTo(available.size()).expandedTo(minimum.boundedTo(available.size()));
    // Moves the rectangle without resizing it. In an area from x 0 to 999, a 200 wide window at x
    // 900 ends at 1099, so it moves left to x 800. Left and top are checked last, so the top left
    // corner stays inside.
    QRect fitted(wanted.topLeft(), size);
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

void FitToScreen(QWidget *window, QSize preferred)
{
    // Only the size: a window shown for the first time is placed by the window system (a
    // dialog over its parent).
    const QRect area = clientArea(window);
    window->resize(FitToArea(QRect(area.topLeft(), preferred), minimumOf(window), area).size());
}

void RememberGeometry(QWidget *window, const QString &key, QSize preferred)
{
    const QByteArray geometry = stored(key);
    // restoreGeometry returns false for data it can't read, and the window then falls back to its
    // preferred size.
    if (!geometry.isEmpty() && window->restoreGeometry(geometry)) {
        // A maximized window keeps the geometry it was restored with.
        if (!window->isMaximized())
            window->setGeometry(
                FitToArea(window->geometry(), minimumOf(window), clientArea(window)));
    } else {
        FitToScreen(window, preferred);
    }
    new Keeper(window, key, [window] { return window->saveGeometry(); });
}

// Unlike the geometry functions, this one and StoreText use the key as given, without the
// "windows/" prefix.
QString StoredText(const QString &key)
{
    QSettings *settings = installed();
    return settings ? settings->value(key).toString() : QString();
}

void StoreText(const QString &key, const QString &text)
{
    if (QSettings *settings = installed())
        settings->setValue(key, text);
}

void RememberColumnWidths(TDBGrid *grid, const QString &key)
{
    // "number=60;transportrelation=140": the widths by field, readable in the settings file.
    const QString kept = QString::fromUtf8(stored(key));
    for (const QString &entry : kept.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // From "number=60" come the field "number" and the width 60; an entry whose width is not a
        // positive number is skipped.
        const QString field = entry.section(QLatin1Char('='), 0, 0);
        bool number = false;
        const int width = entry.section(QLatin1Char('='), 1).toInt(&number);
        // Matching by field name rather than position keeps the widths right when columns are
        // reordered, and entries for absent fields do nothing.
        for (int c = 0; number && width > 0 && c < grid->columnCount(); ++c)
            if (QString::fromStdString(grid->column(c).fieldName) == field)
                grid->setColumnWidth(c, width);
    }
    // Columns without a positive width are left out, so the next load does not touch them.
    new Keeper(grid, key, [grid] {
        QStringList widths;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const TColumn &column = grid->column(c); column.width > 0)
                widths << QString::fromStdString(column.fieldName) + u'=' +
                              QString::number(column.width);
        return widths.join(QLatin1Char(';')).toUtf8();
    });
}

void RememberSplitter(QSplitter *splitter, const QString &key)
{
    const QByteArray state = stored(key);
    // With nothing stored, the splitter keeps the sizes it already has.
    if (!state.isEmpty())
        splitter->restoreState(state);
    new Keeper(splitter, key, [splitter] { return splitter->saveState(); });
}

} // namespace widgets
