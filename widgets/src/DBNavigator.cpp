/*
 * Shows a row of tool buttons that move through, edit and refresh the dataset reached through a
 * data link. Events from the link and clicks both lead to updateButtons, which works out every
 * button's enabled state anew from the dataset, so no state is kept here that could go stale. A
 * click passes through btnClick, which calls the optional beforeAction hook and then the matching
 * dataset method, both under RunGuarded. The icons are drawn by an icon engine and made again when
 * the palette changes. The constructor fills buttons_ from one table before anything looks a
 * button up.
 */
#include "widgets/DBNavigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"

namespace widgets {

// Turns dataset events into a refresh of the buttons. The navigator owns its link, so the
// reference back to it stays valid for as long as the link exists.
class TDBNavigator::Link : public dataset::DataLink {
public:
    explicit Link(TDBNavigator &owner) : owner_(owner) {}

protected:
    void activeChanged() override { owner_.updateButtons(); }
    void editingChanged() override { owner_.updateButtons(); }
    void dataSetChanged() override { owner_.updateButtons(); }
    void dataSetScrolled() override { owner_.updateButtons(); }

private:
    TDBNavigator &owner_;
};

namespace {

struct ButtonInfo {
    NavButton which;
    const char *hint;
};

// The order here is the order on screen. The constructor and paintGlyphs both walk this table, so
// a button left out of it has no entry in buttons_ for the other methods to find.
const ButtonInfo allButtons[] = {
    {NavButton::First, "Prvi zapis"},     {NavButton::Prior, "Prethodni zapis"},
    {NavButton::Next, "Sledeći zapis"},   {NavButton::Last, "Poslednji zapis"},
    {NavButton::Insert, "Dodaj zapis"},   {NavButton::Delete, "Izbriši zapis"},
    {NavButton::Edit, "Izmeni zapis"},    {NavButton::Post, "Sačuvaj izmene"},
    {NavButton::Cancel, "Otkaži izmene"}, {NavButton::Refresh, "Osveži podatke"},
};

// The buttons' pictures, drawn rather than shipped: arrows, plus, minus, pencil, tick, cross,
// as lines on a grid of 16 by 16. The engine paints them at whatever size and pixel ratio they
// are asked for, so they stay sharp at any scale, in the ink it was given for enabled and for
// disabled buttons.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(NavButton which, QColor ink, QColor disabledInk)
        : which_(which), ink_(std::move(ink)), disabledInk_(std::move(disabledInk))
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Moving before scaling keeps the offset in the painter's own units. In a 32 by 32
        // rectangle the scale is 2, so grid point (8, 3) lands 16 right of and 6 below its corner.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        // Only the disabled mode has its own ink; the active and selected modes look like the
        // normal one.
        draw(*painter, mode == QIcon::Disabled ? disabledInk_ : ink_);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, so it is cleared before the glyph is drawn over
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // Asked for a size already multiplied by the device's pixel ratio: drawn at that size.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }

    // The members are plain values, so the copy constructor gives an independent engine, which the
    // caller then owns.
    QIconEngine *clone() const override { return new GlyphEngine(*this); }

private:
    void draw(QPainter &p, const QColor &ink) const
    {
        // The width is in grid units and scales with the glyph: 2 becomes 4 pixels at 32 by 32.
        // Round caps add 1 unit at each end, so a line from 3 to 13 covers 2 to 14, still inside
        // the grid.
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(ink);
        // x is the left edge whichever way the triangle points; it is 6 wide. For First, x = 6
        // puts the tip at 6 and the base at 12, clear of the bar at 3.
        auto triangle = [&p](bool left, qreal x) {
            const QPolygonF t = left ? QPolygonF{{x + 6, 3}, {x + 6, 13}, {x, 8}}
                                     : QPolygonF{{x, 3}, {x, 13}, {x + 6, 8}};
            p.drawPolygon(t);
        };
        switch (which_) {
        case NavButton::First:
            p.drawLine(QPointF(3, 3), QPointF(3, 13));
            triangle(true, 6);
            break;
        case NavButton::Prior: triangle(true, 5); break;
        case NavButton::Next: triangle(false, 5); break;
        case NavButton::Last:
            triangle(false, 4);
            p.drawLine(QPointF(13, 3), QPointF(13, 13));
            break;
        case NavButton::Insert:
            p.drawLine(QPointF(8, 3), QPointF(8, 13));
            p.drawLine(QPointF(3, 8), QPointF(13, 8));
            break;
        case NavButton::Delete: p.drawLine(QPointF(3, 8), QPointF(13, 8)); break;
        case NavButton::Edit:
            p.drawLine(QPointF(4, 12), QPointF(12, 4));
            p.drawLine(QPointF(3, 13), QPointF(5, 13));
            break;
        case NavButton::Post:
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF{{3, 8}, {7, 12}, {13, 4}});
            break;
        case NavButton::Cancel:
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case NavButton::Refresh: {
            // drawPath fills with the current brush, which would turn the open arc into a solid
            // shape.
            p.setBrush(Qt::NoBrush);
            QPainterPath arc;
            arc.arcMoveTo(3, 3, 10, 10, 60);
            // Angles are in degrees, counter-clockwise from three o'clock. The arc starts at 60
            // and sweeps 270 to end at 330, leaving a gap of 90 on the right of a circle of radius
            // 5 around (8, 8).
            arc.arcTo(3, 3, 10, 10, 60, 270);
            p.drawPath(arc);
            break;
        }
        }
    }

    NavButton which_;
    QColor ink_;
    QColor disabledInk_;
};

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent), link_(std::make_unique<Link>(*this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonInfo &info : allButtons) {
        // The navigator owns the button as its Qt parent; buttons_ only keeps a pointer for
        // lookup.
        auto *b = new QToolButton(this);
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setMinimumSize(25, 25);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, which = info.which] { btnClick(which); });
        buttons_[info.which] = b;
    }
    // Takes up the spare width, so the buttons stay together at the start of the row.
    layout->addStretch();
    // This and updateButtons look buttons up by key, so both must follow the loop that fills the
    // map.
    paintGlyphs();
    updateButtons();
}

// Defined here because destroying the unique_ptr needs the complete Link class.
TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::setDataSource(dataset::DataSource *source) { link_->setDataSource(source); }
dataset::DataSource *TDBNavigator::dataSource() const { return link_->dataSource(); }

// The list is the whole set to show: a button not in it is hidden, and an empty list hides them
// all. Its order and any duplicates have no effect.
void TDBNavigator::setVisibleButtons(const std::vector<NavButton> &buttons)
{
    for (auto &[which, b] : buttons_)
        b->setVisible(std::find(buttons.begin(), buttons.end(), which) != buttons.end());
}

void TDBNavigator::setFlat(bool flat)
{
    for (auto &[which, b] : buttons_)
        b->setAutoRaise(flat);
}

// at() can be used in a const method, where a map's operator[] cannot, and it throws for a value
// that has no button.
QToolButton *TDBNavigator::button(NavButton which) const { return buttons_.at(which); }

void TDBNavigator::paintGlyphs()
{
    // The colours are copied into each engine, so existing icons do not follow a later palette;
    // changeEvent calls this again for that. Each QIcon takes ownership of its engine.
    const QPalette &p = palette();
    for (const ButtonInfo &info : allButtons)
        buttons_[info.which]->setIcon(
            QIcon(new GlyphEngine(info.which, p.color(QPalette::Active, QPalette::ButtonText),
                                  p.color(QPalette::Disabled, QPalette::ButtonText))));
}

void TDBNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new palette (a dark or high-contrast theme) draws the glyphs in its ink.
    if (event->type() == QEvent::PaletteChange)
        paintGlyphs();
}

void TDBNavigator::updateButtons()
{
    // Without an active dataset q is null, and as every condition below tests it first, all the
    // buttons go off.
    const dataset::Query *q = link_->active() ? link_->dataSet() : nullptr;
    const bool editing = q && (q->state() == dataset::DataSetState::Edit ||
                               q->state() == dataset::DataSetState::Insert);
    const bool hasRows = q && !q->isEmpty();
    const auto enable = [this](NavButton which, bool on) { buttons_[which]->setEnabled(on); };
    enable(NavButton::First, q && !q->bof());
    enable(NavButton::Prior, q && !q->bof());
    enable(NavButton::Next, q && !q->eof());
    enable(NavButton::Last, q && !q->eof());
    enable(NavButton::Insert, q != nullptr);
    enable(NavButton::Delete, hasRows);
    // Edit is the opposite of Post and Cancel while a dataset is active: in the Insert state those
    // two are on and Edit is off.
    enable(NavButton::Edit, q && !editing);
    enable(NavButton::Post, editing);
    enable(NavButton::Cancel, editing);
    enable(NavButton::Refresh, q != nullptr);
}

void TDBNavigator::btnClick(NavButton which)
{
    dataset::Query *q = link_->active() ? link_->dataSet() : nullptr;
    if (!q)
        return;
    RunGuarded([&] {
        // Runs inside the guard and ahead of the action, so a hook that throws leaves the dataset
        // method uncalled.
        if (beforeAction)
            beforeAction(which);
        switch (which) {
        case NavButton::First: q->first(); break;
        case NavButton::Prior: q->prior(); break;
        case NavButton::Next: q->next(); break;
        case NavButton::Last: q->last(); break;
        case NavButton::Insert: q->insert(); break;
        case NavButton::Delete:
            // With confirmation turned off the question is never asked; a refusal leaves the
            // record alone.
            if (!confirmDelete_ || ConfirmDestructive("Izbrisati zapis?"))
                q->deleteRecord();
            break;
        case NavButton::Edit: q->edit(); break;
        case NavButton::Post: q->post(); break;
        case NavButton::Cancel: q->cancel(); break;
        case NavButton::Refresh: q->refresh(); break;
        }
    });
    // bof and eof change without an event of their own (first on the first row, next on the last).
    updateButtons();
}

} // namespace widgets
