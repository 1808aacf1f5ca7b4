// Data-aware edit, display edit, memo and navigator over a vehicle table on SQLite.

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "dataset/Error.h"
#include "support/TestDatabases.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/MessageDialogs.h"

using namespace widgets;
using dataset::DataSetState;
using widget_tests::showActive;
using widget_tests::typeText;

namespace {

// A form: an edit of the registration number, a display edit of the area, a memo, another
// edit to leave to, and a navigator.
class DataForm : public widget_tests::VehicleTable {
protected:
    // The base fixture goes first, as the controls bind to its source. Qt's Tab order follows the
    // order in which widgets are created, so number, area and memo have to be made in this order
    // for the Tab test to mean anything. The form is shown last, with its controls already bound,
    // and made active so that setFocus() and typed keys reach them.
    void SetUp() override
    {
        VehicleTable::SetUp();
        auto *layout = new QVBoxLayout(&form);
        number = new TDBEdit(&form);
        area = new TDBText(&form);
        memo = new TDBMemo(&form);
        other = new QLineEdit(&form);
        navigator = new TDBNavigator(&form);
        // The list's type is spelled out because the pointers are of different classes and a bare
        // braced list would have no common type to deduce.
        for (QWidget *w : std::initializer_list<QWidget *>{number, area, memo, other, navigator})
            layout->addWidget(w);
        bindControls({{number, &source, "registrationnumber"},
                      {area, &source, "registrationarea"},
                      {memo, &source, "note"}});
        navigator->setDataSource(&source);
        showActive(form);
    }

    // The form owns the controls below as its children, so they are plain pointers and are not
    // deleted here. Being a member of the derived class, it is destroyed before the base's source
    // and query.
    QWidget form;
    TDBEdit *number = nullptr;
    TDBText *area = nullptr;
    TDBMemo *memo = nullptr;
    QLineEdit *other = nullptr;
    TDBNavigator *navigator = nullptr;
};

} // namespace

TEST_F(DataForm, EditEntersEditOnFirstKeystrokeAndWritesTheFieldWhenLeft)
{
    EXPECT_EQ(number->text(), QStringLiteral("100-AA"));
    number->setFocus();
    // With all the text selected, the first typed character replaces "100-AA" instead of adding to
    // it. Selecting alone must leave the dataset in Browse.
    number->selectAll();
    EXPECT_EQ(query.state(), DataSetState::Browse);

    typeText(number, QStringLiteral("ŠĐ-"));
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_TRUE(number->modified());
    // Typed, not yet in the field.
    EXPECT_EQ(query.fieldByName("registrationnumber").asString(), "100-AA");

    typeText(number, QStringLiteral("čćž"));
    // Leaving the edit is what moves its text into the field. The text passes three places in
    // turn: the edit, the field, and, after post(), the stored row.
    other->setFocus();
    EXPECT_EQ(query.fieldByName("registrationnumber").asString(), "ŠĐ-čćž");
    EXPECT_EQ(stored(1, "registrationnumber"), "100-AA"); // nothing is posted yet
    query.post();
    EXPECT_EQ(stored(1, "registrationnumber"), "ŠĐ-čćž");
}

TEST_F(DataForm, EditTakesNoMoreThanTheFieldSizeAndEscRestores)
{
    // The limit comes from the field's size. Of the fourteen letters typed below, the first ten
    // stay and K to N are dropped.
    EXPECT_EQ(number->maxLength(), 10);
    number->setFocus();
    number->selectAll();
    typeText(number, QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_EQ(number->text(), QStringLiteral("ABCDEFGHIJ"));
    QTest::keyClick(number, Qt::Key_Escape);
    EXPECT_EQ(number->text(), QStringLiteral("100-AA"));
    EXPECT_FALSE(number->modified());
}

TEST_F(DataForm, AValueLongerThanTheFieldShowsWholeAndThePostRefusesItUntilShortened)
{
    // Text that the edit did not type: a proposal made by code, or a row another program stored.
    query.edit();
    // Setting the field by code is not cut at ten characters, and the edit must show all fourteen
    // although typing stops at ten. Were it to show only ten, the user could not see why the post
    // is refused.
    query.fieldByName("registrationnumber").setString("ABCDEFGHIJKLMN");
    EXPECT_EQ(number->text(), QStringLiteral("ABCDEFGHIJKLMN"))
        << "what the field holds, not its beginning";
    const auto refused = testing_support::errorOf([&] { query.post(); });
    // A post that raised nothing would leave no error to read, so the test stops here in that
    // case.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Polje \"Broj\" može imati najviše 10 znakova.");
    number->setFocus();
    // Position 14 is the end of the text. Four backspaces take away N, M, L and K, which leaves
    // exactly the ten characters the field allows; leaving the edit then writes them to the field
    // before the post.
    number->setCursorPosition(14);
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClick(number, Qt::Key_Backspace);
    other->setFocus();
    query.post();
    EXPECT_EQ(stored(1, "registrationnumber"), "ABCDEFGHIJ");
}

TEST_F(DataForm, ReadOnlyFieldTakesNoKeystroke)
{
    // The field is made read-only, not the edit, so the edit has to ask its field before it lets a
    // key start an edit.
    query.fieldByName("registrationnumber").setReadOnly(true);
    number->setFocus();
    typeText(number, QStringLiteral("x"));
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(number->text(), QStringLiteral("100-AA"));
}

TEST_F(DataForm, ControlsFollowTheRowAndDisplayEditIsSkippedByTab)
{
    query.next();
    EXPECT_EQ(number->text(), QStringLiteral("200-BB"));
    EXPECT_EQ(area->text(), QStringLiteral("NS"));
    EXPECT_TRUE(area->isReadOnly());

    // The area was created between the number and the memo, so it would get the focus here if it
    // took part in tabbing.
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

TEST_F(DataForm, AnEditWithoutTheFocusShowsTheBeginningOfItsText)
{
    // QLineEdit puts the cursor at the end when its text is set, which scrolls a long text to its
    // tail. Position 0 therefore shows that the controls move it back themselves.
    other->setFocus();
    query.next();
    EXPECT_EQ(number->text(), QStringLiteral("200-BB"));
    EXPECT_EQ(number->cursorPosition(), 0);
    EXPECT_EQ(area->cursorPosition(), 0);
}

TEST_F(DataForm, MemoWritesItsTextWhenTheRowIsPosted)
{
    memo->setFocus();
    typeText(memo, QStringLiteral("Prvi red"));
    // Return is a line break inside the memo and arrives in the stored text as "\n"; it must not
    // act as a button press.
    QTest::keyClick(memo, Qt::Key_Return);
    typeText(memo, QStringLiteral("drugi red: đak"));
    EXPECT_EQ(query.state(), DataSetState::Edit);
    // The navigator's post asks the controls for their pending text first.
    QTest::mouseClick(navigator->button(NavButton::Post), Qt::LeftButton);
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(stored(1, "note"), "Prvi red\ndrugi red: đak");
}

TEST_F(DataForm, NavigatorPostsWhatTheFocusedEditHolds)
{
    number->setFocus();
    number->selectAll();
    typeText(number, QStringLiteral("777-ŽŽ"));
    EXPECT_TRUE(navigator->button(NavButton::Post)->isEnabled());
    // The test does not move the focus before this click, so the post itself has to collect the
    // text still waiting in the edit.
    QTest::mouseClick(navigator->button(NavButton::Post), Qt::LeftButton);
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(stored(1, "registrationnumber"), "777-ŽŽ");
    EXPECT_FALSE(navigator->button(NavButton::Post)->isEnabled());
}

TEST_F(DataForm, NavigatorButtonsFollowThePosition)
{
    // The query stands on row 1 of 3, so there is nothing to go back to. Last goes to row 3, where
    // the forward buttons go off, and cancelling the insert leaves the count at 3.
    auto enabled = [this](NavButton b) { return navigator->button(b)->isEnabled(); };
    EXPECT_FALSE(enabled(NavButton::First));
    EXPECT_FALSE(enabled(NavButton::Prior));
    EXPECT_TRUE(enabled(NavButton::Next));
    QTest::mouseClick(navigator->button(NavButton::Last), Qt::LeftButton);
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_TRUE(enabled(NavButton::Prior));
    EXPECT_FALSE(enabled(NavButton::Next));
    EXPECT_FALSE(enabled(NavButton::Last));
    QTest::mouseClick(navigator->button(NavButton::Insert), Qt::LeftButton);
    EXPECT_EQ(query.state(), DataSetState::Insert);
    EXPECT_TRUE(enabled(NavButton::Cancel));
    QTest::mouseClick(navigator->button(NavButton::Cancel), Qt::LeftButton);
    EXPECT_EQ(query.recordCount(), 3);
}

TEST_F(DataForm, NavigatorPostThatFailsShowsTheErrorAndKeepsTheInput)
{
    ScriptedMessageDialogs dialogs;
    // The exception leaves the post before anything is written. The navigator must turn it into
    // one error dialog and leave the dataset in Edit, with the stored row unchanged.
    query.beforePost = [](dataset::Query &) {
        throw dataset::DatabaseError(dataset::ErrorCategory::Validation, "Neispravan broj.");
    };
    number->setFocus();
    typeText(number, QStringLiteral("9"));
    QTest::mouseClick(navigator->button(NavButton::Post), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Neispravan broj.");
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(stored(1, "registrationnumber"), "100-AA");
}

// One way of pressing Delete: whether the navigator asks, what the scripted dialog answers, and
// whether the row should be gone. The answer plays no part when confirm is false.
struct DeleteCase {
    const char *name;
    bool confirm;
    MsgResult answer;
    bool deleted;
};

// GoogleTest finds this by argument type and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }

// DataForm already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class NavigatorDelete : public DataForm, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(NavigatorDelete, DeletesAsConfirmed)
{
    const DeleteCase &c = GetParam();
    ScriptedMessageDialogs dialogs;
    // The answer is set before the click, because the click runs the question through to its end.
    dialogs.answer(c.answer);
    navigator->setConfirmDelete(c.confirm);
    query.next(); // vehicle 2
    QTest::mouseClick(navigator->button(NavButton::Delete), Qt::LeftButton);

    EXPECT_EQ(dialogs.shown.size(), c.confirm ? 1u : 0u);
    // Without a confirmation no dialog is recorded, so there is no first entry to look at.
    if (c.confirm) {
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Confirmation);
        EXPECT_EQ(dialogs.shown[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);
    }
    EXPECT_EQ(storedCount(), c.deleted ? 2 : 3);
    // The count alone would not tell which row went; this checks that it was vehicle 2, the
    // current one.
    EXPECT_EQ(stored(2, "registrationnumber"), c.deleted ? "<no row>" : "200-BB");
    EXPECT_EQ(query.recordCount(), c.deleted ? 2 : 3);
}

// The last case holds the answer No and still expects the row to be deleted, which shows that no
// question is consulted when confirmation is off.
INSTANTIATE_TEST_SUITE_P(Cases, NavigatorDelete,
                         ::testing::Values(DeleteCase{"ConfirmedYes", true, MsgResult::Yes, true},
                                           DeleteCase{"ConfirmedNo", true, MsgResult::No, false},
                                           DeleteCase{"WithoutConfirmation", false, MsgResult::No,
                                                      true}),
                         [](const auto &param) { return std::string(param.param.name); });
