// The detail window base: Apply's enabling, OK, the close question by every way of closing,
// placement of added buttons, and the modal helper that frees the form after it closed.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "HostUiSupport.h"
#include "dataset/Error.h"
#include "host/CommonResourceString.h"
#include "host/CustomDetailForm.h"
#include "host/ModalForm.h"
#include "widgets/MessageDialogs.h"

using namespace korvel;
using widgets::MsgButtons;
using widgets::MsgResult;
using widgets::MsgType;

namespace {

// A detail form whose pending state, save and discard the test drives and counts.
class TestDetailForm final : public TCustomDetailForm {
public:
    using TCustomDetailForm::AddBottomButton;
    using TCustomDetailForm::BottomSide;

    // Set by the tests to imitate an edit, and cleared by a successful save or a discard.
    bool pending = false;
    bool saveFails = false;
    // Counts completed saves; a failing one throws before it gets here.
    int saves = 0;
    int discards = 0;

protected:
    bool ChangesPending() override { return pending; }
    // The failure is thrown before anything changes, so the edit is still pending afterwards and
    // the form has a reason to stay open.
    void CustomApplyExecute() override
    {
        if (saveFails)
            throw dataset::DatabaseError(dataset::ErrorCategory::Validation,
                                         "Polje \"Broj\" mora biti popunjeno.");
        ++saves;
        pending = false;
    }
    void DiscardChanges() override
    {
        ++discards;
        pending = false;
    }
};

class DetailFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(500, 300);
        form.show();
        // The simulated clicks and the geometry checks need a window that is really on screen. A
        // failed assertion here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Declared before the form, so it exists before the form is built and is destroyed after it. A
    // message box raised at any time in the form's life therefore reaches the script.
    widgets::ScriptedMessageDialogs dialogs;
    TestDetailForm form;
};

TEST_F(DetailFormTest, ApplyIsEnabledExactlyWhileChangesArePending)
{
    // The button's state is refreshed by the idle update and not by the assignment to pending, so
    // the loop has to go idle after each change before the button is checked.
    hostui_tests::runIdle();
    EXPECT_FALSE(form.ApplyButton->isEnabled());

    form.pending = true;
    hostui_tests::runIdle();
    EXPECT_TRUE(form.ApplyButton->isEnabled());

    QTest::mouseClick(form.ApplyButton, Qt::LeftButton);
    EXPECT_EQ(form.saves, 1);
    hostui_tests::runIdle();
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(form.isVisible()) << "Apply does not close";
}

TEST_F(DetailFormTest, RunApplySavesOnlyWhenSomethingIsPending)
{
    // True means that nothing stands in the way of going on, not that a save took place: with
    // nothing pending it is returned while saves stays 0.
    EXPECT_TRUE(form.RunApply());
    EXPECT_EQ(form.saves, 0);
    form.pending = true;
    EXPECT_TRUE(form.RunApply());
    EXPECT_EQ(form.saves, 1);
}

TEST_F(DetailFormTest, OKSavesAndClosesWithoutAQuestion)
{
    form.pending = true;
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_EQ(form.saves, 1);
    EXPECT_FALSE(form.isVisible());
    // OK is the way to Accepted. Closing through the question gives Rejected even when the answer
    // is Yes and the changes are saved.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DetailFormTest, OKWhoseSaveFailsShowsTheErrorAndStaysOpen)
{
    form.pending = true;
    form.saveFails = true;
    // The exception from the save does not escape the click. It ends up as a single error box with
    // the exception's text, and no close question is added to it.
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
    EXPECT_EQ(dialogs.shown[0].text, "Polje \"Broj\" mora biti popunjeno.");
}

enum class CloseBy { CancelButton, Escape, CloseBox };

// The first three members set up the case and the last three are what is expected of it. A failing
// save matters only together with Yes, because No and Cancel do not try to save.
struct CloseCase {
    CloseBy by;
    MsgResult answer;
    bool saveFails;
    bool closes;
    int saves;
    int discards;
};

// "CloseBox_Yes_SaveFails": how the window is closed, the answer, and whether the save fails.
std::string closeCaseName(const CloseCase &c)
{
    // The name becomes part of the test's name, where GoogleTest allows letters, digits and
    // underscores, so the pieces are joined with underscores.
    const char *by = c.by == CloseBy::CancelButton ? "CancelButton"
                     : c.by == CloseBy::Escape     ? "Escape"
                                                   : "CloseBox";
    const char *answer = c.answer == MsgResult::Yes  ? "Yes"
                         : c.answer == MsgResult::No ? "No"
                                                     : "Cancel";
    return std::string(by) + "_" + answer + (c.saveFails ? "_SaveFails" : "");
}

// GoogleTest finds this function through the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const CloseCase &c, std::ostream *os) { *os << closeCaseName(c); }

// The parameter is mixed in through WithParamInterface so that the plain tests above can go on
// using the same fixture without one.
class CloseQuestionTest : public DetailFormTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    // The question is asked and answered before these calls return, so the answers must be queued
    // beforehand and the outcome can be checked straight afterwards.
    void closeBy(CloseBy by)
    {
        switch (by) {
        case CloseBy::CancelButton: QTest::mouseClick(form.CancelButton, Qt::LeftButton); break;
        case CloseBy::Escape: QTest::keyClick(&form, Qt::Key_Escape); break;
        // close() sends the same close event as the title bar's box, which a test cannot click
        // portably.
        case CloseBy::CloseBox: form.close(); break;
        }
    }
};

TEST_P(CloseQuestionTest, PendingChangesAskAndTheAnswerDecides)
{
    const CloseCase &c = GetParam();
    form.pending = true;
    form.saveFails = c.saveFails;
    // Answers are used in the order they are queued: first the one for the question, then the one
    // for the error box that a failing save brings up.
    dialogs.answer(c.answer);
    if (c.saveFails)
        dialogs.answer(MsgResult::OK); // the box with the save's error
    closeBy(c.by);

    // A fatal assertion, because the lines below index the first entry.
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Confirmation);
    EXPECT_EQ(dialogs.shown[0].text, _CMN_SAVE_CHANGES_PROMT);
    EXPECT_EQ(dialogs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(form.isVisible(), !c.closes);
    EXPECT_EQ(form.saves, c.saves);
    EXPECT_EQ(form.discards, c.discards);
    EXPECT_EQ(dialogs.unexpected, 0);
    if (c.closes) {
        // With Yes and a working save, saves becomes 1 and the window closes, yet the result is
        // Rejected: the user left by cancelling and not by OK.
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    if (c.saveFails) {
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].type, MsgType::Error);
    }
}

TEST_P(CloseQuestionTest, NothingPendingClosesWithoutAQuestion)
{
    // Only the way of closing is taken from the parameter. Nothing is pending, so no answer is
    // queued and the case's expectations are not used.
    closeBy(GetParam().by);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The columns are way of closing, answer, save fails, closes, saves, discards. Yes normally gives
// one save, No gives one discard, and Cancel gives neither and keeps the window open. A failing
// save counts as no save and discards nothing.
const CloseCase closeCases[] = {
    {CloseBy::CancelButton, MsgResult::Yes, false, true, 1, 0},
    {CloseBy::CancelButton, MsgResult::No, false, true, 0, 1},
    {CloseBy::CancelButton, MsgResult::Cancel, false, false, 0, 0},
    {CloseBy::CancelButton, MsgResult::Yes, true, false, 0, 0}, // the save failed: stays open
    {CloseBy::Escape, MsgResult::Yes, false, true, 1, 0},
    {CloseBy::Escape, MsgResult::No, false, true, 0, 1},
    {CloseBy::Escape, MsgResult::Cancel, false, false, 0, 0},
    {CloseBy::CloseBox, MsgResult::Yes, false, true, 1, 0},
    {CloseBy::CloseBox, MsgResult::No, false, true, 0, 1},
    {CloseBy::CloseBox, MsgResult::Cancel, false, false, 0, 0},
    {CloseBy::CloseBox, MsgResult::Yes, true, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Close, CloseQuestionTest, ::testing::ValuesIn(closeCases),
                         [](const ::testing::TestParamInfo<CloseCase> &c) {
                             // GoogleTest requires unique names within a suite, so two rows must
                             // not agree in way of closing, answer and saveFails together.
                             return closeCaseName(c.param);
                         });

TEST_F(DetailFormTest, AddedButtonsStandAtTheLeftEdgeAndBeforeOK)
{
    auto *copy = new QPushButton(QStringLiteral("Kopiraj u Račun"));
    auto *print = new QPushButton(QStringLiteral("Š&tampaj"));
    // Adding a button makes it a child of BottomPanel, which then owns it, so the test does not
    // delete either button.
    form.AddBottomButton(copy, TestDetailForm::BottomSide::Left);
    form.AddBottomButton(print, TestDetailForm::BottomSide::Right);
    form.resize(700, 300);
    // The new width reaches the layout through events, so they are processed before positions are
    // read.
    QCoreApplication::processEvents();

    EXPECT_EQ(copy->parentWidget(), form.BottomPanel);
    EXPECT_LT(copy->geometry().left(), 12) << "at the left edge";
    // QRect::right() is left + width - 1. A button at 100 with width 80 ends at 179, and a
    // neighbour starting at 180 gives a gap of 1, so any positive gap means no overlap.
    const int gap = form.OKButton->geometry().left() - print->geometry().right();
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, 20) << "right before OK";
    EXPECT_GT(print->geometry().left() - copy->geometry().right(), 100) << "the free space between";
    EXPECT_LT(form.OKButton->geometry().right(), form.ApplyButton->geometry().left());
    EXPECT_LT(form.ApplyButton->geometry().right(), form.CancelButton->geometry().left());
}

TEST(ShowModalFormTest, AnswersTheResultAfterTheFormClosedAndFreesItAfterwards)
{
    widgets::ScriptedMessageDialogs dialogs;
    // The form is on the heap because ShowModalForm frees it. QPointer turns null when that
    // happens, which lets the test see the deletion without touching freed memory.
    QPointer<TestDetailForm> form = new TestDetailForm;
    form->pending = true;
    // Inside the modal loop: the user presses OK.
    QTimer::singleShot(0, form, [form] { QTest::mouseClick(form->OKButton, Qt::LeftButton); });

    // Blocks in the modal loop until the click scheduled above has closed the form, which is why
    // the click had to be scheduled first.
    const int result = ShowModalForm(form);
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_FALSE(form.isNull()) << "the caller can still read the closed form";
    EXPECT_EQ(form->saves, 1);
    EXPECT_FALSE(form->isVisible());

    // The deletion is deferred to the event loop, so it takes place in this run and not inside the
    // call above.
    hostui_tests::runIdle();
    EXPECT_TRUE(form.isNull());
}

TEST(ShowModalFormTest, AFormOwnedByAnotherWidgetIsFreedAsWell)
{
    widgets::ScriptedMessageDialogs dialogs;
    QWidget owner;
    QPointer<TestDetailForm> form = new TestDetailForm;
    // The flags are passed along because setParent without them would clear the window flags and
    // turn the dialog into an embedded child widget.
    form->setParent(&owner, form->windowFlags());
    QTimer::singleShot(0, form, [form] { QTest::keyClick(form, Qt::Key_Escape); });

    EXPECT_EQ(ShowModalForm(form), QDialog::Rejected);
    hostui_tests::runIdle();
    // Checked while owner is still alive, since its destructor would delete the child anyway and
    // hide a helper that had not freed it.
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(owner.findChildren<QDialog *>().isEmpty());
}

} // namespace
