// Any text through the layer's parsers of SQL text. toPositional replaces every ":name" by one
// '?' and names it, leaves nothing to replace a second time, and changes no base table;
// withLikeEscape only inserts its clause, at most once for each LIKE; a column default written
// as a quoted literal reads back as the text it quotes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SqlText.h"
#include "dataset/Sql.h"

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool isName(std::string_view name)
{
    if (name.empty() || !isNameStart(name.front()))
        return false;
    for (char c : name)
        if (!isNameStart(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

void checkPositional(std::string_view sql)
{
    const dataset::PositionalSql out = dataset::toPositional(sql);
    std::size_t removed = 0;
    for (const std::string &name : out.names) {
        if (!isName(name))
            std::abort();
        removed += name.size(); // ":name" became "?"
    }
    if (out.text.size() != sql.size() - removed)
        std::abort();
    const dataset::PositionalSql again = dataset::toPositional(out.text);
    if (!again.names.empty() || again.text != out.text)
        std::abort();
    if (dataset::baseTableOf(sql) != dataset::baseTableOf(out.text))
        std::abort();
}

// How many times the word LIKE appears in the text, in any case, quoted or not: a bound.
std::size_t likes(std::string_view sql)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 4 <= sql.size(); ++i)
        n += (sql[i] | 0x20) == 'l' && (sql[i + 1] | 0x20) == 'i' && (sql[i + 2] | 0x20) == 'k' &&
             (sql[i + 3] | 0x20) == 'e';
    return n;
}

// The clause carries a byte that the input no longer has, so each copy of it in the output is
// one that withLikeEscape inserted.
void checkLikeEscape(std::string sql)
{
    constexpr char kMark = '\x01';
    const std::string clause = std::string(" ESCAPE ") + kMark;
    for (char &c : sql)
        if (c == kMark)
            c = ' ';
    const std::string out = dataset::detail::withLikeEscape(sql, clause);
    std::string stripped;
    std::size_t inserted = 0;
    for (std::size_t i = 0; i < out.size();) {
        if (out.compare(i, clause.size(), clause) == 0) {
            i += clause.size();
            ++inserted;
        } else {
            if (out[i] == kMark)
                std::abort();
            stripped += out[i++];
        }
    }
    if (stripped != sql || inserted > likes(sql))
        std::abort();
}

void checkDefaultLiteral(std::string_view text)
{
    dataset::detail::parseDefaultLiteral(text, false);
    dataset::detail::parseDefaultLiteral(text, true);
    for (const bool backslashEscapes : {false, true}) {
        std::string quoted = "'";
        for (char c : text) {
            if (c == '\'' || (backslashEscapes && c == '\\'))
                quoted += c; // doubled: '' for a quote, \\ for a backslash
            quoted += c;
        }
        quoted += '\'';
        const dataset::Value value = dataset::detail::parseDefaultLiteral(quoted, backslashEscapes);
        if (!value.isText() || value.text() != text)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view sql(reinterpret_cast<const char *>(data), size);
    checkPositional(sql);
    checkLikeEscape(std::string(sql));
    checkDefaultLiteral(sql);
    return 0;
}
