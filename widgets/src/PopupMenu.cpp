/*
 * Builds a menu from actions and opens it at the point where an attached widget asks for its
 * context menu.
 */
#include "widgets/PopupMenu.h"

#include <QAbstractScrollArea>

#include "widgets/Actions.h"

namespace widgets {

TPopupMenu::TPopupMenu(QWidget *parent) : QMenu(parent) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::addAction(TAction *action) { QMenu::addAction(action->qaction()); }

void TPopupMenu::attachTo(QWidget *widget)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint &pos) {
        // A scroll area reports the point in its viewport.
        const auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        const QWidget *origin = area ? area->viewport() : widget;
        // Runs before popup(), so whatever it changes in the actions is already in place when the
        // menu appears.
        UpdateActions();
        popup(origin->mapToGlobal(pos));
    });
}

} // namespace widgets
