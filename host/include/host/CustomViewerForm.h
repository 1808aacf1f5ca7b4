#pragma once
// The console's base of a module's list frame: a toolbar of commands over a read-only data
// grid, whose last column takes the free width, the frame's actions with their images, and a
// popup menu on the grid. The frame's focus goes to the grid, which Tab and Shift+Tab leave. The
// base brings one command of its own, ColumnsVisibility, which shows or hides the grid's columns.
//
// A derived frame adds its columns to DBG, its actions to ActionList (images from ImageList,
// set with SetImages), their buttons to ActionTB and their items to PopupMenu, all in its
// constructor. EnableCommands then makes the commands usable wherever the frame is placed.

#include <memory>
#include <set>
#include <string>

#include <QIcon>
#include <QList>
#include <QWidget>

#include "host/host_export.h"
#include "widgets/Actions.h"
#include "widgets/PopupMenu.h"

class QToolBar;

namespace widgets {
class TDBGrid;
}

namespace Ui {
class CustomViewerForm;
}

namespace korvel {

class HOST_EXPORT TCustomViewerForm : public QWidget {
    Q_OBJECT
public:
    explicit TCustomViewerForm(QWidget *parent = nullptr);
    ~TCustomViewerForm() override;

private:
    std::unique_ptr<Ui::CustomViewerForm> ui;

public:
    QToolBar *const ActionTB;
    widgets::TDBGrid *const DBG;
    widgets::TActionList ActionList;
    QList<QIcon> ImageList;
    widgets::TPopupMenu PopupMenu;
    // Pops up a menu with a check per grid column; unchecking hides the column.
    widgets::TAction *const ColumnsVisibility;

    // Makes the frame's commands work inside whatever window holds the frame: their shortcuts
    // while the focus is in the frame, and every command enabled (idle updates still apply).
    virtual void EnableCommands();

    // Hides or shows the column at that position. A hidden column stays hidden when the grid's
    // dataset is reopened; the last visible column cannot be hidden.
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;

protected:
    // The grid's double click; the base does nothing. DBG->onDblClick runs it.
    virtual void DBGDblClick();

    // Makes these the images that the actions' image indexes refer to.
    void SetImages(QList<QIcon> images);

private:
    void ColumnsVisibilityExecute();
    void ApplyHiddenColumns();
    std::string ColumnKey(int column) const;

    std::set<std::string> FHiddenColumns; // by field name, so they survive a reopen
};

} // namespace korvel
