#pragma once
// The data grid: a table view over a dataset that reads the rows it paints on demand, so a
// result of any size shows at once. Cells are edited in place through Field::setText; the grid
// and the dataset follow each other's current row, and moving to another row posts. A width
// the user gives a column holds while the grid lives (reopens of the dataset included); a
// double click on the border at the right of a title fits the column to what it shows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "widgets/CustomGrid.h"
#include "widgets/widgets_export.h"

namespace dataset {
class DataSource;
class Field;
class Query;
} // namespace dataset

namespace widgets {

class DBGridModel;
class TAction;

struct TColumn {
    std::string fieldName;
    int width = -1; // pixels; -1 for the grid's default
    QString title;  // empty: the field's display label
    bool readOnly = false;
    QStringList pickList;  // values offered by a drop-down list in the cell
    bool ellipsis = false; // a "…" button in the current cell runs onEditButtonClick
};

// A cell of the grid as the mouse sees it. row: 0 the title row, n the n-th row shown, -1
// outside every cell; column: the column's position, -1 over the row indicator or outside.
struct GridCoord {
    int column = -1;
    int row = -1;
    bool operator==(const GridCoord &) const = default;
};

class WIDGETS_EXPORT TDBGrid : public TCustomGrid {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    void setDataSource(dataset::DataSource *source);
    dataset::DataSource *dataSource() const;
    dataset::Query *dataSet() const;

    // Without columns the grid shows every field of the dataset.
    void setColumns(std::vector<TColumn> columns);
    TColumn &addColumn(std::string fieldName, int width = -1);
    int columnCount() const;
    TColumn &column(int index);
    dataset::Field *columnField(int index) const; // nullptr while closed or unknown

    void setReadOnly(bool readOnly);
    bool readOnly() const { return readOnly_; }
    void setIndicator(bool shown); // the row indicator at the left
    // Ctrl+Delete deletes the current row; with confirmation it asks first (MessageDlg).
    void setConfirmDelete(bool confirm) { confirmDelete_ = confirm; }
    // Rows come and go only through a form's commands: Insert executes `insert` and Ctrl+Delete
    // `remove`, as their buttons do (only when enabled), and Down below the last row makes no
    // new row. Without them (null) the keys insert, delete and append themselves.
    void setRowCommands(TAction *insert, TAction *remove);

    // A click on a column's title sorts the rows by that column: ascending, at the next click
    // descending, at the third back to the order the dataset had before the first click, which
    // also breaks ties; the title shows the column and the direction. An order that others give
    // the dataset (a new search) takes the title's sort away.
    void setTitleSort(bool on);

    // The current column, -1 when none.
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int column);
    dataset::Field *selectedField() const;

    // The cell under a point given in the grid's own coordinates.
    GridCoord mouseCoord(const QPoint &pos) const;
    // A double click anywhere on the grid, with the cell under the mouse.
    std::function<void(GridCoord)> onDblClick;

    CellEditor cellEditor(const QModelIndex &index) const override;
    bool beginCellEdit(const QModelIndex &index) override;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool gridKey(QKeyEvent *event) override;

private:
    void followDataSet();
    void focusLeft();
    void applyWidths();
    void columnResized(int column, int width);
    void titleClicked(int column);
    void showSortIndicator();
    void followSortOrder();
    bool editable() const;
    void doubleClicked(const QPoint &gridPos);

    DBGridModel *model_;
    bool readOnly_ = false;
    bool confirmDelete_ = true;
    TAction *insertCommand_ = nullptr;
    TAction *removeCommand_ = nullptr;
    bool following_ = false;
    bool applyingWidths_ = false;
    int selected_ = -1;
    // The title sort: its column (-1 for none) and direction, the order it gave the dataset
    // and the one the dataset had before.
    bool titleSort_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::string sortGiven_;
    std::string sortBefore_;
};

} // namespace widgets
