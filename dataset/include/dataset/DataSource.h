#pragma once
// Data sources and data links: how controls and other observers follow a dataset's state,
// current record and data, in the manner of the console's data-aware controls.

#include <functional>
#include <vector>

#include "dataset/dataset_export.h"

namespace dataset {

class Query;
class Field;
class DataLink;

enum class DataEvent {
    ActiveChanged,   // opened or closed
    StateChanged,    // browse / edit / insert changed
    DataSetChanged,  // rows changed as a whole (open, sort, filter, delete, apply, ...)
    DataSetScrolled, // the current row moved
    RecordChanged,   // a field of the current row changed (field given) or the whole row (none)
    UpdateData,      // before a post: controls write their pending edits into the fields
    RowsLoaded,      // rows read in the background came in after the others, or the load ended
};

// Receives a dataset's events; Query keeps a list of them.
class DATASET_EXPORT DataSetObserver {
public:
    virtual ~DataSetObserver();
    virtual void dataSetEvent(DataEvent event, Field *field) = 0;
    // The dataset is being destroyed; forget it.
    virtual void dataSetDestroyed() {}
};

class DATASET_EXPORT DataSource : public DataSetObserver {
public:
    explicit DataSource(Query *dataSet = nullptr);
    ~DataSource() override;
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    void setDataSet(Query *dataSet);
    Query *dataSet() const { return dataSet_; }
    // A disabled source passes no events to its links.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    std::function<void(Field *)> onDataChange;
    std::function<void()> onStateChange;

    void dataSetEvent(DataEvent event, Field *field) override;
    void dataSetDestroyed() override;

private:
    friend class DataLink;
    Query *dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<DataLink *> links_;
};

// Base of every observer that follows one data source (controls, the grid model).
class DATASET_EXPORT DataLink {
public:
    DataLink();
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    Query *dataSet() const;
    bool active() const; // the source has an open dataset

protected:
    virtual void activeChanged() {}
    virtual void editingChanged() {}
    virtual void dataSetChanged() {}
    virtual void dataSetScrolled() {}
    virtual void recordChanged(Field * /*field*/) {}
    virtual void updateData() {}
    virtual void rowsLoaded() {}

private:
    friend class DataSource;
    void deliver(DataEvent event, Field *field);
    DataSource *source_ = nullptr;
};

} // namespace dataset
