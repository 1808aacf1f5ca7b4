#pragma once
// What the widget tests share: an event loop that really goes idle, typing of any letter, and
// a small vehicle table on SQLite with a data source over it.

#include <memory>
#include <string>

#include <QEventLoop>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "support/TestDatabases.h"

namespace widget_tests {

// Runs the event loop for a while; unlike processEvents it lets the dispatcher block.
inline void runIdle(int ms = 30)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// keyClicks refuses letters outside Latin-1 (č ć š đ ž); they go one by one.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Enter in a cell editor commits it on the next turn of the event loop.
inline void pressEnter(QWidget *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Shows a window and waits until it is active, so that focus changes happen as for a user.
inline void showActive(QWidget &window)
{
    window.resize(640, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

class VehicleTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(dataset::Dialect::SQLite);
        testing_support::executeScript(*db, R"(
CREATE TABLE vehicle (vehicleid INTEGER PRIMARY KEY AUTOINCREMENT, registrationarea VARCHAR(2),
  registrationnumber VARCHAR(10), our CHAR(1) DEFAULT 'y', note TEXT, registrationdate DATE);
INSERT INTO vehicle (registrationarea, registrationnumber, our) VALUES ('BG', '100-AA', 'y');
INSERT INTO vehicle (registrationarea, registrationnumber, our) VALUES ('NS', '200-BB', 'n');
INSERT INTO vehicle (registrationarea, registrationnumber, our) VALUES ('NI', '300-CC', 'y');
)");
        query.setConnection(db.get());
        query.setSql({"SELECT * FROM vehicle ORDER BY vehicleid"});
        using dataset::FieldType;
        query.addField({"vehicleid", FieldType::Integer32, 0, "Id"});
        query.addField({"registrationarea", FieldType::String, 2, "Područje"});
        query.addField({"registrationnumber", FieldType::String, 10, "Broj"});
        query.addField({"our", FieldType::String, 1, "Naše"});
        query.addField({"note", FieldType::Memo, 0, "Napomena"});
        query.addField({"registrationdate", FieldType::Date, 0, "Datum registracije"});
        query.open();
        source.setDataSet(&query);
    }

    // A column of a stored row, read back from the database; "<null>" for null.
    std::string stored(int vehicleId, const std::string &column)
    {
        const dataset::Value id[] = {dataset::Value(vehicleId)};
        auto cursor = db->query("SELECT " + column + " FROM vehicle WHERE vehicleid = ?", id);
        if (!cursor->next())
            return "<no row>";
        return cursor->isNull(0) ? "<null>" : std::string(cursor->getText(0));
    }

    int storedCount()
    {
        auto cursor = db->query("SELECT COUNT(*) FROM vehicle");
        cursor->next();
        return static_cast<int>(cursor->getInt(0));
    }

    std::unique_ptr<dataset::Connection> db;
    dataset::Query query;
    dataset::DataSource source;
};

} // namespace widget_tests
