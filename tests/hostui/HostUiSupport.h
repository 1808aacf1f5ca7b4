#pragma once
// What the user-interface base tests share: the console's schema with its demo data on
// SQLite, the errand query over it, and an event loop that really goes idle.

#include <memory>
#include <string>

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "support/TestDatabases.h"

namespace hostui_tests {

// Runs the event loop for a while; unlike processEvents it lets the dispatcher block, so the
// actions' idle updates run.
inline void runIdle(int ms = 30)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class DemoErrands : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(dataset::Dialect::SQLite);
        korvel::createConsoleSchema(*db);
        korvel::installDemoData(*db);
        errands.setConnection(db.get());
        errands.setSql({transport::TTransportDM::TransportErrandSQLText("")});
        source.setDataSet(&errands);
    }

    long long scalar(const std::string &sql)
    {
        auto cursor = db->query(sql);
        cursor->next();
        return cursor->getInt(0);
    }

    std::unique_ptr<dataset::Connection> db;
    dataset::Query errands;
    dataset::DataSource source;
};

} // namespace hostui_tests
