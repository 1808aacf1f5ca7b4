// The date picture. What a picture means where the rules leave a choice:
// - e prints the year of the Gregorian era (ee and longer: at least two digits), g the era's
//   short Serbian name "n. e.", gg and longer the full "nove ere"; the locale holds no era;
// - an a that starts none of the markers am/pm, a/p, ampm prints unchanged, as does any
//   letter without a meaning; every letter run still counts as the last letter token;
// - hours follow the 12-hour clock when the picture holds a clock marker anywhere outside
//   quotes; am/pm and a/p print in the picture's own case, ampm the locale's strings;
// - ddddd, dddddd, c and t nest the locale's own pictures at most two levels deep, so a
//   locale whose pictures name each other cannot loop;
// - an unterminated quote runs to the end of the picture;
// - a value that is no date of the years 1 to 9999 (NaN included) prints as empty text.

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "DateTimeSplit.h"
#include "PictureScan.h"
#include "dataset/Format.h"

namespace dataset {

namespace {

constexpr int maxNesting = 2;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix)
{
    if (text.size() - pos < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[pos + i]) != prefix[i])
            return false;
    }
    return true;
}

// The length of the 12-hour clock marker at `pos`, or 0.
std::size_t clockMarker(std::string_view picture, std::size_t pos)
{
    for (const std::string_view marker : {"am/pm", "a/p", "ampm"}) {
        if (startsWithNoCase(picture, pos, marker))
            return marker.size();
    }
    return 0;
}

bool hasClockMarker(std::string_view picture)
{
    std::size_t i = 0;
    while (i < picture.size()) {
        if (isQuote(picture[i]))
            quotedText(picture, i);
        else if (clockMarker(picture, i) > 0)
            return true;
        else
            ++i;
    }
    return false;
}

void appendNumber(std::string &out, long long value, std::size_t minDigits)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const auto length = static_cast<std::size_t>(end - buffer);
    if (length < minDigits)
        out.append(minDigits - length, '0');
    out.append(buffer, length);
}

class DateWriter {
public:
    DateWriter(const DateParts &parts, int weekday, bool midnight, const FormatLocale &locale)
        : parts_(parts), weekday_(weekday), midnight_(midnight), locale_(locale)
    {}

    void write(std::string_view picture, int depth, std::string &out) const
    {
        const bool twelveHour = hasClockMarker(picture);
        char lastLetter = 0;
        std::size_t i = 0;
        while (i < picture.size()) {
            const char c = picture[i];
            if (isQuote(c)) {
                out += quotedText(picture, i);
                continue;
            }
            if (!isAsciiLetter(c)) {
                out += c == '/' ? locale_.dateSeparator : c == ':' ? locale_.timeSeparator : c;
                ++i;
                continue;
            }
            const char letter = asciiLower(c);
            std::size_t run = 1;
            if (letter == 'a') {
                run = std::max<std::size_t>(1, clockMarker(picture, i));
                if (run > 1)
                    writeClockMarker(picture.substr(i, run), out);
                else
                    out += c;
            } else {
                while (i + run < picture.size() && asciiLower(picture[i + run]) == letter)
                    ++run;
                writeToken(picture.substr(i, run), letter == 'm' && lastLetter == 'h', twelveHour,
                           depth, out);
            }
            lastLetter = letter;
            i += run;
        }
    }

private:
    void writeToken(std::string_view token, bool minuteM, bool twelveHour, int depth,
                    std::string &out) const
    {
        const std::size_t run = token.size();
        const std::size_t padded = run >= 2 ? 2 : 1;
        switch (asciiLower(token[0])) {
        case 'y':
            if (run <= 2)
                appendNumber(out, parts_.year % 100, 2);
            else
                appendNumber(out, parts_.year, 4);
            break;
        case 'm':
            if (minuteM && run <= 2)
                appendNumber(out, parts_.minute, padded);
            else if (run <= 2)
                appendNumber(out, parts_.month, padded);
            else if (run == 3)
                out += locale_.shortMonthNames[parts_.month - 1];
            else
                out += locale_.longMonthNames[parts_.month - 1];
            break;
        case 'd':
            if (run <= 2)
                appendNumber(out, parts_.day, padded);
            else if (run == 3)
                out += locale_.shortDayNames[weekday_ - 1];
            else if (run == 4)
                out += locale_.longDayNames[weekday_ - 1];
            else
                nest(run == 5 ? locale_.shortDateFormat : locale_.longDateFormat, depth, out);
            break;
        case 'h': {
            const int hour = twelveHour ? (parts_.hour + 11) % 12 + 1 : parts_.hour;
            appendNumber(out, hour, padded);
            break;
        }
        case 'n': appendNumber(out, parts_.minute, padded); break;
        case 's': appendNumber(out, parts_.second, padded); break;
        case 'z': appendNumber(out, parts_.msec, std::min<std::size_t>(run, 3)); break;
        case 't':
            nest(run == 1 ? locale_.shortTimeFormat : locale_.longTimeFormat, depth, out);
            break;
        case 'c':
            nest(locale_.shortDateFormat, depth, out);
            if (!midnight_ && depth < maxNesting) {
                out += ' ';
                nest(locale_.longTimeFormat, depth, out);
            }
            break;
        case 'e': appendNumber(out, parts_.year, padded); break;
        case 'g': out += run == 1 ? "n. e." : "nove ere"; break;
        default: out += token; break;
        }
    }

    void writeClockMarker(std::string_view marker, std::string &out) const
    {
        const bool pm = parts_.hour >= 12;
        if (marker.size() == 5) // am/pm
            out += pm ? marker.substr(3, 2) : marker.substr(0, 2);
        else if (marker.size() == 3) // a/p
            out += pm ? marker[2] : marker[0];
        else
            out += pm ? locale_.timePmString : locale_.timeAmString;
    }

    void nest(std::string_view picture, int depth, std::string &out) const
    {
        if (depth < maxNesting)
            write(picture, depth + 1, out);
    }

    const DateParts &parts_;
    int weekday_;
    bool midnight_;
    const FormatLocale &locale_;
};

} // namespace

std::string formatDateTime(std::string_view picture, TDateTime value, const FormatLocale &locale)
{
    std::int64_t day = 0, ms = 0;
    if (!splitDateTime(value, day, ms))
        return {};
    const DateParts parts = decodeDateTime(value);
    const DateWriter writer(parts, dayOfWeek(value), ms == 0, locale);
    std::string out;
    writer.write(picture.empty() ? std::string_view("c") : picture, 0, out);
    return out;
}

} // namespace dataset
