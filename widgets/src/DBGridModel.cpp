/*
 * Serves a dataset's rows to a Qt view cell by cell, storing only the columns, their field indexes
 * and labels, the announced row count and the indicator's row. Link callbacks drive it: activation
 * and dataset changes rebuild everything inside a model reset, a scroll or a change of state
 * refreshes row headers, and background loading appends rows. resolveFields refreshes the stored
 * state, so it runs between the begin and end calls that tell the view. currentRowChanged goes out
 * last, when a listener can already ask the model for valid indexes.
 */
#include "DBGridModel.h"

#include "dataset/Field.h"
#include "dataset/Query.h"
#include "widgets/ErrorDisplay.h"

namespace widgets {
namespace {

bool isNumber(dataset::FieldType t)
{
    using dataset::FieldType;
    return t == FieldType::Integer16 || t == FieldType::Integer32 || t == FieldType::Integer64 ||
           t == FieldType::Float;
}

} // namespace

DBGridModel::DBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Gives the count last announced to the view, not the dataset's live one: Qt expects a change of
// rows to be bracketed by begin and end calls.
int DBGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

dataset::Field *DBGridModel::field(int column) const
{
    if (column < 0 || column >= static_cast<int>(fieldIndex_.size()) || !active())
        return nullptr;
    const int i = fieldIndex_[static_cast<std::size_t>(column)];
    // The index was stored by resolveFields, so it is checked again against the live field count;
    // -1 fails the same test.
    return i >= 0 && i < dataSet()->fieldCount() ? &dataSet()->field(i) : nullptr;
}

// A text column without a handler gives its stored text straight to the QString; other
// columns are formatted by their field.
QString DBGridModel::displayText(int row, const dataset::Field &f) const
{
    std::string_view plain;
    if (dataSet()->plainTextAt(row, f.index(), plain))
        return QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
    return QString::fromStdString(dataSet()->displayTextAt(row, f.index()));
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    const dataset::Field *f = field(index.column());
    // rows_ can run ahead of the dataset until the next event. With 10 rows announced and 8 left,
    // row 9 gives an empty value instead of a read past the end.
    if (!f || index.row() >= dataSet()->recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), *f);
    case Qt::EditRole:
        // The editor opens on the current row only; there the field gives its edit text.
        if (index.row() == dataSet()->currentRow())
            return QString::fromStdString(f->text());
        return displayText(index.row(), *f);
    case Qt::TextAlignmentRole:
        return isNumber(f->dataType()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(columns_.size()))
            return {};
        const TColumn &c = columns_[static_cast<std::size_t>(section)];
        // Needs one label per column, which resolveFields provides each time the list is replaced
        // or extended.
        return c.title.isEmpty() ? labels_[static_cast<std::size_t>(section)] : c.title;
    }
    if (!indicator_ || !active() || section != dataSet()->currentRow())
        return QString();
    switch (dataSet()->state()) {
    case dataset::DataSetState::Insert: return QStringLiteral("*");
    case dataset::DataSetState::Edit: return QStringLiteral("I");
    default: return QStringLiteral("▶");
    }
}

bool DBGridModel::fieldEditable(int column) const
{
    const dataset::Field *f = field(column);
    // A field found by field() also proves the column number is in range, so columns_ can be
    // indexed without a check of its own.
    return f && !readOnly_ && !f->readOnly() &&
           !columns_[static_cast<std::size_t>(column)].readOnly;
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (fieldEditable(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    dataset::Field *f = field(index.column());
    if (role != Qt::EditRole || !f || !fieldEditable(index.column()))
        return false;
    return RunGuarded([&] {
        dataset::Query &q = *dataSet();
        // The field works on the current row, so the move must come before its text is compared or
        // set.
        if (index.row() != q.currentRow())
            q.moveTo(index.row());
        const std::string text = value.toString().toStdString();
        const bool editing =
            q.state() == dataset::DataSetState::Edit || q.state() == dataset::DataSetState::Insert;
        // Leaving a cell unchanged is no change of the row.
        if (!editing && text == f->text())
            return;
        // Reached with equal text too when the row is already being edited: the comparison above
        // counts only outside an edit.
        q.edit();
        f->setText(text);
    });
}

void DBGridModel::setColumns(std::vector<TColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    // An empty list means default columns, which resolveFields then makes from the dataset's
    // fields.
    defaultColumns_ = columns_.empty();
    resolveFields();
    endResetModel();
    // A reset clears the view's current cell; the grid answers this signal by putting it back on
    // the dataset's row.
    Q_EMIT currentRowChanged();
}

TColumn &DBGridModel::addColumn(TColumn column)
{
    // The first column added by hand replaces the whole default set. The reference returned on
    // either path lasts only until the list changes again, as the vector may move its elements.
    if (defaultColumns_) {
        setColumns({std::move(column)});
        return columns_.back();
    }
    const int at = static_cast<int>(columns_.size());
    beginInsertColumns({}, at, at);
    columns_.push_back(std::move(column));
    resolveFields();
    endInsertColumns();
    return columns_.back();
}

// Default columns are made anew each time, so they vanish with an inactive dataset; given columns
// stay, with index -1, their own names as labels and no rows.
void DBGridModel::resolveFields()
{
    dataset::Query *q = active() ? dataSet() : nullptr;
    if (defaultColumns_) {
        columns_.clear();
        if (q)
            for (int i = 0; i < q->fieldCount(); ++i) {
                TColumn c;
                c.fieldName = q->field(i).fieldName();
                columns_.push_back(std::move(c));
            }
    }
    fieldIndex_.clear();
    labels_.clear();
    for (const TColumn &c : columns_) {
        const dataset::Field *f = q ? q->findField(c.fieldName) : nullptr;
        fieldIndex_.push_back(f ? f->index() : -1);
        labels_.push_back(QString::fromStdString(f ? f->displayLabel() : c.fieldName));
    }
    rows_ = q ? q->recordCount() : 0;
    indicatorRow_ = q ? q->currentRow() : -1;
}

void DBGridModel::reset()
{
    beginResetModel();
    resolveFields();
    endResetModel();
    Q_EMIT currentRowChanged();
}

void DBGridModel::indicatorChanged()
{
    const int old = indicatorRow_;
    indicatorRow_ = active() ? dataSet()->currentRow() : -1;
    // Both the row left and the row entered need a new header. When only the state changed they
    // are the same row, whose sign turns from ▶ to I, for example. Rows not yet announced are
    // skipped.
    for (int row : {old, indicatorRow_})
        if (row >= 0 && row < rows_)
            Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

void DBGridModel::activeChanged() { reset(); }
void DBGridModel::dataSetChanged() { reset(); }
void DBGridModel::editingChanged() { indicatorChanged(); }

void DBGridModel::dataSetScrolled()
{
    indicatorChanged();
    Q_EMIT currentRowChanged();
}

// Rows read in the background come after the others: the view keeps its place and selection.
void DBGridModel::rowsLoaded()
{
    const int count = active() ? dataSet()->recordCount() : 0;
    // Fewer rows than announced cannot be told as an append, so the model starts over.
    if (count < rows_) {
        reset();
        return;
    }
    if (count == rows_)
        return;
    // With 100 rows announced and 150 now read, this inserts rows 100 to 149; rows_ may grow only
    // between the begin and end calls.
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
}

void DBGridModel::recordChanged(dataset::Field * /*field*/)
{
    const int row = active() ? dataSet()->currentRow() : -1;
    // Announces the whole row whichever field changed, so cells whose text depends on another
    // field are refreshed too. Without columns there would be no valid last cell to name.
    if (row >= 0 && row < rows_ && !columns_.empty())
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace widgets
