#pragma once
// What the data grid and the key/value editor share: cells edited in place with a pick list
// or an ellipsis button, and key hooks that see the keys of the grid and of its cell editor.

#include <functional>

#include <QPersistentModelIndex>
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
    // The ellipsis button of the current cell was pressed, by the mouse or by the key of a
    // drop-down (F4, Alt+Down) in the cell or its editor.
    std::function<void()> onEditButtonClick;

    virtual CellEditor cellEditor(const QModelIndex &index) const = 0;
    // A key that changes the text arrived in the cell editor; false refuses the change.
    virtual bool beginCellEdit(const QModelIndex &index);
    // Presses the ellipsis button of a cell: commits an open editor, makes the cell current
    // and runs onEditButtonClick.
    void editButtonClick(const QModelIndex &index);
    // Writes the text of an open cell editor into its cell and closes the editor. False when
    // the cell refused a text (the refusal has been shown): its editor opens again on that
    // cell with the text as the user typed it.
    bool commitEditor();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The grid's own keys after the hooks; true when handled.
    virtual bool gridKey(QKeyEvent *event);

private:
    friend class CellDelegate;
    // True when a hook swallowed the key.
    bool keyHooksSwallow(QKeyEvent *event);
    // F4 or Alt+Down in a cell with an ellipsis button presses the button; true when it did.
    bool dropDownKey(QKeyEvent *event);
    void watchEditor(QWidget *editor);
    // The cell refused the text of its editor; the editor comes back with it when the event
    // loop next turns, so that what the user typed is not lost.
    void editRefused(const QModelIndex &index, const QString &text);
    void reopenRefused();

    const QKeyEvent *hookedEvent_ = nullptr; // already seen by the hooks on its way to the editor
    QPersistentModelIndex refusedIndex_;
    QString refusedText_;
};

} // namespace widgets
