// The errand list: its columns and commands, Add through the editor to the saved row, Edit and
// Delete on a closed or empty list, deleting with the console's confirmation and the errand's
// items and products going with it, the question that names the invoices copied from it, the
// closed errand's warning, the double click's hit test and the shortcuts.

#include <QCursor>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "RegisterTestSupport.h"
#include "editor/TransportErrandDetailUnit.h"
#include "host/CommonResourceString.h"
#include "options/TransportOptionsUnit.h"
#include "register/TransportNavigatorUnit.h"
#include "register/TransportViewerUnit.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/Actions.h"
#include "widgets/DBGrid.h"
#include "widgets/ValueListEditor.h"

namespace register_tests {
namespace {

using Frame = transport::TTransportViewerForm;
using widgets::MsgResult;
using widgets::MsgType;

// Every TEST_P below runs once per database dialect, as the instantiation at the end sets out. The
// helpers work on the dataset behind errands(), which the list, the search form and the editor
// also use, so moving its cursor or reopening it changes what the frame's commands act on.
class ViewerTest : public RegisterTest {
protected:
    // The list shown and active, as on the tab, with its commands enabled.
    void show(Frame &frame)
    {
        frame.EnableCommands();
        frame.resize(900, 400);
        frame.show();
        frame.activateWindow();
        // A fatal assertion in a helper returns only from that helper, which is also why these
        // helpers return void. The calling test then carries on with its next line.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    // The list holding every errand, newest first, as a search leaves it.
    void searchAll()
    {
        // No criteria are filled in, so the click finds everything. The form is gone when the
        // helper returns, but the result stays, because it is held by the dataset that errands()
        // gives.
        transport::TTransportNavigatorForm search;
        search.FindButton->click();
    }
    // Makes the errand with that id the current row.
    void select(std::int64_t id)
    {
        // The delete command takes the current row, so this decides which errand a following
        // execute() is about.
        ASSERT_TRUE(errands().locate("transporterrandid", dataset::Value(id)));
    }
};

TEST_P(ViewerTest, ColumnsCommandsToolbarAndMenuAreThoseOfTheList)
{
    Frame frame;
    // The order counts: entry c is compared with the grid's column c, both for the title and for
    // the width.
    const std::pair<const char *, int> columns[] = {
        {"Broj", 60},   {"Datum", -1},  {"Status", 72},   {"Relacija prevoza", 140},
        {"Vozilo", 80}, {"Vozač", 100}, {"Partner", 100}, {"Transporter", 100}};
    // Fatal, because the loop below indexes both the table and the grid up to column 7.
    ASSERT_EQ(frame.DBG->columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(frame.DBG->model()->headerData(c, Qt::Horizontal).toString().toStdString(),
                  columns[c].first)
            << "before any search, too";
        EXPECT_EQ(frame.DBG->column(c).width, columns[c].second);
    }
    struct Command {
        widgets::TAction *action;
        const char *name, *caption;
        int image;
        QKeySequence shortcut;
    };
    // The image numbers are positions in frame.ImageList. The highest used here is 6, which fits
    // the seven images asserted below.
    const Command commands[] = {
        {frame.TransportErrandAdd, "TransportErrandAdd", "Dodaj", 0,
         QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {frame.TransportErrandEdit, "TransportErrandEdit", "Uredi", 1,
         QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {frame.TransportErrandDelete, "TransportErrandDelete", "Izbriši", 2,
         QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {frame.TransportOptions, "TransportOptions", "Opcije", 5,
         QKeySequence(Qt::CTRL | Qt::Key_O)},
        {frame.ManageVehicle, "ManageVehicle", "Vozila", 6, QKeySequence(Qt::CTRL | Qt::Key_Z)},
    };
    for (const Command &c : commands) {
        // Looking an action up by its name must give the very object the frame's member points to,
        // not just one with equal properties.
        EXPECT_EQ(frame.ActionList.action(QString::fromLatin1(c.name)), c.action);
        EXPECT_EQ(c.action->caption().toStdString(), c.caption);
        EXPECT_EQ(c.action->imageIndex(), c.image);
        EXPECT_EQ(c.action->shortcut(), c.shortcut);
    }
    ASSERT_EQ(frame.ImageList.size(), 7);
    for (const QIcon &image : frame.ImageList) {
        // Sharp at twice the pixel density: a picture of its own at 32 pixels.
        EXPECT_EQ(image.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
        // A pixmap of the right size could still be fully transparent, so the pixels that aren't
        // are counted. Of the 32 x 32 = 1024 pixels at least 33 must have some opacity.
        const QImage drawn = image.pixmap(QSize(16, 16), 2.0).toImage();
        int painted = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                painted += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(painted, 32) << "the picture draws";
    }

    // Flattens a toolbar or menu to its texts, with "-" for a separator, so that contents, order
    // and grouping are checked in one comparison.
    const auto texts = [](const QList<QAction *> &actions) {
        std::vector<std::string> out;
        for (QAction *a : actions)
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    };
    EXPECT_EQ(texts(frame.ActionTB->actions()),
              (std::vector<std::string>{"Kolone", "-", "Dodaj", "Uredi", "Izbriši", "-", "Vozila",
                                        "-", "Opcije"}));
    // The commands and their grouping match the toolbar's; only "Kolone" moves, from the first
    // place there to the last place here.
    EXPECT_EQ(texts(frame.PopupMenu.actions()),
              (std::vector<std::string>{"Dodaj", "Uredi", "Izbriši", "-", "Vozila", "-", "Opcije",
                                        "-", "Kolone"}));
}

TEST_P(ViewerTest, EditAndDeleteDoNothingOnAClosedOrEmptyList)
{
    Frame frame;
    // This script is meant never to run: any modal window it meets is a failure, reported with the
    // class name.
    ModalScript noWindow(
        [](QWidget &window) { ADD_FAILURE() << "opened " << window.metaObject()->className(); });
    // The commands come before the search in the loop body. Pass 0 therefore runs them on the
    // closed list, and the search that ends it leaves an open list without rows for pass 1.
    for (int pass = 0; pass < 2; ++pass) {
        // First never opened, then open on a search that found nothing.
        EXPECT_TRUE(frame.TransportErrandEdit->execute());
        EXPECT_TRUE(frame.TransportErrandDelete->execute());
        transport::TTransportNavigatorForm search;
        search.SearchVLE->setValues(QStringLiteral("number"), QStringLiteral("nema"));
        search.FindButton->click();
        ASSERT_TRUE(errands().active());
    }
    // Runs what may still be pending before the checks, so that a window opened late would count
    // as well.
    runIdle();
    EXPECT_FALSE(noWindow.ran());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 5);
}

TEST_P(ViewerTest, DeletingAsksTheConsoleAndTakesTheItemsAndProductsAlong)
{
    Frame frame;
    searchAll();
    select(1);
    // The answer has to be set before execute(), because the question is asked and answered inside
    // that call.
    dialogs.answer(MsgResult::No);
    frame.TransportErrandDelete->execute();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Confirmation);
    EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_DELETE_PROMT);
    EXPECT_EQ(listed(), kNewestFirst) << "No keeps the errand";

    // Errand 1 needs no second select(): after No it is still the current row.
    dialogs.answer(MsgResult::Yes);
    frame.TransportErrandDelete->execute();
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 5, 2, 3}));
    // The counts go to the tables themselves, since a row missing from the list alone would not
    // prove that it was deleted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 1"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = 1"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem"), 1)
        << "another errand's items stay";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrandproduct"), 1);
}

// An errand copied into invoices (document type "R") is deleted only after a question that names
// them and says they lose their errand, No its default; the invoices themselves stay.
TEST_P(ViewerTest, DeletingAnErrandCopiedIntoInvoicesNamesThemAndNoIsTheDefault)
{
    // Errand 1 gets two "R" documents and one "P", errand 3 a single "R". The "P" number must not
    // turn up in the question, and the blank at the end of "R-2024-0007 " must be gone before the
    // comma that follows it there.
    db->execute("INSERT INTO document (documenttype, number, transporterrandid) VALUES "
                "('R', 'R-2024-0007 ', 1), ('P', 'P-2024-0001', 1), ('R', 'R-2024-0009', 1), "
                "('R', 'R-2024-0008', 3)");
    // One invoice takes the singular wording, two take the plural with the numbers joined by a
    // comma. Each case deletes its errand at the end, so each needs an errand of its own.
    const struct {
        std::int64_t errand;
        const char *question;
    } cases[] = {
        {3, "Putni nalog je kopiran u račun R-2024-0008. Ako ga obrišete, taj račun ostaje bez "
            "svog putnog naloga.\n\nDa li ste sigurni da želite da obrišete putni nalog?"},
        {1, "Putni nalog je kopiran u račune R-2024-0007, R-2024-0009. Ako ga obrišete, ti "
            "računi ostaju bez svog putnog naloga.\n\nDa li ste sigurni da želite da obrišete "
            "putni nalog?"},
    };
    Frame frame;
    searchAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.errand);
        // The previous case leaves two questions behind, one for No and one for Yes. Without
        // clearing, shown[0] would be the wrong errand's question.
        dialogs.shown.clear();
        select(c.errand);
        dialogs.answer(MsgResult::No);
        frame.TransportErrandDelete->execute();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Confirmation);
        EXPECT_EQ(dialogs.shown[0].text, c.question);
        EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = " +
                         std::to_string(c.errand)),
                  1);

        dialogs.answer(MsgResult::Yes);
        frame.TransportErrandDelete->execute();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = " +
                         std::to_string(c.errand)),
                  0);
    }
    // All four documents pointed to errand 1 or 3, both deleted by now, so this shows that none
    // went along with its errand.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM document"), 4);
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(ViewerTest, AClosedErrandIsNotDeletedAndOtherStatusesAre)
{
    Frame frame;
    // Changed before the search, so that the rows the list loads already carry the new status.
    db->execute("UPDATE transporterrand SET status = 'Z' WHERE transporterrandid = 3");
    searchAll();
    select(2); // "z"
    dialogs.answer(MsgResult::OK);
    frame.TransportErrandDelete->execute();
    // Exactly one message: the warning takes the place of the confirmation and is not followed by
    // it.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Warning);
    EXPECT_EQ(dialogs.shown[0].text, "Ne možete izbrisati zatvoreni putni nalog.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 2"), 1);

    select(3); // "Z" is no closed errand
    dialogs.answer(MsgResult::Yes);
    frame.TransportErrandDelete->execute();
    // The messages were not cleared in between, so the two are the earlier warning and this
    // errand's confirmation.
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 3"), 0);
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_P(ViewerTest, AddOnANeverOpenedListOpensTheEditorAndTheSavedErrandIsListedAlone)
{
    Frame frame;
    show(frame);
    ASSERT_FALSE(errands().active());
    std::string number;
    // Set up before execute(), since the editor is modal and the script has to act while that call
    // is still running. It captures by reference, which lets it hand the number out to the checks
    // below.
    ModalScript edit([&](QWidget &window) {
        // A cast to a reference throws std::bad_cast if some other window opens, so the script
        // cannot go on with the wrong form.
        auto &editor = dynamic_cast<transport::TTransportErrandDetailForm &>(window);
        dataset::Query &q = errands();
        EXPECT_EQ(q.state(), dataset::DataSetState::Insert);
        EXPECT_EQ(q.fieldByName("status").asString(), "a");
        // What the pickers give a new errand, and a relation.
        q.fieldByName("employeeid").setInteger(2);
        q.fieldByName("driver").setString("Petar Petrović");
        q.fieldByName("vehicleid").setInteger(2);
        q.fieldByName("vehicle").setString("NS 456-CD");
        q.fieldByName("transportrelation").setString("Novi Sad - Zrenjanin");
        // Read before OK is clicked and compared afterwards, so the test doesn't depend on how the
        // number is made up.
        number = q.fieldByName("number").asString();
        editor.OKButton->click();
    });
    frame.TransportErrandAdd->execute();
    ASSERT_TRUE(edit.ran());
    EXPECT_EQ(edit.windowClass(), "transport::TTransportErrandDetailForm");
    runIdle();
    EXPECT_FALSE(number.empty());
    // The list was never searched, so it holds just the new errand, while the table has the five
    // from before plus this one, six in all.
    ASSERT_EQ(errands().recordCount(), 1);
    EXPECT_EQ(errands().fieldByName("number").asString(), number);
    EXPECT_EQ(frame.DBG->model()->index(0, 0).data().toString().toStdString(), number);
    // Column 2 is "Status": the stored "a" is shown as a word.
    EXPECT_EQ(frame.DBG->model()->index(0, 2).data().toString(), QStringLiteral("Aktivan"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 6);
}

TEST_P(ViewerTest, ADoubleClickEditsExceptOnTheTitleRow)
{
    Frame frame;
    searchAll();
    show(frame);
    const QHeaderView *header = frame.DBG->horizontalHeader();
    // visualRect() answers in the viewport's coordinates, so points taken from it are mapped to
    // the grid below. The header's geometry() is relative to the grid already.
    const QRect firstRow = frame.DBG->visualRect(frame.DBG->model()->index(0, 1));
    struct Spot {
        const char *where;
        QPoint at; // in the grid's coordinates
        bool edits;
    };
    const Spot spots[] = {
        {"title row", header->geometry().center(), false},
        {"data row", frame.DBG->viewport()->mapTo(frame.DBG, firstRow.center()), true},
        {"empty area below the rows",
         frame.DBG->viewport()->mapTo(
             frame.DBG, QPoint(firstRow.center().x(), frame.DBG->viewport()->height() - 5)),
         true},
    };
    for (const Spot &spot : spots) {
        // The handler is called directly, so no mouse event moves the pointer. Placing it here
        // keeps it on the same spot that mouseCoord() is given.
        QCursor::setPos(frame.DBG->mapToGlobal(spot.at));
        // A fresh script for each spot, so ran() speaks of this double click alone. Rejecting
        // closes the editor without saving.
        ModalScript close([](QWidget &window) { dynamic_cast<QDialog &>(window).reject(); });
        frame.DBG->onDblClick(frame.DBG->mouseCoord(spot.at));
        runIdle();
        EXPECT_EQ(close.ran(), spot.edits) << spot.where;
        if (close.ran()) {
            EXPECT_EQ(close.windowClass(), "transport::TTransportErrandDetailForm") << spot.where;
        }
    }
}

TEST_P(ViewerTest, TheShortcutsRunTheirCommands)
{
    Frame frame;
    searchAll();
    show(frame);
    frame.DBG->setFocus();
    struct Press {
        int key;
        const char *window; // the modal window the command opens; empty for the confirmation
        Qt::KeyboardModifiers more = Qt::NoModifier;
    };
    // Each key is pressed together with Ctrl. None of the presses may change the data, as the
    // count at the end checks.
    const Press presses[] = {
        {Qt::Key_Return, "transport::TTransportErrandDetailForm"},
        // The keypad's Enter is Enter too.
        {Qt::Key_Enter, "transport::TTransportErrandDetailForm", Qt::KeypadModifier},
        {Qt::Key_Insert, "transport::TTransportErrandDetailForm"},
        {Qt::Key_O, "transport::TTransportOptionsForm"},
        {Qt::Key_Z, "transport::TVehicleForm"},
        {Qt::Key_Delete, ""},
    };
    for (const Press &press : presses) {
        // Closing a new errand's editor asks whether to save it: No.
        ModalScript close([](QWidget &window) { dynamic_cast<QDialog &>(window).reject(); });
        dialogs.shown.clear();
        // One answer serves both questions that can come up: saving the new errand after
        // Ctrl+Insert, and the confirmation after Ctrl+Delete.
        dialogs.answer(MsgResult::No);
        QTest::keyClick(frame.DBG, static_cast<Qt::Key>(press.key),
                        Qt::ControlModifier | press.more);
        runIdle();
        if (*press.window != '\0') {
            EXPECT_TRUE(close.ran())
                << press.window << (dialogs.shown.empty() ? "" : dialogs.shown[0].text);
            EXPECT_EQ(close.windowClass(), press.window);
        } else {
            EXPECT_FALSE(close.ran());
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_DELETE_PROMT);
        }
        // Qt matches shortcuts against the active window, and a closed modal window may leave the
        // frame inactive. Without this the next key press could go unnoticed.
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        frame.DBG->setFocus();
    }
    // Still the five errands: the one started with Ctrl+Insert was not saved, and the deletion was
    // answered with No.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 5);
}

// Without an instantiation the TEST_P bodies would not run at all. dialectName supplies the suffix
// that tells the engines apart in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, ViewerTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace register_tests
