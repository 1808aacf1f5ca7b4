/*
 * Reads SQL by tokens, without a full parse, to find named parameters, the base table and LIKE
 * patterns, and converts numbers and default literals between text and values. The text is first
 * split into tokens that hold only offsets, so a token list is valid just with the text it came
 * from. Searches walk that list, and the rewriting step copies the source unchanged except at the
 * places they found. The list ends with an End token, which lets the walks look at the following
 * token without a size check.
 */
#include "dataset/Sql.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "SqlText.h"
#include "dataset/Error.h"

namespace dataset {

using detail::equalsNoCase;

namespace {

// One lexical token of SQL text; [begin, end) indexes the source.
enum class Tok { Word, QuotedName, String, Number, Param, Punct, End };
struct Token {
    Tok kind;
    std::size_t begin;
    std::size_t end;
};

// ASCII only and independent of the locale. Parameter names use this narrow set, so they end at a
// '$' or a non-ASCII byte, where an unquoted identifier would go on.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
// Unquoted identifiers may also carry '$' and any non-ASCII letter (UTF-8 bytes).
bool isWordChar(char c)
{
    return isNameChar(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits SQL into tokens, skipping blanks and comments. Backslash is an ordinary character in
// literals, as on both engines in the session modes the drivers set.
class Lexer {
public:
    explicit Lexer(std::string_view sql) : s_(sql) {}

    Token next()
    {
        skipBlanksAndComments();
        const std::size_t b = i_;
        if (i_ >= s_.size())
            return {Tok::End, b, b};
        const char c = s_[i_];
        if (c == '\'' || c == '"' || c == '`') {
            skipQuoted(c);
            return {c == '\'' ? Tok::String : Tok::QuotedName, b, i_};
        }
        if (c == ':' && i_ + 1 < s_.size()) {
            // A double colon is taken whole, so that a cast such as a::int does not yield a
            // parameter named int.
            if (s_[i_ + 1] == ':') {
                i_ += 2;
                return {Tok::Punct, b, i_};
            }
            if (isNameStart(s_[i_ + 1])) {
                i_ += 2;
                while (i_ < s_.size() && isNameChar(s_[i_]))
                    ++i_;
                return {Tok::Param, b, i_};
            }
        }
        // Must come before the word test, because isWordChar accepts digits too.
        if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) {
            scanNumber();
            return {Tok::Number, b, i_};
        }
        if (isWordChar(c)) {
            while (i_ < s_.size() && isWordChar(s_[i_]))
                ++i_;
            return {Tok::Word, b, i_};
        }
        // A longer operator stands before its own prefix: with "<=" first, "<=>" would be split in
        // two.
        for (std::string_view op : {"<=>", "<=", ">=", "<>", "!=", "||", "&&", "<<", ">>"}) {
            if (s_.substr(i_, op.size()) == op) {
                i_ += op.size();
                return {Tok::Punct, b, i_};
            }
        }
        // Any other byte becomes a token of its own, so each call moves forward and tokenize comes
        // to an end.
        ++i_;
        return {Tok::Punct, b, i_};
    }

private:
    void skipBlanksAndComments()
    {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
            } else if (c == '-' && i_ + 1 < s_.size() && s_[i_ + 1] == '-') {
                const std::size_t eol = s_.find('\n', i_);
                i_ = eol == std::string_view::npos ? s_.size() : eol + 1;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                const std::size_t close = s_.find("*/", i_ + 2);
                i_ = close == std::string_view::npos ? s_.size() : close + 2;
            } else {
                return;
            }
        }
    }

    // A quote doubled inside the quotes stands for itself; an unterminated literal runs to the end.
    void skipQuoted(char quote)
    {
        ++i_;
        while (i_ < s_.size()) {
            if (s_[i_++] == quote) {
                if (i_ < s_.size() && s_[i_] == quote)
                    ++i_;
                else
                    return;
            }
        }
    }

    void scanNumber()
    {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            // A sign belongs to the number only right after an exponent letter: "1e+5" is one
            // token, "1+5" is three. Looking one back is within the text, since the first
            // character is a digit or a point and not a sign.
            if ((c == '+' || c == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E'))
                ++i_;
            else if (isNameChar(c) || c == '.')
                ++i_;
            else
                return;
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

std::vector<Token> tokenize(std::string_view sql)
{
    std::vector<Token> out;
    Lexer lexer(sql);
    for (Token t = lexer.next(); t.kind != Tok::End; t = lexer.next())
        out.push_back(t);
    out.push_back({Tok::End, sql.size(), sql.size()});
    return out;
}

std::string_view textOf(std::string_view sql, const Token &t)
{
    return sql.substr(t.begin, t.end - t.begin);
}

bool isWord(std::string_view sql, const Token &t, std::string_view word)
{
    // The kind is tested as well as the text, so a quoted name such as `from` is not taken for the
    // keyword.
    return t.kind == Tok::Word && equalsNoCase(textOf(sql, t), word);
}

bool isWordIn(std::string_view sql, const Token &t, std::initializer_list<std::string_view> words)
{
    return t.kind == Tok::Word && std::any_of(words.begin(), words.end(), [&](std::string_view w) {
               return isWord(sql, t, w);
           });
}

bool isPunct(std::string_view sql, const Token &t, std::string_view p)
{
    return t.kind == Tok::Punct && textOf(sql, t) == p;
}

// Index just past the parenthesis that closes the one at `open`.
std::size_t skipGroup(std::string_view sql, const std::vector<Token> &toks, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < toks.size(); ++i) {
        if (isPunct(sql, toks[i], "("))
            ++depth;
        else if (isPunct(sql, toks[i], ")") && --depth == 0)
            return i + 1;
    }
    // Unclosed: the index of the End token, where the callers' walks stop.
    return toks.size() - 1;
}

// Index just past the END that closes the CASE at `start`.
std::size_t skipCase(std::string_view sql, const std::vector<Token> &toks, std::size_t start)
{
    // Counts nested CASE expressions, so that an inner END does not close the outer one.
    int depth = 0;
    for (std::size_t i = start; i < toks.size(); ++i) {
        if (isWord(sql, toks[i], "CASE"))
            ++depth;
        else if (isWord(sql, toks[i], "END") && --depth == 0)
            return i + 1;
    }
    return toks.size() - 1;
}

std::string unquoted(std::string_view name)
{
    if (name.size() >= 2 && (name.front() == '`' || name.front() == '"') &&
        name.back() == name.front()) {
        const char q = name.front();
        std::string out;
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            out += name[i];
            // A doubled quote gives one: `a``b` becomes a`b.
            if (name[i] == q && name[i + 1] == q)
                ++i;
        }
        return out;
    }
    return std::string(name);
}

// Words that end an operand of LIKE (the pattern is a bit expression in MySQL's grammar).
bool endsPattern(std::string_view sql, const Token &t)
{
    return isWordIn(sql, t, {"AND",    "OR",        "XOR",           "NOT",    "IS",     "BETWEEN",
                             "IN",     "LIKE",      "RLIKE",         "REGEXP", "SOUNDS", "ESCAPE",
                             "THEN",   "ELSE",      "END",           "WHEN",   "FROM",   "WHERE",
                             "GROUP",  "ORDER",     "HAVING",        "LIMIT",  "OFFSET", "UNION",
                             "EXCEPT", "INTERSECT", "INTO",          "FOR",    "LOCK",   "WINDOW",
                             "ON",     "USING",     "JOIN",          "INNER",  "LEFT",   "RIGHT",
                             "CROSS",  "NATURAL",   "STRAIGHT_JOIN", "AS",     "ASC",    "DESC"});
}

// Index of the first token after the LIKE pattern that starts at `i`.
std::size_t patternEnd(std::string_view sql, const std::vector<Token> &toks, std::size_t i)
{
    // Operands and binary operators alternate, and the pattern ends at the first token that fits
    // neither role. In LIKE CONCAT(:a, '%') AND b the call is one operand, AND is no operator of a
    // pattern, and so the index of AND is returned.
    bool expectOperand = true;
    while (toks[i].kind != Tok::End) {
        const Token &t = toks[i];
        if (expectOperand) {
            if (isPunct(sql, t, "(")) {
                i = skipGroup(sql, toks, i);
            } else if (isWord(sql, t, "CASE")) {
                i = skipCase(sql, toks, i);
            } else if (isPunct(sql, t, "-") || isPunct(sql, t, "+") || isPunct(sql, t, "~") ||
                       isWord(sql, t, "BINARY")) {
                ++i;
                continue; // unary: the operand follows
            } else if (t.kind == Tok::Word && !endsPattern(sql, t)) {
                ++i;
                if (isPunct(sql, toks[i], "("))
                    i = skipGroup(sql, toks, i); // a function call
            } else if (t.kind != Tok::Word && t.kind != Tok::Punct) {
                ++i; // literal, quoted name, named parameter
            } else if (isPunct(sql, t, "?")) {
                ++i;
            } else {
                // No operand here. Directly after LIKE this returns the starting index, which
                // likePatternEnds reads as "no pattern".
                return i;
            }
            expectOperand = false;
        } else {
            const std::string_view op = textOf(sql, t);
            // The point counts as an operator, which makes a qualified name such as t.name pass as
            // two joined operands.
            const bool binary = t.kind == Tok::Punct
                                    ? (op.size() == 1 && std::string_view("+-*/%|&^.").find(op) !=
                                                             std::string_view::npos) ||
                                          op == "<<" || op == ">>"
                                    : isWordIn(sql, t, {"DIV", "MOD", "COLLATE"});
            if (!binary)
                return i;
            ++i;
            expectOperand = true;
        }
    }
    return i;
}

std::int64_t parseIntOr(std::string_view s, bool &ok)
{
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use and still reports success, so the
    // whole text must have been consumed: "12abc" reads 12 but is not ok. A number out of range is
    // not ok either.
    ok = ec == std::errc() && p == s.data() + s.size() && !s.empty();
    return v;
}

double parseDoubleOr(std::string_view s, bool &ok)
{
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    ok = ec == std::errc() && p == s.data() + s.size() && !s.empty();
    return v;
}

// The first table of the outermost FROM, from the tokens of its text.
std::string baseTableFrom(std::string_view sql, const std::vector<Token> &toks)
{
    std::size_t i = 0;
    // Only a FROM outside parentheses counts. This passes over subqueries in the select list and
    // calls such as EXTRACT(YEAR FROM d).
    for (int depth = 0; toks[i].kind != Tok::End; ++i) {
        if (isPunct(sql, toks[i], "("))
            ++depth;
        else if (isPunct(sql, toks[i], ")"))
            --depth;
        else if (depth == 0 && isWord(sql, toks[i], "FROM"))
            break;
    }
    if (toks[i].kind == Tok::End)
        return {};
    ++i;
    // Nested joins may open with parentheses; a derived table (a subquery) is no base table.
    while (isPunct(sql, toks[i], "("))
        ++i;
    if (isWordIn(sql, toks[i], {"SELECT", "WITH"}) ||
        (toks[i].kind != Tok::Word && toks[i].kind != Tok::QuotedName))
        return {};
    std::string name = unquoted(textOf(sql, toks[i]));
    // Qualified names are joined without their quotes: `shop`.`item` gives shop.item.
    while (isPunct(sql, toks[i + 1], ".") &&
           (toks[i + 2].kind == Tok::Word || toks[i + 2].kind == Tok::QuotedName)) {
        name += '.';
        name += unquoted(textOf(sql, toks[i + 2]));
        i += 2;
    }
    return name;
}

// Offsets just past every LIKE pattern that has no ESCAPE of its own.
std::vector<std::size_t> likePatternEnds(std::string_view sql, const std::vector<Token> &toks)
{
    std::vector<std::size_t> ends;
    if (isWord(sql, toks[0], "SHOW")) // SHOW ... LIKE takes no ESCAPE
        return ends;
    for (std::size_t i = 0; toks[i].kind != Tok::End; ++i) {
        if (!isWord(sql, toks[i], "LIKE"))
            continue;
        const std::size_t end = patternEnd(sql, toks, i + 1);
        // Skipped when no pattern follows or when the statement already names its escape
        // character.
        if (end == i + 1 || isWord(sql, toks[end], "ESCAPE"))
            continue;
        // The end of the last pattern token, not the start of the next one, so blanks and comments
        // after the pattern stay behind the inserted clause.
        ends.push_back(toks[end - 1].end);
    }
    // A LIKE inside another's pattern ends before it: the places go in text order.
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The text with named parameters replaced by '?' (when `positional`) and `escape` put at the
// given offsets, in one walk over the tokens.
std::string rewritten(std::string_view sql, const std::vector<Token> &toks, bool positional,
                      const std::vector<std::size_t> &escapes, std::string_view escape,
                      std::vector<std::string> *names)
{
    std::string out;
    out.reserve(sql.size() + escapes.size() * escape.size());
    // Offset of the first source byte not yet written out. It must only move forward, which is why
    // the escape offsets have to be sorted.
    std::size_t copied = 0;
    auto nextEscape = escapes.begin();
    // Writes out the escapes due up to an offset, with the source before each. For "a LIKE :p AND
    // b = :q" the escape is due at 9: the parameter at 7 is replaced first and moves `copied` to
    // 9, then the parameter at 18 brings the clause out, giving "a LIKE ?", the clause, and " AND
    // b = ?".
    const auto escapeUpTo = [&](std::size_t offset) {
        for (; nextEscape != escapes.end() && *nextEscape <= offset; ++nextEscape) {
            out.append(sql.substr(copied, *nextEscape - copied));
            out.append(escape);
            copied = *nextEscape;
        }
    };
    for (const Token &t : toks) {
        if (t.kind != Tok::Param || !positional)
            continue;
        escapeUpTo(t.begin);
        out.append(sql.substr(copied, t.begin - copied));
        out += '?';
        // Stored without the colon, one entry per replaced parameter. A name used twice is listed
        // twice, so the list follows the order of the places.
        if (names)
            names->emplace_back(sql.substr(t.begin + 1, t.end - t.begin - 1));
        copied = t.end;
    }
    // Covers patterns after the last parameter, including one that ends the text, and the case
    // without replaced parameters.
    escapeUpTo(sql.size());
    out.append(sql.substr(copied));
    return out;
}

} // namespace

PositionalSql toPositional(std::string_view sql)
{
    PositionalSql out;
    out.text = rewritten(sql, tokenize(sql), true, {}, {}, &out.names);
    return out;
}

std::string baseTableOf(std::string_view sql) { return baseTableFrom(sql, tokenize(sql)); }

namespace detail {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so the second range is not read past its end. Only ASCII letters
    // are folded; other letters must match byte for byte.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

void throwParameterCount(std::size_t expected, std::size_t given)
{
    throw DatabaseError(ErrorCategory::State, "Naredba očekuje " + std::to_string(expected) +
                                                  " parametara, a zadato je " +
                                                  std::to_string(given) + ".");
}

std::string formatDouble(double value)
{
    // Negative zero also equals 0 and loses its sign here. Infinities and NaN have no digits or
    // exponent for the steps below to take apart.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    // Shortest round-trip digits, e.g. "1.2345e+17": digits "12345", point after 18 digits.
    char sci[64];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const std::string_view s(sci, static_cast<std::size_t>(res.ptr - sci));
    const bool negative = s.front() == '-';
    const std::size_t e = s.find('e');
    std::string digits;
    // Collects the digits without sign and point. For -1.5e-05 they are "15", with exponent -5 and
    // point -4, which comes out below as "-0." + "0000" + "15".
    for (char c : s.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so the plus is stepped over.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    const int point = exponent + 1; // digits before the decimal point
    const int len = static_cast<int>(digits.size());

    std::string out = negative ? "-" : "";
    // MySQL keeps plain notation down to 1e-15 and up to 15 integer digits (more when a
    // fraction follows); beyond that it writes an exponent.
    const bool plain = point <= 0 ? point > -15 : (point <= 15 || len > point);
    if (plain) {
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (point >= len) {
            out += digits;
            out.append(static_cast<std::size_t>(point - len), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        }
    } else {
        out += digits[0];
        if (len > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        // The exponent is written without a plus or padding: 1.5e+20 becomes "1.5e20".
        out += std::to_string(exponent);
    }
    return out;
}

std::int64_t textToInt(std::string_view text)
{
    bool ok = false;
    // Integers are tried first because a double cannot hold every 64-bit value exactly; large keys
    // would lose their last digits.
    const std::int64_t i = parseIntOr(text, ok);
    if (ok)
        return i;
    const double d = parseDoubleOr(text, ok);
    // Fractions round to the nearest integer, halves away from zero: "2.5" gives 3 and "-2.5"
    // gives -3. Text that is not a number, "inf" and "nan" give 0.
    return ok && std::isfinite(d) ? static_cast<std::int64_t>(std::llround(d)) : 0;
}

double textToDouble(std::string_view text)
{
    bool ok = false;
    const double d = parseDoubleOr(text, ok);
    // Text that is only partly a number gives 0, but "inf" and "nan" are read as such, so what
    // formatDouble writes for them can be read back.
    return ok ? d : 0;
}

Value parseDefaultLiteral(std::string_view text, bool backslashEscapes)
{
    // Defaults may come wrapped in parentheses, even several times: "((0))" is read as "0".
    while (!text.empty() && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    if (text.empty() || equalsNoCase(text, "NULL"))
        return {};
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string out;
        // Stops before the closing quote, so looking one character ahead stays within the text.
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            const char c = text[i];
            if (c == '\'' && text[i + 1] == '\'') {
                // Skips one quote of a doubled pair; the other is added below, so 'it''s' gives
                // it's.
                ++i;
            } else if (c == '\\' && backslashEscapes && i + 2 < text.size()) {
                const char n = text[++i];
                out += n == 'n'   ? '\n'
                       : n == 'r' ? '\r'
                       : n == 't' ? '\t'
                       : n == '0' ? '\0'
                       : n == 'Z' ? '\x1a'
                                  : n;
                continue;
            }
            out += c;
        }
        return out;
    }
    bool ok = false;
    // The plus is removed because from_chars would refuse it. Whole numbers stay integers; "1.0"
    // fails here and becomes a double below.
    const std::int64_t i = parseIntOr(text.front() == '+' ? text.substr(1) : text, ok);
    if (ok)
        return i;
    const double d = parseDoubleOr(text.front() == '+' ? text.substr(1) : text, ok);
    if (ok)
        return d;
    // Anything else, such as CURRENT_TIMESTAMP or another expression, has no fixed value to show
    // and gives null.
    return {};
}

std::string withLikeEscape(std::string_view sql, std::string_view escapeClause)
{
    const std::vector<Token> toks = tokenize(sql);
    // Parameters keep their names here, since `positional` is false; only the escape clause is put
    // in.
    return rewritten(sql, toks, false, likePatternEnds(sql, toks), escapeClause, nullptr);
}

QueryText analyzeQuery(std::string_view sql, std::string_view likeEscape)
{
    const std::vector<Token> toks = tokenize(sql);
    QueryText out;
    out.baseTable = baseTableFrom(sql, toks);
    // Offsets refer to the original text, so they are found before any parameter is replaced, and
    // one token list serves all three steps. An empty clause skips the search.
    const std::vector<std::size_t> escapes =
        likeEscape.empty() ? std::vector<std::size_t>() : likePatternEnds(sql, toks);
    out.text = rewritten(sql, toks, true, escapes, likeEscape, &out.names);
    return out;
}

} // namespace detail
} // namespace dataset
