#pragma once
// What the errand editor tests share: the console's schema with a few parties, products and one
// saved errand on the engine of the case, the data module over it, the scripted console and
// its dialogs, and a way to run the real editor inside its modal loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "dataset/Connection.h"
#include "dataset/Query.h"
#include "editor/TransportErrandDetailUnit.h"
#include "host/Interface.h"
#include "support/FakeConsole.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/Actions.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WidgetTestSupport.h"

namespace editor_tests {

using Form = transport::TTransportErrandDetailForm;
using widget_tests::runIdle;
using widget_tests::typeText;

// The saved errand of every case: active, number "PN-1", today's date, one route item and the
// products 1 ("Cement", sort 1) and 2 ("Pesak", sort 2). Another errand holds "PN-2".
inline constexpr std::int64_t kSavedErrand = 1;

class EditorFixture : public ::testing::Test {
protected:
    // A database of that engine; false when the engine is not configured (the case skips).
    bool setUpDatabase(dataset::Dialect dialect, bool demoData = false);
    // The same on a connection to an empty database of the case's own making (on the servers of
    // the case); false for none.
    bool setUpDatabase(std::unique_ptr<dataset::Connection> connection, bool demoData = false);
    void TearDown() override;

    // The errand with that key as the only row of the errand dataset, as opening by id loads it.
    void openErrand(std::int64_t id);
    // A new errand row at the end of the errand dataset, as the list's Add makes it.
    void appendErrand();
    // Fills what the header's pickers give a new errand (driver and vehicle) and a relation.
    void fillRequired();

    // Shows a new editor modally and runs the script inside its modal loop; the script is
    // expected to close the window. Answers the editor's result.
    int runEditor(const std::function<void(Form &)> &script);

    long long scalar(const std::string &sql);
    // A column of a stored row as text; "<null>" for null, "<no row>" when there is none.
    std::string stored(const std::string &sql);

    std::unique_ptr<dataset::Connection> db;
    korvel::IRef<testing_support::FakeConsole> console;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
};

// The case runs once per engine.
class EditorTest : public EditorFixture, public ::testing::WithParamInterface<dataset::Dialect> {
protected:
    void SetUp() override
    {
        if (!setUpDatabase(GetParam()))
            GTEST_SKIP() << "no MariaDB server configured";
        if (const char *rows = moreRows(); *rows != '\0')
            testing_support::executeScript(*db, rows);
    }
    // Statements that a suite runs after the common rows are in place.
    virtual const char *moreRows() const { return ""; }
};

// The data module's datasets, as the editor edits them.
dataset::Query &errands();
dataset::Query &items();
dataset::Query &products();

// A control of the form by its name; the case fails at once when there is none.
template <class T = QWidget>
T *control(QWidget &form, const char *name)
{
    T *found = form.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("the editor has no control ") + name);
    return found;
}

widgets::TAction &action(Form &form, const char *name);
// Clicks a button once the window has been idle, as a user's click comes.
void click(QWidget &form, const char *button);
// Types into a control; the text reaches its field when the row is posted.
void typeInto(QWidget &form, const char *control, const QString &text);
// Types into an edit over what it held, then moves the focus on to `next` as a user does; the
// field takes the text (or refuses it) as the edit is left.
void typeOver(QWidget &form, const char *edit, const QString &text, const char *next);
// A cell of a grid of the editor: selected, typed into over what it held, and committed with
// Enter. Answers the cell's editor when it is open again afterwards (the text was refused).
QLineEdit *typeIntoCell(widgets::TDBGrid &grid, int row, int column, const QString &text);
// The navigator's insert, then the item's values, then its post button.
void addItem(Form &form, std::int64_t counter, const char *place);
// "Dodaj" with the product module's chooser answering the product (which saves the errand first).
void addProduct(Form &form, testing_support::FakeConsole &console, korvel::TProductDesc product);

} // namespace editor_tests
