// The number picture. What a picture means where the rules leave a choice:
// - a value is first taken to 15 significant digits (what a double holds reliably), then
//   rounded half away from zero to the picture's places, so 1.005 with "0.00" gives "1,01";
// - a value that rounds to zero prints through the zero section, or the first one, without '-';
// - an empty section falls back to the first; an empty first section, like an empty picture,
//   gives the general format (15 significant digits, exponent form below 1E-5 and from 1E15);
// - only the first '.' is the decimal point, printed only when a fraction digit follows it;
// - only the first E+ E- e+ e- starts the exponent, whose minimum digits are the 0s after it;
// - digits without an integer position go before the decimal point, or nowhere without one;
// - an unterminated quote runs to the end of the picture; a fourth section is ignored;
// - NaN and infinities print "NAN", "INF", "-INF".

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "PictureScan.h"
#include "dataset/Format.h"

namespace dataset {

namespace {

// Significant digits with the power of ten of the first: value = d.ddd... x 10^exponent.
struct Digits {
    std::string text;
    long long exponent = 0;
};

Digits significantDigits(double magnitude)
{
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    Digits digits;
    digits.text.push_back(text[0]);
    digits.text.append(text.substr(2, e - 2));
    digits.exponent = std::strtoll(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
    return digits;
}

// Keeps `keep` significant digits, rounding half away from zero. A carry out of the first
// digit adds a digit in front; nothing kept at all means zero (an empty text).
void roundDigits(Digits &digits, long long keep)
{
    if (keep < 0) {
        digits.text.clear();
        return;
    }
    const auto count = static_cast<std::size_t>(keep);
    if (count >= digits.text.size()) {
        digits.text.append(count - digits.text.size(), '0');
        return;
    }
    const bool up = digits.text[count] >= '5';
    digits.text.resize(count);
    if (!up)
        return;
    std::size_t i = count;
    while (i > 0 && digits.text[i - 1] == '9')
        digits.text[--i] = '0';
    if (i > 0) {
        ++digits.text[i - 1];
    } else {
        digits.text.insert(digits.text.begin(), '1');
        ++digits.exponent;
    }
}

struct Element {
    enum class Kind { Text, IntegerPosition, FractionPosition, Point, Exponent };
    Kind kind;
    std::string_view text = {}; // Text; the letter of an exponent
    bool zero = false;          // a position written as '0' rather than '#'
    bool plusSign = false;      // E+ rather than E-
    std::size_t exponentDigits = 0;
};

struct Picture {
    std::vector<Element> elements;
    bool grouping = false;
    bool scientific = false;
    std::size_t integerPositions = 0;
    std::size_t firstZeroInteger = 0; // from here on integer positions print a 0 fill
    std::size_t fractionPositions = 0;
    std::size_t minFraction = 0; // fraction digits up to the last 0 position
};

Picture parsePicture(std::string_view section)
{
    Picture picture;
    bool point = false;
    bool zeroSeen = false;
    std::size_t i = 0;
    while (i < section.size()) {
        const char c = section[i];
        if (isQuote(c)) {
            const std::string_view text = quotedText(section, i);
            picture.elements.push_back({.kind = Element::Kind::Text, .text = text});
            continue;
        }
        if (c == '0' || c == '#') {
            const bool zero = c == '0';
            if (point) {
                picture.elements.push_back({.kind = Element::Kind::FractionPosition, .zero = zero});
                ++picture.fractionPositions;
                if (zero)
                    picture.minFraction = picture.fractionPositions;
            } else {
                picture.elements.push_back({.kind = Element::Kind::IntegerPosition, .zero = zero});
                if (zero && !zeroSeen) {
                    zeroSeen = true;
                    picture.firstZeroInteger = picture.integerPositions;
                }
                ++picture.integerPositions;
            }
        } else if (c == '.' && !point) {
            point = true;
            picture.elements.push_back({.kind = Element::Kind::Point});
        } else if (c == ',') {
            picture.grouping = true;
        } else if ((c == 'E' || c == 'e') && !picture.scientific && i + 1 < section.size() &&
                   (section[i + 1] == '+' || section[i + 1] == '-')) {
            picture.scientific = true;
            std::size_t digits = 0;
            while (i + 2 + digits < section.size() && section[i + 2 + digits] == '0')
                ++digits;
            picture.elements.push_back({.kind = Element::Kind::Exponent,
                                        .text = section.substr(i, 1),
                                        .plusSign = section[i + 1] == '+',
                                        .exponentDigits = digits});
            i += 2 + digits;
            continue;
        } else {
            picture.elements.push_back({.kind = Element::Kind::Text, .text = section.substr(i, 1)});
        }
        ++i;
    }
    if (!zeroSeen)
        picture.firstZeroInteger = picture.integerPositions;
    return picture;
}

// The digits a picture prints: the integer part without leading zeros (empty for 0), exactly
// as many fraction digits as the picture has places, and the exponent in scientific form.
struct Number {
    std::string integer;
    std::string fraction;
    long long exponent = 0;
    bool zero = true;
};

Number renderNumber(const Picture &picture, double magnitude)
{
    Number number;
    const auto places = static_cast<long long>(picture.fractionPositions);
    const auto integers = static_cast<long long>(picture.integerPositions);
    if (magnitude == 0) {
        number.fraction.assign(picture.fractionPositions, '0');
        return number;
    }
    Digits digits = significantDigits(magnitude);
    if (picture.scientific) {
        roundDigits(digits, integers + places);
        digits.text.resize(picture.integerPositions + picture.fractionPositions);
        number.integer = digits.text.substr(0, picture.integerPositions);
        number.fraction = digits.text.substr(picture.integerPositions);
        number.exponent = digits.exponent + 1 - integers;
        number.zero = false;
        return number;
    }
    roundDigits(digits, digits.exponent + 1 + places);
    if (digits.text.empty()) {
        number.fraction.assign(picture.fractionPositions, '0');
        return number;
    }
    if (digits.exponent >= 0) {
        const auto split = static_cast<std::size_t>(digits.exponent + 1);
        number.integer = digits.text.substr(0, split);
        number.fraction = digits.text.substr(split);
    } else {
        number.fraction.assign(static_cast<std::size_t>(-digits.exponent - 1), '0');
        number.fraction += digits.text;
    }
    number.zero = number.integer.find_first_not_of('0') == std::string::npos &&
                  number.fraction.find_first_not_of('0') == std::string::npos;
    return number;
}

class NumberWriter {
public:
    NumberWriter(const Picture &picture, const Number &number, const FormatLocale &locale)
        : picture_(picture), number_(number), locale_(locale)
    {
        const std::size_t lastDigit = number.fraction.find_last_not_of('0');
        fractionShown_ =
            std::max(picture.minFraction, lastDigit == std::string::npos ? 0 : lastDigit + 1);
    }

    std::string write(bool minus)
    {
        if (minus)
            out_ += '-';
        std::size_t integerIndex = 0;
        std::size_t fractionIndex = 0;
        for (const Element &e : picture_.elements) {
            switch (e.kind) {
            case Element::Kind::Text: out_ += e.text; break;
            case Element::Kind::IntegerPosition: writeIntegerPosition(integerIndex++); break;
            case Element::Kind::FractionPosition:
                if (fractionIndex < fractionShown_)
                    out_ += number_.fraction[fractionIndex];
                ++fractionIndex;
                break;
            case Element::Kind::Point:
                if (picture_.integerPositions == 0)
                    writeDigits(number_.integer.size(), 0);
                if (fractionShown_ > 0)
                    out_ += locale_.decimalSeparator;
                break;
            case Element::Kind::Exponent: writeExponent(e); break;
            }
        }
        return std::move(out_);
    }

private:
    // The digit of the integer part at this power of ten, followed by a thousands separator
    // where one belongs.
    void writeDigit(char digit, std::size_t power)
    {
        out_ += digit;
        if (picture_.grouping && power > 0 && power % 3 == 0)
            out_ += locale_.thousandSeparator;
    }

    // The integer digits from power `from` - 1 down to `to`.
    void writeDigits(std::size_t from, std::size_t to)
    {
        const std::string &digits = number_.integer;
        for (std::size_t power = from; power-- > to;)
            writeDigit(digits[digits.size() - 1 - power], power);
    }

    void writeIntegerPosition(std::size_t index)
    {
        const std::size_t power = picture_.integerPositions - 1 - index;
        const std::size_t length = number_.integer.size();
        if (index == 0 && length > picture_.integerPositions)
            writeDigits(length, power); // surplus digits all go to the first position
        else if (power < length)
            writeDigits(power + 1, power);
        else if (index >= picture_.firstZeroInteger)
            writeDigit('0', power);
    }

    void writeExponent(const Element &e)
    {
        out_ += e.text;
        if (number_.exponent < 0)
            out_ += '-';
        else if (e.plusSign)
            out_ += '+';
        const std::string digits = std::to_string(std::llabs(number_.exponent));
        if (digits.size() < e.exponentDigits)
            out_.append(e.exponentDigits - digits.size(), '0');
        out_ += digits;
    }

    const Picture &picture_;
    const Number &number_;
    const FormatLocale &locale_;
    std::size_t fractionShown_ = 0;
    std::string out_;
};

std::string generalFormat(double value, const FormatLocale &locale)
{
    if (value == 0)
        return "0";
    Digits digits = significantDigits(std::fabs(value));
    digits.text.erase(digits.text.find_last_not_of('0') + 1);
    std::string out = value < 0 ? "-" : "";
    const long long exponent = digits.exponent;
    if (exponent < -5 || exponent >= 15) {
        out += digits.text[0];
        if (digits.text.size() > 1)
            out.append(1, locale.decimalSeparator).append(digits.text, 1);
        return out + 'E' + std::to_string(exponent);
    }
    if (exponent < 0) {
        out.append("0").append(1, locale.decimalSeparator);
        return out.append(static_cast<std::size_t>(-exponent - 1), '0') + digits.text;
    }
    const auto integers = static_cast<std::size_t>(exponent + 1);
    if (digits.text.size() <= integers)
        return out + digits.text + std::string(integers - digits.text.size(), '0');
    return out + digits.text.substr(0, integers) + locale.decimalSeparator +
           digits.text.substr(integers);
}

// Up to three sections: positive; negative; zero. Quoted ';' separate nothing.
std::vector<std::string_view> splitSections(std::string_view picture)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < picture.size() && sections.size() < 3) {
        if (isQuote(picture[i])) {
            quotedText(picture, i);
        } else if (picture[i] == ';') {
            sections.push_back(picture.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    if (sections.size() < 3)
        sections.push_back(picture.substr(start));
    return sections;
}

} // namespace

std::string formatFloat(std::string_view picture, double value, const FormatLocale &locale)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    const std::vector<std::string_view> sections = splitSections(picture);
    const bool negative = value < 0;
    const bool ownNegative = negative && sections.size() > 1 && !sections[1].empty();
    const std::string_view chosen = ownNegative ? sections[1] : sections[0];
    if (chosen.empty())
        return generalFormat(value, locale);

    Picture parsed = parsePicture(chosen);
    Number number = renderNumber(parsed, std::fabs(value));
    if (number.zero) {
        // What prints as zero uses the zero section, or else the first, and has no sign.
        const bool ownZero = sections.size() > 2 && !sections[2].empty();
        const std::string_view zero = ownZero ? sections[2] : sections[0];
        if (zero.empty())
            return generalFormat(0.0, locale);
        parsed = parsePicture(zero);
        number = renderNumber(parsed, 0.0);
        return NumberWriter(parsed, number, locale).write(false);
    }
    return NumberWriter(parsed, number, locale).write(negative && !ownNegative);
}

} // namespace dataset
