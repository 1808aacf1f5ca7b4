// The list frame base: hiding and showing grid columns, the grid's double-click hook and the
// commands of a frame placed inside another window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "HostUiSupport.h"
#include "host/CustomViewerForm.h"
#include "widgets/DBGrid.h"

using namespace korvel;

namespace {

// Tests TCustomViewerForm through a small derived frame with four fixed grid columns, one command
// and two counters. The constructor binds the grid to the fixture's source, so a test steers the
// frame by opening, closing or changing the errands dataset. Columns are hidden through the
// ColumnsVisibility menu or by SetColumnVisible, and the outcome is read back from the grid and
// from ColumnVisible. Tests that need real geometry, focus or shortcuts first wait until the
// window is exposed or active.
class ErrandList final : public TCustomViewerForm {
public:
    explicit ErrandList(dataset::DataSource &source, QWidget *parent = nullptr)
        : TCustomViewerForm(parent)
    {
        // The tests address these columns by position: 0 is number, 3 is vehicle, whose own width
        // of 80 the width test expects to survive stretching.
        DBG->addColumn("number", 60);
        DBG->addColumn("transporterranddate");
        DBG->addColumn("status", 72);
        DBG->addColumn("vehicle", 80);
        DBG->setDataSource(&source);
        widgets::TAction *add = ActionList.add(QStringLiteral("ErrandAdd"), QStringLiteral("Dodaj"),
                                               -1, QKeySequence(QStringLiteral("Ctrl+Insert")),
                                               [this](widgets::TAction &) { ++adds; });
        ActionTB->addAction(add->qaction());
        PopupMenu.addAction(add);
        PopupMenu.addAction(ColumnsVisibility);
    }

    // Raised only by the ErrandAdd action, so it shows whether the shortcut reached the command.
    int adds = 0;
    int doubleClicks = 0;

protected:
    void DBGDblClick() override
    {
        // The base handler runs first; the count goes up only once it has returned.
        TCustomViewerForm::DBGDblClick();
        ++doubleClicks;
    }
};

class ViewerFormTest : public hostui_tests::DemoErrands {
protected:
    // Runs ColumnsVisibility and answers the menu it popped up.
    QMenu *columnsMenu(TCustomViewerForm &frame)
    {
        // Clearing earlier menus leaves the new one as the only match for the name below. A menu
        // pointer from an earlier call dangles afterwards, so callers must take the returned one.
        for (QMenu *old : frame.findChildren<QMenu *>(QStringLiteral("ColumnsVisibilityMenu")))
            delete old;
        // An ASSERT cannot be used in a function that returns a value, so callers check the result
        // for null themselves.
        EXPECT_TRUE(frame.ColumnsVisibility->execute());
        return frame.findChild<QMenu *>(QStringLiteral("ColumnsVisibilityMenu"));
    }
};

TEST_F(ViewerFormTest, ColumnsVisibilityHidesAColumnAcrossAReopenUntilCheckedAgain)
{
    errands.open();
    ErrandList frame(source);
    frame.show();

    QMenu *menu = columnsMenu(frame);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    // Entry c of the menu stands for column c of the grid; the index 1 used below relies on this.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(menu->actions()[c]->text(),
                  frame.DBG->model()->headerData(c, Qt::Horizontal).toString());
        EXPECT_TRUE(menu->actions()[c]->isChecked());
    }

    menu->actions()[1]->trigger();
    EXPECT_TRUE(frame.DBG->isColumnHidden(1));
    EXPECT_FALSE(frame.ColumnVisible(1));
    EXPECT_FALSE(frame.DBG->isColumnHidden(0));

    // A new search reopens the dataset, which resets the grid's model.
    errands.close();
    errands.open();
    // Hiding has to outlive the model reset, which by itself would bring the column back into
    // view.
    EXPECT_TRUE(frame.DBG->isColumnHidden(1)) << "still hidden after the reopen";

    menu = columnsMenu(frame);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_FALSE(frame.DBG->isColumnHidden(1));
}

TEST_F(ViewerFormTest, AHiddenColumnFollowsItsFieldWhenAnotherStatementMovesIt)
{
    // A grid without columns of its own shows the dataset's fields in the statement's order.
    errands.setSql({"SELECT transporterrandid, number, status FROM transporterrand"});
    // The grid now has transporterrandid at 0, number at 1 and status at 2.
    errands.open();
    TCustomViewerForm frame;
    frame.DBG->setDataSource(&source);
    frame.SetColumnVisible(2, false); // status

    errands.close();
    errands.setSql({"SELECT status, number, transportrelation FROM transporterrand"});
    errands.open();
    // Status moved from 2 to 0, so the hidden state must move too: 0 is hidden, while 2, now
    // transportrelation, is visible.
    ASSERT_EQ(frame.DBG->column(0).fieldName, "status");
    EXPECT_FALSE(frame.ColumnVisible(0));
    EXPECT_TRUE(frame.ColumnVisible(1));
    EXPECT_TRUE(frame.ColumnVisible(2));
}

TEST_F(ViewerFormTest, TheLastVisibleColumnCannotBeHidden)
{
    errands.open();
    ErrandList frame(source);
    // Hides columns 0 to 2, which leaves vehicle as the only one in view; the next request would
    // leave none and must change nothing.
    for (int c = 0; c < 3; ++c)
        frame.SetColumnVisible(c, false);
    frame.SetColumnVisible(3, false);
    EXPECT_TRUE(frame.ColumnVisible(3));

    QMenu *menu = columnsMenu(frame);
    ASSERT_NE(menu, nullptr);
    // Triggering a checkable action flips its check before the handlers run, so a refused hide
    // also has to set the check back.
    menu->actions()[3]->trigger();
    EXPECT_TRUE(frame.ColumnVisible(3));
    EXPECT_TRUE(menu->actions()[3]->isChecked()) << "the check follows the column";
}

TEST_F(ViewerFormTest, ADoubleClickOnTheGridRunsTheFramesHandler)
{
    errands.open();
    ErrandList frame(source);
    frame.resize(640, 400);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect cell = frame.DBG->visualRect(frame.DBG->model()->index(0, 0));
    // The event goes to the viewport because visualRect gives viewport coordinates.
    QTest::mouseDClick(frame.DBG->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(frame.doubleClicks, 1);
}

TEST_F(ViewerFormTest, EnableCommandsMakesTheShortcutsWorkInsideAnotherWindow)
{
    errands.open();
    QDialog picker;
    // The picker owns the frame as its child and deletes it when it leaves scope.
    auto *frame = new ErrandList(source, &picker);
    (new QVBoxLayout(&picker))->addWidget(frame);
    // Starting from a disabled command, the shortcut can count an add only if EnableCommands has
    // switched it on.
    frame->ActionList.action(QStringLiteral("ErrandAdd"))->setEnabled(false);
    frame->EnableCommands();
    picker.resize(640, 400);
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    frame->DBG->setFocus();

    QTest::keyClick(frame->DBG, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(frame->adds, 1);
}

} // namespace

namespace {

// The last visible column takes the width the others leave free, also when one of them is given
// another width or the last is hidden; the frame's focus goes to its grid.
TEST_F(ViewerFormTest, TheLastColumnTakesTheFreeWidthAndTheFrameItsFocusToTheGrid)
{
    ErrandList frame(source);
    frame.resize(700, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Tells whether the visible columns up to the given one add up exactly to the viewport's
    // width; hidden columns count as 0.
    const auto filled = [&frame](int last) {
        int used = 0;
        for (int c = 0; c <= last; ++c)
            used += frame.DBG->isColumnHidden(c) ? 0 : frame.DBG->columnWidth(c);
        return used == frame.DBG->viewport()->width();
    };
    EXPECT_TRUE(filled(3));
    EXPECT_GT(frame.DBG->columnWidth(3), 80);
    frame.DBG->setColumnWidth(0, 150);
    EXPECT_TRUE(filled(3));
    frame.SetColumnVisible(3, false);
    EXPECT_TRUE(filled(2));
    // The column's stored width is separate from the width on screen, which was larger while it
    // was stretched.
    EXPECT_EQ(frame.DBG->column(3).width, 80) << "the stretched column keeps its own width";

    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Focus is given to the frame itself and must end up in its grid.
    frame.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), frame.DBG);
}

} // namespace
