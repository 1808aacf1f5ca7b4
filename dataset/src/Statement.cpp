/*
 * Runs SQL with named parameters over a Connection that takes only positional ones. Values
 * gathered by bind() are put in placeholder order by positionalArgs() each time open() or
 * execute() runs, and they stay bound for the next run. open() also steps to the first row, so
 * value() can be read at once and next() moves on until eof_ is set. The connection is held by
 * reference and must outlive the statement.
 */
#include "dataset/Statement.h"

#include <algorithm>

#include "SqlText.h"
#include "dataset/Error.h"
#include "dataset/Sql.h"

namespace dataset {
namespace {

[[noreturn]] void stateError(const std::string &message)
{
    throw DatabaseError(ErrorCategory::State, message);
}

} // namespace

Statement::Statement(Connection &connection, std::string sql)
    : connection_(connection), sql_(std::move(sql))
{}

Statement::~Statement() = default;

// Bound values are dropped with the old text, since positionalArgs() rejects names the new text
// does not use.
void Statement::setSql(std::string sql)
{
    cursor_.reset();
    eof_ = true;
    params_.clear();
    sql_ = std::move(sql);
}

// A leading colon and letter case do not matter: bind(":Id", 5) followed by bind("id", 7) leaves
// one entry, Id, with the value 7.
Statement &Statement::bind(const std::string &name, Value value)
{
    const std::string_view key =
        !name.empty() && name.front() == ':' ? std::string_view(name).substr(1) : name;
    const auto it = std::find_if(params_.begin(), params_.end(),
                                 [&](const auto &p) { return detail::equalsNoCase(p.first, key); });
    if (it != params_.end())
        it->second = std::move(value);
    else
        params_.emplace_back(std::string(key), std::move(value));
    return *this;
}

// The bound values in the order the positional text expects them. A parameter left unbound or
// a binding that the text does not use is a programming fault, reported before the engine runs.
std::vector<Value> Statement::positionalArgs() const
{
    const std::vector<std::string> names = toPositional(sql_).names;
    for (const auto &p : params_) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string &n) { return detail::equalsNoCase(n, p.first); }))
            stateError("Parametar \"" + p.first + "\" ne postoji u naredbi.");
    }
    std::vector<Value> args;
    args.reserve(names.size());
    // Each entry of names yields one argument, so a name listed twice has its value passed twice.
    for (const std::string &n : names) {
        const auto it = std::find_if(params_.begin(), params_.end(), [&](const auto &p) {
            return detail::equalsNoCase(p.first, n);
        });
        if (it == params_.end())
            stateError("Parametar \"" + n + "\" nema zadatu vrednost.");
        args.push_back(it->second);
    }
    return args;
}

void Statement::open()
{
    // The old result is dropped first, so if the arguments or the query fail, the statement is
    // left closed and not on rows of an earlier run.
    cursor_.reset();
    eof_ = true;
    const std::vector<Value> args = positionalArgs();
    cursor_ = connection_.query(toPositional(sql_).text, args);
    eof_ = !cursor_->next();
}

void Statement::next()
{
    if (!cursor_)
        stateError("Upit nije otvoren.");
    // Calling this again after the last row does nothing. An empty result is at its end straight
    // after open().
    if (!eof_)
        eof_ = !cursor_->next();
}

Value Statement::value(int column) const
{
    if (!cursor_ || eof_)
        stateError("Upit nema tekući red.");
    // The range is checked here because the cursor may index its columns unchecked, as the SQLite
    // one does in columnName.
    if (column < 0 || column >= cursor_->columnCount())
        stateError("Kolona " + std::to_string(column) + " ne postoji u rezultatu.");
    return cursor_->get(column);
}

Value Statement::value(std::string_view column) const { return value(columnIndex(column)); }

// Needs an open cursor but no current row. If two result columns share a name, the leftmost wins,
// so the other can be reached only by number.
int Statement::columnIndex(std::string_view column) const
{
    if (!cursor_)
        stateError("Upit nije otvoren.");
    for (int i = 0; i < cursor_->columnCount(); ++i) {
        if (detail::equalsNoCase(cursor_->columnName(i), column))
            return i;
    }
    stateError("Kolona \"" + std::string(column) + "\" ne postoji u rezultatu.");
}

std::int64_t Statement::execute()
{
    // A result still open from open() is given up, so next() and value() throw until open() is
    // called again.
    cursor_.reset();
    eof_ = true;
    const std::vector<Value> args = positionalArgs();
    return connection_.execute(toPositional(sql_).text, args);
}

} // namespace dataset
