// The data grid over a vehicle table on SQLite: rows both ways, in-place editing, pick lists,
// ellipsis buttons, key hooks, the double-click hit test and the drop of an untouched new row.

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "dataset/Field.h"
#include "support/TestDatabases.h"
#include "widgets/ApplicationEvents.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"

using namespace widgets;
using dataset::DataSetState;
using widget_tests::showActive;
using widget_tests::typeText;

namespace {

// The order must match the addColumn() calls in SetUp(): the values serve as model columns and are
// compared with selectedIndex(), so a column inserted there needs its place here too.
enum Col { Area, Number, Our, Date };

// The form is a member of this class, so it and its child widgets are destroyed before the
// VehicleTable base on which the grid's data rests.
class GridForm : public widget_tests::VehicleTable {
protected:
    void SetUp() override
    {
        VehicleTable::SetUp();
        auto *layout = new QVBoxLayout(&form);
        grid = new TDBGrid(&form);
        other = new QLineEdit(&form);
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->addColumn("registrationarea", 72);
        grid->addColumn("registrationnumber", 100);
        // addColumn() returns the column itself, so its options can be set in the same statement.
        grid->addColumn("our").pickList = {QStringLiteral("y"), QStringLiteral("n")};
        grid->addColumn("registrationdate", 120).ellipsis = true;
        grid->setDataSource(&source);
        // Qt gives keyboard focus only inside an active window, so the form is shown before
        // setFocus(). The tests that type or move the focus away depend on this.
        showActive(form);
        grid->setFocus();
    }

    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    // Reads through the model, so it gives what the cell displays, which may differ from the
    // stored value.
    QString shown(int row, int column) const { return cell(row, column).data().toString(); }
    // Gives the widget open on the current cell, or nullptr when none is. The tests use nullptr as
    // the sign that a key started no editing. Moving the current cell changes which cell is asked
    // about.
    QWidget *editor() const { return grid->indexWidget(grid->currentIndex()); }

    QWidget form;
    TDBGrid *grid = nullptr;
    // A second widget that can take the focus, used to make the grid lose it.
    QLineEdit *other = nullptr;
};

} // namespace

TEST_F(GridForm, ShowsFieldsWithLabelsAndWidthsAndFollowsTheRowBothWays)
{
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // The header shows the field's label, not the name "registrationnumber" the column was added
    // with.
    EXPECT_EQ(grid->model()->headerData(Number, Qt::Horizontal).toString(), QStringLiteral("Broj"));
    EXPECT_EQ(grid->columnWidth(Area), 72);
    EXPECT_EQ(grid->columnWidth(Number), 100);
    EXPECT_EQ(shown(1, Number), QStringLiteral("200-BB"));

    // First direction: the dataset moves and the grid's current cell and row marker follow.
    query.moveTo(2);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));

    // Second direction: the grid's current cell moves and the dataset follows.
    grid->setCurrentIndex(cell(0, Number));
    EXPECT_EQ(query.currentRow(), 0);
    EXPECT_EQ(grid->selectedIndex(), Number);
    EXPECT_EQ(grid->selectedField()->fieldName(), "registrationnumber");
}

TEST_F(GridForm, TypingEditsTheCellAndMovingToAnotherRowPosts)
{
    grid->setCurrentIndex(cell(0, Number));
    // The first character goes to the grid, which opens the editor with it and puts the dataset
    // into Edit. It replaces the old "100-AA", so the later "-5" typed into the editor gives
    // "Č-5".
    typeText(grid, QStringLiteral("Č"));
    EXPECT_EQ(query.state(), DataSetState::Edit);
    ASSERT_NE(editor(), nullptr);
    typeText(editor(), QStringLiteral("-5"));
    QTest::keyClick(editor(), Qt::Key_Down); // commits the cell; the view moves down
    grid->setCurrentIndex(cell(1, Number));
    EXPECT_EQ(query.currentRow(), 1);
    EXPECT_EQ(query.state(), DataSetState::Browse);
    // Here stored() is given the record's number, which is one above the grid row: row 0 is record
    // 1.
    EXPECT_EQ(stored(1, "registrationnumber"), "Č-5");
    EXPECT_EQ(shown(0, Number), QStringLiteral("Č-5"));
}

TEST_F(GridForm, AValueLongerThanItsFieldOpensWholeInTheCellsEditor)
{
    // Text that no typing gave the field (a picker's, a proposal): the post refuses it, and the
    // cell's editor shows what it refuses, not its beginning.
    grid->setCurrentIndex(cell(0, Number));
    query.edit();
    // Fourteen characters, where the field's limit is 10.
    query.fieldByName("registrationnumber").setString("ABCDEFGHIJKLMN");
    QTest::keyClick(grid, Qt::Key_F2);
    auto *line = qobject_cast<QLineEdit *>(editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("ABCDEFGHIJKLMN"));
    // End drops any selection and puts the cursor last, so Backspace removes just the "N" and not
    // the whole text.
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClick(line, Qt::Key_Backspace);
    widget_tests::pressEnter(line);
    // Thirteen characters are still too many, yet the field takes them uncut from the editor; the
    // length is refused only at post().
    EXPECT_EQ(query.fieldByName("registrationnumber").asString(), "ABCDEFGHIJKLM");
    const auto refused = testing_support::errorOf([&] { query.post(); });
    ASSERT_TRUE(refused) << "the post refuses what does not fit";
    EXPECT_EQ(refused->message(), "Polje \"Broj\" može imati najviše 10 znakova.");
    // The refused post leaves the table's value as it was.
    EXPECT_EQ(stored(1, "registrationnumber"), "100-AA");
}

TEST_F(GridForm, ReadOnlyGridAndColumnsTakeNoTyping)
{
    grid->column(Area).readOnly = true;
    grid->setCurrentIndex(cell(0, Area));
    typeText(grid, QStringLiteral("x"));
    EXPECT_EQ(query.state(), DataSetState::Browse);

    grid->setReadOnly(true);
    // The Number column is not read-only itself, so here it is the grid's own flag that must stop
    // the typing.
    grid->setCurrentIndex(cell(0, Number));
    typeText(grid, QStringLiteral("x"));
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(GridForm, PickListOffersItsValuesAndAChoiceEditsTheRow)
{
    grid->setCurrentIndex(cell(1, Our));
    grid->edit(grid->currentIndex());
    auto *combo = qobject_cast<QComboBox *>(editor());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("y"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("n"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("n")); // the row's value
    EXPECT_EQ(query.state(), DataSetState::Browse);       // opening the list changes nothing

    // Setting the index from code does not emit activated(), which QComboBox keeps for the user's
    // choice, so the signal is emitted by hand on the next line.
    combo->setCurrentIndex(0);
    Q_EMIT combo->activated(0);
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(query.fieldByName("our").asString(), "y");
    // Leaving row 1 posts the choice, which is why record 2 can be read from the table right
    // after.
    grid->setCurrentIndex(cell(2, Our));
    EXPECT_EQ(stored(2, "our"), "y");
}

TEST_F(GridForm, EllipsisButtonRunsItsHandlerOnTheCurrentCell)
{
    int clicks = 0;
    std::string column;
    // The handler does the editing itself: it calls edit() and sets the field. It reads
    // selectedField(), so the clicked cell must already be the current one when it runs.
    grid->onEditButtonClick = [&] {
        ++clicks;
        column = grid->selectedField()->fieldName();
        query.edit();
        query.fieldByName("registrationdate").setText("2026-03-14");
    };
    // The rectangle is in viewport coordinates, as the clicks below need.
    const QRect r = grid->visualRect(cell(1, Date));
    // Left of the button the click only selects the cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      r.topLeft() + QPoint(5, r.height() / 2));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(query.currentRow(), 1);
    // Four pixels inside the right edge falls on the button. The cell is already current from the
    // first click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(column, "registrationdate");
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(query.fieldByName("registrationdate").asString(), "2026-03-14");

    // Another column has no button there.
    const QRect n = grid->visualRect(cell(1, Number));
    // Same distance from the right edge, but this column was added without `ellipsis`.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(n.right() - 4, n.center().y()));
    EXPECT_EQ(clicks, 1);
}

TEST_F(GridForm, KeyHooksSwallowKeysInTheGridAndInItsEditor)
{
    std::vector<QChar> seen;
    // The key comes by reference, and a hook swallows it by setting it to a null QChar. This one
    // records each key first, then drops everything in the Our column and "q" elsewhere.
    grid->onKeyPress = [&](QChar &key) {
        seen.push_back(key);
        if (grid->selectedIndex() == Our || key == QLatin1Char('q'))
            key = QChar();
    };
    // For key codes, 0 is the swallowed value. Delete is dropped unless Ctrl alone is held.
    grid->onKeyDown = [&](int &key, Qt::KeyboardModifiers mods) {
        if (key == Qt::Key_Delete && mods != Qt::ControlModifier)
            key = 0;
    };

    grid->setCurrentIndex(cell(0, Our));
    // "n" is one of the pick list's values, so it is the hook that keeps the row in Browse and the
    // editor closed.
    typeText(grid, QStringLiteral("n"));
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(editor(), nullptr);

    grid->setCurrentIndex(cell(0, Number));
    typeText(grid, QStringLiteral("ž"));
    ASSERT_NE(editor(), nullptr);
    auto *line = qobject_cast<QLineEdit *>(editor());
    ASSERT_NE(line, nullptr);
    // "q" is dropped by the hook inside the editor too and "a" gets through, so "ž" becomes "ža".
    typeText(line, QStringLiteral("qa"));
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_EQ(line->text(), QStringLiteral("ža"));
    // Each key went through the hook once, also the one that opened the editor.
    EXPECT_EQ(seen, (std::vector<QChar>{QChar(u'n'), QChar(u'ž'), QChar(u'q'), QChar(u'a')}));
}

TEST_F(GridForm, CtrlDeleteAsksAndDeletesTheRow)
{
    ScriptedMessageDialogs dialogs;
    // Answers are used in the order given: the first Ctrl+Delete is refused, the second confirmed.
    dialogs.answer(MsgResult::No);
    dialogs.answer(MsgResult::Yes);
    grid->setCurrentIndex(cell(1, Number));
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 3);
    // The refusal left the current cell in row 1, so the second question concerns the same record.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 2);
    // "<no row>" is what stored() gives for a record that is gone; the count alone would not show
    // which one was deleted.
    EXPECT_EQ(stored(2, "registrationnumber"), "<no row>");
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

TEST_F(GridForm, DoubleClickReportsTheCellUnderTheMouse)
{
    std::vector<GridCoord> clicked;
    // GridCoord counts the header as row 0, so data row 1 is reported as 2; a place with no cell
    // gives {-1, -1}.
    grid->onDblClick = [&](GridCoord at) { clicked.push_back(at); };
    const QHeaderView *top = grid->horizontalHeader();
    const QRect second = grid->visualRect(cell(1, Number));
    const QPoint inViewport = second.center();
    // Twenty pixels below the last row, which is still inside the viewport but on no cell.
    const QPoint belowRows(5, grid->visualRect(cell(2, Area)).bottom() + 20);

    struct Case {
        QWidget *target;
        QPoint pos;
        GridCoord expected;
    };
    const Case cases[] = {
        {top->viewport(), QPoint(top->sectionPosition(Number) + 5, top->height() / 2), {Number, 0}},
        {grid->viewport(), inViewport, {Number, 2}},
        {grid->viewport(), belowRows, {-1, -1}},
    };
    for (const Case &c : cases) {
        // mouseCoord() expects the grid's own coordinates, while each position in the table is
        // relative to the header's or the grid's viewport.
        const QPoint inGrid = c.target->mapTo(grid, c.pos);
        EXPECT_EQ(grid->mouseCoord(inGrid), c.expected) << c.pos.x() << "," << c.pos.y();
        QTest::mouseDClick(c.target, Qt::LeftButton, {}, c.pos);
    }
    // The header and the empty area must report a double click too, so three are expected; the
    // loop below also relies on the count to index `cases`.
    ASSERT_EQ(clicked.size(), 3u);
    for (std::size_t i = 0; i < clicked.size(); ++i)
        EXPECT_EQ(clicked[i], cases[i].expected) << i;
    EXPECT_EQ(grid->mouseCoord(QPoint(-5, -5)), GridCoord{});
}

TEST_F(GridForm, UntouchedNewRowIsDroppedWhenTheGridLosesFocus)
{
    grid->setCurrentIndex(cell(2, Number));
    QTest::keyClick(grid, Qt::Key_Down); // below the last row: a new one
    EXPECT_EQ(query.state(), DataSetState::Insert);
    // The new row is in the dataset and the grid but not yet in the table, where the count stays
    // at 3 until a post.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));

    other->setFocus();
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(query.recordCount(), 3);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(storedCount(), 3);

    // Clicking another row drops it as well, and the grid stands on the clicked row.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(query.state(), DataSetState::Insert);
    grid->setCurrentIndex(cell(0, Number));
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(query.currentRow(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Back to the last row, since Down opens a new row only from there.
    grid->setCurrentIndex(cell(2, Number));

    // A new row with a value stays when the focus leaves, and posts when the row is left.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    typeText(grid, QStringLiteral("K"));
    ASSERT_NE(editor(), nullptr);
    typeText(editor(), QStringLiteral("G"));
    // Enter commits the cell but not the row: the editor closes and the field holds "KG", while
    // the dataset stays in Insert.
    widget_tests::pressEnter(editor());
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(query.fieldByName("registrationnumber").asString(), "KG");
    other->setFocus();
    // The value in the row is what makes the difference from the first part, where the same loss
    // of focus dropped the row.
    EXPECT_EQ(query.state(), DataSetState::Insert);
    EXPECT_EQ(query.recordCount(), 4);
    grid->setFocus();
    // Leaving the row posts it, so the table now has a fourth record.
    grid->setCurrentIndex(cell(0, Number));
    EXPECT_EQ(storedCount(), 4);
}

TEST_F(GridForm, WheelTurnsBecomeArrowKeysThroughTheApplicationHook)
{
    TApplicationEvents events;
    events.onMessage = [](QObject *receiver, QEvent *event) {
        return wheelToArrowKeys(receiver, event);
    };
    grid->setCurrentIndex(cell(0, Number));
    auto wheel = [this](int delta) {
        // The point stays on row 0 for each turn, although the current row moves on; the row to
        // move from is the current one, not the one under the mouse.
        const QPoint at = grid->visualRect(cell(0, Number)).center();
        // The pixel delta is left empty and only the angle is given; 120 is one notch of a usual
        // wheel, and a negative value turns towards the user.
        QWheelEvent e(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers at once and passes through the application's event filters, so the
        // event can live on the stack and the row be checked straight after.
        QCoreApplication::sendEvent(grid->viewport(), &e);
    };
    // One notch moves one row: two down go from row 0 to 1 and 2, one up goes back to 1.
    wheel(-120);
    EXPECT_EQ(query.currentRow(), 1);
    wheel(-120);
    EXPECT_EQ(query.currentRow(), 2);
    wheel(120);
    EXPECT_EQ(query.currentRow(), 1);
}

// Text columns reach the grid as stored, the others through their field; either way a cell
// shows the field's display text: a text handler, a date, the row being edited, an empty cell.
TEST_F(GridForm, CellsShowTheirFieldsDisplayText)
{
    // The handler replaces the stored "y" or "n" by "Da" or "Ne" for display only; asString()
    // still gives the stored letter.
    query.fieldByName("our").onGetText = [](dataset::Field &f, std::string &text, bool) {
        text = f.asString() == "y" ? "Da" : "Ne";
    };
    query.moveTo(1);
    query.edit();
    query.fieldByName("registrationnumber").setString("Č-200");
    // The date is typed without leading zeros and shown with them, as 05.03.2024, so the cell gets
    // the field's formatted text and not the typed one.
    query.fieldByName("registrationdate").setText("5.3.2024");
    // Row 1 has not been posted, so these cells must show the values being edited, while row 0
    // still shows its own.
    EXPECT_EQ(shown(1, Number), QStringLiteral("Č-200"));
    EXPECT_EQ(shown(1, Date), QStringLiteral("05.03.2024"));
    EXPECT_EQ(shown(1, Our), QStringLiteral("Ne"));
    EXPECT_EQ(shown(0, Our), QStringLiteral("Da"));
    EXPECT_EQ(shown(0, Date), QString());
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            // Grid columns and dataset fields are numbered separately, so the column is translated
            // to its field's index before displayTextAt() is asked.
            const int field = grid->columnField(column)->index();
            EXPECT_EQ(shown(row, column), QString::fromStdString(query.displayTextAt(row, field)))
                << "row " << row << ", column " << column;
        }
    }
    // Cancelling discards the edit, and the cell must return to the stored text without the grid
    // being told.
    query.cancel();
    EXPECT_EQ(shown(1, Number), QStringLiteral("200-BB"));
}

namespace {

// The areas of the vehicles, in the order the grid shows them.
std::vector<std::string> areas(const dataset::Query &q)
{
    std::vector<std::string> shown;
    const int area = q.fieldByName("registrationarea").index();
    for (int row = 0; row < q.recordCount(); ++row)
        shown.push_back(q.valueAt(row, area).asText());
    return shown;
}

// A click in the middle of a column's title.
void clickTitle(TDBGrid &grid, int column)
{
    QHeaderView *top = grid.horizontalHeader();
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(column) + top->sectionSize(column) / 2,
                             top->height() / 2));
}

} // namespace

// A click on a title sorts by its column, the next one the other way, the third back to the order
// the rows had before the first; the title shows which. Ties keep that order. The current row
// stays current and a click moves no row. An order that someone else sets takes the title's away
// and is the one the titles go back to from then on.
TEST_F(GridForm, TitleClicksSortUpThenDownThenBackToTheOrderBefore)
{
    grid->setTitleSort(true);
    query.setSortedFields("registrationnumber DESC");
    ASSERT_EQ(areas(query), (std::vector<std::string>{"NI", "NS", "BG"}));
    query.moveTo(1); // NS
    QHeaderView *top = grid->horizontalHeader();
    EXPECT_FALSE(top->isSortIndicatorShown());

    const struct {
        const char *sorted;
        std::vector<std::string> shown;
        bool indicator;
        Qt::SortOrder order;
    } clicks[] = {
        {"registrationarea ASC, registrationnumber DESC",
         {"BG", "NI", "NS"},
         true,
         Qt::AscendingOrder},
        {"registrationarea DESC, registrationnumber DESC",
         {"NS", "NI", "BG"},
         true,
         Qt::DescendingOrder},
        {"registrationnumber DESC", {"NI", "NS", "BG"}, false, Qt::AscendingOrder},
        {"registrationarea ASC, registrationnumber DESC",
         {"BG", "NI", "NS"},
         true,
         Qt::AscendingOrder},
    };
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.sorted);
        clickTitle(*grid, Area);
        EXPECT_EQ(query.sortedFields(), click.sorted);
        EXPECT_EQ(areas(query), click.shown);
        EXPECT_EQ(top->isSortIndicatorShown(), click.indicator);
        if (click.indicator) {
            EXPECT_EQ(top->sortIndicatorSection(), Area);
            EXPECT_EQ(top->sortIndicatorOrder(), click.order);
        }
        EXPECT_EQ(query.fieldByName("registrationarea").asString(), "NS") << "still current";
        EXPECT_EQ(grid->currentIndex().row(), query.currentRow());
    }

    // Another column starts again from its own ascending order, after the same order before.
    clickTitle(*grid, Number);
    EXPECT_EQ(query.sortedFields(), "registrationnumber ASC");
    EXPECT_EQ(top->sortIndicatorSection(), Number);
    // The order set from outside (a new search) is the one the titles go back to from now on.
    query.setSortedFields("our DESC, vehicleid");
    EXPECT_FALSE(top->isSortIndicatorShown());
    clickTitle(*grid, Area);
    EXPECT_EQ(query.sortedFields(), "registrationarea ASC, our DESC, vehicleid");
    // A reopened dataset keeps its order, and the title with it.
    query.close();
    query.open();
    EXPECT_EQ(areas(query), (std::vector<std::string>{"BG", "NI", "NS"}));
    EXPECT_TRUE(top->isSortIndicatorShown());
    EXPECT_EQ(top->sortIndicatorSection(), Area);
}

// A width the user gives a column holds through a reopen of the dataset; a double click on the
// border at the right of a title fits the column to what it shows, which holds as well.
TEST_F(GridForm, TheUsersWidthsHoldThroughAReopenAndABordersDoubleClickFitsTheColumn)
{
    QHeaderView *top = grid->horizontalHeader();
    top->resizeSection(Area, 140);
    EXPECT_EQ(grid->column(Area).width, 140);
    query.close();
    query.open();
    EXPECT_EQ(grid->columnWidth(Area), 140);
    EXPECT_EQ(grid->columnWidth(Number), 100);

    std::vector<GridCoord> clicked;
    grid->onDblClick = [&](GridCoord at) { clicked.push_back(at); };
    const QPoint border(top->sectionViewportPosition(Area) + top->sectionSize(Area) - 1,
                        top->height() / 2);
    QTest::mouseDClick(top->viewport(), Qt::LeftButton, {}, border);
    const int fitted = grid->columnWidth(Area);
    EXPECT_LT(fitted, 140);
    EXPECT_GE(fitted, grid->fontMetrics().horizontalAdvance(QStringLiteral("Područje")))
        << "the title fits";
    grid->resizeColumnToContents(Area);
    EXPECT_EQ(grid->columnWidth(Area), fitted) << "fitted to the contents";
    query.close();
    query.open();
    EXPECT_EQ(grid->columnWidth(Area), fitted);
    EXPECT_EQ(clicked, (std::vector<GridCoord>{{Area, 0}})) << "still a double click on the titles";
}
