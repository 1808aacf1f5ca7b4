#include "dataset/Query.h"

#include <algorithm>
#include <cctype>

#include "dataset/Collation.h"
#include "dataset/DataSource.h"
#include "dataset/Error.h"
#include "dataset/Sql.h"

namespace dataset {

struct Query::Row {
    std::vector<Value> values;
    std::vector<Value> original; // as read; kept while a cached change is pending
    std::vector<bool> assigned;  // columns a new row set (written by its insert)
    RowOp op = RowOp::None;
    bool posted = true;          // false for a new row that was never posted
};

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Table and column names come from the program's own SQL text and the engine's catalogue;
// anything else is refused before it reaches a statement.
const std::string &checkedIdentifier(const std::string &name)
{
    const bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!ok)
        throw DatabaseError(ErrorCategory::Statement, "Neispravan naziv u upitu: \"" + name + "\".");
    return name;
}

[[noreturn]] void stateError(const std::string &message) { throw DatabaseError(ErrorCategory::State, message); }

bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

Value readCell(const Cursor &cursor, int column, FieldType type, int size, bool natural)
{
    if (cursor.isNull(column))
        return {};
    if (natural)
        return cursor.get(column);
    switch (type) {
    case FieldType::Integer16:
    case FieldType::Integer32:
    case FieldType::Integer64:
        return Value(cursor.getInt(column));
    case FieldType::Float:
        return Value(cursor.getDouble(column));
    case FieldType::Date:
        return Value(cursor.getText(column).substr(0, 10));
    case FieldType::DateTime: {
        const std::string_view t = cursor.getText(column);
        if (t.size() == 10)
            return Value(std::string(t) + " 00:00:00");
        return Value(t.substr(0, 19));
    }
    case FieldType::String:
        // A display column longer than its field is cut to the field's width, as it is shown.
        if (size > 0)
            return Value(utf8Prefix(cursor.getText(column), static_cast<std::size_t>(size)));
        return Value(cursor.getText(column));
    default:
        return Value(cursor.getText(column));
    }
}

// Keeps a grid's row override for the length of one call.
class PaintRowScope {
public:
    PaintRowScope(int &slot, int row) : slot_(slot), saved_(slot) { slot_ = row; }
    ~PaintRowScope() { slot_ = saved_; }

private:
    int &slot_;
    int saved_;
};

} // namespace

Query::Query(Connection *connection) : connection_(connection) {}

Query::~Query()
{
    for (DataSetObserver *o : std::vector<DataSetObserver *>(observers_))
        o->dataSetDestroyed();
}

void Query::setConnection(Connection *connection)
{
    if (active())
        close();
    connection_ = connection;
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
    for (const std::string &line : sql_) {
        text += line;
        text += '\n';
    }
    return text;
}

void Query::setParam(const std::string &name, Value value) { params_[name] = std::move(value); }

Value Query::param(const std::string &name) const
{
    const auto it = params_.find(name);
    return it == params_.end() ? Value() : it->second;
}

Field &Query::addField(FieldDef def)
{
    if (active())
        stateError("Polja se mogu dodati samo dok je skup podataka zatvoren.");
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

// --- opening and reading -------------------------------------------------------------------

void Query::open()
{
    if (active())
        return;
    if (!connection_ || !connection_->connected())
        throw DatabaseError(ErrorCategory::Connection, "Veza sa bazom podataka nije otvorena.");
    fire(beforeOpen);

    const std::string text = sqlText();
    const PositionalSql positional = toPositional(text);
    std::vector<Value> args;
    args.reserve(positional.names.size());
    for (const std::string &name : positional.names) {
        const auto it = params_.find(name);
        if (it == params_.end())
            stateError("Parametar \":" + name + "\" nije zadat.");
        args.push_back(it->second);
    }

    // Filter and sort refer to fields; resolve them before any row is read.
    auto cursor = connection_->query(positional.text, args);
    if (fields_.empty() || autoFields_)
        createAutoFields(*cursor);
    Filter compiledFilter = filtered_ ? Filter::compile(filterText_, resolver()) : Filter();
    std::vector<SortKey> keys = parseSortSpec(sortText_, resolver());

    rows_.clear();
    readRows(*cursor);
    cursor.reset();

    baseTable_ = baseTableOf(text);
    resolveWritableColumns();
    filterExpr_ = std::move(compiledFilter);
    sortKeys_ = std::move(keys);

    state_ = DataSetState::Browse;
    current_ = -1;
    rebuildView(nullptr);
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    notify(DataEvent::ActiveChanged);
    fire(afterOpen);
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
    std::vector<int> column(static_cast<std::size_t>(n), -1);
    for (int c = 0; c < cursor.columnCount(); ++c) {
        if (Field *f = findField(cursor.columnName(c)); f && column[static_cast<std::size_t>(f->index())] < 0)
            column[static_cast<std::size_t>(f->index())] = c;
    }
    for (int i = 0; i < n; ++i)
        if (column[static_cast<std::size_t>(i)] < 0)
            throw DatabaseError(ErrorCategory::Statement,
                                "Upit ne vraća kolonu \"" + field(i).fieldName() + "\".");

    while (cursor.next()) {
        auto row = std::make_unique<Row>();
        row->values.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            row->values.push_back(
                readCell(cursor, column[static_cast<std::size_t>(i)], field(i).dataType(),
                         field(i).size(), autoFields_));
        rows_.push_back(std::move(row));
    }
    if (autoFields_) {
        // Fields made from the result take the kind of their first non-null value.
        for (int i = 0; i < n; ++i) {
            for (const auto &row : rows_) {
                const Value &v = row->values[static_cast<std::size_t>(i)];
                if (v.isNull())
                    continue;
                fields_[static_cast<std::size_t>(i)]->def_.type =
                    v.isInt() ? FieldType::Integer64 : v.isDouble() ? FieldType::Float : FieldType::String;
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
    if (baseTable_.empty())
        return;
    for (const ColumnInfo &column : connection_->tableColumns(baseTable_)) {
        Field *f = findField(column.name);
        if (!f)
            continue;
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
    fire(beforeClose);
    state_ = DataSetState::Inactive;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    view_.clear();
    rows_.clear();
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
    const Value key = (k >= 0 && current_ >= 0) ? view_[static_cast<std::size_t>(current_)]->values[static_cast<std::size_t>(k)] : Value();
    close();
    open();
    if (!key.isNull())
        locate(keyField_, key);
}

// --- the view: filter, sort, current row -----------------------------------------------------

void Query::rebuildView(const Row *keep)
{
    view_.clear();
    view_.reserve(rows_.size());
    const bool useFilter = filtered_ && !filterText_.empty();
    for (const auto &row : rows_) {
        if (row->op == RowOp::Deleted)
            continue;
        if (useFilter && row->posted && !filterExpr_.matches(row->values))
            continue;
        view_.push_back(row.get());
    }
    if (!sortKeys_.empty()) {
        std::stable_sort(view_.begin(), view_.end(), [this](const Row *a, const Row *b) {
            for (const SortKey &key : sortKeys_) {
                const auto i = static_cast<std::size_t>(key.field.index);
                int c = compareValues(a->values[i], b->values[i], key.field.type);
                if (c != 0)
                    return key.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    if (keep) {
        const auto it = std::find(view_.begin(), view_.end(), keep);
        if (it != view_.end()) {
            current_ = static_cast<int>(it - view_.begin());
            return;
        }
    }
    current_ = std::min(current_, static_cast<int>(view_.size()) - 1);
    if (current_ < 0 && !view_.empty())
        current_ = 0;
}

void Query::setFilter(std::string expression)
{
    if (active() && filtered_) {
        checkBrowseMode();
        Filter compiled = Filter::compile(expression, resolver());
        filterExpr_ = std::move(compiled);
        filterText_ = std::move(expression);
        rebuildView(bookmark() ? view_[static_cast<std::size_t>(current_)] : nullptr);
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
        rebuildView(current_ >= 0 ? view_[static_cast<std::size_t>(current_)] : nullptr);
        notify(DataEvent::DataSetChanged);
        return;
    }
    filtered_ = filtered;
}

void Query::setSortedFields(std::string spec)
{
    if (active()) {
        checkBrowseMode();
        std::vector<SortKey> keys = parseSortSpec(spec, resolver());
        sortKeys_ = std::move(keys);
        sortText_ = std::move(spec);
        rebuildView(current_ >= 0 ? view_[static_cast<std::size_t>(current_)] : nullptr);
        notify(DataEvent::DataSetChanged);
        return;
    }
    sortText_ = std::move(spec);
}

// --- navigation ------------------------------------------------------------------------------

void Query::scrollTo(int row)
{
    fire(beforeScroll);
    current_ = row;
    bof_ = eof_ = false;
    notify(DataEvent::DataSetScrolled);
    fire(afterScroll);
}

void Query::first()
{
    requireBrowsable();
    checkBrowseMode();
    if (!view_.empty() && current_ != 0)
        scrollTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void Query::last()
{
    requireBrowsable();
    checkBrowseMode();
    const int end = recordCount() - 1;
    if (end >= 0 && current_ != end)
        scrollTo(end);
    eof_ = true;
    bof_ = view_.empty();
}

void Query::next()
{
    requireBrowsable();
    checkBrowseMode();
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
    if (view_.empty())
        return;
    row = std::clamp(row, 0, recordCount() - 1);
    if (row != current_)
        scrollTo(row);
}

bool Query::locate(std::string_view fieldName, const Value &value, LocateOptions options)
{
    requireBrowsable();
    checkBrowseMode();
    const Field &f = fieldByName(fieldName);
    const auto i = static_cast<std::size_t>(f.index());
    const Value wanted = options.partialKey ? Value(value.asText()) : f.converted(value);
    const std::size_t prefixLength = utf8Length(wanted.asText());
    for (std::size_t r = 0; r < view_.size(); ++r) {
        const Value &v = view_[r]->values[i];
        bool hit;
        if (options.partialKey) {
            // Compare the first characters of the cell's text with the wanted prefix.
            const std::string text = v.asText();
            std::size_t bytes = 0, chars = 0;
            while (bytes < text.size() && chars < prefixLength) {
                ++bytes;
                while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
                    ++bytes;
                ++chars;
            }
            hit = !v.isNull() && chars == prefixLength &&
                  collateCompare(std::string_view(text).substr(0, bytes), wanted.text()) == 0;
        } else {
            hit = compareValues(v, wanted, f.dataType()) == 0 && v.isNull() == wanted.isNull();
        }
        if (hit) {
            if (static_cast<int>(r) != current_)
                scrollTo(static_cast<int>(r));
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

Bookmark Query::bookmark() const
{
    return current_ >= 0 && current_ < recordCount() ? view_[static_cast<std::size_t>(current_)] : nullptr;
}

bool Query::bookmarkValid(Bookmark bookmark) const
{
    return bookmark && std::find(view_.begin(), view_.end(), bookmark) != view_.end();
}

void Query::gotoBookmark(Bookmark bookmark)
{
    requireBrowsable();
    checkBrowseMode();
    const auto it = std::find(view_.begin(), view_.end(), bookmark);
    if (!bookmark || it == view_.end())
        stateError("Zapis više ne postoji.");
    const int row = static_cast<int>(it - view_.begin());
    if (row != current_)
        scrollTo(row);
}

// --- editing ---------------------------------------------------------------------------------

void Query::checkBrowseMode()
{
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

void Query::beginNewRow(bool atEnd)
{
    fire(beforeInsert);
    const auto n = fields_.size();
    rowBeforeInsert_ = current_ >= 0 ? view_[static_cast<std::size_t>(current_)] : nullptr;
    auto row = std::make_unique<Row>();
    row->values.assign(n, Value());
    row->posted = false;
    Row *raw = row.get();
    rows_.push_back(std::move(row));
    const int at = atEnd || current_ < 0 ? recordCount() : current_;
    view_.insert(view_.begin() + at, raw);
    current_ = at;
    bof_ = eof_ = false;

    buffer_ = defaults_;
    buffer_.resize(n);
    assigned_.assign(n, false);
    for (std::size_t i = 0; i < n; ++i)
        assigned_[i] = !buffer_[i].isNull();
    setState(DataSetState::Insert);
    try {
        fire(onNewRecord);
    } catch (...) {
        // A failing new-row rule leaves no half-made row behind.
        cancel();
        throw;
    }
    modified_ = false;
    notify(DataEvent::DataSetChanged);
    fire(afterInsert);
}

void Query::edit()
{
    requireBrowsable();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (view_.empty()) {
        append();
        return;
    }
    fire(beforeEdit);
    buffer_ = view_[static_cast<std::size_t>(current_)]->values;
    assigned_.assign(buffer_.size(), false);
    modified_ = false;
    setState(DataSetState::Edit);
    fire(afterEdit);
}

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

void Query::post()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    notify(DataEvent::UpdateData);
    fire(beforePost);
    checkRowValues();

    Row &row = *view_[static_cast<std::size_t>(current_)];
    const bool inserting = state_ == DataSetState::Insert;
    if (inserting) {
        row.assigned = assigned_;
        if (cached_) {
            row.op = RowOp::Inserted;
        } else {
            std::int64_t newKey = 0;
            try {
                writeInsert(row, buffer_, assigned_, &newKey);
            } catch (const DatabaseError &e) {
                explainRefusal(e, buffer_, Value());
            }
            const int k = keyIndex();
            if (k >= 0 && buffer_[static_cast<std::size_t>(k)].isNull() && keyAutoIncrement_)
                buffer_[static_cast<std::size_t>(k)] = Value(newKey);
        }
    } else if (cached_) {
        if (row.op == RowOp::None && !(row.values == buffer_)) {
            row.original = row.values;
            row.op = RowOp::Modified;
        }
    } else {
        try {
            writeUpdate(row.values, buffer_);
        } catch (const DatabaseError &e) {
            const int k = keyIndex();
            explainRefusal(e, buffer_, k >= 0 ? row.values[static_cast<std::size_t>(k)] : Value());
        }
    }

    row.values = std::move(buffer_);
    row.posted = true;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::RecordChanged);
    fire(afterPost);
}

void Query::cancel()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    fire(beforeCancel);
    const bool inserting = state_ == DataSetState::Insert;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    if (inserting) {
        removeRow(view_[static_cast<std::size_t>(current_)]);
        if (const auto back = std::find(view_.begin(), view_.end(), rowBeforeInsert_); back != view_.end())
            current_ = static_cast<int>(back - view_.begin());
        setState(DataSetState::Browse);
        notify(DataEvent::DataSetChanged);
    } else {
        setState(DataSetState::Browse);
        notify(DataEvent::RecordChanged);
    }
    fire(afterCancel);
}

void Query::removeRow(const Row *row)
{
    const auto v = std::find(view_.begin(), view_.end(), row);
    if (v != view_.end()) {
        const int at = static_cast<int>(v - view_.begin());
        view_.erase(v);
        if (current_ >= at && current_ > 0 && (current_ > at || current_ >= recordCount()))
            --current_;
        if (view_.empty())
            current_ = -1;
    }
    const auto r = std::find_if(rows_.begin(), rows_.end(), [row](const auto &p) { return p.get() == row; });
    if (r != rows_.end())
        rows_.erase(r);
    if (view_.empty())
        bof_ = eof_ = true;
}

void Query::deleteRecord()
{
    requireBrowsable();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit)
        cancel();
    if (view_.empty())
        stateError("Nema zapisa za brisanje.");
    fire(beforeDelete);
    Row *row = view_[static_cast<std::size_t>(current_)];
    if (!cached_) {
        writeDelete(row->values);
        removeRow(row);
    } else if (row->op == RowOp::Inserted) {
        removeRow(row);
    } else {
        if (row->op == RowOp::None)
            row->original = row->values;
        row->op = RowOp::Deleted;
        const auto at = std::find(view_.begin(), view_.end(), row);
        view_.erase(at);
        current_ = std::min(current_, recordCount() - 1);
        if (view_.empty())
            bof_ = eof_ = true;
    }
    notify(DataEvent::DataSetChanged);
    fire(afterDelete);
    fire(afterScroll);
}

// --- writing to the base table ---------------------------------------------------------------

int Query::keyIndex() const
{
    const Field *f = keyField_.empty() ? nullptr : findField(keyField_);
    return f ? f->index() : -1;
}

void Query::writeInsert(Row & /*row*/, const std::vector<Value> &values, const std::vector<bool> &assigned,
                        std::int64_t *newKey)
{
    if (baseTable_.empty())
        stateError("Upit nema osnovnu tabelu u koju bi se upisao novi zapis.");
    std::string columns, marks;
    std::vector<Value> args;
    const int k = keyIndex();
    for (const auto &f : fields_) {
        const auto i = static_cast<std::size_t>(f->index());
        if (!f->isWritable() || !(assigned[i] || !values[i].isNull()))
            continue;
        if (f->index() == k && values[i].isNull())
            continue;
        columns += (columns.empty() ? "" : ", ") + checkedIdentifier(f->fieldName());
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(values[i]);
    }
    const std::string &table = checkedIdentifier(baseTable_);
    std::string sql;
    if (!columns.empty())
        sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
    else if (connection_->dialect() == Dialect::SQLite)
        sql = "INSERT INTO " + table + " DEFAULT VALUES";
    else
        sql = "INSERT INTO " + table + " () VALUES ()";
    connection_->execute(sql, args);
    *newKey = connection_->lastInsertId();
}

void Query::writeUpdate(const std::vector<Value> &before, const std::vector<Value> &after)
{
    std::string assignments;
    std::vector<Value> args;
    for (const auto &f : fields_) {
        const auto i = static_cast<std::size_t>(f->index());
        if (!f->isWritable() || before[i] == after[i])
            continue;
        assignments += (assignments.empty() ? "" : ", ") + checkedIdentifier(f->fieldName()) + " = ?";
        args.push_back(after[i]);
    }
    if (assignments.empty())
        return;
    const int k = keyIndex();
    if (k < 0 || before[static_cast<std::size_t>(k)].isNull())
        stateError("Zapis nema ključ po kome bi se izmena upisala.");
    args.push_back(before[static_cast<std::size_t>(k)]);
    connection_->execute("UPDATE " + checkedIdentifier(baseTable_) + " SET " + assignments + " WHERE " +
                             checkedIdentifier(keyField_) + " = ?",
                         args);
}

void Query::writeDelete(const std::vector<Value> &values)
{
    const int k = keyIndex();
    if (k < 0 || values[static_cast<std::size_t>(k)].isNull())
        stateError("Zapis nema ključ po kome bi se obrisao.");
    const Value key[] = {values[static_cast<std::size_t>(k)]};
    connection_->execute("DELETE FROM " + checkedIdentifier(baseTable_) + " WHERE " +
                             checkedIdentifier(keyField_) + " = ?",
                         key);
}

// A refused write that collides with another row on a unique column is told in the user's
// words, naming the field; any other refusal passes on as the engine gave it.
void Query::explainRefusal(const DatabaseError &error, const std::vector<Value> &values, const Value &ownKey)
{
    if (error.category() != ErrorCategory::Constraint || baseTable_.empty())
        throw error;
    try {
        const int k = keyIndex();
        for (const ColumnInfo &column : connection_->tableColumns(baseTable_)) {
            const Field *f = column.unique ? findField(column.name) : nullptr;
            if (!f || values[static_cast<std::size_t>(f->index())].isNull())
                continue;
            std::vector<Value> args{values[static_cast<std::size_t>(f->index())]};
            std::string sql = "SELECT COUNT(*) FROM " + checkedIdentifier(baseTable_) + " WHERE " +
                              checkedIdentifier(f->fieldName()) + " = ?";
            if (k >= 0 && !ownKey.isNull()) {
                sql += " AND " + checkedIdentifier(keyField_) + " <> ?";
                args.push_back(ownKey);
            }
            auto cursor = connection_->query(sql, args);
            if (cursor->next() && cursor->getInt(0) > 0)
                throw DatabaseError(ErrorCategory::Constraint,
                                    "Vrednost \"" + args.front().asText() + "\" polja \"" + f->displayLabel() +
                                        "\" već postoji u bazi; upišite drugu.",
                                    error.engineCode());
        }
    } catch (const DatabaseError &explained) {
        if (explained.category() == ErrorCategory::Constraint)
            throw;
        // The lookup itself failed (a lost connection): the original refusal stands.
    }
    throw error;
}

// --- cached updates --------------------------------------------------------------------------

void Query::setCachedUpdates(bool cached)
{
    if (cached == cached_)
        return;
    if (updatesPending())
        stateError("Skup podataka ima nesačuvane izmene.");
    cached_ = cached;
}

bool Query::updatesPending() const
{
    if ((state_ == DataSetState::Edit || state_ == DataSetState::Insert) && modified_)
        return true;
    return std::any_of(rows_.begin(), rows_.end(), [](const auto &r) { return r->op != RowOp::None; });
}

void Query::applyUpdates()
{
    requireBrowsable();
    checkBrowseMode();
    if (!cached_ || !updatesPending())
        return;
    const int k = keyIndex();
    std::vector<std::pair<Row *, std::int64_t>> newKeys;
    {
        // All or nothing: the keys of inserted rows are taken over only after the commit.
        Transaction transaction(*connection_);
        for (const auto &row : rows_)
            if (row->op == RowOp::Deleted)
                writeDelete(row->original);
        for (const auto &row : rows_) {
            try {
                if (row->op == RowOp::Modified) {
                    writeUpdate(row->original, row->values);
                } else if (row->op == RowOp::Inserted) {
                    std::int64_t key = 0;
                    writeInsert(*row, row->values, row->assigned, &key);
                    if (k >= 0 && row->values[static_cast<std::size_t>(k)].isNull() && keyAutoIncrement_)
                        newKeys.emplace_back(row.get(), key);
                }
            } catch (const DatabaseError &e) {
                explainRefusal(e, row->values,
                               row->op == RowOp::Modified && k >= 0 ? row->original[static_cast<std::size_t>(k)]
                                                                    : Value());
            }
        }
        transaction.commit();
    }
    for (auto &[row, key] : newKeys)
        row->values[static_cast<std::size_t>(k)] = Value(key);
    std::erase_if(rows_, [](const auto &r) { return r->op == RowOp::Deleted; });
    for (const auto &row : rows_) {
        row->op = RowOp::None;
        row->original.clear();
        row->assigned.clear();
    }
    notify(DataEvent::DataSetChanged);
}

void Query::cancelUpdates()
{
    requireBrowsable();
    cancel();
    const Row *keep = bookmark() ? view_[static_cast<std::size_t>(current_)] : nullptr;
    std::erase_if(rows_, [&keep](const auto &r) {
        if (r->op != RowOp::Inserted)
            return false;
        if (r.get() == keep)
            keep = nullptr;
        return true;
    });
    for (const auto &row : rows_) {
        if (row->op == RowOp::Modified || row->op == RowOp::Deleted)
            row->values = std::move(row->original);
        row->op = RowOp::None;
        row->original.clear();
    }
    rebuildView(keep);
    bof_ = eof_ = view_.empty();
    notify(DataEvent::DataSetChanged);
}

// --- field access ----------------------------------------------------------------------------

const Value &Query::cell(int fieldIndex) const
{
    static const Value null;
    const auto i = static_cast<std::size_t>(fieldIndex);
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    const int row = paintRow_ >= 0 ? paintRow_ : current_;
    if (editing && row == current_)
        return buffer_[i];
    if (row < 0 || row >= recordCount())
        return null;
    return view_[static_cast<std::size_t>(row)]->values[i];
}

Value Query::originalCell(int fieldIndex) const
{
    if (current_ < 0 || state_ == DataSetState::Insert)
        return {};
    const Row &row = *view_[static_cast<std::size_t>(current_)];
    const auto i = static_cast<std::size_t>(fieldIndex);
    return row.op == RowOp::Modified ? row.original[i] : row.values[i];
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
    const auto i = static_cast<std::size_t>(fieldIndex);
    buffer_[i] = std::move(value);
    assigned_[i] = true;
    modified_ = true;
    notify(DataEvent::RecordChanged, fields_[i].get());
}

const Value &Query::valueAt(int row, int fieldIndex) const
{
    PaintRowScope scope(paintRow_, row);
    return cell(fieldIndex);
}

std::string Query::displayTextAt(int row, int fieldIndex) const
{
    PaintRowScope scope(paintRow_, row);
    return field(fieldIndex).displayText();
}

// --- events and observers --------------------------------------------------------------------

void Query::fire(const DataSetEvent &event)
{
    if (event)
        event(*this);
}

void Query::setState(DataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    notify(DataEvent::StateChanged);
}

void Query::notify(DataEvent event, Field *field)
{
    if (disableCount_ > 0)
        return;
    for (DataSetObserver *o : std::vector<DataSetObserver *>(observers_))
        o->dataSetEvent(event, field);
}

void Query::disableControls() { ++disableCount_; }

void Query::enableControls()
{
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
