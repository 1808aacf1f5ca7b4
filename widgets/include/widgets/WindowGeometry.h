#pragma once
// Windows that remember where they were. A window's geometry, and a splitter's division, are
// kept in the settings the program installs (the console's settings file), each under a key of
// its own, and laid on again the next time. A window without a stored geometry takes its
// preferred size. Either way it is fitted into the available geometry of its screen: it never
// starts larger than the screen, nor partly off it.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include "widgets/widgets_export.h"

class QSettings;
class QSplitter;
class QWidget;

namespace widgets {

class TDBGrid;

// What a window's frame (title bar and borders) is taken to add around its client area before
// the window system has told, at scale 1.
inline constexpr QMargins WindowFrameAllowance{4, 30, 4, 4};

// Installs the settings that keep the geometry (nullptr: none; windows are then only fitted to
// the screen); answers the ones installed before. The settings must outlive the windows.
WIDGETS_EXPORT QSettings *setGeometrySettings(QSettings *settings);

// Section "windows" of the installed settings, key `key`: the window (a top-level widget)
// takes its stored geometry, or `preferred` (its size at scale 1), fitted to its screen, now;
// and stores its geometry whenever it is hidden, as closing does.
WIDGETS_EXPORT void RememberGeometry(QWidget *window, const QString &key, QSize preferred);

// The window takes its preferred size (at scale 1), fitted to its screen less the frame, and
// no smaller than its minimum size while the screen allows: a window that remembers nothing.
WIDGETS_EXPORT void FitToScreen(QWidget *window, QSize preferred);

// The splitter takes its stored division now and stores it whenever it is hidden (its window
// closed, or its tab left).
WIDGETS_EXPORT void RememberSplitter(QSplitter *splitter, const QString &key);

// The grid's columns take the widths stored for them now (by field name), and the grid stores
// the widths of its columns whenever it is hidden: those its user gave them, and the widths its
// columns were made with.
WIDGETS_EXPORT void RememberColumnWidths(TDBGrid *grid, const QString &key);

// What a window's user leaves in it beyond its geometry (the last search's keys): the text kept
// under `key` in the installed settings ("search/TransportNavigatorForm/number"), empty when
// there is none or no settings are installed; and keeping one.
WIDGETS_EXPORT QString StoredText(const QString &key);
WIDGETS_EXPORT void StoreText(const QString &key, const QString &text);

// Where a window lands on `available` (a screen's available geometry, less the frame): the
// wanted rectangle made no larger than the area, no smaller than `minimum` while the area
// allows, and moved inside the area.
WIDGETS_EXPORT QRect FitToArea(const QRect &wanted, QSize minimum, const QRect &available);

} // namespace widgets
