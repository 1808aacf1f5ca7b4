/*
 * Creates, fills, reads and places the editors of grid cells, asking the grid's cellEditor() how
 * each cell is edited. createEditor() hands the new editor to the grid's watchEditor(), so that
 * the grid sees its keys first. setModelData() writes the text back and passes one the model
 * refuses to editRefused(). Painting, editor placement and the hit test share buttonRect(), so the
 * button reacts exactly where it is drawn.
 */
#include "CellDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/CustomGrid.h"

namespace widgets {

CellDelegate::CellDelegate(TCustomGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

QRect CellDelegate::buttonRect(const QRect &cell)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1: a cell at x 0, 100
    // wide and 24 high, has right() 99 and a button 20 wide from 80 to 99.
    const int w = std::min(cell.height(), 20);
    return {cell.right() - w + 1, cell.top(), w, cell.height()};
}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const CellEditor how = grid_->cellEditor(index);
    QWidget *editor;
    if (how.button == CellButton::PickList) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(!how.readOnly);
        combo->addItems(how.pickList);
        // Choosing from the list is a change of the cell, as typing is.
        connect(combo, &QComboBox::activated, this, [this, combo, index](int) {
            // The activated signal comes from the user's choice, not from setCurrentIndex(), so
            // filling the editor commits nothing. If the grid cannot start the edit, the choice is
            // not written.
            if (grid_->beginCellEdit(index))
                Q_EMIT const_cast<CellDelegate *>(this)->commitData(combo);
        });
        editor = combo;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setReadOnly(how.readOnly);
            if (how.maxLength > 0)
                line->setMaxLength(how.maxLength);
        }
    }
    grid_->watchEditor(editor);
    return editor;
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // A text missing from the list gives -1, which clears the selection; an editable combo box
        // still shows the text, a fixed one shows no choice.
        const int at = combo->findText(text);
        combo->setCurrentIndex(at);
        if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    // A cell that takes no input has nothing to write.
    if (!(index.flags() & Qt::ItemIsEditable))
        return;
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        text = combo->currentText();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        text = line->text();
    else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The refused text goes along because the editor may be gone by the time the grid returns to
    // the cell.
    if (!model->setData(index, text, Qt::EditRole))
        grid_->editRefused(index, text);
}

void CellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (grid_->cellEditor(index).button == CellButton::Ellipsis) {
        // Leave the button uncovered so that it can be pressed while typing.
        QRect r = editor->geometry();
        // The editor ends one pixel before the button: with the button from 80, its last column is
        // 79.
        r.setRight(buttonRect(option.rect).left() - 1);
        editor->setGeometry(r);
    }
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    // The cheap comparison comes first, so painting asks cellEditor() only for the current cell.
    const bool button =
        index == grid_->currentIndex() && grid_->cellEditor(index).button == CellButton::Ellipsis;
    if (!button) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    // The narrowed rectangle makes the text end before the button instead of running beneath it.
    text.rect.setRight(buttonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton face;
    face.rect = buttonRect(option.rect);
    face.text = QStringLiteral("…");
    face.state = QStyle::State_Enabled | QStyle::State_Raised;
    face.palette = option.palette;
    // The option may come without a widget; the application's style draws the button then.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &face, painter, option.widget);
}

bool CellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            grid_->cellEditor(index).button == CellButton::Ellipsis &&
            buttonRect(option.rect).contains(mouse->position().toPoint())) {
            grid_->editButtonClick(index);
            // Answering true ends the click here, so the view does not also open the cell's
            // editor.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace widgets
