/*
 * Builds the database, the scripted console and the data module that the errand editor's cases run
 * on, and drives the real editor with simulated clicks and keys. setUpDatabase comes first: it
 * takes over the connection and fills the globals GlobalConsole and TransportDM, through which
 * errands(), items() and products() reach the datasets. A case then puts a row in the errand
 * dataset with openErrand or appendErrand, and runEditor shows the form and hands it to the case's
 * script. scalar and stored query the connection itself, so they check what the database holds,
 * not what a dataset still has in memory.
 */
#include "EditorTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "data/TransportDMUnit.h"
#include "dataset/Statement.h"
#include "host/ModalForm.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "shell/TransportRegistration.h"
#include "widgets/DBNavigator.h"

namespace editor_tests {

using transport::TransportDM;

// These references point into the current data module, so they are valid only between
// setUpDatabase and TearDown.
dataset::Query &errands() { return TransportDM->TransportErrandZQ; }
dataset::Query &items() { return TransportDM->TransportErrandItemZQ; }
dataset::Query &products() { return TransportDM->TransportErrandProductZQ; }

bool EditorFixture::setUpDatabase(dataset::Dialect dialect, bool demoData)
{
    return setUpDatabase(testing_support::freshDatabase(dialect), demoData);
}

bool EditorFixture::setUpDatabase(std::unique_ptr<dataset::Connection> connection, bool demoData)
{
    db = std::move(connection);
    // Leaves before the globals are touched. TearDown still runs for a skipped case.
    if (!db)
        return false;
    korvel::createConsoleSchema(*db);
    if (demoData) {
        korvel::installDemoData(*db);
    } else {
        // Both errands are dated on the day of the run, while the route times below are fixed, so
        // a case can compare those with constants.
        const std::string today = dataset::toIsoDate(dataset::today());
        // Errand 1 has products worth 2 x 10.5 + 1 x 3 = 24 and one route item of 4 h 30 min;
        // errand 2 has neither.
        testing_support::executeScript(*db, R"(
INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić');
INSERT INTO user (userid, username, firstname, lastname) VALUES (7, 'milica', 'Milica', 'Šević');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (1, 'y', 'BG', '123-AB', 'Zoran Đukić', 'Volvo', 1, 1, 1);
INSERT INTO product (productid, name, price) VALUES (1, 'Cement', 10.5), (2, 'Pesak', 3), (3, 'Šljunak', 4.25);
INSERT INTO transporterrand (transporterrandid, number, transporterranddate, userid, transportrelation, status, employeeid, vehicleid)
  VALUES (1, 'PN-1', ')" + today + R"(', 7, 'Beograd - Beč', 'a', 1, 1),
         (2, 'PN-2', ')" + today + R"(', 7, 'Niš - Sofija', 'a', 1, 1);
INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, transporterrandid)
  VALUES (1000, 'Beograd', '2024-03-05 08:00:00', '2024-03-05 12:30:00', 1);
INSERT INTO transporterrandproduct (transporterrandid, productid, quantity, price, sort)
  VALUES (1, 1, 2, 10.5, 1), (1, 2, 1, 3, 2);
)");
    }
    console = new testing_support::FakeConsole;
    // The console only borrows the connection, which db owns. User 7 is the one inserted by the
    // script above, who also signs both errands.
    console->security().connection = db.get();
    console->security().signedInUser = korvel::TUserDesc{7, "Milica", "Šević"};
    transport::GlobalConsole = console;
    TransportDM = new transport::TTransportDM;
    TransportDM->SetZConnection(db.get());
    TransportDM->LoadOptions();
    return true;
}

void EditorFixture::TearDown()
{
    // The fixture's members, db among them, are destroyed after TearDown, so the module goes while
    // its connection still exists.
    delete TransportDM;
    TransportDM = nullptr;
    transport::GlobalConsole = nullptr;
}

void EditorFixture::openErrand(std::int64_t id)
{
    dataset::Query &q = errands();
    q.close();
    q.setSql(transport::TTransportDM::TransportErrandSQL("WHERE te.transporterrandid = " +
                                                         std::to_string(id)));
    q.open();
}

void EditorFixture::appendErrand()
{
    dataset::Query &q = errands();
    // An open dataset is left as it is, so rows loaded by openErrand stay and the new one joins
    // them. Nothing is posted here.
    if (!q.active())
        q.open(); // the query at rest: empty
    q.append();
}

void EditorFixture::fillRequired()
{
    // Expects a row already being edited, as appendErrand leaves it. The ids and texts repeat the
    // employee and the vehicle of the small script in setUpDatabase.
    dataset::Query &q = errands();
    q.fieldByName("employeeid").setInteger(1);
    q.fieldByName("driver").setString("Zoran Đukić");
    q.fieldByName("vehicleid").setInteger(1);
    q.fieldByName("vehicle").setString("BG 123-AB");
    q.fieldByName("transportrelation").setString("Niš - Skoplje");
}

int EditorFixture::runEditor(const std::function<void(Form &)> &script)
{
    // QPointer turns null when the form is deleted, which makes the checks on form below possible
    // after it has closed.
    QPointer<Form> form = new Form;
    bool ran = false;
    // A zero timer waits for an event loop, so the script starts inside the loop that
    // ShowModalForm runs.
    QTimer::singleShot(0, form, [&] {
        // An exception must not pass through Qt's event loop. A control or action that is not
        // found throws, and ends up here as a test failure.
        try {
            script(*form);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the script stopped: " << e.what();
        }
        ran = true;
        if (form && form->isVisible()) {
            ADD_FAILURE() << "the script left the editor open";
            // Without this the modal loop would never end and the run would hang. The qualified
            // call goes past any override of done in the form.
            form->QDialog::done(QDialog::Rejected);
        }
    });
    const int result = korvel::ShowModalForm(form);
    EXPECT_TRUE(ran);
    runIdle(); // the closed editor is freed on the next turn
    EXPECT_TRUE(form.isNull()) << "the editor was not freed after it closed";
    return result;
}

long long EditorFixture::scalar(const std::string &sql)
{
    auto cursor = db->query(sql);
    if (!cursor->next())
        throw std::runtime_error("no row: " + sql);
    return cursor->getInt(0);
}

std::string EditorFixture::stored(const std::string &sql)
{
    auto cursor = db->query(sql);
    if (!cursor->next())
        return "<no row>";
    // Keeps a null column apart from an empty text, which comes back as "".
    return cursor->isNull(0) ? "<null>" : std::string(cursor->getText(0));
}

widgets::TAction &action(Form &form, const char *name)
{
    widgets::TAction *found = form.ActionList.action(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("the editor has no action ") + name);
    return *found;
}

void click(QWidget &form, const char *button)
{
    runIdle(); // a user's click comes after the window went idle and updated its commands
    // The lookup filters by class too: a control of this name that is no QPushButton counts as not
    // found and throws.
    QTest::mouseClick(control<QPushButton>(form, button), Qt::LeftButton);
}

void typeInto(QWidget &form, const char *name, const QString &text)
{
    typeText(control(form, name), text);
}

void typeOver(QWidget &form, const char *name, const QString &text, const char *next)
{
    auto *edit = control<QLineEdit>(form, name);
    edit->setFocus();
    edit->selectAll();
    typeText(edit, text);
    control(form, next)->setFocus();
    runIdle();
}

QLineEdit *typeIntoCell(widgets::TDBGrid &grid, int row, int column, const QString &text)
{
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, column));
    // The first character goes to the grid, which opens the cell's editor with it; the rest goes
    // to that editor. For "12.5" the grid gets "1" and the editor "2.5".
    typeText(&grid, text.left(1));
    auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.currentIndex()));
    if (!editor)
        return nullptr;
    typeText(editor, text.mid(1));
    widget_tests::pressEnter(editor);
    QCoreApplication::processEvents();
    // Looked up again because the commit may have closed and deleted the editor used above.
    return qobject_cast<QLineEdit *>(grid.indexWidget(grid.currentIndex()));
}

void addItem(Form &form, std::int64_t counter, const char *place)
{
    auto *navigator = control<widgets::TDBNavigator>(form, "TransportErrandItemDBN");
    navigator->button(widgets::NavButton::Insert)->click();
    // The values go straight to the fields, between the navigator's insert and post. The route
    // lasts 3 h 15 min, so with the item of errand 1 the total is 7 h 45 min.
    dataset::Query &q = items();
    q.fieldByName("counterstatus").setInteger(counter);
    q.fieldByName("place").setString(place);
    q.fieldByName("starttime").setString("2024-03-05 08:00:00");
    q.fieldByName("endtime").setString("2024-03-05 11:15:00");
    navigator->button(widgets::NavButton::Post)->click();
}

void addProduct(Form &form, testing_support::FakeConsole &console, korvel::TProductDesc product)
{
    // The answer has to be in place before the click, since the chooser is asked while the click
    // is handled.
    console.product().chooser.answer = product;
    click(form, "AddProductButton");
}

} // namespace editor_tests
