#pragma once
// A query dataset: SQL text with named parameters, persistent fields, the states inactive /
// browse / edit / insert, navigation, editing with write-back to the base table (the first
// table of FROM) by its key, cached updates, client-side filter and sort, locate, bookmarks
// and observers. Rows are held in memory once read, packed; a large result can come in the
// background while the dataset is in use.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"
#include "dataset/DataSource.h"
#include "dataset/Error.h"
#include "dataset/Field.h"
#include "dataset/Filter.h"

namespace dataset {

namespace detail {
class Load;
class RowLoader;
class RowStore;
class RowView;
class RowWriter;
struct QueryText;
struct QueryJournal;
} // namespace detail

enum class DataSetState { Inactive, Browse, Edit, Insert };

using DataSetEvent = std::function<void(Query &)>;

// Identifies a row as long as it exists; survives sorting and filtering.
using Bookmark = const void *;

struct LocateOptions {
    bool partialKey = false; // the value is a prefix of the field's text
};

class DATASET_EXPORT Query {
public:
    explicit Query(Connection *connection = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setConnection(Connection *connection);
    Connection *connection() const { return connection_; }

    // SQL text as lines; changed only while the dataset is closed.
    std::vector<std::string> &sql() { return sql_; }
    const std::vector<std::string> &sql() const { return sql_; }
    void setSql(std::vector<std::string> lines);
    std::string sqlText() const;

    // Named parameters of the SQL text; every one must be set before open.
    void setParam(const std::string &name, Value value);
    Value param(const std::string &name) const;

    // Persistent fields, defined while the dataset is closed. A query without them gets one
    // field per result column when it opens (text, integer or real by the first row).
    Field &addField(FieldDef def);
    Field &fieldByName(std::string_view name) const; // throws when unknown
    Field *findField(std::string_view name) const;
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field &field(int index) const { return *fields_[static_cast<std::size_t>(index)]; }

    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }

    // Reading in the background, for a query with fields of its own (off by default). open()
    // then returns once the first rows of the result are in (kFirstRows of them, or those that
    // a tenth of a second brought, or all there are; waiting through the thread seam, Wait.h: a
    // wait the user ends raises Abort and leaves the dataset closed); the rest are read on a thread
    // of their own, over another connection to the same database (Connection::another), and come in
    // while the dataset is in use, each batch told to the observers (DataEvent::RowsLoaded). They
    // come after the rows shown, in the order read; under a sort, a batch that goes on in the
    // sort's order comes at once (a statement that orders its rows as the sort does gives them in
    // their final order), others wait for the end, when the rows are sorted once. A connection that
    // has no other (an in-memory SQLite database) reads everything in open().
    void setLoadInBackground(bool on) { loadInBackground_ = on; }
    // The first rows open() waits for.
    static constexpr std::size_t kFirstRows = 200;
    // Rows are still coming in.
    bool loading() const { return load_ != nullptr; }
    // Waits (through the thread seam) until every row is in.
    void finishLoad();
    // Stops the load in the background; the rows read so far stay.
    void cancelLoad();
    // The last load was stopped by cancelLoad, or ended early by an error (its message).
    bool loadCancelled() const { return loadCancelled_; }
    const std::string &loadError() const { return loadError_; }
    // Reads the rows again and stands on the row with the same key, if it is still there.
    void refresh();
    DataSetState state() const { return state_; }
    const std::string &baseTable() const { return baseTable_; }
    const std::string &keyFieldName() const { return keyField_; }

    // Navigation over the visible rows (after filter and sort). Leaving an edited row posts
    // it; leaving an unchanged new row drops it.
    void first();
    void prior();
    void next();
    void last();
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const { return current_ + 1; } // 1-based; 0 without a current row
    void setRecNo(int recNo);

    void append(); // a new row at the end
    void insert(); // a new row before the current one
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const { return modified_; }
    // Takes a value that the database holds now for a column of the current row (not a new
    // one) as if it had been read: the row and an edit in progress show it, and no post writes
    // it back. For a column that another workstation changed meanwhile.
    void takeStoredValue(Field &field, Value value);
    // Takes the new row as the stored row whose cells `stored` holds (one per field, in field
    // order), which an earlier write of this row stored while its caller never learned it (the
    // answer to its commit was lost). No statement runs: the row is that stored row from now on,
    // in edit with the input it had and the stored key, so that the next post writes what
    // differs.
    void takeStoredRow(std::vector<Value> stored);
    // Leaves edit or insert: posts when modified, otherwise cancels.
    void checkBrowseMode();

    // Inside a Transaction on the dataset's connection, what an edit, a new row, a typed value,
    // a post, a cancel, a deletion or a move does to the dataset goes back when that
    // transaction rolls back: the dataset is again as it was when the transaction first
    // changed it (its rows, the row being edited or inserted with its input, the current row),
    // so that a row that a rolled-back transaction wrote is again unwritten, with the input.
    // cancelUpdates, close, open and refresh are not put back (a reopened dataset is left
    // alone).

    // Cached updates: posts and deletions are kept until applyUpdates writes all of them in
    // one transaction (run again whole when the engine undoes it to settle a conflict, see
    // runTransaction); cancelUpdates restores the rows as read.
    void setCachedUpdates(bool cached);
    bool cachedUpdates() const { return cached_; }
    void applyUpdates();
    void cancelUpdates();
    bool updatesPending() const;
    // Sets the field to `value` in every visible row where it is null or 0, as a post of each
    // would, but without the rows' events, checks and notices (the rows were checked when they
    // were posted): for the key of a parent written just now, which its new children take
    // before they are written. Cached updates only; applyUpdates writes the rows so changed.
    void fillUnset(Field &field, const Value &value);

    void setFilter(std::string expression);
    const std::string &filter() const { return filterText_; }
    void setFiltered(bool filtered);
    bool filtered() const { return filtered_; }
    // "transporterranddate DESC, transporterrandid DESC"; empty keeps the order read.
    void setSortedFields(std::string spec);
    const std::string &sortedFields() const { return sortText_; }

    bool locate(std::string_view fieldName, const Value &value, LocateOptions options = {});
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);

    // While disabled (counted), observers get no events; enabling sends one DataSetChanged.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }
    void addObserver(DataSetObserver *observer);
    void removeObserver(DataSetObserver *observer);

    // Row access for grids without moving the current row (row is 0-based, visible rows).
    int currentRow() const { return current_; }
    void moveTo(int row);
    Value valueAt(int row, int fieldIndex) const;
    std::string displayTextAt(int row, int fieldIndex) const;
    // True when the field shows its text as stored (a text or flag field without a text
    // handler); text then views the cell without a copy (null: empty) until the row changes.
    bool plainTextAt(int row, int fieldIndex, std::string_view &text) const;

    DataSetEvent beforeOpen, afterOpen, beforeClose, afterClose;
    DataSetEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    DataSetEvent beforePost, afterPost, beforeCancel, afterCancel;
    DataSetEvent beforeDelete, afterDelete, onNewRecord;
    DataSetEvent beforeScroll, afterScroll;

private:
    friend class Field;
    using RowId = std::uint32_t;
    static constexpr RowId kNoRow = ~RowId{0};

    Value cell(int fieldIndex) const;
    bool cellDateTime(int fieldIndex, TDateTime &value) const;
    Value originalCell(int fieldIndex) const;
    void setCell(int fieldIndex, Value value);
    void requireBrowsable() const;
    void requireEditing(const Field &field) const;
    void notify(DataEvent event, Field *field = nullptr);
    void setState(DataSetState state);
    void fire(const DataSetEvent &event);
    const detail::QueryText &parsedSql();
    void readRows(Cursor &cursor);
    detail::RowLoader *loader();
    void openInBackground(const detail::QueryText &text, std::vector<Value> args);
    void takeLoaded();
    void showArrivals(RowId from);
    void createAutoFields(Cursor &cursor);
    void resolveWritableColumns();
    void rebuildView(RowId keep);
    RowId currentId() const; // kNoRow without a current row
    int shownRow() const;    // the row a field reads: the grid's, else the current one
    void scrollTo(int row);
    void beginNewRow(bool atEnd);
    void checkRowValues() const;
    // Takes into the edit buffer what the controls still hold.
    void takeControls();
    detail::RowWriter writer();
    int keyIndex() const;
    void removeRow(RowId row);
    FieldResolver resolver() const;
    Bookmark bookmarkOf(RowId row) const;
    // Before the dataset changes inside a Transaction: the first change in each one keeps the
    // editing state, and the first change of each row (`row`; kNoRow for none) keeps that row,
    // for the transaction's rollback to put back.
    void keepForRollback(RowId row);
    // A row just added inside a Transaction: its rollback removes it.
    void keepAddedForRollback(RowId row);
    void rollBack(const detail::QueryJournal &journal);

    Connection *connection_ = nullptr;
    std::vector<std::string> sql_;
    std::map<std::string, Value> params_;
    std::vector<std::unique_ptr<Field>> fields_;
    bool autoFields_ = false;
    // The SQL text as last read: its source, the engine it was read for, and what it gave.
    std::string parsedSource_;
    Dialect parsedFor_ = Dialect::SQLite;
    std::unique_ptr<detail::QueryText> parsed_;

    DataSetState state_ = DataSetState::Inactive;
    std::unique_ptr<detail::RowStore> rows_; // every row read or added, with its changes
    std::unique_ptr<detail::RowView> view_;  // visible rows in their order
    std::uint32_t generation_ = 0;           // counts opens, so that old bookmarks fail
    int current_ = -1;
    bool bof_ = true, eof_ = true;
    mutable int paintRow_ = -1; // while a grid asks for another row's text

    // Reading in the background.
    bool loadInBackground_ = false;
    std::unique_ptr<detail::RowLoader> loader_;
    bool noLoader_ = false;              // the connection has no other
    std::shared_ptr<detail::Load> load_; // while rows come in
    bool heldBack_ = false;              // rows that did not go on in the sort's order wait
    bool loadCancelled_ = false;
    std::string loadError_;

    // Edit buffer of the current row while editing or inserting.
    std::vector<Value> buffer_;
    std::vector<bool> assigned_;
    bool modified_ = false;
    RowId rowBeforeInsert_ = kNoRow; // where a cancelled new row returns to

    std::string baseTable_, keyField_;
    std::vector<Value> defaults_; // per field: the default its table column declares
    bool keyAutoIncrement_ = false;

    bool cached_ = false;
    std::string filterText_;
    bool filtered_ = false;
    Filter filterExpr_;
    std::string sortText_;
    std::vector<SortKey> sortKeys_;

    int disableCount_ = 0;
    std::vector<DataSetObserver *> observers_;
    // What the innermost transaction that changed the dataset puts back at its rollback; the
    // transaction holds it until it ends.
    std::weak_ptr<detail::QueryJournal> journal_;
    bool takingControls_ = false; // while the controls hand in what they hold, at a post
    // Work left for after an outer transaction's commit holds only a weak reference to this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps a dataset's controls disabled for a scope, such as a loop that walks its rows, so that
// they follow it once at the end, also when the loop fails.
class ControlsDisabled {
public:
    explicit ControlsDisabled(Query &q) : q_(q) { q_.disableControls(); }
    ~ControlsDisabled() { q_.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    Query &q_;
};

} // namespace dataset
