#pragma once
// The grid's table model: a view of the dataset's visible rows that asks the dataset for each
// cell as the view paints it and keeps no copy of the data.

#include <vector>

#include <QAbstractTableModel>

#include "dataset/DataSource.h"
#include "widgets/DBGrid.h"

namespace widgets {

class DBGridModel : public QAbstractTableModel, public dataset::DataLink {
    Q_OBJECT
public:
    explicit DBGridModel(QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void setColumns(std::vector<TColumn> columns);
    TColumn &addColumn(TColumn column);
    std::vector<TColumn> &columns() { return columns_; }
    dataset::Field *field(int column) const;
    bool fieldEditable(int column) const;
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setIndicator(bool shown) { indicator_ = shown; }

Q_SIGNALS:
    // The dataset's current row moved, or the rows were replaced.
    void currentRowChanged();

protected:
    void activeChanged() override;
    void editingChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(dataset::Field *field) override;
    void rowsLoaded() override;

private:
    QString displayText(int row, const dataset::Field &f) const;
    void resolveFields();
    void reset();
    void indicatorChanged();

    std::vector<TColumn> columns_;
    bool defaultColumns_ = true;  // the columns were made from the dataset's fields
    std::vector<int> fieldIndex_; // per column; -1 when the dataset lacks the field
    std::vector<QString> labels_; // per column: the field's label, or the name without a field
    int rows_ = 0;
    int indicatorRow_ = -1;
    bool readOnly_ = false;
    bool indicator_ = true;
};

} // namespace widgets
