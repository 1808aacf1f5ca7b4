#include "widgets/DBGrid.h"

#include <algorithm>
#include <string_view>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "DBGridModel.h"
#include "dataset/Field.h"
#include "dataset/Query.h"
#include "widgets/Actions.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"

namespace widgets {
namespace {

bool editingState(const dataset::Query &q)
{
    // A new row counts as being edited, so beginCellEdit() does not call edit() on it.
    return q.state() == dataset::DataSetState::Edit || q.state() == dataset::DataSetState::Insert;
}

bool inside(const QWidget *outer, const QWidget *w)
{
    // isAncestorOf() does not count the widget itself, hence the separate comparison; a null
    // widget is inside nothing.
    return w && (w == outer || outer->isAncestorOf(w));
}

// The first word of a part of a sort specification: its field.
std::string_view sortField(std::string_view part)
{
    const auto begin = part.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    part.remove_prefix(begin);
    return part.substr(0, part.find(' '));
}

// The sort by `field` in that direction, ties broken by the parts of `before` on other fields.
std::string titleSortSpec(const std::string &field, Qt::SortOrder order, std::string_view before)
{
    std::string spec = field + (order == Qt::AscendingOrder ? " ASC" : " DESC");
    while (!before.empty()) {
        const auto comma = before.find(',');
        const std::string_view part = before.substr(0, comma);
        if (!sortField(part).empty() && sortField(part) != field) {
            const auto begin = part.find_first_not_of(' ');
            spec += ", " + std::string(part.substr(begin, part.find_last_not_of(' ') - begin + 1));
        }
        before = comma == std::string_view::npos ? std::string_view() : before.substr(comma + 1);
    }
    return spec;
}

// The row indicator's column. Its size never depends on the rows: the base class would measure
// up to a few hundred sections again each time the indicator moves to another row, which a pass
// over a list (a save that links each of its rows) does for every row.
class IndicatorHeader final : public QHeaderView {
public:
    explicit IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override { return {width(), defaultSectionSize()}; }
};

} // namespace

TDBGrid::TDBGrid(QWidget *parent) : TCustomGrid(parent), model_(new DBGridModel(this))
{
    setVerticalHeader(new IndicatorHeader(this));
    setModel(model_);
    // Fixed row heights keep a view of any number of rows as cheap as one screenful.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    setSelectionBehavior(QAbstractItemView::SelectItems);

    connect(model_, &DBGridModel::currentRowChanged, this, &TDBGrid::followDataSet);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::applyWidths);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::followSortOrder);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { columnResized(column, width); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Leaving the grid for another control of its window; another window is no leaving.
        if (inside(this, old) && now && !inside(this, now) && now->window() == window())
            focusLeft();
    });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSource(dataset::DataSource *source) { model_->setDataSource(source); }
dataset::DataSource *TDBGrid::dataSource() const { return model_->dataSource(); }
// Null also while the model is inactive, so one null test in the callers covers both cases.
dataset::Query *TDBGrid::dataSet() const { return model_->active() ? model_->dataSet() : nullptr; }

void TDBGrid::setColumns(std::vector<TColumn> columns)
{
    model_->setColumns(std::move(columns));
    applyWidths();
}

// A width changed later through the returned reference reaches the view only at the next
// applyWidths(). Do not keep the reference across another addColumn(), which may move the columns.
TColumn &TDBGrid::addColumn(std::string fieldName, int width)
{
    TColumn c;
    c.fieldName = std::move(fieldName);
    c.width = width;
    TColumn &added = model_->addColumn(std::move(c));
    applyWidths();
    return added;
}

int TDBGrid::columnCount() const { return model_->columnCount(); }
TColumn &TDBGrid::column(int index)
{
    // An index out of range throws; a negative one becomes a huge unsigned number and throws as
    // well.
    return model_->columns().at(static_cast<std::size_t>(index));
}
dataset::Field *TDBGrid::columnField(int index) const { return model_->field(index); }

void TDBGrid::applyWidths()
{
    const std::vector<TColumn> &columns = model_->columns();
    applyingWidths_ = true;
    for (std::size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(static_cast<int>(i), columns[i].width > 0
                                                ? columns[i].width
                                                : horizontalHeader()->defaultSectionSize());
    applyingWidths_ = false;
}

void TDBGrid::columnResized(int column, int width)
{
    std::vector<TColumn> &columns = model_->columns();
    if (applyingWidths_ || column < 0 || column >= static_cast<int>(columns.size()))
        return;
    // A column hidden keeps its width for when it comes back; the last column, stretched over
    // the free width, keeps the width it was given.
    const QHeaderView *top = horizontalHeader();
    if (top->isSectionHidden(column))
        return;
    if (top->stretchLastSection()) {
        int last = top->count() - 1;
        while (last >= 0 && top->isSectionHidden(top->logicalIndex(last)))
            --last;
        if (last >= 0 && top->logicalIndex(last) == column)
            return;
    }
    columns[static_cast<std::size_t>(column)].width = width;
}

void TDBGrid::setTitleSort(bool on)
{
    titleSort_ = on;
    QHeaderView *top = horizontalHeader();
    top->setSectionsClickable(true);
    connect(top, &QHeaderView::sectionClicked, this, &TDBGrid::titleClicked, Qt::UniqueConnection);
}

void TDBGrid::titleClicked(int column)
{
    dataset::Query *q = dataSet();
    const dataset::Field *f = columnField(column);
    if (!titleSort_ || !q || !f)
        return;
    if (sortColumn_ < 0)
        sortBefore_ = q->sortedFields();
    if (column != sortColumn_) {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    } else if (sortOrder_ == Qt::AscendingOrder) {
        sortOrder_ = Qt::DescendingOrder;
    } else {
        sortColumn_ = -1;
    }
    sortGiven_ =
        sortColumn_ < 0 ? sortBefore_ : titleSortSpec(f->fieldName(), sortOrder_, sortBefore_);
    RunGuarded([&] { q->setSortedFields(sortGiven_); });
    followSortOrder();
}

void TDBGrid::followSortOrder()
{
    // The dataset is in an order of its own (a new search gave it one): the title's sort is off.
    const dataset::Query *q = dataSet();
    if (sortColumn_ >= 0 && q && q->sortedFields() != sortGiven_)
        sortColumn_ = -1;
    showSortIndicator();
}

void TDBGrid::showSortIndicator()
{
    QHeaderView *top = horizontalHeader();
    top->setSortIndicatorShown(sortColumn_ >= 0);
    if (sortColumn_ >= 0)
        top->setSortIndicator(sortColumn_, sortOrder_);
}

void TDBGrid::setReadOnly(bool readOnly)
{
    // editable() reads this flag for whole-row work such as insert and delete; the model gets its
    // own copy.
    readOnly_ = readOnly;
    model_->setReadOnly(readOnly);
}

void TDBGrid::setIndicator(bool shown)
{
    model_->setIndicator(shown);
    verticalHeader()->setVisible(shown);
}

void TDBGrid::setSelectedIndex(int column)
{
    selected_ = column; // kept also while the grid has no rows
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    // An invalid index, as in an empty grid, leaves selected_ alone, since currentChanged() takes
    // the column only from a valid one.
    setCurrentIndex(model_->index(row, column));
}

dataset::Field *TDBGrid::selectedField() const { return model_->field(selected_); }

bool TDBGrid::editable() const { return !readOnly_ && dataSet() != nullptr; }

// An ellipsis wins over a pick list when a column has both. The length limit is the larger of
// field size and present text: a field of size 10 holding 14 characters gets 14. A column out of
// range answers the default CellEditor.
CellEditor TDBGrid::cellEditor(const QModelIndex &index) const
{
    CellEditor how;
    const auto &columns = model_->columns();
    if (index.column() < 0 || index.column() >= static_cast<int>(columns.size()))
        return how;
    const TColumn &c = columns[static_cast<std::size_t>(index.column())];
    how.button = c.ellipsis              ? CellButton::Ellipsis
                 : !c.pickList.isEmpty() ? CellButton::PickList
                                         : CellButton::None;
    how.pickList = c.pickList;
    how.readOnly = !model_->fieldEditable(index.column());
    // Typing stops at the field's size; a longer value that did not come from typing opens
    // whole, so that what the post refuses is what the user sees.
    if (const dataset::Field *f = model_->field(index.column()); f && f->size() > 0)
        how.maxLength =
            std::max<int>(f->size(), static_cast<int>(index.data(Qt::EditRole).toString().size()));
    return how;
}

bool TDBGrid::beginCellEdit(const QModelIndex &index)
{
    dataset::Query *q = dataSet();
    if (!q || !model_->fieldEditable(index.column()))
        return false;
    if (!editingState(*q))
        RunGuarded([q] { q->edit(); });
    // The state after the attempt decides, not the result of RunGuarded; on false the caller drops
    // the key or the picked value.
    return editingState(*q);
}

void TDBGrid::followDataSet()
{
    const dataset::Query *q = dataSet();
    if (!q || q->currentRow() < 0 || model_->columnCount() == 0)
        return;
    // A remembered column 7 in a grid of 4 columns becomes 3. The clamp needs at least one column,
    // which the test above ensures.
    const int column = std::clamp(selected_, 0, model_->columnCount() - 1);
    const QModelIndex at = model_->index(q->currentRow(), column);
    if (at == currentIndex())
        return;
    // setCurrentIndex() calls currentChanged() before it returns; the flag tells it that the
    // dataset has already moved.
    following_ = true;
    setCurrentIndex(at);
    scrollTo(at);
    following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base commits an open editor into the previous cell before the row moves.
    TCustomGrid::currentChanged(current, previous);
    if (current.isValid())
        selected_ = current.column();
    dataset::Query *q = dataSet();
    // The same row means a move between columns only, which does not concern the dataset.
    if (following_ || !q || !current.isValid() || current.row() == q->currentRow())
        return;
    // Both outcomes count as a failed move: an error caught by RunGuarded, and a call that returns
    // with the dataset on another row. The way back is left to the event loop because the view is
    // still inside its own change of cell.
    if (!RunGuarded([&] { q->moveTo(current.row()); }) || q->currentRow() != current.row()) {
        // The row could not be left (its post failed): stay on it.
        QTimer::singleShot(0, this, [this] { followDataSet(); });
    }
}

void TDBGrid::focusLeft()
{
    dataset::Query *q = dataSet();
    // Only an untouched new row is dropped; one with changes stays in its editing state when the
    // focus moves on.
    if (q && q->state() == dataset::DataSetState::Insert && !q->modified())
        RunGuarded([q] { q->cancel(); });
}

void TDBGrid::setRowCommands(TAction *insert, TAction *remove)
{
    insertCommand_ = insert;
    removeCommand_ = remove;
}

bool TDBGrid::gridKey(QKeyEvent *event)
{
    dataset::Query *q = dataSet();
    if (!q)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool unchangedNew = q->state() == dataset::DataSetState::Insert && !q->modified();
    const bool atLast = q->currentRow() == q->recordCount() - 1;
    // With the form's commands, no key makes or removes a row by itself.
    const bool commands = insertCommand_ || removeCommand_;
    const auto run = [](TAction *command) {
        if (command)
            command->execute();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            return false;
        if (commands)
            return run(insertCommand_);
        if (!editable())
            return false;
        RunGuarded([q] { q->insert(); });
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::ControlModifier)
            return false;
        if (commands)
            return run(removeCommand_);
        if (!editable() || q->isEmpty())
            return false;
        if (!confirmDelete_ || ConfirmDestructive("Izbrisati zapis?"))
            RunGuarded([q] { q->deleteRecord(); });
        return true;
    case Qt::Key_Down:
        // Below the last row comes a new one, unless that one is still untouched.
        if (mods != Qt::NoModifier || !atLast || !editable() || unchangedNew || commands)
            return false;
        RunGuarded([q] { q->append(); });
        return true;
    case Qt::Key_Up:
        if (mods != Qt::NoModifier || !unchangedNew || !atLast)
            return false;
        RunGuarded([q] { q->cancel(); });
        return true;
    case Qt::Key_Escape:
        if (!editingState(*q))
            return false;
        RunGuarded([q] { q->cancel(); });
        return true;
    default: return false;
    }
}

// Takes a position in the grid's own coordinates and counts the header as row 0: the second column
// of the third data row is {1, 3}, its column header {1, 0} and the row header beside it {-1, 3}.
// A position on no cell or header gives the default GridCoord.
GridCoord TDBGrid::mouseCoord(const QPoint &pos) const
{
    const QHeaderView *top = horizontalHeader();
    if (top->isVisible() && top->geometry().contains(pos)) {
        // logicalIndexAt() expects a position within the header, so the header's offset in the
        // grid comes off first.
        const int column = top->logicalIndexAt(pos.x() - top->x());
        return column < 0 ? GridCoord{} : GridCoord{column, 0};
    }
    const QHeaderView *left = verticalHeader();
    if (left->isVisible() && left->geometry().contains(pos)) {
        const int row = left->logicalIndexAt(pos.y() - left->y());
        return row < 0 ? GridCoord{} : GridCoord{-1, row + 1};
    }
    // rowAt() and columnAt() work in viewport coordinates and allow for scrolling.
    const QPoint in = viewport()->mapFrom(this, pos);
    if (!viewport()->rect().contains(in))
        return {};
    const int row = rowAt(in.y());
    const int column = columnAt(in.x());
    return row < 0 || column < 0 ? GridCoord{} : GridCoord{column, row + 1};
}

void TDBGrid::doubleClicked(const QPoint &gridPos)
{
    if (onDblClick) {
        const GridCoord at = mouseCoord(gridPos);
        RunGuarded([&] { onDblClick(at); });
    }
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    TCustomGrid::mouseDoubleClickEvent(event);
    // The event's position is relative to the viewport, while mouseCoord() expects the grid's
    // coordinates, headers included.
    doubleClicked(viewport()->mapTo(this, event->position().toPoint()));
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport())) {
        auto *w = static_cast<QWidget *>(watched);
        doubleClicked(w->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()));
        // The header goes on with it: on a title's border it fits the column.
        return false;
    }
    return TCustomGrid::eventFilter(watched, event);
}

} // namespace widgets
