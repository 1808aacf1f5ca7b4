// The collation must give what MariaDB's utf8mb4_croatian_ci gives; the same tables run
// against the server at the end of this file.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "dataset/Collation.h"
#include "dataset/Connection.h"
#include "support/TestDatabases.h"

namespace {

using namespace dataset;

struct CompareCase {
    std::string_view a, b;
    int expected; // sign of a <=> b
};

const CompareCase kCompareCases[] = {
    {"abc", "ABC", 0},     {"é", "e", 0},
    {"ü", "U", 0},         {"Á", "a", 0},
    {"ñ", "n", 0},         {"ÿ", "y", 0},
    {"Ő", "o", 0}, // Latin Extended-A
    {"ĩ", "I", 0},         {"ŕ", "r", 0},
    {"Ł", "l", 1},  // a letter of its own, as on the server
    {"ß", "ss", 0}, // one character, two letters
    {"ж", "Ж", 0},         {"čaj", "caj", 1},
    {"Čović", "Covic", 1}, {"ČOVIĆ", "čović", 0},
    {"ćevap", "čevap", 1}, {"ǉ", "lj", 0}, // the precomposed digraphs are the digraphs
    {"ǅ", "DŽ", 0},        {"LJ", "lj", 0},
    {"Lj", "lj", 0},       {"lJ", "lj", -1}, // small then capital: two letters
    {"Dž", "dž", 0},       {"dŽ", "dž", -1},
    {"ljz", "lz", 1},      {"a", "a ", 0}, // trailing blanks are ignored
    {"a", "a   ", 0},      {"", " ", 0},
    {" a", "a", -1}, // leading ones are not
    {"a b", "ab", -1},     {"", "a", -1},
    {"10", "9", -1}, // text, not numbers
    {"😀", "𝄞", 0},   // every character beyond the basic plane weighs the same
    {"€", "$", 1},         {"–", "-", 1},
    {"…", "...", 0},
};

// Strictly ascending: blanks and punctuation, digits, then the letters of the Serbian alphabet.
const std::string_view kOrderedWords[] = {
    "",  "-", ".",  "0",  "1",   "9", "a",  "ab", "b", "c",  "cz", "č",   "čz",
    "ć", "d", "dz", "dž", "džz", "đ", "e",  "f",  "l", "lz", "lj", "lja", "ljz",
    "m", "n", "nz", "nj", "o",   "s", "sz", "š",  "t", "z",  "zz", "ž",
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

int sign(int c) { return (c > 0) - (c < 0); }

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
            EXPECT_EQ(sign(collateCompare(kOrderedWords[i], kOrderedWords[j])), (i > j) - (i < j));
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
        {"\xc3", "\xc3\x83", 1},              // a lead byte cut off is not "Ã"
        {"\xed\xa0\x80", "\xed\xa0\x81", -1}, // an encoded surrogate is three invalid bytes
        {"\xc0\xaf", "/", 1},                 // an overlong '/' is not '/'
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.a)) + " <=> " +
                     ::testing::PrintToString(std::string(c.b)));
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
    EXPECT_TRUE(collateLike("\xff"
                            "a",
                            "_A"));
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
        {"e\u0301", 2},           // a combining accent is a character of its own
        {"\xff\xfe", 2},          // invalid bytes count one each
        {"\xe2\x82", 2},          // a cut-off sequence
        {"\xed\xa0\x80", 3},      // an encoded surrogate
        {"a\xf4\x90\x80\x80", 5}, // beyond U+10FFFF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(utf8Length(c.text), c.length);
    }
}

// Every character of the weight tables (as one-letter texts and between two letters), the
// digraphs in all their cases and the words above, ranked by the server in one query and by
// collateCompare: the same order and the same groups of equal texts.
std::vector<std::string> agreementCorpus()
{
    std::vector<std::string> corpus;
    const auto encode = [](char32_t cp) {
        std::string s;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return s;
    };
    for (const auto &[first, last] : {std::pair<char32_t, char32_t>{1, 0x52F}, {0x1E00, 0x20FF}}) {
        for (char32_t cp = first; cp <= last; ++cp) {
            corpus.push_back(encode(cp));
            corpus.push_back("a" + encode(cp) + "b");
        }
    }
    for (const char *digraph :
         {"dž", "Dž", "DŽ", "dŽ", "lj", "Lj", "LJ", "lJ", "nj", "Nj", "NJ", "nJ"}) {
        for (const char *after : {"", "a", "z", " "})
            corpus.push_back(std::string(digraph) + after);
    }
    for (const std::string_view word : kOrderedWords)
        corpus.emplace_back(word);
    for (const auto &c : kCompareCases) {
        corpus.emplace_back(c.a);
        corpus.emplace_back(c.b);
    }
    return corpus;
}

// The same questions put to the server. The texts go as parameters, converted and collated
// explicitly so that the connection's defaults do not matter; ESCAPE CHAR(1) turns off the
// server's backslash escape in LIKE.
class CollationAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = testing_support::freshDatabase(Dialect::MariaDB);
        if (!db_)
            GTEST_SKIP() << "no MariaDB server configured";
    }

    std::int64_t ask(std::string_view sql, std::string_view a, std::string_view b)
    {
        const Value args[] = {Value(a), Value(b)};
        auto cursor = db_->query(sql, args);
        EXPECT_TRUE(cursor->next());
        return cursor->getInt(0);
    }

    // The corpus in a table "words" with the collation, row id = index.
    std::vector<std::string> loadCorpus()
    {
        std::vector<std::string> corpus = agreementCorpus();
        db_->execute("CREATE TABLE words (id INT PRIMARY KEY, word VARCHAR(40) CHARACTER SET "
                     "utf8mb4 COLLATE utf8mb4_croatian_ci NOT NULL)");
        Transaction transaction(*db_);
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            const Value args[] = {Value(static_cast<std::int64_t>(i)), Value(corpus[i])};
            db_->execute("INSERT INTO words (id, word) VALUES (?, ?)", args);
        }
        transaction.commit();
        return corpus;
    }

    std::unique_ptr<Connection> db_;
};

constexpr std::string_view kCroatian = "CONVERT(? USING utf8mb4) COLLATE utf8mb4_croatian_ci";

TEST_F(CollationAgreement, Compare)
{
    const std::string sql =
        "SELECT STRCMP(" + std::string(kCroatian) + ", " + std::string(kCroatian) + ")";
    for (const auto &c : kCompareCases) {
        SCOPED_TRACE(std::string(c.a) + " <=> " + std::string(c.b));
        EXPECT_EQ(ask(sql, c.a, c.b), sign(collateCompare(c.a, c.b)));
    }
}

TEST_F(CollationAgreement, Like)
{
    const std::string sql =
        "SELECT " + std::string(kCroatian) + " LIKE " + std::string(kCroatian) + " ESCAPE CHAR(1)";
    for (const auto &c : kLikeCases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + std::string(c.pattern));
        EXPECT_EQ(ask(sql, c.text, c.pattern) != 0, collateLike(c.text, c.pattern));
    }
}

TEST_F(CollationAgreement, RanksACorpus)
{
    const std::vector<std::string> corpus = loadCorpus();

    std::vector<std::int64_t> serverRank(corpus.size(), -1);
    auto cursor = db_->query("SELECT id, DENSE_RANK() OVER (ORDER BY word) FROM words");
    while (cursor->next())
        serverRank[static_cast<std::size_t>(cursor->getInt(0))] = cursor->getInt(1);

    std::vector<std::size_t> order(corpus.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return collateCompare(corpus[a], corpus[b]) < 0;
    });
    std::vector<std::int64_t> ownRank(corpus.size());
    std::int64_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || collateCompare(corpus[order[k - 1]], corpus[order[k]]) != 0)
            ++rank;
        ownRank[order[k]] = rank;
    }
    int reported = 0;
    for (std::size_t i = 0; i < corpus.size() && reported < 20; ++i) {
        if (serverRank[i] != ownRank[i]) {
            ++reported;
            ADD_FAILURE() << ::testing::PrintToString(corpus[i]) << ": server rank "
                          << serverRank[i] << ", ours " << ownRank[i];
        }
    }
}

TEST_F(CollationAgreement, LikeOverACorpus)
{
    const std::vector<std::string> corpus = loadCorpus();

    for (const char *pattern : {"č%", "c%", "_", "a_b", "lj%", "l_", "%ž", "a%b", "Dž%", "%.%"}) {
        SCOPED_TRACE(pattern);
        std::vector<std::int64_t> server;
        const Value args[] = {Value(pattern)};
        auto cursor =
            db_->query("SELECT id FROM words WHERE word LIKE ? ESCAPE CHAR(1) ORDER BY id", args);
        while (cursor->next())
            server.push_back(cursor->getInt(0));
        std::vector<std::int64_t> own;
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            if (collateLike(corpus[i], pattern))
                own.push_back(static_cast<std::int64_t>(i));
        }
        EXPECT_EQ(own, server);
    }
}

} // namespace
