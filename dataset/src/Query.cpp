/*
 * Keeps the rows of one SQL query in memory and offers them as a dataset with a current record, a
 * filter, a sort order and an edit buffer. Opening analyzes the SQL text, binds the named
 * parameters and fills a row store, either at once from a cursor or in batches from a background
 * load. A separate view lists the ids of the stored rows that pass the filter, in sort order, and
 * the current record is a position in that view. Navigation, search, bookmarks and cell reads go
 * through the view, while observers and event handlers hear of changes. Definitions of fields, SQL
 * text and connection belong to the closed state.
 */
#include "dataset/Query.h"

#include <algorithm>
#include <cctype>

#include "DateTimeSplit.h"
#include "QueryRules.h"
#include "RowLoader.h"
#include "RowStore.h"
#include "RowView.h"
#include "SqlText.h"
#include "dataset/Collation.h"
#include "dataset/DataSource.h"
#include "dataset/Error.h"
#include "dataset/SqlDriver.h"
#include "dataset/Wait.h"

namespace dataset {

using detail::isText;
using detail::RowChange;
using detail::RowOp;
using detail::sameName;
using detail::SlotKind;
using detail::slotKindOf;
using detail::stateError;

namespace {

// Keeps a grid's row override for the length of one call.
class PaintRowScope {
public:
    // The earlier override is saved and put back even when the call throws, so one scope can open
    // inside another and leave the outer row in force.
    PaintRowScope(int &slot, int row) : slot_(slot), saved_(slot) { slot_ = row; }
    ~PaintRowScope() { slot_ = saved_; }

private:
    int &slot_;
    int saved_;
};

} // namespace

Query::Query(Connection *connection)
    : connection_(connection), rows_(std::make_unique<detail::RowStore>()),
      view_(std::make_unique<detail::RowView>())
{}

Query::~Query()
{
    // Nothing of a load in the background outlives the dataset.
    loader_.reset();
    // The loop walks a copy, so an observer may remove itself from observers_ while it is being
    // told. notify() does the same.
    for (DataSetObserver *o : std::vector<DataSetObserver *>(observers_))
        o->dataSetDestroyed();
}

void Query::setConnection(Connection *connection)
{
    if (active())
        close();
    connection_ = connection;
    // The loader owns a second connection obtained from the old one, and noLoader_ remembers that
    // the old one gave none. Both are forgotten so that loader() asks the new connection.
    loader_.reset();
    noLoader_ = false;
}

void Query::setSql(std::vector<std::string> lines)
{
    if (active())
        close();
    sql_ = std::move(lines);
}

std::string Query::sqlText() const
{
    std::string text;
    // Each line ends with a line break, the last one too: {"select a", "from t"} becomes "select
    // a\nfrom t\n". Without it the words would run together, and a "--" comment would swallow the
    // line after it.
    for (const std::string &line : sql_) {
        text += line;
        text += '\n';
    }
    return text;
}

void Query::setParam(const std::string &name, Value value) { params_[name] = std::move(value); }

Value Query::param(const std::string &name) const
{
    // A parameter that was not set reads as null here, just like one set to null. open() does tell
    // them apart: it sends the null and refuses the missing name.
    const auto it = params_.find(name);
    return it == params_.end() ? Value() : it->second;
}

Field &Query::addField(FieldDef def)
{
    if (active())
        stateError("Polja se mogu dodati samo dok je skup podataka zatvoren.");
    // The first declared field replaces the whole set made from an earlier result. The clearing
    // has to come before fieldCount() is read below, so that the new field gets index 0.
    if (autoFields_) {
        fields_.clear();
        autoFields_ = false;
    }
    fields_.push_back(std::make_unique<Field>(*this, std::move(def), fieldCount()));
    return *fields_.back();
}

Field *Query::findField(std::string_view name) const
{
    for (const auto &f : fields_)
        if (sameName(f->fieldName(), name))
            return f.get();
    return nullptr;
}

Field &Query::fieldByName(std::string_view name) const
{
    if (Field *f = findField(name))
        return *f;
    stateError("Polje \"" + std::string(name) + "\" ne postoji.");
}

FieldResolver Query::resolver() const
{
    return [this](std::string_view name) -> std::optional<FieldRef> {
        if (const Field *f = findField(name))
            return FieldRef{f->index(), f->dataType()};
        return std::nullopt;
    };
}

int Query::recordCount() const { return view_->size(); }

// --- opening and reading -------------------------------------------------------------------

// The SQL text is read once for each text and engine: positional parameters, the base table
// and the engine's LIKE escape come from one pass.
const detail::QueryText &Query::parsedSql()
{
    std::string source = sqlText();
    const Dialect dialect = connection_->dialect();
    // The reference returned points into parsed_ and holds until a call finds another text or
    // dialect. If the analysis throws, the old result and its source stay together, so the failed
    // text is analyzed again next time.
    if (!parsed_ || source != parsedSource_ || dialect != parsedFor_) {
        parsed_ = std::make_unique<detail::QueryText>(
            detail::analyzeQuery(source, connection_->driver().likeEscape()));
        parsedSource_ = std::move(source);
        parsedFor_ = dialect;
    }
    return *parsed_;
}

void Query::open()
{
    if (active())
        return;
    // A connection that was lost connects again at its next statement; one never opened
    // refuses the statement itself.
    if (!connection_)
        throw DatabaseError(ErrorCategory::Connection, "Veza sa bazom podataka nije otvorena.");
    // Fired before the SQL text and the parameters are read, so a handler can still change both
    // for this open.
    fire(beforeOpen);

    const detail::QueryText &text = parsedSql();
    std::vector<Value> args;
    args.reserve(text.names.size());
    // Values follow the order of text.names, one for each entry: names {a, b, a} with a = 1 and b
    // = 2 give the arguments 1, 2, 1.
    for (const std::string &name : text.names) {
        const auto it = params_.find(name);
        if (it == params_.end())
            stateError("Parametar \":" + name + "\" nije zadat.");
        args.push_back(it->second);
    }

    // A background load needs declared fields, because the request carries their names and types
    // before any result exists. loader() is tested last, so a second connection is asked for only
    // when the other conditions hold.
    if (loadInBackground_ && !fields_.empty() && !autoFields_ && loader()) {
        openInBackground(text, std::move(args));
        return;
    }

    // Filter and sort refer to fields; resolve them before any row is read.
    auto cursor = connection_->stream(text.text, args);
    // Automatic fields are made anew at each open, since the result may have other columns now.
    // Pointers to the earlier ones do not survive this.
    if (fields_.empty() || autoFields_)
        createAutoFields(*cursor);
    Filter compiledFilter = filtered_ ? Filter::compile(filterText_, resolver()) : Filter();
    std::vector<SortKey> keys = parseSortSpec(sortText_, resolver());

    // A new number for each open makes older bookmarks, and load notices still waiting in the
    // queue, fail their comparison.
    ++generation_;
    try {
        readRows(*cursor);
    } catch (...) {
        rows_->clear();
        throw;
    }
    // The streamed result is released first, because resolveWritableColumns() asks the same
    // connection for the table's columns.
    cursor.reset();

    baseTable_ = text.baseTable;
    // Needs baseTable_ and the final field types: defaults are converted to those types, and
    // readRows() has only just settled them for automatic fields.
    resolveWritableColumns();
    filterExpr_ = std::move(compiledFilter);
    sortKeys_ = std::move(keys);

    state_ = DataSetState::Browse;
    current_ = -1;
    rebuildView(kNoRow);
    current_ = view_->empty() ? -1 : 0;
    // On an empty result bof_ and eof_ are both true and current_ is -1. Otherwise record 0 is
    // current and only bof_ is true.
    bof_ = true;
    eof_ = view_->empty();
    notify(DataEvent::ActiveChanged);
    fire(afterOpen);
}

detail::RowLoader *Query::loader()
{
    // A refusal is remembered in noLoader_, so a connection that cannot give another one is asked
    // once and not at every open.
    if (!loader_ && !noLoader_) {
        if (auto other = connection_->another())
            loader_ = std::make_unique<detail::RowLoader>(std::move(other));
        else
            noLoader_ = true;
    }
    return loader_.get();
}

// Starts the load, then waits here only for the first rows. The rest arrive through takeLoaded()
// while the dataset is already open.
void Query::openInBackground(const detail::QueryText &text, std::vector<Value> args)
{
    // The base table's key first: the loader checks the first rows by it.
    baseTable_ = text.baseTable;
    resolveWritableColumns();
    Filter compiledFilter = filtered_ ? Filter::compile(filterText_, resolver()) : Filter();
    std::vector<SortKey> keys = parseSortSpec(sortText_, resolver());

    detail::LoadRequest request;
    request.sql = text.text;
    request.args = std::move(args);
    for (const auto &f : fields_)
        request.fields.push_back({f->fieldName(), f->dataType(), f->size()});
    request.keyField = keyIndex();
    request.firstRows = kFirstRows;
    // Raised before the load starts, because the notice captures this number and is dropped when
    // it no longer matches.
    ++generation_;
    rows_->clear();
    view_->clear();
    heldBack_ = false;
    loadCancelled_ = false;
    loadError_.clear();
    // Told on the loader's thread; the batch is taken on this one, if it is still wanted (open
    // takes the first rows itself).
    load_ = loader_->start(
        std::move(request), [this, alive = std::weak_ptr<bool>(alive_), generation = generation_] {
            // The order of the tests matters: alive is checked first because the dataset may be
            // gone by the time the notice runs, and then no member may be touched. The others drop
            // a notice from an earlier open, from a load that ended or was cancelled, or from
            // before open() finished.
            postToDataThread([this, alive, generation] {
                if (!alive.expired() && generation == generation_ && load_ && active())
                    takeLoaded();
            });
        });
    // A copy of its own keeps the load, and the signal waited on, alive even if load_ is reset
    // during the wait.
    const std::shared_ptr<detail::Load> load = load_;
    waitFor(*load->firstRows);
    if (load->firstRows->cancelled()) {
        load_.reset();
        rows_->clear();
        throw DatabaseError(ErrorCategory::Abort, "Učitavanje je prekinuto.");
    }
    // Set before takeLoaded(), which already uses both to decide which of the first rows enter the
    // view.
    filterExpr_ = std::move(compiledFilter);
    sortKeys_ = std::move(keys);
    // The state is still inactive here, so an error of the load is thrown out of takeLoaded(). The
    // store and the view are emptied and the dataset stays closed.
    try {
        takeLoaded();
    } catch (...) {
        load_.reset();
        rows_->clear();
        view_->clear();
        throw;
    }
    state_ = DataSetState::Browse;
    current_ = view_->empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_->empty();
    notify(DataEvent::ActiveChanged);
    fire(afterOpen);
}

// What the loader has read since it was last asked, into the store and the view. Before the
// dataset is open (open() takes the first rows) an error ends the open; later it ends the load
// with the rows read so far.
void Query::takeLoaded()
{
    detail::Load::Taken taken = load_->take();
    // The layout has to reach the store before any rows do. An empty plan means that this call
    // brought none.
    if (!taken.layout.plan.empty())
        rows_->begin(std::move(taken.layout));
    // Row ids follow the order of storing, so the count before the append is the id of the first
    // new row: with 500 rows stored and 200 arriving, showArrivals(500) looks at ids 500 to 699.
    const auto before = static_cast<RowId>(rows_->storedCount());
    if (taken.batch.rows > 0)
        rows_->append(std::move(taken.batch));
    // After the append: the first rows that the whole statement ordered otherwise may have come
    // in this same batch, when the loader was quicker than this thread.
    bool reordered = false;
    // The range is half-open: removeFrom 0 and removeTo 50 drop rows 0 to 49. The view may already
    // list them, so it is rebuilt and not just extended.
    if (taken.removeTo > taken.removeFrom) {
        for (auto row = static_cast<RowId>(taken.removeFrom); row < taken.removeTo; ++row)
            rows_->remove(row);
        reordered = true;
    }
    if (reordered)
        rebuildView(currentId());
    else
        showArrivals(before);
    if (taken.ended) {
        // Let go before the error is handled and observers are told, so they find the load
        // finished.
        load_.reset();
        rows_->trim();
        if (taken.error) {
            if (!active())
                std::rethrow_exception(taken.error);
            try {
                std::rethrow_exception(taken.error);
            } catch (const std::exception &e) {
                loadError_ = e.what();
            }
        }
        // Rows that broke the sort order were kept out of the view while loading. Now that all
        // have come, one rebuild puts them in their places.
        if (heldBack_) {
            heldBack_ = false;
            rebuildView(currentId());
            reordered = true;
        }
    }
    // RowsLoaded says that rows were only added at the end; DataSetChanged that positions may have
    // moved. During open() neither is sent, since ActiveChanged follows.
    if (active())
        notify(reordered ? DataEvent::DataSetChanged : DataEvent::RowsLoaded);
}

// Rows read from `from` on join the view after the others, those the filter takes; under a
// sort, only while they go on in its order.
void Query::showArrivals(RowId from)
{
    const auto to = static_cast<RowId>(rows_->storedCount());
    const bool useFilter = filtered_ && !filterText_.empty();
    for (RowId row = from; row < to && !heldBack_; ++row) {
        if (!rows_->exists(row))
            continue;
        if (useFilter && !filterExpr_.matches(detail::StoreRow(*rows_, row)))
            continue;
        // A positive result means that the last row shown sorts after the new one. With an
        // ascending sort and 7 at the end, arrivals 8, 9, 5, 12 show 8 and 9; then 5 sets
        // heldBack_, and 5 and 12 wait in the store for rebuildView(). Equal rows still join.
        // Appending costs one comparison a row and leaves the positions on screen alone.
        if (!sortKeys_.empty() && !view_->empty() &&
            detail::compareRows(*rows_, sortKeys_, (*view_)[recordCount() - 1], row) > 0) {
            heldBack_ = true;
            break;
        }
        view_->push_back(row);
    }
}

void Query::finishLoad()
{
    if (!load_)
        return;
    const std::shared_ptr<detail::Load> load = load_;
    waitFor(*load->allRows);
    // During the wait a queued notice may have taken the last rows, or the load may have been
    // cancelled or replaced. Only the load that was waited for is taken.
    if (load_ == load)
        takeLoaded();
}

void Query::cancelLoad()
{
    if (!load_)
        return;
    // Rows already taken stay in the dataset, which remains open. With load_ reset, a notice still
    // queued finds nothing to take.
    loader_->cancel(*load_);
    load_.reset();
    loadCancelled_ = true;
    rows_->trim();
    if (heldBack_) {
        heldBack_ = false;
        rebuildView(currentId());
        notify(DataEvent::DataSetChanged);
        return;
    }
    notify(DataEvent::RowsLoaded);
}

void Query::createAutoFields(Cursor &cursor)
{
    fields_.clear();
    for (int c = 0; c < cursor.columnCount(); ++c) {
        fields_.push_back(std::make_unique<Field>(*this, FieldDef(cursor.columnName(c)), c));
    }
    autoFields_ = true;
}

void Query::readRows(Cursor &cursor)
{
    const int n = fieldCount();
    // column[i] is the result column that feeds field i, or -1 while none is found. The two orders
    // are independent: fields b, a over a result a, b, c give {1, 0}, and c is not stored.
    std::vector<int> column(static_cast<std::size_t>(n), -1);
    for (int c = 0; c < cursor.columnCount(); ++c) {
        if (Field *f = findField(cursor.columnName(c));
            f && column[static_cast<std::size_t>(f->index())] < 0)
            column[static_cast<std::size_t>(f->index())] = c;
    }
    std::vector<detail::ColumnPlan> plan;
    for (int i = 0; i < n; ++i) {
        if (column[static_cast<std::size_t>(i)] < 0)
            throw DatabaseError(ErrorCategory::Statement,
                                "Upit ne vraća kolonu \"" + field(i).fieldName() + "\".");
        const FieldType type = field(i).dataType();
        plan.push_back({column[static_cast<std::size_t>(i)], slotKindOf(type, autoFields_),
                        type == FieldType::String ? field(i).size() : 0});
    }
    rows_->load(cursor, std::move(plan));
    if (autoFields_) {
        // Fields made from the result take the kind of their first non-null value.
        for (int i = 0; i < n; ++i) {
            // The scan stops at the first cell that is not null. A column holding nothing but
            // nulls keeps the type its field was created with.
            for (detail::RowId row = 0; row < rows_->storedCount(); ++row) {
                const detail::CellTag tag = rows_->storedTag(row, i);
                if (tag == detail::CellTag::Null)
                    continue;
                fields_[static_cast<std::size_t>(i)]->def_.type =
                    tag == detail::CellTag::Int    ? FieldType::Integer64
                    : tag == detail::CellTag::Real ? FieldType::Float
                                                   : FieldType::String;
                break;
            }
        }
    }
}

void Query::resolveWritableColumns()
{
    keyField_.clear();
    keyAutoIncrement_ = false;
    defaults_.assign(fields_.size(), Value());
    for (const auto &f : fields_)
        f->writable_ = false;
    // Without a base table no field is writable and there is no key, because the flags were
    // cleared above.
    if (baseTable_.empty())
        return;
    for (const ColumnInfo &column : connection_->tableColumns(baseTable_)) {
        Field *f = findField(column.name);
        if (!f)
            continue;
        // A field is writable when the base table has a column of its name, so computed columns
        // under other names stay read-only. Of the primary key columns, the first one that has a
        // field becomes the key.
        f->writable_ = true;
        if (column.primaryKey && keyField_.empty()) {
            keyField_ = f->fieldName();
            keyAutoIncrement_ = column.autoIncrement;
        }
        if (!column.defaultValue.isNull()) {
            try {
                defaults_[static_cast<std::size_t>(f->index())] = f->converted(column.defaultValue);
            } catch (const DatabaseError &) {
                // A default that does not fit the field's type is left to the database.
            }
        }
    }
}

void Query::close()
{
    if (!active())
        return;
    // Fired while the dataset is still open, so a handler can read the current record, and an
    // exception from it leaves the dataset as it was.
    fire(beforeClose);
    if (load_) {
        loader_->cancel(*load_);
        load_.reset();
    }
    state_ = DataSetState::Inactive;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    // An empty view also makes every bookmark invalid, because bookmarkValid() looks the row up
    // there. The SQL text, parameters, filter text and sort text are kept for the next open.
    view_->clear();
    rows_->clear();
    current_ = -1;
    bof_ = eof_ = true;
    notify(DataEvent::ActiveChanged);
    fire(afterClose);
}

void Query::refresh()
{
    requireBrowsable();
    checkBrowseMode();
    if (updatesPending())
        stateError("Skup podataka ima nesačuvane izmene i ne može se osvežiti.");
    const int k = keyIndex();
    // The key is read before close() empties the store. Without a key, or when locate() does not
    // find it, the record that open() made current stays current.
    const Value key = (k >= 0 && current_ >= 0) ? rows_->value(currentId(), k) : Value();
    close();
    open();
    if (!key.isNull())
        locate(keyField_, key);
}

// --- the view: filter, sort, current row -----------------------------------------------------

Query::RowId Query::currentId() const
{
    // current_ is a position that shifts when the view is rebuilt, while a RowId names the same
    // row throughout one open. Callers that rebuild therefore hold on to the id.
    return current_ >= 0 && current_ < recordCount() ? (*view_)[current_] : kNoRow;
}

void Query::rebuildView(RowId keep)
{
    const bool useFilter = filtered_ && !filterText_.empty();
    view_->rebuild(*rows_, useFilter ? &filterExpr_ : nullptr, sortKeys_);
    // Every row read is in its place now; the next ones join as they come, while they follow.
    heldBack_ = false;
    // The current record is followed to its new position. If the filter dropped it, the old
    // position is kept within bounds: position 7 in a view that shrank to 5 rows becomes 4, and an
    // empty view gives -1.
    if (keep != kNoRow) {
        if (const int at = view_->find(keep); at >= 0) {
            current_ = at;
            return;
        }
    }
    current_ = std::min(current_, recordCount() - 1);
    if (current_ < 0 && !view_->empty())
        current_ = 0;
}

void Query::setFilter(std::string expression)
{
    // The expression is compiled before anything is assigned, so one that does not compile throws
    // and leaves the old filter working. While filtering is off or the dataset is closed the text
    // is only stored, and its errors show when it is first compiled.
    if (active() && filtered_) {
        checkBrowseMode();
        Filter compiled = Filter::compile(expression, resolver());
        filterExpr_ = std::move(compiled);
        filterText_ = std::move(expression);
        rebuildView(currentId());
        notify(DataEvent::DataSetChanged);
        return;
    }
    filterText_ = std::move(expression);
}

void Query::setFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (active()) {
        checkBrowseMode();
        Filter compiled = filtered ? Filter::compile(filterText_, resolver()) : Filter();
        filterExpr_ = std::move(compiled);
        filtered_ = filtered;
        rebuildView(currentId());
        notify(DataEvent::DataSetChanged);
        return;
    }
    filtered_ = filtered;
}

void Query::setSortedFields(std::string spec)
{
    if (active()) {
        checkBrowseMode();
        // Parsed into a local first, so a bad specification leaves the present order and its text
        // unchanged.
        std::vector<SortKey> keys = parseSortSpec(spec, resolver());
        sortKeys_ = std::move(keys);
        sortText_ = std::move(spec);
        rebuildView(currentId());
        notify(DataEvent::DataSetChanged);
        return;
    }
    sortText_ = std::move(spec);
}

// --- navigation ------------------------------------------------------------------------------

void Query::scrollTo(int row)
{
    keepForRollback(kNoRow);
    fire(beforeScroll);
    // Needs a valid position in the view, which the callers check beforehand. They also skip the
    // call when the record would not change, so no scroll events fire then.
    current_ = row;
    bof_ = eof_ = false;
    notify(DataEvent::DataSetScrolled);
    fire(afterScroll);
}

void Query::first()
{
    requireBrowsable();
    checkBrowseMode();
    if (!view_->empty() && current_ != 0)
        scrollTo(0);
    // Set after scrollTo(), which clears both flags. It is set even when record 0 was current
    // already.
    bof_ = true;
    eof_ = view_->empty();
}

void Query::last()
{
    requireBrowsable();
    checkBrowseMode();
    const int end = recordCount() - 1;
    if (end >= 0 && current_ != end)
        scrollTo(end);
    eof_ = true;
    bof_ = view_->empty();
}

void Query::next()
{
    requireBrowsable();
    checkBrowseMode();
    // eof_ rises only on a step beyond the last record, which stays current: from the first of 3
    // records, the third call sets it.
    if (current_ + 1 < recordCount())
        scrollTo(current_ + 1);
    else
        eof_ = true;
}

void Query::prior()
{
    requireBrowsable();
    checkBrowseMode();
    if (current_ > 0)
        scrollTo(current_ - 1);
    else
        bof_ = true;
}

void Query::setRecNo(int recNo) { moveTo(recNo - 1); }

void Query::moveTo(int row)
{
    requireBrowsable();
    checkBrowseMode();
    if (view_->empty())
        return;
    // Positions out of range go to the nearest end: with 10 records, setRecNo(0) arrives as -1 and
    // gives 0, and setRecNo(99) arrives as 98 and gives 9.
    row = std::clamp(row, 0, recordCount() - 1);
    if (row != current_)
        scrollTo(row);
}

bool Query::locate(std::string_view fieldName, const Value &value, LocateOptions options)
{
    requireBrowsable();
    checkBrowseMode();
    const Field &f = fieldByName(fieldName);
    const int i = f.index();
    const Value wanted = options.partialKey ? Value(value.asText()) : f.converted(value);
    // The prefix is measured in characters, not bytes, since letters such as š take two bytes in
    // UTF-8.
    const std::size_t prefixLength = utf8Length(wanted.asText());
    for (int r = 0; r < recordCount(); ++r) {
        const Value v = rows_->value((*view_)[r], i);
        bool hit;
        if (options.partialKey) {
            // Compare the first characters of the cell's text with the wanted prefix.
            const std::string text = v.asText();
            // Walks whole characters: bytes of the form 10xxxxxx continue the character before
            // them. For the prefix "šk" and the cell "škola" it stops at 2 characters and 3 bytes,
            // so the cut never splits a letter. A cell shorter than the prefix ends with fewer
            // characters and is no hit.
            std::size_t bytes = 0, chars = 0;
            while (bytes < text.size() && chars < prefixLength) {
                ++bytes;
                while (bytes < text.size() &&
                       (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
                    ++bytes;
                ++chars;
            }
            hit = !v.isNull() && chars == prefixLength &&
                  collateCompare(std::string_view(text).substr(0, bytes), wanted.text()) == 0;
        } else {
            // The second test keeps a null cell from matching a value, and a value from matching
            // null, however compareValues() ranks the pair.
            hit = compareValues(v, wanted, f.dataType()) == 0 && v.isNull() == wanted.isNull();
        }
        if (hit) {
            if (r != current_)
                scrollTo(r);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

// A bookmark is the row's id with the open it belongs to; rows of an earlier open never match.
Bookmark Query::bookmarkOf(RowId row) const
{
    static_assert(sizeof(std::uintptr_t) >= 8, "a bookmark holds the open and the row");
    // The open goes in the upper 32 bits and the row in the lower: open 3, row 0 gives
    // 0x300000001. Adding 1 to the row keeps a bookmark of row 0 from ever being nullptr, which
    // stands for no record.
    return reinterpret_cast<Bookmark>((std::uintptr_t{generation_} << 32) |
                                      (std::uintptr_t{row} + 1));
}

Bookmark Query::bookmark() const
{
    const RowId row = currentId();
    return row == kNoRow ? nullptr : bookmarkOf(row);
}

bool Query::bookmarkValid(Bookmark bookmark) const
{
    const auto bits = reinterpret_cast<std::uintptr_t>(bookmark);
    if (!bookmark || (bits >> 32) != generation_)
        return false;
    // The row must also be in the view, so a bookmark to a record that the filter hides is invalid
    // for as long as it is hidden.
    return view_->find(static_cast<RowId>((bits & 0xFFFFFFFFu) - 1)) >= 0;
}

void Query::gotoBookmark(Bookmark bookmark)
{
    requireBrowsable();
    checkBrowseMode();
    if (!bookmarkValid(bookmark))
        stateError("Zapis više ne postoji.");
    const int row = view_->find(
        static_cast<RowId>((reinterpret_cast<std::uintptr_t>(bookmark) & 0xFFFFFFFFu) - 1));
    if (row != current_)
        scrollTo(row);
}

// --- field access ----------------------------------------------------------------------------

int Query::shownRow() const { return paintRow_ >= 0 ? paintRow_ : current_; }

Value Query::cell(int fieldIndex) const
{
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    const int row = shownRow();
    // Only the record being edited reads from the buffer. Other rows painted meanwhile, through
    // valueAt() or displayTextAt(), come from the store.
    if (editing && row == current_)
        return buffer_[static_cast<std::size_t>(fieldIndex)];
    if (row < 0 || row >= recordCount())
        return {};
    return rows_->value((*view_)[row], fieldIndex);
}

// A stored date or moment straight from its day number or seconds, without its text.
bool Query::cellDateTime(int fieldIndex, TDateTime &value) const
{
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    const int row = shownRow();
    if ((editing && row == current_) || row < 0 || row >= recordCount())
        return false;
    const RowId id = (*view_)[row];
    // False sends the caller to the ordinary value. That covers rows with a pending change, whose
    // stored number may be out of date, and cells holding null or text.
    if (rows_->change(id) || rows_->storedTag(id, fieldIndex) != detail::CellTag::Int)
        return false;
    const std::int64_t number = rows_->storedInt(id, fieldIndex);
    switch (rows_->kind(fieldIndex)) {
    case SlotKind::Date: value = static_cast<TDateTime>(number); return true;
    case SlotKind::DateTime: value = dateTimeOfSeconds(number); return true;
    default: return false;
    }
}

Value Query::originalCell(int fieldIndex) const
{
    if (current_ < 0 || state_ == DataSetState::Insert)
        return {};
    const RowId row = currentId();
    // A modified row carries its earlier values in the change record; other rows answer from the
    // store. A record being inserted has no original, so it gives null.
    const RowChange *change = rows_->change(row);
    if (change && change->op == RowOp::Modified)
        return change->original[static_cast<std::size_t>(fieldIndex)];
    return rows_->value(row, fieldIndex);
}

void Query::requireBrowsable() const
{
    if (!active())
        stateError("Skup podataka nije otvoren.");
}

void Query::requireEditing(const Field &field) const
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        stateError("Skup podataka nije u režimu izmene (polje \"" + field.displayLabel() + "\").");
    if (field.readOnly())
        stateError("Polje \"" + field.displayLabel() + "\" se ne može menjati.");
}

void Query::setCell(int fieldIndex, Value value)
{
    // Needs Edit or Insert, since buffer_ and assigned_ are indexed directly and close() empties
    // them. The field counts as assigned even if the new value equals the old one.
    keepForRollback(kNoRow);
    const auto i = static_cast<std::size_t>(fieldIndex);
    buffer_[i] = std::move(value);
    assigned_[i] = true;
    modified_ = true;
    notify(DataEvent::RecordChanged, fields_[i].get());
}

Value Query::valueAt(int row, int fieldIndex) const
{
    // The row is a view position of 0 or more, because a negative override means that none is set.
    PaintRowScope scope(paintRow_, row);
    return cell(fieldIndex);
}

std::string Query::displayTextAt(int row, int fieldIndex) const
{
    PaintRowScope scope(paintRow_, row);
    return field(fieldIndex).displayText();
}

bool Query::plainTextAt(int row, int fieldIndex, std::string_view &text) const
{
    const Field &f = field(fieldIndex);
    const FieldType type = f.dataType();
    // Gives the text without building a string, which works only if no handler rewrites it and the
    // type needs no formatting. On false the caller has to get the text another way. The view
    // points into buffer_ or the store, so it must not be kept across a change of either.
    if (f.onGetText || !(isText(type) || type == FieldType::Boolean))
        return false;
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    if (editing && row == current_) {
        const Value &v = buffer_[static_cast<std::size_t>(fieldIndex)];
        if (!v.isNull() && !v.isText())
            return false;
        text = v.isNull() ? std::string_view() : std::string_view(v.text());
        return true;
    }
    if (row < 0 || row >= recordCount()) {
        text = {};
        return true;
    }
    return rows_->textView((*view_)[row], fieldIndex, text);
}

// --- events and observers --------------------------------------------------------------------

void Query::fire(const DataSetEvent &event)
{
    if (event)
        event(*this);
}

void Query::setState(DataSetState state)
{
    // Observers hear only real changes. open() and close() write state_ directly and send
    // ActiveChanged instead.
    if (state_ == state)
        return;
    state_ = state;
    notify(DataEvent::StateChanged);
}

void Query::notify(DataEvent event, Field *field)
{
    // Events are dropped while controls are disabled, not queued. The single DataSetChanged from
    // enableControls() makes up for them.
    if (disableCount_ > 0)
        return;
    for (DataSetObserver *o : std::vector<DataSetObserver *>(observers_))
        o->dataSetEvent(event, field);
}

void Query::disableControls() { ++disableCount_; }

void Query::enableControls()
{
    // Calls nest, and only the one that brings the count to 0 notifies. An extra call at 0 does
    // nothing.
    if (disableCount_ > 0 && --disableCount_ == 0)
        notify(DataEvent::DataSetChanged);
}

void Query::addObserver(DataSetObserver *observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Query::removeObserver(DataSetObserver *observer) { std::erase(observers_, observer); }

} // namespace dataset
