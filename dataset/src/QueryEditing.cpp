// Query's editing: new, edited and deleted rows, their checks and writes, and cached updates.
#include "dataset/Query.h"

#include <unordered_set>

#include "QueryRules.h"
#include "RowStore.h"
#include "RowView.h"
#include "RowWriter.h"
#include "dataset/Collation.h"
#include "dataset/Error.h"

namespace dataset {

namespace detail {

// What a dataset was when a transaction first changed it, for the transaction's rollback.
struct QueryJournal {
    // Serial of the innermost transaction when the journal was made. keepForRollback compares it,
    // so a nested transaction gets a journal of its own.
    std::uint64_t transaction = 0;
    std::uint32_t generation = 0; // the opening it belongs to
    DataSetState state = DataSetState::Browse;
    RowId current = 0; // the current row's id
    std::vector<Value> buffer;
    std::vector<bool> assigned;
    bool modified = false;
    RowId rowBeforeInsert = 0;
    bool bof = true, eof = true;
    // Each row the transaction changed, as it was before, with its place among the visible
    // rows (-1: not visible).
    struct Row {
        RowId id;
        RowStore::RowState state;
        int position;
    };
    std::vector<Row> rows;
    std::unordered_set<RowId> seen; // the rows kept above
};

} // namespace detail

using detail::isText;
using detail::RowChange;
using detail::RowOp;
using detail::stateError;

// --- editing ---------------------------------------------------------------------------------

void Query::checkBrowseMode()
{
    // Callers use this before they move on or start another row. An untouched new row vanishes
    // here instead of being written. When post throws, the caller stops too, and the edit stays
    // open with its buffer.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
}

void Query::append()
{
    requireBrowsable();
    checkBrowseMode();
    beginNewRow(true);
}

void Query::insert()
{
    requireBrowsable();
    checkBrowseMode();
    beginNewRow(false);
}

// The new row enters the store and the view at once, while its values stay in buffer_ until post.
// With 5 rows and current_ 2, insert puts it at 2 and the old row 2 moves to 3; append puts it at
// 5.
void Query::beginNewRow(bool atEnd)
{
    fire(beforeInsert);
    // No row id yet: this keeps the dataset's state from before the insert. The new row is added
    // to the same journal below, as absent.
    keepForRollback(kNoRow);
    const auto n = fields_.size();
    // Kept as an id, because the insertion below shifts positions; cancel looks it up to return
    // there.
    rowBeforeInsert_ = currentId();
    const RowId row = rows_->addRow(std::vector<Value>(n));
    keepAddedForRollback(row);
    const int at = atEnd || current_ < 0 ? recordCount() : current_;
    view_->insert(at, row);
    current_ = at;
    bof_ = eof_ = false;

    buffer_ = defaults_;
    // Fields beyond the end of defaults_ get a default Value, so that every field index has a
    // cell.
    buffer_.resize(n);
    assigned_.assign(n, false);
    for (std::size_t i = 0; i < n; ++i)
        assigned_[i] = !buffer_[i].isNull();
    // Set before onNewRecord fires: cancel does nothing outside Edit and Insert, so the handler
    // below depends on this state.
    setState(DataSetState::Insert);
    try {
        fire(onNewRecord);
    } catch (...) {
        // A failing new-row rule leaves no half-made row behind.
        cancel();
        throw;
    }
    // Reset after the new-row rules have run: what they filled in does not count as input, and
    // checkBrowseMode drops a row that nobody touched.
    modified_ = false;
    notify(DataEvent::DataSetChanged);
    fire(afterInsert);
}

void Query::edit()
{
    requireBrowsable();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (view_->empty()) {
        append();
        return;
    }
    keepForRollback(kNoRow);
    fire(beforeEdit);
    // A copy: the stored values stay as they are until post, which compares the two, and cancel
    // has only to clear the buffer.
    buffer_ = rows_->values(currentId());
    assigned_.assign(buffer_.size(), false);
    modified_ = false;
    setState(DataSetState::Edit);
    fire(afterEdit);
}

// Throws at the first field that fails, before post has written or changed anything. A required
// text field fails on "" as well as on null; a size of 0 or less means no length limit.
void Query::checkRowValues() const
{
    for (const auto &f : fields_) {
        const Value &v = buffer_[static_cast<std::size_t>(f->index())];
        const bool empty = v.isNull() || (isText(f->dataType()) && v.isText() && v.text().empty());
        if (f->required() && empty)
            throw DatabaseError(ErrorCategory::Required,
                                "Polje \"" + f->displayLabel() + "\" mora imati vrednost.");
        if (f->isWritable() && f->size() > 0 && v.isText() &&
            utf8Length(v.text()) > static_cast<std::size_t>(f->size()))
            throw DatabaseError(ErrorCategory::Validation,
                                "Polje \"" + f->displayLabel() + "\" može imati najviše " +
                                    std::to_string(f->size()) + " znakova.");
    }
}

// Built anew for each use from the present fields and key. It dereferences connection_, so a path
// that writes needs a connection.
detail::RowWriter Query::writer()
{
    return detail::RowWriter(*connection_, baseTable_, fields_, keyIndex(), keyAutoIncrement_);
}

void Query::post()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    // The controls come before the journal, so that a journal begun on the next line already holds
    // their last input in its buffer. A rollback then gives the user back what was typed.
    takeControls();
    keepForRollback(currentId());
    fire(beforePost);
    // Checked after beforePost, which may still fill in a missing value. A throw here leaves the
    // state and the buffer for the user to correct.
    checkRowValues();

    const RowId row = currentId();
    const int k = keyIndex();
    if (state_ == DataSetState::Insert) {
        RowChange &change = rows_->changeOf(row);
        change.assigned = assigned_;
        // With cached updates nothing is sent now: the row is marked, and its assigned cells are
        // kept with the change until applyUpdates.
        if (cached_) {
            change.op = RowOp::Inserted;
        } else {
            detail::RowWriter write = writer();
            std::int64_t newKey = 0;
            try {
                newKey = write.insert(buffer_, assigned_);
            } catch (const DatabaseError &e) {
                write.explainRefusal(e, buffer_, Value());
            }
            // The engine's key is taken only where the key cell was left null: with null and a
            // returned key of 42 the cell becomes 42, while a key typed by the user stays.
            if (k >= 0 && buffer_[static_cast<std::size_t>(k)].isNull() && keyAutoIncrement_)
                buffer_[static_cast<std::size_t>(k)] = Value(newKey);
        }
    } else {
        std::vector<Value> before = rows_->values(row);
        if (cached_) {
            const RowChange *change = rows_->change(row);
            // Only the first real change keeps the original. A cell posted as 12 and then as 15
            // over a stored 10 still has 10 as its original, and a row marked Inserted stays
            // Inserted.
            if ((!change || change->op == RowOp::None) && before != buffer_) {
                RowChange &c = rows_->changeOf(row);
                c.original = std::move(before);
                c.op = RowOp::Modified;
            }
        } else {
            detail::RowWriter write = writer();
            try {
                write.update(before, buffer_);
            } catch (const DatabaseError &e) {
                // The key from before the edit goes along, since the buffer may hold a changed
                // one.
                write.explainRefusal(e, buffer_,
                                     k >= 0 ? before[static_cast<std::size_t>(k)] : Value());
            }
        }
    }

    // The row takes the buffer; a row posted unchanged keeps no change of its own.
    if (rows_->change(row) || rows_->values(row) != buffer_) {
        // An inserted row gets here in any case, because changeOf has already made its change
        // above.
        RowChange &change = rows_->changeOf(row);
        change.values = std::move(buffer_);
        change.posted = true;
    }
    // Needed on both paths: the buffer is still full when the row was unchanged, and has
    // unspecified contents once moved from.
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::RecordChanged);
    fire(afterPost);
}

void Query::takeControls()
{
    // What the controls still hold is the user's input, kept with the row for a rollback.
    takingControls_ = true;
    // The flag must fall on a throw too: while it is set, keepForRollback returns at once and a
    // transaction's later changes would go unrecorded.
    try {
        notify(DataEvent::UpdateData);
    } catch (...) {
        takingControls_ = false;
        throw;
    }
    takingControls_ = false;
}

void Query::cancel()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    // Recorded before the buffer is cleared, so that a rollback can reopen the edit or the insert.
    keepForRollback(currentId());
    fire(beforeCancel);
    const bool inserting = state_ == DataSetState::Insert;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    if (inserting) {
        // removeRow picks a neighbour first, then the row that was current before the insert is
        // looked up. After an append from row 2 of 5, current_ goes from 5 to 4 and then back to
        // 2; if that row is no longer visible, the neighbour stays.
        removeRow(currentId());
        if (const int back = view_->find(rowBeforeInsert_); back >= 0)
            current_ = back;
        setState(DataSetState::Browse);
        notify(DataEvent::DataSetChanged);
    } else {
        setState(DataSetState::Browse);
        notify(DataEvent::RecordChanged);
    }
    fire(afterCancel);
}

void Query::removeRow(RowId row)
{
    if (const int at = view_->find(row); at >= 0) {
        view_->erase(at);
        // Keeps current_ on its row when an earlier one goes: removing 1 with current_ 3 gives 2.
        // When the current row itself goes, the next one takes its place, or the previous one at
        // the end: removing 4 of 0 to 4 gives 3.
        if (current_ >= at && current_ > 0 && (current_ > at || current_ >= recordCount()))
            --current_;
        if (view_->empty())
            current_ = -1;
    }
    rows_->remove(row);
    if (view_->empty())
        bof_ = eof_ = true;
}

void Query::deleteRecord()
{
    requireBrowsable();
    // A row still being entered has not been written, so deleting it is just cancelling it; the
    // delete events do not fire.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit)
        cancel();
    if (view_->empty())
        stateError("Nema zapisa za brisanje.");
    keepForRollback(currentId());
    fire(beforeDelete);
    const RowId row = currentId();
    const RowChange *change = rows_->change(row);
    if (!cached_) {
        // The database goes first: if it refuses, the exception leaves the row in the view and in
        // the store.
        writer().remove(rows_->values(row));
        removeRow(row);
    } else if (change && change->op == RowOp::Inserted) {
        // A cached new row has not reached the database, so it goes without leaving a deletion to
        // apply.
        removeRow(row);
    } else {
        // The row leaves the view but stays in the store with its change, which applyUpdates needs
        // to write the deletion and cancelUpdates to bring the row back. An earlier modification
        // has already kept the original, which must not be overwritten.
        RowChange &c = rows_->changeOf(row);
        if (c.op == RowOp::None)
            c.original = c.values;
        c.op = RowOp::Deleted;
        view_->erase(current_);
        // With the last of 5 rows deleted, current_ goes from 4 to 3; with the only row deleted it
        // becomes -1.
        current_ = std::min(current_, recordCount() - 1);
        if (view_->empty())
            bof_ = eof_ = true;
    }
    notify(DataEvent::DataSetChanged);
    fire(afterDelete);
    fire(afterScroll);
}

// --- rollback ---------------------------------------------------------------------------------

void Query::keepForRollback(RowId row)
{
    // Must be called before the change it guards. The first call in a transaction copies the
    // dataset's state; later calls for the same journal add only rows.
    if (!connection_ || takingControls_)
        return;
    Transaction *transaction = Transaction::innermost(*connection_);
    if (!transaction)
        return;
    // The rollback callback owns the journal and journal_ only observes it, so it expires once the
    // callback is gone.
    std::shared_ptr<detail::QueryJournal> journal = journal_.lock();
    if (!journal || journal->transaction != transaction->serial() ||
        journal->generation != generation_) {
        journal = std::make_shared<detail::QueryJournal>();
        journal->transaction = transaction->serial();
        journal->generation = generation_;
        journal->state = state_;
        journal->current = currentId();
        journal->buffer = buffer_;
        journal->assigned = assigned_;
        journal->modified = modified_;
        journal->rowBeforeInsert = rowBeforeInsert_;
        journal->bof = bof_;
        journal->eof = eof_;
        // The transaction may outlive this dataset, so the callback checks alive_ before it
        // touches this.
        transaction->whenRolledBack([this, alive = std::weak_ptr<bool>(alive_), journal] {
            if (!alive.expired())
                rollBack(*journal);
        });
        journal_ = journal;
    }
    // Only the first copy of a row is kept, since that is the one from before the transaction's
    // changes.
    if (row != kNoRow && journal->seen.insert(row).second)
        journal->rows.push_back(
            {row, rows_->rowState(row), row == currentId() ? current_ : view_->find(row)});
}

void Query::keepAddedForRollback(RowId row)
{
    const Transaction *transaction = connection_ ? Transaction::innermost(*connection_) : nullptr;
    const std::shared_ptr<detail::QueryJournal> journal = journal_.lock();
    // Restoring an absent row at position -1 takes it out of the view again.
    if (transaction && journal && journal->transaction == transaction->serial() &&
        journal->seen.insert(row).second)
        journal->rows.push_back({row, detail::RowStore::absentRow(), -1});
}

void Query::rollBack(const detail::QueryJournal &journal)
{
    // After a reopening the ids and positions in the journal belong to rows that are gone.
    if (journal.generation != generation_ || !active())
        return;
    // Latest first, so that each position fits the view it was taken from. If A and then B were
    // deleted from A B C, both at position 0, B goes back first and A before it; the other way
    // round would give B A C.
    for (auto row = journal.rows.rbegin(); row != journal.rows.rend(); ++row) {
        rows_->restoreRow(row->id, row->state);
        const int p = row->position;
        if (p >= 0 && p < recordCount() && (*view_)[p] == row->id)
            continue;
        if (const int now = view_->find(row->id); now >= 0)
            view_->erase(now);
        if (p >= 0)
            view_->insert(std::min(p, recordCount()), row->id);
    }
    // Assigned directly, without setState, so that listeners are told only below, when rows,
    // buffer and position agree again.
    state_ = journal.state;
    buffer_ = journal.buffer;
    assigned_ = journal.assigned;
    modified_ = journal.modified;
    rowBeforeInsert_ = journal.rowBeforeInsert;
    const int at = journal.current == kNoRow ? -1 : view_->find(journal.current);
    current_ = at >= 0 ? at : std::min(current_, recordCount() - 1);
    bof_ = journal.bof;
    eof_ = journal.eof;
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void Query::fillUnset(Field &field, const Value &value)
{
    requireBrowsable();
    checkBrowseMode();
    if (!cached_)
        stateError("Skup podataka ne čuva izmene do upisa.");
    const auto i = static_cast<std::size_t>(field.index());
    // Converted once, before the loop: a value that cannot be converted throws before any row has
    // changed.
    const Value converted = field.converted(value);
    for (int at = 0; at < recordCount(); ++at) {
        const RowId row = (*view_)[at];
        const Value now = rows_->value(row, field.index());
        // Null and 0 both count as unset: filling 5 into null, 7 and 0 gives 5, 7 and 5.
        if (!now.isNull() && now.asInt() != 0)
            continue;
        keepForRollback(row);
        RowChange &change = rows_->changeOf(row);
        if (change.op == RowOp::None) {
            change.original = change.values;
            change.op = RowOp::Modified;
        }
        change.values[i] = converted;
        // A new row's cell must also be marked as assigned, because its insert goes by these
        // marks.
        if (change.op == RowOp::Inserted && change.assigned.size() > i)
            change.assigned[i] = true;
    }
}

void Query::takeStoredValue(Field &field, Value value)
{
    requireBrowsable();
    const RowId row = currentId();
    if (row == kNoRow || state_ == DataSetState::Insert)
        stateError("Novi zapis nema sačuvanih vrednosti.");
    value = field.converted(std::move(value));
    keepForRollback(row);
    const auto i = static_cast<std::size_t>(field.index());
    RowChange &change = rows_->changeOf(row);
    // The value is taken as already stored, so the row is not marked as modified. It also goes
    // into the original, or cancelUpdates would bring the old value back, and into an open buffer,
    // or post would overwrite it.
    change.values[i] = value;
    if (change.op == RowOp::Modified)
        change.original[i] = value;
    if (state_ == DataSetState::Edit)
        buffer_[i] = value;
    notify(DataEvent::RecordChanged, &field);
}

void Query::takeStoredRow(std::vector<Value> stored)
{
    // Turns the row being inserted into an edit of a stored row without writing anything: the
    // stored cells become the row's values, while the user's input stays in the buffer. The next
    // post therefore takes the update path.
    if (state_ != DataSetState::Insert)
        stateError("Samo novi zapis može postati sačuvani.");
    if (stored.size() != fields_.size())
        stateError("Sačuvani zapis nema ćelije svih polja.");
    for (const auto &f : fields_) {
        Value &cell = stored[static_cast<std::size_t>(f->index())];
        cell = f->converted(std::move(cell));
    }
    takeControls();
    const RowId row = currentId();
    keepForRollback(row);
    // As after the post of its insert and an edit.
    if (const int k = keyIndex(); k >= 0)
        buffer_[static_cast<std::size_t>(k)] = stored[static_cast<std::size_t>(k)];
    assigned_.assign(buffer_.size(), false);
    // Only input that differs from the stored row leaves something to post; otherwise
    // checkBrowseMode will simply cancel the edit.
    modified_ = buffer_ != stored;
    RowChange &change = rows_->changeOf(row);
    change.values = std::move(stored);
    change.assigned.clear();
    change.posted = true;
    setState(DataSetState::Edit);
    notify(DataEvent::RecordChanged);
}

// Gives -1 when no key is named or no field has that name; callers test for it before they index
// with it.
int Query::keyIndex() const
{
    const Field *f = keyField_.empty() ? nullptr : findField(keyField_);
    return f ? f->index() : -1;
}

// --- cached updates --------------------------------------------------------------------------

void Query::setCachedUpdates(bool cached)
{
    if (cached == cached_)
        return;
    // Refused while changes wait, because post and deleteRecord choose by this flag between
    // writing and keeping.
    if (updatesPending())
        stateError("Skup podataka ima nesačuvane izmene.");
    cached_ = cached;
}

bool Query::updatesPending() const
{
    // An open edit with input counts as pending before it is posted.
    if ((state_ == DataSetState::Edit || state_ == DataSetState::Insert) && modified_)
        return true;
    return rows_->anyPending();
}

void Query::applyUpdates()
{
    requireBrowsable();
    checkBrowseMode();
    if (!cached_ || !updatesPending())
        return;
    const int k = keyIndex();
    // Copied by value for the commit callback, which may run after this method has returned.
    std::vector<std::pair<RowId, RowOp>> applied;
    rows_->forEachChange([&](RowId row, RowChange &c) {
        if (c.op != RowOp::None)
            applied.emplace_back(row, c.op);
    });
    // The rows are written again, whole, when the engine undoes the write to settle a conflict.
    runTransaction(*connection_, [&](Transaction &transaction) {
        std::vector<std::pair<RowId, std::int64_t>> newKeys = writer().apply(*rows_);
        // All or nothing: the keys of new rows are taken over, and the changes end, only once
        // the work is durable (inside an outer transaction, when that one commits).
        transaction.whenCommitted([this, alive = std::weak_ptr<bool>(alive_),
                                   generation = generation_, k, applied,
                                   newKeys = std::move(newKeys)] {
            // The dataset may have been destroyed or reopened before an outer transaction commits;
            // the row ids would then mean nothing here.
            if (alive.expired() || generation != generation_)
                return;
            for (const auto &[row, key] : newKeys)
                rows_->changeOf(row).values[static_cast<std::size_t>(k)] = Value(key);
            for (const auto &[row, op] : applied) {
                if (op == RowOp::Deleted) {
                    rows_->remove(row);
                    continue;
                }
                RowChange &c = rows_->changeOf(row);
                // The values stay and now count as the stored ones; a later edit starts with a new
                // original.
                c.op = RowOp::None;
                c.original.clear();
                c.assigned.clear();
            }
            notify(DataEvent::DataSetChanged);
        });
    });
}

void Query::cancelUpdates()
{
    requireBrowsable();
    // Unlike applyUpdates, this drops an open edit instead of posting it.
    cancel();
    RowId keep = currentId();
    std::vector<RowId> inserted;
    rows_->forEachChange([&](RowId row, RowChange &c) {
        if (c.op == RowOp::Inserted) {
            // Collected first and removed after the loop, so that the changes are not altered
            // while they are being walked.
            inserted.push_back(row);
            return;
        }
        if (c.op == RowOp::Modified || c.op == RowOp::Deleted)
            c.values = std::move(c.original);
        c.op = RowOp::None;
        c.original.clear();
    });
    for (const RowId row : inserted) {
        if (row == keep)
            keep = kNoRow;
        rows_->remove(row);
    }
    // Deleted rows had left the view, so it is built again rather than patched. The current row is
    // kept unless it was one of the removed new rows.
    rebuildView(keep);
    bof_ = eof_ = view_->empty();
    notify(DataEvent::DataSetChanged);
}

} // namespace dataset
