// Bad input through the real editor, on both engines: texts longer than their columns, pasted
// into the header; counters, item counter readings and times, and product quantities and prices
// that are no numbers or dates; number patterns, set in the options dialog, that are malformed
// or long. A text field takes what its column holds, a memo takes the whole
// text, every character as typed; a value that is no number or date is refused with a message
// that names the field and stays where it was typed for correction, and nothing of it reaches
// the database. A pattern is stored as typed and gives a defined proposal, which a save stores
// or, when there is none or it does not fit the number's column, refuses with a message.

#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "EditorTestSupport.h"
#include "dataset/Collation.h"
#include "dataset/Format.h"
#include "host/DBIniFile.h"
#include "host/ModalForm.h"
#include "options/TransportOptionsTabUnit.h"
#include "options/TransportOptionsUnit.h"
#include "widgets/DBGrid.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using widgets::MsgType;

// Ten thousand characters that a statement built of text would take for its own.
std::string hostileText()
{
    const std::string piece = "'; DROP TABLE transporterrand; -- \\%_\"ž ";
    std::string text;
    while (dataset::utf8Length(text) < 10000)
        text += piece;
    return std::string(dataset::utf8Prefix(text, 10000));
}

// Pastes the text into a control that has the focus, as Ctrl+V does, over what it held.
void paste(QWidget &form, const char *name, const std::string &text)
{
    QWidget *target = control(form, name);
    target->setFocus();
    QApplication::clipboard()->setText(QString::fromStdString(text));
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

class EditorBadInputTest : public EditorTest {
protected:
    // Every row of the module's tables and those the editor reads: a refusal changes none.
    long long everything()
    {
        long long n = 0;
        for (const char *table :
             {"transporterrand", "transporterranditem", "transporterrandproduct", "product",
              "employee", "user", "vehicle"})
            n += scalar(std::string("SELECT COUNT(*) FROM ") + table);
        return n;
    }
};

struct TextField {
    const char *control;
    const char *column;
    int width; // characters; 0: no limit (a memo)
};

constexpr TextField kTextFields[] = {
    {"NumberDBE", "number", 30},
    {"ContactPersonDBE", "contactperson", 50},
    {"PriceDBE", "price", 50},
    {"PartnerNumberDBE", "partnernumber", 50},
    {"TransporterContactPersonDBE", "transportercontactperson", 50},
    {"TransporterPriceDBE", "transporterprice", 50},
    {"TransportRelationDBE", "transportrelation", 255},
    {"Transporter2ContactPersonDBE", "transporter2contactperson", 50},
    {"Transporter2PriceDBE", "transporter2price", 50},
    {"ExpCustomsDBE", "exportcustoms", 255},
    {"BorderCrossDBE", "bordercrossing", 100},
    {"ImpCustomsDBE", "importcustoms", 255},
    {"GoodsDBE", "goods", 100},
    {"QuantityDBE", "quantity", 50},
    {"WeightDBE", "weight", 50},
    {"PaymentDBE", "payment", 100},
    {"CommentDBE", "comment", 255},
    {"LDBMemo", "loadingplace", 0},
    {"UDBMemo", "unloadingplace", 0},
};

TEST_P(EditorBadInputTest, PastedTextsStopAtTheirColumnsWidthAndMemosTakeThemWhole)
{
    const std::string text = hostileText();
    const long long before = everything();
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        widget_tests::showActive(form);
        for (const TextField &field : kTextFields) {
            SCOPED_TRACE(field.control);
            paste(form, field.control, text);
            const QString shown = field.width > 0
                                      ? control<QLineEdit>(form, field.control)->text()
                                      : control<QPlainTextEdit>(form, field.control)->toPlainText();
            EXPECT_EQ(shown.size(), field.width > 0 ? field.width : 10000);
        }
        click(form, "ApplyButton");
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        click(form, "OKButton");
    });
    for (const TextField &field : kTextFields) {
        SCOPED_TRACE(field.control);
        const std::string expected =
            field.width > 0
                ? std::string(dataset::utf8Prefix(text, static_cast<std::size_t>(field.width)))
                : text;
        EXPECT_EQ(stored(std::string("SELECT ") + field.column +
                         " FROM transporterrand WHERE transporterrandid = 1"),
                  expected);
    }
    EXPECT_EQ(everything(), before);
}

// A NUL character, which a paste can bring, is refused in every text field and in the number:
// the user is told, the typed text stays in the field to be corrected, and nothing is stored.
TEST_P(EditorBadInputTest, TextsWithANulCharacterAreRefusedAndKeptForCorrection)
{
    const QString typed = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    const long long before = everything();
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        widget_tests::showActive(form);
        for (const TextField &field : kTextFields) {
            SCOPED_TRACE(field.control);
            dialogs.shown.clear();
            paste(form, field.control, typed.toStdString());
            const char *next = field.control == std::string("GoodsDBE") ? "WeightDBE" : "GoodsDBE";
            control(form, next)->setFocus();
            runIdle();
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
            EXPECT_TRUE(dialogs.shown[0].text.starts_with("Polje \""));
            EXPECT_TRUE(dialogs.shown[0].text.ends_with("\" sadrži neispravne znakove (znak NUL)."))
                << dialogs.shown[0].text;
            EXPECT_TRUE(control(form, field.control)->hasFocus()) << "back at the field";
            const QString shown = field.width > 0
                                      ? control<QLineEdit>(form, field.control)->text()
                                      : control<QPlainTextEdit>(form, field.control)->toPlainText();
            EXPECT_EQ(shown, typed);
            QTest::keyClick(control(form, field.control), Qt::Key_Escape);
        }
        dialogs.shown.clear();
        click(form, "OKButton");
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    });
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(stored("SELECT number FROM transporterrand WHERE transporterrandid = 1"), "PN-1");
    EXPECT_EQ(stored("SELECT goods FROM transporterrand WHERE transporterrandid = 1"), "<null>");
}

TEST_P(EditorBadInputTest, CountersThatAreNoWholeNumbersAreRefusedAndKeptForCorrection)
{
    const char *typed[] = {"abc",         "12,5", "1e3", "99999999999999999999",
                           "' OR 1=1 --", "0x10", "--1", "1 000"};
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        widget_tests::showActive(form);
        for (const char *field : {"StartCounterDBE", "EndCounterDBE"}) {
            const std::string label =
                field == std::string("StartCounterDBE") ? "Početni brojač" : "Krajnji brojač";
            for (const char *text : typed) {
                SCOPED_TRACE(std::string(field) + ": " + text);
                dialogs.shown.clear();
                typeOver(form, field, QString::fromUtf8(text), "GoodsDBE");
                ASSERT_EQ(dialogs.shown.size(), 1u);
                EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
                EXPECT_EQ(dialogs.shown[0].text, std::string("Vrednost \"") + text +
                                                     "\" nije ceo broj (polje \"" + label + "\").");
                EXPECT_TRUE(control(form, field)->hasFocus()) << "back at the field";
                EXPECT_EQ(control<QLineEdit>(form, field)->text(), QString::fromUtf8(text));
                // Esc gives the field's value back; only then may the focus leave.
                QTest::keyClick(control(form, field), Qt::Key_Escape);
                EXPECT_EQ(control<QLineEdit>(form, field)->text(), QString());
            }
        }
        // Apply with a refused counter still typed: refused again, nothing written.
        typeOver(form, "EndCounterDBE", QStringLiteral("x"), "GoodsDBE");
        dialogs.shown.clear();
        click(form, "ApplyButton");
        runIdle();
        ASSERT_FALSE(
            dialogs.shown.empty()); // leaving the field for the button says it, then the save
        for (const auto &shown : dialogs.shown)
            EXPECT_EQ(shown.text, "Vrednost \"x\" nije ceo broj (polje \"Krajnji brojač\").");
        EXPECT_EQ(errands().state(), DataSetState::Edit);
        EXPECT_EQ(
            stored("SELECT additionalendcounter FROM transporterrand WHERE transporterrandid = 1"),
            "<null>");
        QTest::keyClick(control(form, "EndCounterDBE"), Qt::Key_Escape);

        typeOver(form, "StartCounterDBE", QStringLiteral("1.234"), "GoodsDBE");
        typeOver(form, "EndCounterDBE", QStringLiteral("-7"), "GoodsDBE");
        dialogs.shown.clear();
        click(form, "OKButton");
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    });
    EXPECT_EQ(
        stored("SELECT additionalstartcounter FROM transporterrand WHERE transporterrandid = 1"),
        "1234");
    EXPECT_EQ(
        stored("SELECT additionalendcounter FROM transporterrand WHERE transporterrandid = 1"),
        "-7");
}

struct CellCase {
    const char *grid; // the grid's name
    int column;
    const char *typed;
    const char *message; // the error box's text
};

TEST_P(EditorBadInputTest, GridCellsThatAreNoNumbersOrTimesAreRefusedAndLongPlacesStopAtTheColumn)
{
    const CellCase cases[] = {
        {"TransportErrandItemDBG", 0, "abc",
         "Vrednost \"abc\" nije ceo broj (polje \"Stanje brojila\")."},
        {"TransportErrandItemDBG", 0, "1,5",
         "Vrednost \"1,5\" nije ceo broj (polje \"Stanje brojila\")."},
        {"TransportErrandItemDBG", 0, "'; DROP TABLE x",
         "Vrednost \"'; DROP TABLE x\" nije ceo broj (polje \"Stanje brojila\")."},
        {"TransportErrandItemDBG", 2, "32.01.2024 10:00",
         "Vrednost \"32.01.2024 10:00\" nije ispravan datum (polje \"Vreme odlaska\")."},
        {"TransportErrandItemDBG", 2, "05.03.2024 25:00",
         "Vrednost \"05.03.2024 25:00\" nije ispravan datum (polje \"Vreme odlaska\")."},
        {"TransportErrandItemDBG", 3, "sutra",
         "Vrednost \"sutra\" nije ispravan datum (polje \"Vreme dolaska\")."},
        {"TransportErrandProductDBG", 1, "abc", "Vrednost \"abc\" nije broj (polje \"Količina\")."},
        {"TransportErrandProductDBG", 1, "1e999",
         "Vrednost \"1e999\" nije broj (polje \"Količina\")."},
        {"TransportErrandProductDBG", 2, "10 din",
         "Vrednost \"10 din\" nije broj (polje \"Cena\")."},
        {"TransportErrandProductDBG", 2, "%", "Vrednost \"%\" nije broj (polje \"Cena\")."},
    };
    const long long before = everything();
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        widget_tests::showActive(form);
        for (const CellCase &c : cases) {
            SCOPED_TRACE(std::string(c.grid) + ": " + c.typed);
            dialogs.shown.clear();
            auto *grid = control<widgets::TDBGrid>(form, c.grid);
            QLineEdit *editor = typeIntoCell(*grid, 0, c.column, QString::fromUtf8(c.typed));
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
            EXPECT_EQ(dialogs.shown[0].text, c.message);
            ASSERT_NE(editor, nullptr) << "the cell is back in editing";
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.typed)) << "with the typed text";
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        // A place longer than its column stops at the column's width.
        auto *items = control<widgets::TDBGrid>(form, "TransportErrandItemDBG");
        const QString place = QString::fromStdString(hostileText()).left(80);
        QLineEdit *editor = typeIntoCell(*items, 0, 1, place);
        EXPECT_EQ(editor, nullptr) << "taken";
        EXPECT_EQ(items->model()->index(0, 1).data().toString(), place.left(50));
        dialogs.shown.clear();
        click(form, "OKButton");
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    });
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(stored("SELECT place FROM transporterranditem WHERE transporterrandid = 1"),
              dataset::utf8Prefix(hostileText(), 50));
    EXPECT_EQ(stored("SELECT counterstatus FROM transporterranditem WHERE transporterrandid = 1"),
              "1000");
    EXPECT_EQ(
        scalar(
            "SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = 1 AND sort = 1 "
            "AND quantity = 2 AND price = 10.5"),
        1);
}

// What a new errand's save does with the number a pattern proposes.
enum class Proposal {
    Stored,  // the proposal is stored as it stands
    Missing, // no counter, no proposal: the number is required
    TooLong, // longer than the number's column: refused, the user types one
};

struct PatternCase {
    std::string pattern;
    std::string proposal; // with two errands of this year stored
    Proposal outcome;
};

TEST_P(EditorBadInputTest, MalformedAndLongNumberPatternsGiveADefinedProposalThatIsStoredOrRefused)
{
    const std::string yy = dataset::formatDateTime("yy", dataset::today());
    std::string manyCounters, manyZeros = std::string(31, '0') + "3";
    for (int i = 0; i < 32; ++i)
        manyCounters += "{g}";
    const PatternCase cases[] = {
        {"{g", "", Proposal::Missing},
        {"{g}}", "3}", Proposal::Stored},
        {"{G}{M}{D}", "", Proposal::Missing},
        {"{g};ostalo", "3", Proposal::Stored},
        {"{x}{z}{g}", "/.3", Proposal::Stored},
        {"\"'PN'\"-{g}{g}{g}/yy", "PN-003/" + yy, Proposal::Stored},
        {"'{g}", "0", Proposal::Stored}, // a quote that is never closed makes the rest text
        {"'; DROP TABLE dbinifile; --", "", Proposal::Missing},
        {"%_\\", "", Proposal::Missing},
        {std::string(10000, '\''), "", Proposal::Missing},
        {manyCounters, manyZeros, Proposal::TooLong},
        {std::string(3000, '{') + "g}", std::string(2999, '{') + "3", Proposal::TooLong},
    };
    for (const PatternCase &c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 40));
        // Through the module's options dialog, as the user changes the pattern.
        QPointer<transport::TTransportOptionsForm> options = new transport::TTransportOptionsForm;
        QTimer::singleShot(0, options, [&] {
            options->FOptionTab->TranErrNumFmtE->setText(QString::fromStdString(c.pattern));
            options->OKButton->click();
        });
        ASSERT_EQ(korvel::ShowModalForm(options), QDialog::Accepted);
        runIdle();
        EXPECT_EQ(korvel::TDBIniFile(*db).ReadString("TransportErrand", "TranErrNumFmt", ""),
                  c.pattern)
            << "stored as typed";

        dialogs.shown.clear();
        appendErrand();
        runEditor([&](Form &form) {
            auto *number = control<QLineEdit>(form, "NumberDBE");
            EXPECT_EQ(number->text().toStdString(), c.proposal) << "the whole proposal shows";
            fillRequired();
            click(form, "ApplyButton");
            if (c.outcome != Proposal::Stored) {
                ASSERT_EQ(dialogs.shown.size(), 1u);
                EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
                EXPECT_EQ(dialogs.shown[0].text,
                          c.outcome == Proposal::Missing
                              ? "Polje \"Broj\" mora biti popunjeno."
                              : "Polje \"Broj\" može imati najviše 30 znakova.");
                EXPECT_EQ(errands().state(), DataSetState::Insert) << "the input stays";
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 2);
                number->setFocus();
                number->selectAll();
                typeText(number, QStringLiteral("RUČNO-1"));
                click(form, "ApplyButton");
            }
            EXPECT_EQ(errands().state(), DataSetState::Browse);
            click(form, "OKButton");
        });
        const std::string expected = c.outcome == Proposal::Stored ? c.proposal : "RUČNO-1";
        EXPECT_EQ(stored("SELECT number FROM transporterrand WHERE transporterrandid > 2"),
                  expected);
        // The next case counts the same two errands of the year.
        db->execute("DELETE FROM transporterrand WHERE transporterrandid > 2");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EditorBadInputTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace editor_tests
