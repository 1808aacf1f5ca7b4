/*
 * A two-column grid of keys and values in which only the values are edited. The model holds the
 * texts, while props_ holds one ItemProp per row at the same index, so both must grow together.
 * Access by key goes through findRow to a row number, and cellEditor turns the row's properties
 * into the kind of editor the base grid opens. The cursor handling keeps the current cell in the
 * value column and lets Tab leave the control at either end.
 */
#include "widgets/ValueListEditor.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace widgets {

TValueListEditor::TValueListEditor(QWidget *parent)
    : TCustomGrid(parent), model_(new QStandardItemModel(0, 2, this))
{
    setModel(model_);
    setTitleCaptions(QStringLiteral("Ključ"), QStringLiteral("Vrednost"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: the height of the font plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
}

TValueListEditor::~TValueListEditor() = default;

void TValueListEditor::setTitleCaptions(const QString &key, const QString &value)
{
    model_->setHorizontalHeaderLabels({key, value});
}

int TValueListEditor::insertRow(const QString &key, const QString &value)
{
    auto *keyItem = new QStandardItem(key);
    // The real key is kept apart from the displayed text, because setItemProps may replace that
    // text with a caption; key() and findRow read this role.
    keyItem->setData(key, Qt::UserRole);
    keyItem->setFlags(Qt::ItemIsEnabled);
    auto *valueItem = new QStandardItem(value);
    valueItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    model_->appendRow({keyItem, valueItem});
    // Keeps props_ in step with the model: a row added without its entry would shift the
    // properties of later rows.
    props_.emplace_back();
    return model_->rowCount() - 1;
}

int TValueListEditor::rowCount() const { return model_->rowCount(); }

QString TValueListEditor::key(int row) const
{
    const QStandardItem *item = model_->item(row, 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Compares exactly, case included, and returns the first match. insertRow does not reject
// duplicates, so a later row with the same key can be reached only by its number.
int TValueListEditor::findRow(const QString &key) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (this->key(r) == key)
            return r;
    return -1;
}

QString TValueListEditor::value(int row) const
{
    // The model gives null for a row out of range, so -1 from findRow ends as an empty string;
    // values() relies on this for unknown keys.
    const QStandardItem *item = model_->item(row, 1);
    return item ? item->text() : QString();
}

void TValueListEditor::setValue(int row, const QString &value)
{
    if (QStandardItem *item = model_->item(row, 1))
        item->setText(value);
}

QString TValueListEditor::values(const QString &key) const { return value(findRow(key)); }

void TValueListEditor::setValues(const QString &key, const QString &value)
{
    const int r = findRow(key);
    if (r >= 0)
        setValue(r, value);
    else
        insertRow(key, value);
}

const ItemProp &TValueListEditor::itemProps(const QString &key) const
{
    // One shared default object, so that a reference can be returned for an unknown key as well.
    static const ItemProp none;
    const int r = findRow(key);
    return r >= 0 ? props_[static_cast<std::size_t>(r)] : none;
}

void TValueListEditor::setItemProps(const QString &key, ItemProp props)
{
    const int r = findRow(key);
    if (r < 0)
        return;
    // Must come before the move below, which empties props. An empty caption brings the key itself
    // back as the text.
    model_->item(r, 0)->setText(props.keyCaption.isEmpty() ? key : props.keyCaption);
    props_[static_cast<std::size_t>(r)] = std::move(props);
    // The properties live outside the model, which therefore signals no change for the value cell;
    // the repaint is asked for here.
    update(model_->index(r, 1));
}

int TValueListEditor::row() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void TValueListEditor::setRow(int row) { setCurrentIndex(model_->index(row, 1)); }

CellEditor TValueListEditor::cellEditor(const QModelIndex &index) const
{
    CellEditor how;
    // The key column and rows without properties get the default editor settings.
    if (index.column() != 1 || index.row() < 0 || index.row() >= static_cast<int>(props_.size()))
        return how;
    const ItemProp &p = props_[static_cast<std::size_t>(index.row())];
    how.button = p.editStyle;
    how.pickList = p.pickList;
    how.readOnly = p.readOnly;
    return how;
}

QModelIndex TValueListEditor::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab goes from value to value; past the last or the first it leaves the editor (no cell
    // to move to), where the view would wrap around.
    const int r = row();
    // With 3 rows, Tab goes from row 0 to 1 to 2 and then yields no cell; with no current cell
    // row() is -1, so Tab enters row 0.
    if (cursorAction == MoveNext)
        return r + 1 < rowCount() ? model_->index(r + 1, 1) : QModelIndex();
    if (cursorAction == MovePrevious)
        return r > 0 ? model_->index(r - 1, 1) : QModelIndex();
    return TCustomGrid::moveCursor(cursorAction, modifiers);
}

void TValueListEditor::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in the last value being typed, or Shift+Tab in the first, leaves the editor too.
    const bool leaves = (hint == QAbstractItemDelegate::EditNextItem && row() + 1 >= rowCount()) ||
                        (hint == QAbstractItemDelegate::EditPreviousItem && row() <= 0);
    // The base call may move the current cell, so whether to leave has to be worked out before it.
    TCustomGrid::closeEditor(editor, hint);
    if (leaves)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

// Moving the cursor calls this method again, now with column 1, so the correction happens once and
// the recursion ends.
void TValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TCustomGrid::currentChanged(current, previous);
    // Keys are not edited: the cursor stands in the value column.
    if (current.isValid() && current.column() == 0)
        setCurrentIndex(model_->index(current.row(), 1));
}

} // namespace widgets
