#pragma once
// Paints and edits the cells of a TCustomGrid: a combo box for pick lists, a line edit
// otherwise, and an ellipsis button drawn at the right of the current cell.

#include <QStyledItemDelegate>

namespace widgets {

class TCustomGrid;

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(TCustomGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where the ellipsis button of a cell is drawn.
    static QRect buttonRect(const QRect &cell);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    TCustomGrid *grid_;
};

} // namespace widgets
