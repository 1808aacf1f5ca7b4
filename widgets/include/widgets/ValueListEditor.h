#pragma once
// The key/value editor of search panes: one row per key, the key column shows the key's
// caption, the value cell is typed, picked from a list or filled through an ellipsis button.
// Tab and Shift+Tab walk down and up the values and leave the editor after the last one and
// before the first, as they leave any other control of a window.

#include <QStringList>

#include "widgets/CustomGrid.h"
#include "widgets/widgets_export.h"

class QStandardItemModel;

namespace widgets {

struct ItemProp {
    QString keyCaption; // shown instead of the key; the key itself when empty
    CellButton editStyle = CellButton::None;
    QStringList pickList; // for CellButton::PickList
    bool readOnly = false;
};

class WIDGETS_EXPORT TValueListEditor : public TCustomGrid {
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent = nullptr);
    ~TValueListEditor() override;

    void setTitleCaptions(const QString &key, const QString &value);
    // Adds a row at the end; answers its position.
    int insertRow(const QString &key, const QString &value = {});
    int rowCount() const;
    QString key(int row) const;
    int findRow(const QString &key) const; // -1 when unknown

    QString value(int row) const;
    void setValue(int row, const QString &value);
    QString values(const QString &key) const;
    void setValues(const QString &key, const QString &value);

    const ItemProp &itemProps(const QString &key) const;
    void setItemProps(const QString &key, ItemProp props);

    // The current row, -1 when none.
    int row() const;
    void setRow(int row);

    CellEditor cellEditor(const QModelIndex &index) const override;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QStandardItemModel *model_;
    std::vector<ItemProp> props_; // per row
};

} // namespace widgets
