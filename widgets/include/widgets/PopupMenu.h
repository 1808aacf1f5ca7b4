#pragma once
// A popup menu of actions, shown on a widget's context-menu request.

#include <QMenu>

#include "widgets/widgets_export.h"

namespace widgets {

class TAction;

class WIDGETS_EXPORT TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget *parent = nullptr);
    ~TPopupMenu() override;

    using QMenu::addAction;
    void addAction(TAction *action);
    // The menu pops up where the widget is right-clicked.
    void attachTo(QWidget *widget);
};

} // namespace widgets
