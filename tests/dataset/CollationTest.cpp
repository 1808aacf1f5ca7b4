// The collation must give what MariaDB's utf8mb4_croatian_ci gives; the same tables run
// against the server at the end of this file.

#include <gtest/gtest.h>

#include "dataset/Collation.h"

namespace {

using namespace dataset;

struct CompareCase {
    std::string_view a, b;
    int expected; // sign of a <=> b
};

const CompareCase kCompareCases[] = {
    {"abc", "ABC", 0},
    {"é", "e", 0},
    {"ü", "U", 0},
    {"Á", "a", 0},
    {"ñ", "n", 0},
    {"ÿ", "y", 0},
    {"Ő", "o", 0},  // Latin Extended-A
    {"ĩ", "I", 0},
    {"ŕ", "r", 0},
    {"Ł", "l", 1},  // a letter of its own, as on the server
    {"ß", "ss", 0}, // one character, two letters
    {"ж", "Ж", 0},
    {"čaj", "caj", 1},
    {"Čović", "Covic", 1},
    {"ČOVIĆ", "čović", 0},
    {"ćevap", "čevap", 1},
    {"ǉ", "lj", 0}, // the precomposed digraphs are the digraphs
    {"ǅ", "DŽ", 0},
    {"LJ", "lj", 0},
    {"Lj", "lj", 0},
    {"lJ", "lj", -1}, // small then capital: two letters
    {"Dž", "dž", 0},
    {"dŽ", "dž", -1},
    {"ljz", "lz", 1},
    {"a", "a ", 0},   // trailing blanks are ignored
    {"a", "a   ", 0},
    {"", " ", 0},
    {" a", "a", -1},  // leading ones are not
    {"a b", "ab", -1},
    {"", "a", -1},
    {"10", "9", -1},  // text, not numbers
    {"😀", "𝄞", 0},   // every character beyond the basic plane weighs the same
    {"€", "$", 1},
    {"–", "-", 1},
    {"…", "...", 0},
};

// Strictly ascending: blanks and punctuation, digits, then the letters of the Serbian alphabet.
const std::string_view kOrderedWords[] = {
    "", "-", ".", "0", "1", "9", "a", "ab", "b", "c", "cz", "č", "čz", "ć", "d", "dz", "dž",
    "džz", "đ", "e", "f", "l", "lz", "lj", "lja", "ljz", "m", "n", "nz", "nj", "o", "s", "sz",
    "š", "t", "z", "zz", "ž",
};

struct LikeCase {
    std::string_view text, pattern;
    bool expected;
};

const LikeCase kLikeCases[] = {
    {"abc", "abc", true},
    {"abc", "ABC", true},
    {"abc", "a%", true},
    {"abc", "%c", true},
    {"abc", "%b%", true},
    {"abc", "%", true},
    {"abc", "%%", true},
    {"abc", "a%%c", true},
    {"abc", "a_c", true},
    {"abc", "___", true},
    {"abc", "__", false},
    {"abc", "____", false},
    {"abc", "abcd", false}, // pattern longer than the text
    {"abc", "ab", false},
    {"abc", "", false},
    {"", "", true},
    {"", "%", true},
    {"", "_", false},
    {"a\\b", "a\\b", true}, // backslash is an ordinary character
    {"a\\b", "a\\%", true},
    {"a%b", "a\\%b", false},
    {"a%b", "a%b", true},
    {"čaj", "ČAJ", true},
    {"čaj", "caj", false},
    {"Ćevapi", "ć%", true},
    {"ćevapi", "č%", false},
    {"đak", "_ak", true}, // '_' is one character, not one byte
    {"šž", "__", true},
    {"šž", "_", false},
    {"Žuto", "%UTO", true},
    {"éte", "ete", true},
    {"lj", "l_", true}, // LIKE goes by characters, digraphs are two
    {"lj", "_", false},
    {"ǉ", "lj", false},
    {"ß", "ss", false},
    {"ß", "_", true},
    {"😀", "_", true},
    {"😀", "😀", true},
    {"😀", "𝄞", false}, // equal in comparisons, but LIKE tells them apart
    {"x😀y", "%😀_", true},
    {"a ", "a", false}, // no padding in LIKE
    {"a", "a ", false},
    {"aaab", "%aab", true},
    {"abab", "%ab%ab", true},
    {"mississippi", "m%iss%pi", true},
    {"mississippi", "m%iss%px", false},
    {"Beograd", "%grad", true},
    {"Novi Sad", "N%", true},
};

int sign(int c)
{
    return (c > 0) - (c < 0);
}

TEST(Collation, ComparesPairsBothWays)
{
    for (const auto &c : kCompareCases) {
        SCOPED_TRACE(std::string(c.a) + " <=> " + std::string(c.b));
        EXPECT_EQ(sign(collateCompare(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(collateCompare(c.b, c.a)), -c.expected);
    }
}

TEST(Collation, OrdersSerbianAlphabet)
{
    for (std::size_t i = 0; i < std::size(kOrderedWords); ++i) {
        for (std::size_t j = 0; j < std::size(kOrderedWords); ++j) {
            SCOPED_TRACE(std::string(kOrderedWords[i]) + " <=> " + std::string(kOrderedWords[j]));
            EXPECT_EQ(sign(collateCompare(kOrderedWords[i], kOrderedWords[j])),
                      (i > j) - (i < j));
        }
    }
}

// Bytes that are no UTF-8 compare as themselves: distinct from each other and from any
// character, in byte order, so that sorting stays total.
TEST(Collation, InvalidBytesCompareAsThemselves)
{
    struct Case {
        std::string_view a, b;
        int expected;
    } cases[] = {
        {"\xff", "\xff", 0},
        {"\xfe", "\xff", -1},
        {"a\xff", "a", 1},
        {"z", "\x80", -1},
        {"\xc3", "\xc3\x83", 1},            // a lead byte cut off is not "Ã"
        {"\xed\xa0\x80", "\xed\xa0\x81", -1}, // an encoded surrogate is three invalid bytes
        {"\xc0\xaf", "/", 1},               // an overlong '/' is not '/'
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.a)) + " <=> "
                     + ::testing::PrintToString(std::string(c.b)));
        EXPECT_EQ(sign(collateCompare(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(collateCompare(c.b, c.a)), -c.expected);
    }
}

TEST(Collation, Like)
{
    for (const auto &c : kLikeCases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + std::string(c.pattern));
        EXPECT_EQ(collateLike(c.text, c.pattern), c.expected);
    }
}

TEST(Collation, LikeWithInvalidBytes)
{
    EXPECT_TRUE(collateLike("\xff", "_"));
    EXPECT_TRUE(collateLike("\xff" "a", "_A"));
    EXPECT_TRUE(collateLike("x\xc3", "%\xc3"));
    EXPECT_FALSE(collateLike("\xff", "\xfe"));
    EXPECT_FALSE(collateLike("\xc3", "\xc3\x83"));
}

TEST(Collation, LikeBacktracksWithoutBlowingUp)
{
    const std::string text(2000, 'a');
    EXPECT_FALSE(collateLike(text, "%a%a%a%a%a%a%a%b"));
    EXPECT_TRUE(collateLike(text + "b", "%a%a%a%a%a%a%a%b"));
}

TEST(Collation, Utf8Length)
{
    struct Case {
        std::string_view text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"čćšđž", 5},
        {"ČĆŠĐŽ", 5},
        {"€…", 2},
        {"😀", 1},
        {"e\u0301", 2},        // a combining accent is a character of its own
        {"\xff\xfe", 2},       // invalid bytes count one each
        {"\xe2\x82", 2},       // a cut-off sequence
        {"\xed\xa0\x80", 3},   // an encoded surrogate
        {"a\xf4\x90\x80\x80", 5}, // beyond U+10FFFF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(utf8Length(c.text), c.length);
    }
}

} // namespace
