/*
 * Carries the events of one Query to the links attached to a source and to the source's two
 * callbacks. The source registers itself with the Query as an observer, and each DataLink enters
 * itself in the source's links_; the destructors on both sides undo this. An event comes in at
 * dataSetEvent() and fans out through DataLink::deliver() to the link's handlers.
 */
#include "dataset/DataSource.h"

#include <algorithm>

#include "dataset/Query.h"

namespace dataset {

DataSetObserver::~DataSetObserver() = default;

DataSource::DataSource(Query *dataSet) { setDataSet(dataSet); }

DataSource::~DataSource()
{
    if (dataSet_)
        dataSet_->removeObserver(this);
    // A link that outlives the source is left with a null source_, so its own destructor does not
    // reach into links_ after that is gone.
    for (DataLink *link : std::vector<DataLink *>(links_))
        link->source_ = nullptr;
}

void DataSource::setDataSet(Query *dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->removeObserver(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addObserver(this);
    dataSetEvent(DataEvent::ActiveChanged, nullptr);
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    dataSetEvent(DataEvent::ActiveChanged, nullptr);
}

void DataSource::dataSetEvent(DataEvent event, Field *field)
{
    // ActiveChanged passes even when disabled, because that is how setEnabled(false) tells the
    // links that active() has become false.
    if (!enabled_ && event != DataEvent::ActiveChanged)
        return;
    // The loop runs over a copy, since a handler that calls setDataSource() changes links_ and
    // would invalidate the iterators.
    for (DataLink *link : std::vector<DataLink *>(links_))
        link->deliver(event, field);
    switch (event) {
    case DataEvent::RecordChanged:
    case DataEvent::DataSetChanged:
    case DataEvent::DataSetScrolled:
        if (onDataChange)
            onDataChange(field);
        break;
    case DataEvent::ActiveChanged:
    case DataEvent::StateChanged:
        if (onStateChange)
            onStateChange();
        break;
    case DataEvent::UpdateData:
    case DataEvent::RowsLoaded: break;
    }
}

void DataSource::dataSetDestroyed()
{
    // Cleared before the event, so that a link asking for dataSet() in activeChanged() gets null
    // instead of the dying Query.
    dataSet_ = nullptr;
    dataSetEvent(DataEvent::ActiveChanged, nullptr);
}

DataLink::DataLink() = default;

DataLink::~DataLink() { setDataSource(nullptr); }

void DataLink::setDataSource(DataSource *source)
{
    if (source == source_)
        return;
    if (source_)
        std::erase(source_->links_, this);
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    activeChanged();
}

Query *DataLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

bool DataLink::active() const
{
    return source_ && source_->enabled() && source_->dataSet() && source_->dataSet()->active();
}

void DataLink::deliver(DataEvent event, Field *field)
{
    switch (event) {
    case DataEvent::ActiveChanged: activeChanged(); break;
    case DataEvent::StateChanged: editingChanged(); break;
    case DataEvent::DataSetChanged: dataSetChanged(); break;
    case DataEvent::DataSetScrolled: dataSetScrolled(); break;
    case DataEvent::RecordChanged: recordChanged(field); break;
    case DataEvent::UpdateData: updateData(); break;
    case DataEvent::RowsLoaded: rowsLoaded(); break;
    }
}

} // namespace dataset
