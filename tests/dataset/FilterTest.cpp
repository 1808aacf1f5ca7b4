/*
 * Feeds filter texts, typed value pairs and sort specifications to the dataset's in-memory
 * filtering and sorting code and checks the outcome. Nearly all the cases are rows of tables that
 * one loop per test walks through. Filters and sort specifications look their field names up
 * through one shared resolver, whose indexes point into a few fixed sample rows. Bad input has to
 * surface as a DatabaseError, and the tests of bad expressions and bad sort specifications compare
 * its whole message, so a change in the wording of the messages shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "dataset/Error.h"
#include "dataset/Filter.h"

namespace {

using namespace dataset;

// The fields of a small transport dataset, in row order.
std::optional<FieldRef> resolveField(std::string_view name)
{
    // Each index is the position of the field's value in a Row, so this table and the sample rows
    // must change together. The transparent std::less<> lets find() take the string_view as it is,
    // without building a std::string for the lookup.
    static const std::map<std::string, FieldRef, std::less<>> kFields = {
        {"our", {0, FieldType::Boolean}},
        {"mass", {1, FieldType::Integer32}},
        {"registrationarea", {2, FieldType::String}},
        {"weight", {3, FieldType::Float}},
        {"ddate", {4, FieldType::Date}},
        {"name", {5, FieldType::String}},
    };
    // The lookup is exact and the keys are lower case, so the expressions in this file spell their
    // field names in lower case.
    const auto it = kFields.find(name);
    // An empty result is how the resolver says that a name is unknown; the caller turns it into
    // its own message, which differs between a filter and a sort specification.
    if (it == kFields.end())
        return std::nullopt;
    return it->second;
}

using Row = std::vector<Value>;
// Booleans are held as the texts "y" and "n" and dates as year-month-day text. The name holds
// letters outside ASCII to exercise case folding and the one-character wildcard.
const Row kBg = {"y", 1500, "BG", 2.5, "2024-03-01", "Čačak"};
// The null weight beside filled fields serves the IS NULL cases, and the apostrophe in the name
// serves the doubled quote in 'O''Brien'.
const Row kNs = {"n", 800, "NS", nullptr, "2023-12-31", "O'Brien"};
const Row kZr = {"y", 2000, "ZR", 0.75, "2024-01-01", "Zrenjanin"};
// One null for each of the six fields, so that every index the resolver hands out stays within the
// row.
const Row kNulls = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct FilterCase {
    const char *expression;
    // Points at one of the constant rows above, which live as long as the program.
    const Row *row;
    bool expected;
};

// The same expression is often listed with several rows to show which part decides. In the long
// one with NOT (...), kBg passes the mass test but is BG, kNs already fails with mass 800, and kZr
// has 2000 and an area matching neither alternative. For "our = 'y' OR mass > 5000 AND
// registrationarea = 'XX'", taking OR first would give true AND false, so the expected true proves
// the precedence.
const FilterCase kFilterCases[] = {
    {"our = 'y'", &kBg, true},
    {"our = 'y'", &kNs, false},
    {"our <> 'n'", &kBg, true},
    {"mass > 1000", &kBg, true},
    {"mass > 1000", &kNs, false},
    {"1000 < mass", &kBg, true}, // the literal on the left
    {"1000 >= mass", &kNs, true},
    {"mass >= 1500", &kBg, true},
    {"mass <= 800", &kNs, true},
    {"mass <> 800", &kBg, true},
    {"mass != 800", &kNs, false},
    {"mass > -5", &kNs, true},
    {"mass > 1499.5", &kBg, true},
    {"mass = '1500'", &kBg, true}, // a number in quotes is still a number for a number field
    {"mass < 900", &kNs, true},    // numerically: as text "800" > "1500" would not hold
    {"weight < 3", &kBg, true},
    {"weight > 2.49", &kBg, true},
    {"weight = 0.75", &kZr, true},
    {"mass > 1000 AND NOT (registrationarea = 'BG' OR registrationarea LIKE 'N%')", &kBg, false},
    {"mass > 1000 AND NOT (registrationarea = 'BG' OR registrationarea LIKE 'N%')", &kNs, false},
    {"mass > 1000 AND NOT (registrationarea = 'BG' OR registrationarea LIKE 'N%')", &kZr, true},
    {"our = 'y' OR mass > 5000 AND registrationarea = 'XX'", &kBg, true}, // AND before OR
    {"NOT our = 'y' AND mass < 1000", &kBg, false},                       // NOT before AND
    {"NOT our = 'y' AND mass < 1000", &kNs, true},
    {"mass > 1000 and not registrationarea like 'n%'", &kBg, true},
    {"((mass > 1000))", &kBg, true},
    {"registrationarea = 'bg '", &kBg, true}, // case and trailing blanks as on the server
    {"name = 'O''Brien'", &kNs, true},
    {"name = 'ČAČAK'", &kBg, true},
    {"name = 'cacak'", &kBg, false}, // č is not c
    {"name LIKE 'ča%'", &kBg, true},
    {"name LIKE 'ca%'", &kBg, false},
    {"name LIKE '_a_ak'", &kBg, true},
    {"name NOT LIKE 'Č%'", &kBg, false},
    {"name NOT LIKE 'Č%'", &kNs, true},
    {"name > 'C'", &kBg, true},
    {"name < 'D'", &kBg, true},
    {"ddate >= '2024-01-01'", &kBg, true},
    {"ddate >= '2024-01-01'", &kNs, false},
    {"ddate < '2024-01-01'", &kNs, true},
    {"weight IS NULL", &kNs, true},
    {"weight IS NULL", &kBg, false},
    {"weight is not null", &kBg, true},
    {"weight IS NOT NULL", &kNs, false},
    // A null value fails every comparison; NOT turns that false into true.
    {"mass = 1", &kNulls, false},
    {"mass <> 1", &kNulls, false},
    {"mass < 1", &kNulls, false},
    {"name LIKE '%'", &kNulls, false},
    {"name NOT LIKE 'x'", &kNulls, false},
    {"ddate >= ''", &kNulls, false},
    {"NOT mass = 1", &kNulls, true},
    {"mass IS NULL AND name IS NULL", &kNulls, true},
    {"", &kNulls, true}, // an empty filter lets everything through
    {"  ", &kBg, true},
};

TEST(Filter, MatchesRows)
{
    for (const auto &c : kFilterCases) {
        // All cases fail at the same source line, so the trace is what names the expression in the
        // output.
        SCOPED_TRACE(c.expression);
        const Filter filter = Filter::compile(c.expression, resolveField);
        EXPECT_EQ(filter.matches(*c.row), c.expected);
    }
}

// "literal op field" selects the same rows as "field op' literal" with the operator mirrored.
TEST(Filter, LiteralOnTheLeftMirrorsTheOperator)
{
    // Mirroring swaps the direction and keeps the equality part: "800 <= mass" becomes "mass >=
    // 800", not "mass > 800".
    const std::pair<const char *, const char *> mirrored[] = {
        {"=", "="}, {"<>", "<>"}, {"<", ">"}, {"<=", ">="}, {">", "<"}, {">=", "<="},
    };
    // All but 1999.5 equal the value of some row, which is where < and <= part ways. 1999.5 lies
    // between the masses 1500 and 2000 and sets a fraction against an integer field.
    const std::pair<const char *, const char *> operands[] = {
        {"mass", "800"},    {"mass", "1500"},        {"mass", "1999.5"},
        {"weight", "0.75"}, {"name", "'Zrenjanin'"}, {"ddate", "'2024-01-01'"},
    };
    for (const auto &[op, mirror] : mirrored) {
        for (const auto &[field, literal] : operands) {
            const std::string left = std::string(literal) + " " + op + " " + field;
            const std::string right = std::string(field) + " " + mirror + " " + literal;
            SCOPED_TRACE(left + "  vs  " + right);
            const Filter a = Filter::compile(left, resolveField);
            const Filter b = Filter::compile(right, resolveField);
            // The two filters are only compared with each other; the absolute results are pinned
            // by the table of the test above. The null row matters because both spellings must
            // fail on it alike.
            for (const Row *row : {&kBg, &kNs, &kZr, &kNulls})
                EXPECT_EQ(a.matches(*row), b.matches(*row));
        }
    }
}

TEST(Filter, DefaultAndMovedFilters)
{
    // A filter that was never compiled has no condition and accepts a row, just as one compiled
    // from an empty text does.
    EXPECT_TRUE(Filter().matches(kNs));
    Filter moved = Filter::compile("mass > 1000", resolveField);
    Filter target;
    // The target must carry on with the compiled condition after the move: 1500 passes and 800
    // does not. The source is not used again.
    target = std::move(moved);
    EXPECT_TRUE(target.matches(kBg));
    EXPECT_FALSE(target.matches(kNs));
}

// Also used by the test of bad sort specifications further down, where the expression is the sort
// text.
struct ErrorCase {
    const char *expression;
    const char *message;
};

// Positions start at 1 and name the start of the offending token. When the text ends too early,
// they name the place just after it: "mass >" has six characters and reports position 7. An
// unclosed text is reported at its opening apostrophe, hence position 8 for "name = 'abc".
const ErrorCase kErrorCases[] = {
    {"x = 1", "Nepoznato polje \"x\" u filteru."},
    {"mass > 1 AND nosuch IS NULL", "Nepoznato polje \"nosuch\" u filteru."},
    {"mass = 'abc'", "Vrednost \"abc\" nije broj za polje \"mass\"."},
    {"mass >", "Greška u filteru na poziciji 7: očekivano ime polja ili vrednost."},
    {"mass 1000",
     "Greška u filteru na poziciji 6: očekivan operator poređenja (=, <>, <, <=, >, >=, LIKE, "
     "IS)."},
    {"(mass > 1", "Greška u filteru na poziciji 10: očekivana zatvorena zagrada."},
    {"mass > 1)", "Greška u filteru na poziciji 9: višak teksta posle izraza."},
    {"mass > 1 mass < 2", "Greška u filteru na poziciji 10: višak teksta posle izraza."},
    {"name = 'abc", "Greška u filteru na poziciji 8: tekst nije zatvoren apostrofom."},
    {"mass # 1", "Greška u filteru na poziciji 6: neočekivan znak \"#\"."},
    {"čaj = 1", "Greška u filteru na poziciji 1: neočekivan znak \"č\"."},
    // positions count characters, not bytes
    {"name = 'ž' AND #", "Greška u filteru na poziciji 16: neočekivan znak \"#\"."},
    {"mass = registrationarea",
     "Greška u filteru na poziciji 8: poređenje traži jedno polje i jednu vrednost."},
    {"1 = 2", "Greška u filteru na poziciji 5: poređenje traži jedno polje i jednu vrednost."},
    {"mass = NULL",
     "Greška u filteru na poziciji 8: za poređenje sa NULL koristite IS NULL ili IS NOT NULL."},
    {"mass IS 1", "Greška u filteru na poziciji 9: posle IS očekivano NULL ili NOT NULL."},
    {"'a' IS NULL", "Greška u filteru na poziciji 1: IS NULL se odnosi na polje."},
    {"'a' LIKE name", "Greška u filteru na poziciji 10: LIKE traži polje levo i tekst desno."},
    {"name NOT 'a'", "Greška u filteru na poziciji 10: posle NOT očekivano LIKE."},
    {"mass > 1 AND", "Greška u filteru na poziciji 13: očekivano ime polja ili vrednost."},
    {"mass > 1 OR OR mass < 1",
     "Greška u filteru na poziciji 13: očekivano ime polja ili vrednost."},
    {"NOT", "Greška u filteru na poziciji 4: očekivano ime polja ili vrednost."},
    {"()", "Greška u filteru na poziciji 2: očekivano ime polja ili vrednost."},
};

TEST(Filter, RejectsBadExpressionsWithSerbianMessages)
{
    for (const auto &c : kErrorCases) {
        SCOPED_TRACE(c.expression);
        try {
            Filter::compile(c.expression, resolveField);
            // Reached only when no exception came; without it a wrongly accepted expression would
            // pass unnoticed.
            ADD_FAILURE() << "compiled";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.category(), ErrorCategory::Validation);
            // One side has to be a std::string, since comparing two const char pointers would
            // compare addresses instead of the text.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(Filter, DeepNestingIsAnErrorNotACrash)
{
    // The opened parentheses are never closed, yet the message must be about nesting, so the depth
    // limit has to strike before the end of the text is reached. The NOT chain is well formed and
    // wrong only in its depth. Running out of stack would end the whole test program instead of
    // failing one case.
    for (const std::string opener : {"(", "NOT "}) {
        std::string expression;
        for (int i = 0; i < 100000; ++i)
            expression += opener;
        expression += "mass = 1";
        try {
            Filter::compile(expression, resolveField);
            ADD_FAILURE() << "compiled";
        } catch (const DatabaseError &e) {
            // Only a part of the message is compared, which leaves the rest of the wording free to
            // change.
            EXPECT_NE(std::string(e.what()).find("previše ugnježden"), std::string::npos);
        }
    }
}

struct CompareCase {
    Value a, b;
    FieldType type;
    // Only the sign counts: -1, 0 or 1 for less, equal or greater.
    int expected;
};

TEST(CompareValues, TypedComparison)
{
    // The type decides how the values are read: "2" against "10" is less as Integer64 but greater
    // as String, because '2' follows '1'. The pair around 9007199254740992, which is 2 to the
    // 53rd, differs by one; as doubles both would be equal, so 64-bit integers must be compared as
    // integers. A null sorts before everything, even an empty text.
    const CompareCase cases[] = {
        {nullptr, nullptr, FieldType::Integer32, 0},
        {nullptr, 1, FieldType::Integer32, -1},
        {nullptr, "", FieldType::String, -1},
        {2, 10, FieldType::Integer32, -1},
        {"2", "10", FieldType::Integer64, -1}, // numbers kept as text still compare as numbers
        {"2", "10", FieldType::String, 1},
        {2.5, 2, FieldType::Float, 1},
        {3, 3.0, FieldType::Float, 0},
        {std::int64_t{9007199254740993}, std::int64_t{9007199254740992}, FieldType::Integer64, 1},
        {"abc", 5, FieldType::Integer32, 1}, // a text that is no number sorts after numbers
        {"č", "d", FieldType::String, -1},
        {"Čačak", "čačak", FieldType::Memo, 0},
        {12, "12", FieldType::String, 0},
        {"2024-01-02", "2024-01-10", FieldType::Date, -1},
        {"2024-01-02 10:00:00", "2024-01-02 09:59:59", FieldType::DateTime, 1},
        {"n", "y", FieldType::Boolean, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a.asText() + " <=> " + c.b.asText());
        const int ab = compareValues(c.a, c.b, c.type);
        // Reduces a result of any size to its sign, so compareValues is free to return any
        // negative or positive number.
        EXPECT_EQ((ab > 0) - (ab < 0), c.expected);
        // Swapping the arguments must flip the sign, otherwise a sort could get contradictory
        // answers for one pair.
        const int ba = compareValues(c.b, c.a, c.type);
        EXPECT_EQ((ba > 0) - (ba < 0), -c.expected);
    }
}

// Sorting needs a strict weak order even when a number field holds texts.
TEST(CompareValues, MixedKindsFormATotalOrder)
{
    // Mixes numbers, texts that are numbers and texts that are not. Falling back to text only when
    // one side is no number would give a cycle: 2 < 10 as numbers, then "10" < "1a" and "1a" < "2"
    // as texts.
    const std::vector<Value> values = {nullptr, 2, 10, "10", "1a", 2.5, "abc", "9", -1, "-1.5"};
    for (const FieldType type : {FieldType::Integer32, FieldType::String}) {
        for (const Value &a : values) {
            for (const Value &b : values) {
                for (const Value &c : values) {
                    // Only chains a < b < c say anything about a < c; the other triples are passed
                    // over.
                    if (compareValues(a, b, type) < 0 && compareValues(b, c, type) < 0) {
                        EXPECT_LT(compareValues(a, c, type), 0)
                            << a.asText() << " < " << b.asText() << " < " << c.asText();
                    }
                }
            }
        }
    }
}

TEST(SortSpec, Parses)
{
    const auto keys = parseSortSpec("registrationarea DESC, mass desc", resolveField);
    // Stops the test on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].field.index, 2);
    EXPECT_TRUE(keys[0].descending);
    EXPECT_EQ(keys[1].field.index, 1);
    EXPECT_EQ(keys[1].field.type, FieldType::Integer32);
    EXPECT_TRUE(keys[1].descending);

    // Blanks and tabs around names, commas and directions are ignored, directions are read in any
    // case, and a missing direction means ascending.
    const auto spaced = parseSortSpec("  name ,mass   Asc,\tddate  DeSc  ", resolveField);
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[0].field.index, 5);
    EXPECT_FALSE(spaced[0].descending);
    EXPECT_EQ(spaced[1].field.index, 1);
    EXPECT_FALSE(spaced[1].descending);
    EXPECT_EQ(spaced[2].field.index, 4);
    EXPECT_TRUE(spaced[2].descending);

    // A blank specification means no sorting and is not an error, unlike an empty place beside a
    // comma.
    EXPECT_TRUE(parseSortSpec("", resolveField).empty());
    EXPECT_TRUE(parseSortSpec("   ", resolveField).empty());
}

TEST(SortSpec, RejectsBadSpecs)
{
    // Everything after the field name is taken as the direction, so "mass DESC ASC" complains
    // about "DESC ASC" as a whole. A trailing or leading comma counts as an empty place just as a
    // double one does.
    const ErrorCase cases[] = {
        {"mass, nosuch DESC", "Nepoznato polje \"nosuch\" u redosledu sortiranja."},
        {"mass DOWN", "Nepoznat smer sortiranja \"DOWN\" (očekivano ASC ili DESC)."},
        {"mass DESC ASC", "Nepoznat smer sortiranja \"DESC ASC\" (očekivano ASC ili DESC)."},
        {"mass,,name", "Neispravan redosled sortiranja: prazno mesto između zareza."},
        {"mass,", "Neispravan redosled sortiranja: prazno mesto između zareza."},
        {", mass", "Neispravan redosled sortiranja: prazno mesto između zareza."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            parseSortSpec(c.expression, resolveField);
            ADD_FAILURE() << "parsed";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.category(), ErrorCategory::Validation);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
