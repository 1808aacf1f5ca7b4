/*
 * Turns a field's cell into typed values and text, and turns input back into the form in which the
 * dataset keeps it. The Query holds the cells, and a Field reaches them by its index: value()
 * reads, while setValue() asks requireEditing(), puts the value through converted() and then
 * stores it. Typed text comes in at setText(), which parses it by the field's type or leaves it to
 * onSetText. In the other direction formatted() builds the text for text() and displayText(),
 * which onGetText may change. Input that does not fit the type is refused with a Validation error.
 */
#include "dataset/Field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "dataset/Collation.h"
#include "dataset/Error.h"
#include "dataset/Format.h"
#include "dataset/Query.h"
#include "dataset/Text.h"

namespace dataset {
namespace {

// A text fit to be shown in a message: bytes that are no UTF-8 become '?'.
std::string shown(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Prefix(text.substr(i), 1).size();
        const std::string_view one = text.substr(i, n);
        out += isValidUtf8(one) ? one : std::string_view("?");
        i += n;
    }
    return out;
}

// The refused text is quoted through shown(), because a value can be refused before anything has
// checked that it is UTF-8.
[[noreturn]] void invalid(const Field &f, std::string_view what, std::string_view text)
{
    throw DatabaseError(ErrorCategory::Validation, "Vrednost \"" + shown(text) + "\" nije " +
                                                       std::string(what) + " (polje \"" +
                                                       f.displayLabel() + "\").");
}

// A number typed the way the console shows it: ',' before the decimals and '.' between groups
// of exactly three digits ("1.234.567,5", "1234,5", ",5"), a leading '-'. Answers the number in
// plain C form ("-1234567.5"), or nullopt for anything else: "1,234.5", "1.5", "1,2,3", "1e5".
std::optional<std::string> typedNumber(std::string_view text, bool integer)
{
    const std::string_view s = trimmed(text);
    std::string plain;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        plain += s[i++];
    const auto digits = [&s](std::size_t at) {
        std::size_t n = 0;
        while (at + n < s.size() && s[at + n] >= '0' && s[at + n] <= '9')
            ++n;
        return n;
    };
    std::size_t run = digits(i);
    const bool grouped = i + run < s.size() && s[i + run] == '.';
    // The first group needs one to three digits: ".567" (run 0) and "1234.567" (run 4) are refused
    // here. Without a '.' the run may be of any length, so "1234" passes.
    if (grouped && (run == 0 || run > 3))
        return std::nullopt;
    plain.append(s.substr(i, run));
    i += run;
    std::size_t whole = run;
    // For "1.234.567,5" plain grows from "1" to "1234" and "1234567", and the comma branch then
    // adds ".5". Each pass skips four characters, the dot and its three digits; "1.5" fails
    // because only one digit follows the dot.
    while (grouped && i < s.size() && s[i] == '.') {
        run = digits(i + 1);
        if (run != 3)
            return std::nullopt;
        plain.append(s.substr(i + 1, 3));
        i += 4;
        whole += 3;
    }
    if (i < s.size() && s[i] == ',' && !integer) {
        run = digits(i + 1);
        // Digits may be missing on one side of the comma but not on both: ",5" gives ".5", while
        // "," alone is refused.
        if (whole == 0 && run == 0)
            return std::nullopt;
        plain += '.';
        plain.append(s.substr(i + 1, run));
        i += 1 + run;
    } else if (whole == 0) {
        return std::nullopt;
    }
    // Anything left over refuses the text: "1,5" for an integer field stops at the comma, and
    // "1,2,3" stops at the second one.
    if (i != s.size())
        return std::nullopt;
    return plain;
}

// The whole trimmed text must be the number: "12a" leaves a rest, and a number beyond 64 bits sets
// ec, so both give nullopt. from_chars takes no leading '+' either.
std::optional<std::int64_t> parseInt(std::string_view s)
{
    s = trimmed(s);
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Reads '.' as the decimal point whatever the locale is. from_chars also accepts "inf" and "nan",
// which the isfinite test turns into nullopt.
std::optional<double> parseDouble(std::string_view s)
{
    s = trimmed(s);
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A date typed the way users write it, as parseTypedDate reads it ("d.m.yyyy", a trailing dot
// allowed, the year of four digits), with the time "h:nn" or "h:nn:ss" after blanks where the
// field has one; ISO text is taken as well.
std::optional<TDateTime> parseUserDate(std::string_view s, bool withTime)
{
    s = trimmed(s);
    if (auto iso = withTime ? parseIsoDateTime(s) : parseIsoDate(s))
        return iso;
    // Without a blank, substr(0, npos) is the whole text and the date is answered as it stands,
    // also for a field with a time.
    const std::size_t blank = s.find(' ');
    const std::optional<TDateTime> date = parseTypedDate(s.substr(0, blank));
    if (!date || blank == std::string_view::npos)
        return date;
    if (!withTime)
        return std::nullopt;
    const std::string_view time = trimmed(s.substr(blank));
    DateParts parts = decodeDateTime(*date);
    int *fields[] = {&parts.hour, &parts.minute, &parts.second};
    std::size_t i = 0;
    int count = 0;
    // Reads one or two digits per part. For "9:05" the third pass finds the end of the text and
    // leaves the loop with count 2, so the seconds stay as the date alone gave them. A bare "9"
    // leaves with count 1 and is refused below.
    for (; count < 3; ++count) {
        if (count > 0) {
            if (i == time.size())
                break;
            if (time[i++] != ':')
                return std::nullopt;
        }
        const std::size_t start = i;
        while (i < time.size() && i - start < 2 &&
               std::isdigit(static_cast<unsigned char>(time[i])))
            ++i;
        if (i == start)
            return std::nullopt;
        std::from_chars(time.data() + start, time.data() + i, *fields[count]);
    }
    // The count test asks for at least hours and minutes, and the position test refuses a rest
    // such as the last digit of "9:05:001".
    if (i != time.size() || count < 2 || parts.hour > 23 || parts.minute > 59 || parts.second > 59)
        return std::nullopt;
    return encodeDateTime(parts);
}

} // namespace

Field::Field(Query &dataSet, FieldDef def, int index)
    : dataSet_(dataSet), def_(std::move(def)), index_(index)
{}

Value Field::value() const { return dataSet_.cell(index_); }

Value Field::oldValue() const { return dataSet_.originalCell(index_); }

std::string Field::asString() const { return value().asText(); }

std::int32_t Field::asInteger() const { return static_cast<std::int32_t>(value().asInt()); }

std::int64_t Field::asLargeInt() const { return value().asInt(); }

double Field::asFloat() const { return value().asDouble(); }

// Null gives false, because asInt() of null is 0. Text is true for "y" and "Y" alone, so the text
// "1" is false while the number 1 is true.
bool Field::asBoolean() const
{
    const Value v = value();
    return v.isText() ? (v.text() == "y" || v.text() == "Y") : v.asInt() != 0;
}

TDateTime Field::asDateTime() const
{
    TDateTime stored = 0;
    // When the dataset can give the moment directly, no text is parsed. Otherwise null gives 0, a
    // number is taken as a TDateTime already, and text must be ISO, with or without the time.
    if (dataSet_.cellDateTime(index_, stored))
        return stored;
    const Value v = value();
    if (v.isNull())
        return 0;
    if (!v.isText())
        return v.asDouble();
    if (auto d = parseIsoDateTime(v.text()))
        return *d;
    if (auto d = parseIsoDate(v.text()))
        return *d;
    invalid(*this, "ispravan datum", v.text());
}

// Answers the value in the one form its field type is kept in: text, a 64-bit integer, a double,
// "y" or "n", or ISO date text. Null passes through. Blank text becomes null for numbers and
// dates, stays text for String and Memo, and is refused for Boolean.
Value Field::converted(Value v) const
{
    if (v.isNull())
        return v;
    switch (def_.type) {
    case FieldType::String:
    case FieldType::Memo: {
        Value text = v.isText() ? std::move(v) : Value(v.asText());
        // Both engines must store the same: bytes that are no UTF-8 are refused here, and so
        // is the NUL character, at which texts end for the engines' own text functions.
        if (!isValidUtf8(text.text()))
            throw DatabaseError(ErrorCategory::Validation,
                                "Polje \"" + displayLabel() +
                                    "\" sadrži neispravne znakove (tekst nije UTF-8).");
        if (text.text().find('\0') != std::string::npos)
            throw DatabaseError(ErrorCategory::Validation,
                                "Polje \"" + displayLabel() +
                                    "\" sadrži neispravne znakove (znak NUL).");
        // A display column takes what fits its width; a stored column is checked at post.
        if (!writable_ && def_.type == FieldType::String && def_.size > 0)
            return Value(utf8Prefix(text.text(), static_cast<std::size_t>(def_.size)));
        return text;
    }
    case FieldType::Integer16:
    case FieldType::Integer32:
    case FieldType::Integer64: {
        std::int64_t n = 0;
        if (v.isInt()) {
            n = v.asInt();
        } else if (v.isDouble()) {
            const double d = v.asDouble();
            // Only whole numbers pass: 3.0 becomes 3 and 3.5 is refused. NaN fails the first test
            // because it equals nothing, itself included. The bound lies just under the largest
            // 64-bit integer (about 9.22e18), past which the cast would be undefined.
            if (d != std::floor(d) || std::fabs(d) > 9.2e18)
                invalid(*this, "ceo broj", v.asText());
            n = static_cast<std::int64_t>(d);
        } else {
            if (trimmed(v.text()).empty())
                return {};
            const auto parsed = parseInt(v.text());
            if (!parsed)
                invalid(*this, "ceo broj", v.text());
            n = *parsed;
        }
        const std::int64_t limit =
            def_.type == FieldType::Integer16   ? std::numeric_limits<std::int16_t>::max()
            : def_.type == FieldType::Integer32 ? std::numeric_limits<std::int32_t>::max()
                                                : std::numeric_limits<std::int64_t>::max();
        // The lowest value is one further from zero than the highest, so a 16-bit field takes
        // -32768 to 32767. For 64 bits, -limit - 1 is exactly the smallest integer and does not
        // overflow.
        if (n > limit || n < -limit - 1)
            invalid(*this, "u dozvoljenom opsegu", v.asText());
        return Value(n);
    }
    case FieldType::Float: {
        if (!v.isText()) {
            // NaN and the infinities are no numbers that both engines can store.
            if (!std::isfinite(v.asDouble()))
                invalid(*this, "broj", v.asText());
            return Value(v.asDouble());
        }
        if (trimmed(v.text()).empty())
            return {};
        const auto parsed = parseDouble(v.text());
        if (!parsed)
            invalid(*this, "broj", v.text());
        return Value(*parsed);
    }
    case FieldType::Boolean: {
        if (!v.isText())
            return Value(v.asInt() != 0 ? "y" : "n");
        if (v.text() == "y" || v.text() == "Y")
            return Value("y");
        if (v.text() == "n" || v.text() == "N")
            return Value("n");
        invalid(*this, "\"y\" ili \"n\"", v.text());
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        const bool withTime = def_.type == FieldType::DateTime;
        std::optional<TDateTime> d;
        if (!v.isText())
            d = v.asDouble();
        else if (trimmed(v.text()).empty())
            return {};
        else if (withTime)
            d = parseIsoDateTime(v.text());
        else if (!(d = parseIsoDate(trimmed(v.text())))) // a date with its time: the date part
            d = parseIsoDateTime(trimmed(v.text()));
        if (!d)
            invalid(*this, "ispravan datum", v.asText());
        // For a Date field the time of day is dropped here: "2024-03-05 10:30:00" is kept as
        // "2024-03-05".
        return Value(withTime ? toIsoDateTime(*d) : toIsoDate(*d));
    }
    }
    return v;
}

void Field::setValue(Value v)
{
    dataSet_.requireEditing(*this);
    // The conversion runs before setCell() is entered, so a refused value never reaches the
    // dataset.
    dataSet_.setCell(index_, converted(std::move(v)));
}

void Field::setDateTime(TDateTime v) { setValue(Value(v)); }

// With `display` set, the field's displayFormat is used where it has one. Otherwise the result is
// the plain form for editing, and the default date forms are ones that parseUserDate() reads back.
std::string Field::formatted(bool display) const
{
    const Value v = value();
    if (v.isNull())
        return {};
    switch (def_.type) {
    case FieldType::Integer16:
    case FieldType::Integer32:
    case FieldType::Integer64:
        if (display && !def_.displayFormat.empty())
            return formatFloat(def_.displayFormat, v.asDouble());
        return v.asText();
    case FieldType::Float: {
        if (display && !def_.displayFormat.empty())
            return formatFloat(def_.displayFormat, v.asDouble());
        std::string text = v.asText();
        // The plain form has no digit groups, so its '.' can only be the decimal point. Where the
        // locale uses a comma, 1234.5 becomes "1234,5", which typedNumber() accepts again.
        std::replace(text.begin(), text.end(), '.', currentLocale().decimalSeparator);
        return text;
    }
    case FieldType::Date:
        return formatDateTime(display && !def_.displayFormat.empty() ? def_.displayFormat
                                                                     : "dd.mm.yyyy",
                              asDateTime());
    case FieldType::DateTime:
        return formatDateTime(display && !def_.displayFormat.empty() ? def_.displayFormat
                                                                     : "dd.mm.yyyy hh:nn:ss",
                              asDateTime());
    default: return v.asText();
    }
}

std::string Field::text() const
{
    std::string t = formatted(false);
    // The handler gets the finished text and may replace it, for a null value too, where the text
    // is empty. Its last argument is false for editing and true for display.
    if (onGetText)
        onGetText(const_cast<Field &>(*this), t, false);
    return t;
}

std::string Field::displayText() const
{
    std::string t = formatted(true);
    if (onGetText)
        onGetText(const_cast<Field &>(*this), t, true);
    return t;
}

void Field::setText(std::string_view text)
{
    // A handler takes over the whole step: nothing is parsed or stored after it, so it has to set
    // the value itself.
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    switch (def_.type) {
    case FieldType::Integer16:
    case FieldType::Integer32:
    case FieldType::Integer64:
    case FieldType::Float: {
        if (trimmed(text).empty()) {
            clear();
            return;
        }
        const bool integer = def_.type != FieldType::Float;
        // typedNumber() must come first, because '.' groups digits in typed text but is the
        // decimal point for parseDouble(): typed "1.234" means 1234, while the same text given to
        // setValue() on a Float field means 1.234.
        const std::optional<std::string> plain = typedNumber(text, integer);
        if (!plain)
            invalid(*this, integer ? "ceo broj" : "broj", text);
        if (integer) {
            // This can still fail, since typedNumber() sets no limit on length: twenty nines do
            // not fit in 64 bits. The narrower 16-bit and 32-bit ranges are checked later, in
            // converted().
            const std::optional<std::int64_t> n = parseInt(*plain);
            if (!n)
                invalid(*this, "ceo broj", text);
            setValue(Value(*n));
            return;
        }
        const std::optional<double> number = parseDouble(*plain);
        if (!number)
            invalid(*this, "broj", text);
        setValue(Value(*number));
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (trimmed(text).empty()) {
            clear();
            return;
        }
        const auto d = parseUserDate(text, def_.type == FieldType::DateTime);
        if (!d)
            invalid(*this, "ispravan datum", text);
        // The date goes on as a number, and converted() writes it as ISO text: "5.3.2024 9:05" in
        // a DateTime field ends as "2024-03-05 09:05:00".
        setDateTime(*d);
        return;
    }
    default: setValue(Value(text));
    }
}

} // namespace dataset
