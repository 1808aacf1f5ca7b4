/*
 * Turns freedesktop icon names into pictures and hands them out as the module's icon, its image
 * and the list of command images. themed() first prepares a fallback, from the theme files that
 * tango() finds or else from drawn(), and then gives it to QIcon::fromTheme, which prefers the
 * desktop's own icon. The pictures are described by constant table rows, and nothing is cached
 * here, so each call goes through the lookup again.
 */
#include "shell/TransportImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace transport {
namespace {

// What a drawn picture shows, on a 16 by 16 grid.
enum class Glyph { Plus, Pencil, Cross, Folder, Printer, Gear, Truck, Sheet };

struct Picture {
    const char *name;    // the freedesktop icon name
    const char *context; // the theme folder that holds it
    Glyph glyph;
    // Laid out as 0xAARRGGBB. drawn() reads it with QColor::fromRgba, so the leading ff makes the
    // colour fully opaque.
    QRgb color;
};

constexpr Picture kModulePicture = {"x-office-document", "mimetypes", Glyph::Sheet, 0xff2e7d32};
// A row's position is its index in the list that TransportErrandImages() returns, so inserting or
// reordering rows gives the commands other pictures.
constexpr Picture kErrandPictures[] = {
    {"list-add", "actions", Glyph::Plus, 0xff2e7d32},
    {"document-properties", "actions", Glyph::Pencil, 0xff1565c0},
    {"edit-delete", "actions", Glyph::Cross, 0xffc62828},
    {"document-open", "actions", Glyph::Folder, 0xffef6c00},
    {"document-print", "actions", Glyph::Printer, 0xff455a64},
    {"preferences-system", "categories", Glyph::Gear, 0xff546e7a},
    {"x-office-address-book", "mimetypes", Glyph::Truck, 0xff6a1b9a},
};

// The theme's pixel sizes that we take, small to large.
constexpr int kThemeSizes[] = {16, 22, 24, 32};

// Expects a painter already scaled so that the picture spans 16 units. The pen is two units wide,
// which makes 2 pixels in the 16 pixel form and 4 in the 32 pixel one.
void drawGlyph(QPainter &p, Glyph glyph, const QColor &color)
{
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Plus:
        p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    case Glyph::Pencil:
        p.drawLine(QPointF(3, 13), QPointF(12, 4));
        p.drawLine(QPointF(10.5, 2.5), QPointF(13.5, 5.5));
        p.drawLine(QPointF(2.5, 13.5), QPointF(5, 13.5));
        break;
    case Glyph::Cross:
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Glyph::Folder:
        p.setBrush(color.lighter(160));
        p.drawRect(QRectF(2, 5, 12, 8));
        p.drawLine(QPointF(2, 5), QPointF(6, 3));
        break;
    case Glyph::Printer:
        p.drawRect(QRectF(2, 6, 12, 6));
        p.drawRect(QRectF(5, 2, 6, 4));
        p.drawRect(QRectF(5, 10, 6, 4));
        break;
    case Glyph::Gear:
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        // Four full lines through the centre, turned by 0, 45, 90 and 135 degrees, give eight
        // teeth. save() and restore() keep each turn from adding to the one before.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, -6.5), QPointF(0, 6.5));
            p.restore();
        }
        break;
    case Glyph::Truck:
        p.setBrush(color.lighter(160));
        p.drawRect(QRectF(1.5, 4, 8, 6.5));
        p.drawRect(QRectF(9.5, 6.5, 5, 4));
        p.setBrush(color);
        p.drawEllipse(QPointF(4.5, 12.5), 1.5, 1.5);
        p.drawEllipse(QPointF(11.5, 12.5), 1.5, 1.5);
        break;
    case Glyph::Sheet: {
        QPainterPath sheet;
        sheet.moveTo(3, 1.5);
        sheet.lineTo(10, 1.5);
        sheet.lineTo(13, 4.5);
        sheet.lineTo(13, 14.5);
        sheet.lineTo(3, 14.5);
        sheet.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        // A thinner pen than the outline's, since the text lines lie only 2.5 units apart.
        p.setPen(QPen(color, 1.0));
        for (double y : {6.5, 9.0, 11.5})
            p.drawLine(QPointF(5, y), QPointF(11, y));
        break;
    }
    }
}

// The picture drawn at each size of its own, not scaled from another.
QIcon drawn(const Picture &picture)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        drawGlyph(painter, picture.glyph, QColor::fromRgba(picture.color));
        // Painting has to end before the icon takes the pixmap, because a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The picture's files in the installed Tango theme; a null icon when there are none.
QIcon tango(const Picture &picture)
{
    QIcon icon;
    for (const int size : kThemeSizes) {
        const QString file = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("icons/Tango/%1x%1/%2/%3.png")
                .arg(size)
                .arg(QLatin1String(picture.context), QLatin1String(picture.name)));
        // A size without a file is skipped, so the icon stays null only when the lookup fails for
        // all the sizes; themed() tests for that.
        if (!file.isEmpty())
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

QIcon themed(const Picture &picture)
{
    QIcon fallback = tango(picture);
    if (fallback.isNull())
        fallback = drawn(picture);
    return QIcon::fromTheme(QLatin1String(picture.name), fallback);
}

} // namespace

QIcon TransportModuleIcon() { return themed(kModulePicture); }

QImage TransportModuleImage()
{
    // Without an application object the ratio falls back to 1. At a ratio of 2 the 16 by 16
    // request is served with up to 32 by 32 pixels.
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    return TransportModuleIcon().pixmap(QSize(16, 16), ratio).toImage();
}

QList<QIcon> TransportErrandImages()
{
    QList<QIcon> images;
    for (const Picture &picture : kErrandPictures)
        images.append(themed(picture));
    return images;
}

} // namespace transport
