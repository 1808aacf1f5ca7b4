// Client-side filter expressions: a small recursive-descent parser that resolves fields and
// converts literals once, into a tree that matches() walks without looking at text again.

#include "dataset/Filter.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "dataset/Collation.h"
#include "dataset/Error.h"
#include "dataset/Text.h"

namespace dataset {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// Keywords are ASCII and case-insensitive; word is given in upper case.
bool equalsWord(std::string_view a, std::string_view word)
{
    if (a.size() != word.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a to z are folded, independent of the process locale; bytes of other letters are
        // compared unchanged.
        const char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (c != word[i])
            return false;
    }
    return true;
}

bool isNumericType(FieldType type)
{
    return type == FieldType::Integer16 || type == FieldType::Integer32 ||
           type == FieldType::Integer64 || type == FieldType::Float;
}

// A number carried by a value: its int or double, or a text that is wholly a number.
struct Number {
    // Tells which of the two members counts. Parsing "12.5" leaves 12 in i and 12.5 in d, with
    // isInt false.
    bool isInt = false;
    std::int64_t i = 0;
    double d = 0;
};

// Accepts the text only if all of it is a number, without blanks around it. Integers are tried
// first to keep all their digits; one too large for 64 bits is then read as a double. The fixed
// format leaves exponents unread, so "1e5" stops at the 'e' and is refused.
bool parseNumber(std::string_view text, Number &out)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    if (begin == end)
        return false;
    auto [p, ec] = std::from_chars(begin, end, out.i);
    if (ec == std::errc() && p == end) {
        out.isInt = true;
        return true;
    }
    auto [q, ecd] = std::from_chars(begin, end, out.d, std::chars_format::fixed);
    out.isInt = false;
    return ecd == std::errc() && q == end;
}

// False for null and for text that is no number; compareValues() then orders by that answer.
bool numberOf(const Value &v, Number &out)
{
    if (v.isInt()) {
        out.isInt = true;
        out.i = v.asInt();
        return true;
    }
    if (v.isDouble()) {
        out.isInt = false;
        out.d = v.asDouble();
        return true;
    }
    return v.isText() && parseNumber(v.text(), out);
}

// Two integers are compared as integers, because a double cannot tell 9007199254740993 from
// 9007199254740992. Only a mixed pair goes through double.
int compareNumbers(const Number &a, const Number &b)
{
    if (a.isInt && b.isInt)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.isInt ? static_cast<double>(a.i) : a.d;
    const double y = b.isInt ? static_cast<double>(b.i) : b.d;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareTexts(const Value &a, const Value &b)
{
    if (a.isText() && b.isText())
        return collateCompare(a.text(), b.text());
    return collateCompare(a.asText(), b.asText());
}

} // namespace

// Negative, zero or positive as a sorts before, with or after b. Null sorts before everything else
// and equals null: for a null and b not, the subtraction gives 0 - 1 = -1.
int compareValues(const Value &a, const Value &b, FieldType type)
{
    if (a.isNull() || b.isNull())
        return static_cast<int>(b.isNull()) - static_cast<int>(a.isNull());
    // The common case of two integers, answered without building Numbers.
    if (isNumericType(type) && a.isInt() && b.isInt())
        return a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
    // Dates, date-times and flags are stored in fixed forms whose byte order is their order.
    if ((type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Boolean) &&
        a.isText() && b.isText())
        return a.text().compare(b.text()) < 0 ? -1 : a.text() == b.text() ? 0 : 1;
    if (isNumericType(type)) {
        // Numbers before texts that are no numbers, so that the order stays total.
        Number x;
        Number y;
        const bool xNumber = numberOf(a, x);
        const bool yNumber = numberOf(b, y);
        if (xNumber && yNumber)
            return compareNumbers(x, y);
        // If neither side is a number, both fall through to the text comparison below.
        if (xNumber != yNumber)
            return xNumber ? -1 : 1;
    }
    return compareTexts(a, b);
}

namespace {

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// One node of a compiled filter.
struct Condition {
    enum class Kind { And, Or, Not, Compare, Like, IsNull };
    // Decides which of the members below are used; And and Or need both children, Not only left,
    // the other kinds none.
    Kind kind = Kind::Compare;
    std::unique_ptr<Condition> left;  // And, Or, Not
    std::unique_ptr<Condition> right; // And, Or
    FieldRef field{0, FieldType::String};
    CompareOp op = CompareOp::Equal;
    Value literal;        // Compare: converted to the field's kind; Like: the pattern
    bool negated = false; // IS NOT NULL, NOT LIKE

    bool matches(const FilterRow &row) const;
};

// A row given as a vector of its cells.
class VectorRow final : public FilterRow {
public:
    // Keeps a reference only, so the vector must outlive this object.
    explicit VectorRow(const std::vector<Value> &row) : row_(row) {}
    Value cell(int index) const override
    {
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        if (index < 0 || static_cast<std::size_t>(index) >= row_.size())
            throw DatabaseError(ErrorCategory::State,
                                "Red nema polje broj " + std::to_string(index) + ".");
        return row_[static_cast<std::size_t>(index)];
    }

private:
    const std::vector<Value> &row_;
};

// c is the result of comparing the cell with the literal, in that order, so the operator reads
// with the field on the left.
bool holds(CompareOp op, int c)
{
    switch (op) {
    case CompareOp::Equal: return c == 0;
    case CompareOp::NotEqual: return c != 0;
    case CompareOp::Less: return c < 0;
    case CompareOp::LessEqual: return c <= 0;
    case CompareOp::Greater: return c > 0;
    case CompareOp::GreaterEqual: return c >= 0;
    }
    return false;
}

// Conditions are plainly true or false. A null cell makes Compare and Like false, even for <> and
// NOT LIKE, and only IS NULL finds it. Not simply inverts, so for a null cell NOT (x = 1) is true
// while x <> 1 is false.
bool Condition::matches(const FilterRow &row) const
{
    switch (kind) {
    // The right side is evaluated only if the left one leaves the answer open.
    case Kind::And: return left->matches(row) && right->matches(row);
    case Kind::Or: return left->matches(row) || right->matches(row);
    case Kind::Not: return !left->matches(row);
    // negated flips the answer: for IS NOT NULL a null cell gives true != true, which is false.
    case Kind::IsNull: return row.cell(field.index).isNull() != negated;
    case Kind::Compare: {
        const Value v = row.cell(field.index);
        return !v.isNull() && holds(op, compareValues(v, literal, field.type));
    }
    case Kind::Like: {
        const Value v = row.cell(field.index);
        if (v.isNull())
            return false;
        // The pattern is stored as text even when it was written as a number, so only the cell may
        // need converting.
        const bool like = v.isText() ? collateLike(v.text(), literal.text())
                                     : collateLike(v.asText(), literal.text());
        return like != negated;
    }
    }
    return false;
}

enum class TokenKind {
    End,
    Name,
    Text,
    Number,
    LeftParen,
    RightParen,
    Operator, // operator text in Token::text
    And,
    Or,
    Not,
    Like,
    Is,
    Null,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // a name, the unquoted text literal, the number or the operator
    // Byte position in the source, kept for the error messages.
    std::size_t offset = 0;
};

// ASCII letters only; any other letter outside an apostrophe text ends up in lexOperator() as an
// unexpected character.
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

using NodePtr = std::unique_ptr<Condition>;

// Reads the source one token ahead. Every parse method expects token_ to be the first token of its
// part and leaves it on the first one it did not use. The call order gives the precedence:
// parseOr() calls parseAnd(), which calls parseNot(), so OR binds loosest and NOT tightest. Source
// and resolver are only referenced and must outlive the parser.
class Parser {
public:
    Parser(std::string_view source, const FieldResolver &resolve)
        : source_(source), resolve_(resolve)
    {
        // Loads the first token, which the parse methods rely on; a bad first character therefore
        // throws from the constructor.
        advance();
    }

    NodePtr parse()
    {
        NodePtr root = parseOr(0);
        // Without this check "a = 1 b" would be accepted and its end ignored.
        if (token_.kind != TokenKind::End)
            fail(token_.offset, "višak teksta posle izraza");
        return root;
    }

private:
    // Deep enough for any real filter, shallow enough for the stack.
    static constexpr int kMaxDepth = 200;

    // Turns a byte offset into a position counted in characters from 1. In "ime = 'č' #" the '#'
    // is at byte 11, but ten characters stand before it, so the message says 11.
    [[noreturn]] void fail(std::size_t offset, const std::string &what) const
    {
        const std::size_t position = utf8Length(source_.substr(0, offset)) + 1;
        throw DatabaseError(ErrorCategory::Validation, "Greška u filteru na poziciji " +
                                                           std::to_string(position) + ": " + what +
                                                           ".");
    }

    void advance()
    {
        std::size_t i = pos_;
        // At the end of the source the search gives npos; min() turns that into the source's
        // length, which is also the offset of the End token.
        i = std::min(source_.find_first_not_of(kBlanks, i), source_.size());
        token_ = Token{};
        token_.offset = i;
        if (i == source_.size()) {
            pos_ = i;
            return;
        }
        const char c = source_[i];
        if (isNameStart(c)) {
            std::size_t j = i + 1;
            while (j < source_.size() && (isNameStart(source_[j]) || isDigit(source_[j])))
                ++j;
            token_.text = std::string(source_.substr(i, j - i));
            // Keywords win over names, so a field called like one of them cannot be used in a
            // filter.
            token_.kind = keyword(token_.text);
            pos_ = j;
        } else if (c == '\'') {
            // A '-' belongs to a number only when a digit follows directly; there is no
            // arithmetic, so any other '-' is refused by lexOperator().
            lexText(i);
        } else if (isDigit(c) || (c == '-' && i + 1 < source_.size() && isDigit(source_[i + 1]))) {
            std::size_t j = i + 1;
            while (j < source_.size() && isDigit(source_[j]))
                ++j;
            // The dot is taken only with a digit behind it: "12." gives the number 12 and then an
            // error at the dot.
            if (j + 1 < source_.size() && source_[j] == '.' && isDigit(source_[j + 1])) {
                j += 2;
                while (j < source_.size() && isDigit(source_[j]))
                    ++j;
            }
            token_.kind = TokenKind::Number;
            token_.text = std::string(source_.substr(i, j - i));
            pos_ = j;
        } else if (c == '(' || c == ')') {
            token_.kind = c == '(' ? TokenKind::LeftParen : TokenKind::RightParen;
            pos_ = i + 1;
        } else {
            lexOperator(i);
        }
    }

    static TokenKind keyword(std::string_view word)
    {
        static constexpr std::pair<std::string_view, TokenKind> kKeywords[] = {
            {"AND", TokenKind::And},   {"OR", TokenKind::Or}, {"NOT", TokenKind::Not},
            {"LIKE", TokenKind::Like}, {"IS", TokenKind::Is}, {"NULL", TokenKind::Null},
        };
        for (const auto &[text, kind] : kKeywords) {
            if (equalsWord(word, text))
                return kind;
        }
        return TokenKind::Name;
    }

    // Unquotes a text in which a doubled apostrophe stands for one: 'it''s' adds "it", then an
    // apostrophe, then "s". Appending relies on advance() having just reset token_.
    void lexText(std::size_t start)
    {
        std::size_t j = start + 1;
        for (;;) {
            const std::size_t quote = source_.find('\'', j);
            if (quote == std::string_view::npos)
                fail(start, "tekst nije zatvoren apostrofom");
            token_.text.append(source_.substr(j, quote - j));
            if (quote + 1 < source_.size() && source_[quote + 1] == '\'') {
                token_.text.push_back('\'');
                j = quote + 2;
            } else {
                pos_ = quote + 1;
                break;
            }
        }
        token_.kind = TokenKind::Text;
    }

    void lexOperator(std::size_t i)
    {
        // The two-character operators must come first, or "<=" would be read as "<" followed by
        // "=".
        static constexpr std::string_view kOperators[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (std::string_view op : kOperators) {
            if (source_.substr(i, op.size()) == op) {
                token_.kind = TokenKind::Operator;
                token_.text = std::string(op);
                pos_ = i + op.size();
                return;
            }
        }
        // Takes the whole character, so that the message does not contain half of a UTF-8
        // sequence.
        const std::size_t length = utf8CharLength(i);
        fail(i, "neočekivan znak \"" + std::string(source_.substr(i, length)) + "\"");
    }

    std::size_t utf8CharLength(std::size_t i) const
    {
        std::size_t j = i + 1;
        // Bytes of the form 10xxxxxx continue a character; "č" has one of them and so a length of
        // 2.
        while (j < source_.size() && (static_cast<unsigned char>(source_[j]) & 0xC0) == 0x80)
            ++j;
        return j - i;
    }

    // Takes over both children; right is null for Not.
    NodePtr combine(Condition::Kind kind, NodePtr left, NodePtr right)
    {
        auto node = std::make_unique<Condition>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // depth counts the parentheses and NOTs around this point, not the terms of a chain. Chains
    // group to the left: a OR b OR c becomes (a OR b) OR c.
    NodePtr parseOr(int depth)
    {
        if (depth > kMaxDepth)
            fail(token_.offset, "izraz je previše ugnježden");
        NodePtr left = parseAnd(depth);
        while (token_.kind == TokenKind::Or) {
            advance();
            left = combine(Condition::Kind::Or, std::move(left), parseAnd(depth));
        }
        return left;
    }

    // Binds tighter than OR: a OR b AND c becomes a OR (b AND c).
    NodePtr parseAnd(int depth)
    {
        NodePtr left = parseNot(depth);
        while (token_.kind == TokenKind::And) {
            advance();
            left = combine(Condition::Kind::And, std::move(left), parseNot(depth));
        }
        return left;
    }

    NodePtr parseNot(int depth)
    {
        if (token_.kind == TokenKind::Not) {
            // NOT NOT ... calls this method again without passing through parseOr(), so the depth
            // needs its own check here.
            if (depth > kMaxDepth)
                fail(token_.offset, "izraz je previše ugnježden");
            advance();
            // Negates just the next operand: NOT a = 1 AND b = 2 means (NOT a = 1) AND b = 2.
            return combine(Condition::Kind::Not, parseNot(depth + 1), nullptr);
        }
        if (token_.kind == TokenKind::LeftParen) {
            advance();
            // Parentheses add no node of their own; they only shape the tree that comes back.
            NodePtr inner = parseOr(depth + 1);
            if (token_.kind != TokenKind::RightParen)
                fail(token_.offset, "očekivana zatvorena zagrada");
            advance();
            return inner;
        }
        return parseComparison();
    }

    Token takeOperand()
    {
        // NULL gets its own message because "x = NULL" is a likely mistake that IS NULL solves.
        if (token_.kind == TokenKind::Null)
            fail(token_.offset, "za poređenje sa NULL koristite IS NULL ili IS NOT NULL");
        if (token_.kind != TokenKind::Name && token_.kind != TokenKind::Text &&
            token_.kind != TokenKind::Number)
            fail(token_.offset, "očekivano ime polja ili vrednost");
        // token_ is moved from here and gets a new value from advance() before it is read again.
        Token t = std::move(token_);
        advance();
        return t;
    }

    // Looking the name up while parsing means that an unknown field fails at compile() and that
    // rows are later read by index alone.
    FieldRef resolveField(const Token &name) const
    {
        const std::optional<FieldRef> field = resolve_(name.text);
        if (!field)
            throw DatabaseError(ErrorCategory::Validation,
                                "Nepoznato polje \"" + name.text + "\" u filteru.");
        return *field;
    }

    // Parses one test: field IS [NOT] NULL, field [NOT] LIKE pattern, or a field and a value
    // around an operator. The names are resolved last in each branch, so a syntax error within the
    // test is reported before an unknown field.
    NodePtr parseComparison()
    {
        Token left = takeOperand();
        auto node = std::make_unique<Condition>();
        if (token_.kind == TokenKind::Is) {
            if (left.kind != TokenKind::Name)
                fail(left.offset, "IS NULL se odnosi na polje");
            advance();
            if (token_.kind == TokenKind::Not) {
                node->negated = true;
                advance();
            }
            if (token_.kind != TokenKind::Null)
                fail(token_.offset, "posle IS očekivano NULL ili NOT NULL");
            advance();
            node->kind = Condition::Kind::IsNull;
            node->field = resolveField(left);
            return node;
        }
        if (token_.kind == TokenKind::Not || token_.kind == TokenKind::Like) {
            // After an operand NOT can only begin NOT LIKE; a leading NOT was already taken by
            // parseNot().
            node->negated = token_.kind == TokenKind::Not;
            advance();
            if (node->negated) {
                if (token_.kind != TokenKind::Like)
                    fail(token_.offset, "posle NOT očekivano LIKE");
                advance();
            }
            // Noted now, because takeOperand() moves on to the next token.
            const std::size_t patternOffset = token_.offset;
            Token pattern = takeOperand();
            if (left.kind != TokenKind::Name || pattern.kind == TokenKind::Name)
                fail(patternOffset, "LIKE traži polje levo i tekst desno");
            node->kind = Condition::Kind::Like;
            node->field = resolveField(left);
            node->literal = Value(std::move(pattern.text));
            return node;
        }
        if (token_.kind != TokenKind::Operator)
            fail(token_.offset, "očekivan operator poređenja (=, <>, <, <=, >, >=, LIKE, IS)");
        CompareOp op = compareOp(token_.text);
        advance();
        const std::size_t rightOffset = token_.offset;
        Token right = takeOperand();
        // Equal answers mean two fields or two values, and both are refused.
        if ((left.kind == TokenKind::Name) == (right.kind == TokenKind::Name))
            fail(rightOffset, "poređenje traži jedno polje i jednu vrednost");
        // Puts the field on the left, as matches() expects: 5 < x becomes x > 5.
        if (left.kind != TokenKind::Name) {
            std::swap(left, right);
            op = mirrored(op);
        }
        node->kind = Condition::Kind::Compare;
        node->op = op;
        node->field = resolveField(left);
        // Needs node->field to be set, since the field's type decides how the literal is read.
        node->literal = convertLiteral(right, node->field.type, left.text);
        return node;
    }

    static CompareOp compareOp(std::string_view text)
    {
        if (text == "=")
            return CompareOp::Equal;
        if (text == "<>" || text == "!=")
            return CompareOp::NotEqual;
        if (text == "<")
            return CompareOp::Less;
        if (text == "<=")
            return CompareOp::LessEqual;
        if (text == ">")
            return CompareOp::Greater;
        // Only ">=" is left, as lexOperator() produces no other operator texts.
        return CompareOp::GreaterEqual;
    }

    // 'a' < x is x > 'a'.
    static CompareOp mirrored(CompareOp op)
    {
        switch (op) {
        case CompareOp::Less: return CompareOp::Greater;
        case CompareOp::LessEqual: return CompareOp::GreaterEqual;
        case CompareOp::Greater: return CompareOp::Less;
        case CompareOp::GreaterEqual: return CompareOp::LessEqual;
        // = and <> mean the same from both sides.
        default: return op;
        }
    }

    // Numbers for numeric fields, text for all others (dates are ISO text, flags 'y'/'n').
    static Value convertLiteral(const Token &literal, FieldType type, const std::string &field)
    {
        // Digits compared with a text field stay as written, so code = 007 looks for "007" and not
        // for 7.
        if (!isNumericType(type))
            return Value(literal.text);
        Number n;
        // Quoted numbers count too: for a numeric field '12' works like 12, while 'abc' is
        // refused.
        if (!parseNumber(literal.text, n))
            throw DatabaseError(ErrorCategory::Validation, "Vrednost \"" + literal.text +
                                                               "\" nije broj za polje \"" + field +
                                                               "\".");
        return n.isInt ? Value(n.i) : Value(n.d);
    }

    std::string_view source_;
    const FieldResolver &resolve_;
    // Byte just behind token_, where advance() goes on.
    std::size_t pos_ = 0;
    Token token_;
};

[[noreturn]] void badSpec(const std::string &message)
{
    throw DatabaseError(ErrorCategory::Validation, message);
}

} // namespace

// Keeps Condition, which is local to this file, out of the definition of Filter.
struct Filter::Node {
    std::unique_ptr<Condition> condition;
};

Filter Filter::compile(std::string_view expression, const FieldResolver &resolve)
{
    Filter filter;
    // A blank expression leaves root_ empty, and such a filter matches every row.
    if (expression.find_first_not_of(kBlanks) != std::string_view::npos)
        filter.root_ = std::make_unique<Node>(Node{Parser(expression, resolve).parse()});
    return filter;
}

Filter::Filter() = default;
// The special members are defaulted here, where Node is complete, since destroying the tree needs
// its definition.
Filter::~Filter() = default;
Filter::Filter(Filter &&) noexcept = default;
Filter &Filter::operator=(Filter &&) noexcept = default;

bool Filter::matches(const std::vector<Value> &row) const
{
    // The temporary VectorRow lives until the call returns, which is as long as its reference is
    // needed.
    return !root_ || root_->condition->matches(VectorRow(row));
}

bool Filter::matches(const FilterRow &row) const
{
    return !root_ || root_->condition->matches(row);
}

FilterRow::~FilterRow() = default;

// Reads "name, date DESC" into one key per part, in the order written. A blank spec gives no keys,
// while an unknown field or direction throws.
std::vector<SortKey> parseSortSpec(std::string_view spec, const FieldResolver &resolve)
{
    std::vector<SortKey> keys;
    if (trimmed(spec).empty())
        return keys;
    for (;;) {
        // For the last part comma is npos, and substr() then takes all that is left.
        const std::size_t comma = spec.find(',');
        const std::string_view part = trimmed(spec.substr(0, comma));
        // Catches "a,,b" as well as a comma at either end.
        if (part.empty())
            badSpec("Neispravan redosled sortiranja: prazno mesto između zareza.");
        const std::size_t blank = part.find_first_of(kBlanks);
        const std::string_view name = part.substr(0, blank);
        // Everything behind the name counts as the direction, so "a DESC b" is refused for the
        // direction "DESC b".
        const std::string_view word =
            blank == std::string_view::npos ? std::string_view() : trimmed(part.substr(blank));
        const std::optional<FieldRef> field = resolve(name);
        if (!field)
            badSpec("Nepoznato polje \"" + std::string(name) + "\" u redosledu sortiranja.");
        SortKey key{*field, false};
        if (equalsWord(word, "DESC"))
            key.descending = true;
        else if (!word.empty() && !equalsWord(word, "ASC"))
            badSpec("Nepoznat smer sortiranja \"" + std::string(word) +
                    "\" (očekivano ASC ili DESC).");
        keys.push_back(key);
        if (comma == std::string_view::npos)
            return keys;
        spec.remove_prefix(comma + 1);
    }
}

} // namespace dataset
