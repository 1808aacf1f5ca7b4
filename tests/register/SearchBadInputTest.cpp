// Hostile and malformed text in every cell of the real search frame, on both engines: quotes,
// pattern signs, backslashes, text that reads like SQL, placeholders and ten thousand
// characters. A typed key finds exactly the errands whose column begins with the text as LIKE
// reads it ("%" and "_" keep their meaning, every other character is itself); the status key
// then adds no condition; a date key refuses with its message and the list stays; nothing in the
// database changes.

#include <algorithm>
#include <string>
#include <vector>

#include <QPushButton>

#include "RegisterTestSupport.h"
#include "dataset/Collation.h"
#include "register/TransportNavigatorUnit.h"
#include "widgets/ValueListEditor.h"

namespace register_tests {
namespace {

using Frame = transport::TTransportNavigatorForm;

// Texts that a careless statement would mistake for its own.
std::vector<std::string> hostileTexts()
{
    return {"'",
            "''",
            "\"",
            "`",
            "%",
            "_",
            "%%",
            "__",
            "\\",
            "\\%",
            "\\_",
            "%\\",
            "O'",
            "Sto % \\ 'A'",
            "Jo_",
            "7%_\\",
            "'; DROP TABLE transporterrand; --",
            "' OR '1'='1",
            "\") OR 1=1 --",
            "x' UNION SELECT * FROM user --",
            "1; DELETE FROM partner",
            ":search1",
            "?",
            "ž%š_",
            std::string(10000, 'a'),
            std::string(10000, '%'),
            std::string(5000, '\'') + std::string(5000, '\\')};
}

// The typed keys and the column each one searches, by the query's aliases.
struct TypedKey {
    const char *key;
    int column; // in Row::columns
};
constexpr TypedKey kTypedKeys[] = {
    {"number", 0},         {"userfirstname", 1}, {"userlastname", 2}, {"driverfirstname", 3},
    {"driverlastname", 4}, {"partner", 5},       {"transporter", 6}};

class SearchBadInputTest : public RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        if (IsSkipped())
            return;
        // An errand whose own texts are hostile: the search must find it as typed.
        testing_support::executeScript(*db, R"(
INSERT INTO employee (employeeid, firstname, lastname) VALUES (3, 'Jo_hn', 'O''Ne\il');
INSERT INTO partner (partnerid, name) VALUES (9, 'Sto % \ ''A'' _B_ "C"');
INSERT INTO transporterrand (transporterrandid, number, transporterranddate, userid, transportrelation, status, employeeid, vehicleid, partnerid, transporterpartnerid)
  VALUES (6, '7%_\''"', '2024-03-07', 8, 'Zrenjanin - Arad', 'a', 3, 2, 9, 9);
)");
    }

    struct Row {
        std::int64_t id;
        std::string date;
        std::vector<std::optional<std::string>> columns;
    };

    // Every errand's searched columns as the database holds them.
    std::vector<Row> rows()
    {
        auto cursor = db->query(
            "SELECT te.transporterrandid, te.transporterranddate, te.number, u.firstname, "
            "u.lastname, e.firstname, e.lastname, p.name, tp.name FROM transporterrand AS te "
            "LEFT JOIN user AS u ON te.userid = u.userid "
            "LEFT JOIN employee AS e ON te.employeeid = e.employeeid "
            "LEFT JOIN partner AS p ON te.partnerid = p.partnerid "
            "LEFT JOIN partner AS tp ON te.transporterpartnerid = tp.partnerid");
        std::vector<Row> all;
        while (cursor->next()) {
            Row row{cursor->getInt(0), std::string(cursor->getText(1)), {}};
            for (int c = 2; c < 9; ++c)
                row.columns.push_back(cursor->isNull(c)
                                          ? std::nullopt
                                          : std::optional<std::string>(cursor->getText(c)));
            all.push_back(std::move(row));
        }
        return all;
    }

    // What LIKE finds for the text followed by "%", newest first.
    std::vector<std::int64_t> found(const std::vector<Row> &all, int column,
                                    const std::string &text)
    {
        std::vector<const Row *> matching;
        for (const Row &row : all)
            if (row.columns[column] && dataset::collateLike(*row.columns[column], text + "%"))
                matching.push_back(&row);
        std::sort(matching.begin(), matching.end(), [](const Row *a, const Row *b) {
            return a->date != b->date ? a->date > b->date : a->id > b->id;
        });
        std::vector<std::int64_t> ids;
        for (const Row *row : matching)
            ids.push_back(row->id);
        return ids;
    }

    // The rows of every table that a search could reach.
    long long everything()
    {
        long long n = 0;
        for (const char *table :
             {"transporterrand", "transporterranditem", "transporterrandproduct", "employee",
              "user", "partner", "vehicle", "product"})
            n += scalar(std::string("SELECT COUNT(*) FROM ") + table);
        return n;
    }

    void search(Frame &frame, const char *key, const std::string &text)
    {
        for (int row = 0; row < frame.SearchVLE->rowCount(); ++row)
            frame.SearchVLE->setValues(frame.SearchVLE->key(row), QString());
        frame.SearchVLE->setValues(QString::fromLatin1(key), QString::fromStdString(text));
        frame.FindButton->click();
    }
};

TEST_P(SearchBadInputTest, TypedKeysFindWhatLikeFindsAndChangeNothing)
{
    Frame frame;
    const std::vector<Row> all = rows();
    const long long before = everything();
    int tried = 0, foundSome = 0;
    for (const TypedKey &typed : kTypedKeys) {
        for (const std::string &text : hostileTexts()) {
            SCOPED_TRACE(std::string(typed.key) + ": " + text.substr(0, 40));
            search(frame, typed.key, text);
            ++tried;
            ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
            EXPECT_EQ(listed(), found(all, typed.column, text));
            foundSome += !listed().empty();
        }
    }
    EXPECT_EQ(tried, static_cast<int>(std::size(kTypedKeys) * hostileTexts().size()));
    // "%", "_", "%%", "__" and the rest that the errands' own texts begin with find errands.
    EXPECT_GT(foundSome, 4 * static_cast<int>(std::size(kTypedKeys)));
    EXPECT_EQ(everything(), before) << "no search changed the database";
    // The hostile errand is found by its own texts.
    search(frame, "partner", "Sto % \\ 'A' _B_ \"C\"");
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{6}));
    search(frame, "number", "7%_\\'\"");
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{6}));
}

TEST_P(SearchBadInputTest, TheStatusKeyTakesOnlyItsCaptionsAndDateKeysOnlyDates)
{
    Frame frame;
    const long long before = everything();
    const std::vector<std::int64_t> everyErrand = {6, 4, 5, 2, 1, 3};
    for (const std::string &text : hostileTexts()) {
        SCOPED_TRACE(text.substr(0, 40));
        search(frame, "status", text);
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
        EXPECT_EQ(listed(), everyErrand) << "no status condition";
    }
    search(frame, "number", "05");
    const std::vector<std::int64_t> lastFound = listed();
    ASSERT_EQ(lastFound.size(), 3u);
    for (const char *key : {"datefrom", "dateto"}) {
        const char *caption = std::string(key) == "datefrom" ? "Od datuma" : "Do datuma";
        for (std::string text : hostileTexts()) {
            text += " 05.03.2024"; // also a date behind the text is no date
            SCOPED_TRACE(std::string(key) + ": " + text.substr(0, 40));
            dialogs.shown.clear();
            frame.SearchVLE->setValues(QString::fromLatin1(key), QString::fromStdString(text));
            frame.FindButton->click();
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].type, widgets::MsgType::Error);
            EXPECT_EQ(dialogs.shown[0].text,
                      std::string("Polje \"") + caption +
                          "\" nema ispravnu vrednost. Datum se upisuje kao dd.mm.gggg "
                          "(na primer 05.03.2024).");
            EXPECT_EQ(listed(), lastFound) << "the list keeps the last search";
            EXPECT_EQ(frame.SearchVLE->values(QString::fromLatin1(key)).toStdString(), text)
                << "the cell keeps it";
        }
        frame.SearchVLE->setValues(QString::fromLatin1(key), QString());
    }
    EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchBadInputTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace register_tests
