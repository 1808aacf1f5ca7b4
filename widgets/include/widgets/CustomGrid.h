#pragma once
// What the data grid and the key/value editor share: cells edited in place with a pick list
// or an ellipsis button, and key hooks that see the keys of the grid and of its cell editor.

#include <functional>

#include <QStringList>
#include <QTableView>

#include "widgets/widgets_export.h"

namespace widgets {

enum class CellButton { None, Ellipsis, PickList };

// How one cell is edited.
struct CellEditor {
    CellButton button = CellButton::None;
    QStringList pickList;
    int maxLength = 0; // characters; 0 = no limit
    bool readOnly = false;
};

class WIDGETS_EXPORT TCustomGrid : public QTableView {
    Q_OBJECT
public:
    explicit TCustomGrid(QWidget *parent = nullptr);
    ~TCustomGrid() override;

    // A key went down: set key to 0 to swallow it (the grid and its cell editor skip it).
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> onKeyDown;
    // A character was typed: set key to QChar() to swallow it.
    std::function<void(QChar &key)> onKeyPress;
    // The ellipsis button of the current cell was pressed.
    std::function<void()> onEditButtonClick;

    virtual CellEditor cellEditor(const QModelIndex &index) const = 0;
    // A key that changes the text arrived in the cell editor; false refuses the change.
    virtual bool beginCellEdit(const QModelIndex &index);
    // Presses the ellipsis button of a cell: commits an open editor, makes the cell current
    // and runs onEditButtonClick.
    void editButtonClick(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The grid's own keys after the hooks; true when handled.
    virtual bool gridKey(QKeyEvent *event);

private:
    friend class CellDelegate;
    // True when a hook swallowed the key.
    bool keyHooksSwallow(QKeyEvent *event);
    void watchEditor(QWidget *editor);

    const QKeyEvent *hookedEvent_ = nullptr; // already seen by the hooks on its way to the editor
};

} // namespace widgets
