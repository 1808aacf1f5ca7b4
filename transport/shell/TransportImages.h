#pragma once
// The module's pictures: its icon, and the images of the errand list's commands. Each is the
// desktop's icon of its freedesktop name (QIcon::fromTheme); where the desktop's theme has none,
// the Tango theme's, which the project installs; where that is missing too, a drawn picture.
// Every one has a 16 and a 32 pixel form, so that it stays sharp at twice the pixel density.

#include <QIcon>
#include <QImage>
#include <QList>

namespace transport {

// The module's one icon, what the tab of the console shows.
QIcon TransportModuleIcon();
// The module's icon as a 16 by 16 picture at the screen's pixel density.
QImage TransportModuleImage();
// The seven images of the errand list, by the positions that its actions name: 0 add, 1 edit,
// 2 delete, 3 open, 4 print, 5 options, 6 vehicles.
QList<QIcon> TransportErrandImages();

} // namespace transport
