#pragma once
// What the errand register tests share: the console's schema with a few parties, vehicles and
// five errands on the engine of the case, the data module over it, the scripted console and its
// dialogs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Connection.h"
#include "host/Interface.h"
#include "support/FakeConsole.h"
#include "support/ModalScript.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/MessageDialogs.h"

namespace register_tests {

using testing_support::ModalScript;
using testing_support::runIdle;

// The errands of every case, by id (number, date, dispatcher, status, driver, vehicle, partner,
// first transporter):
//   1 "0105/24"  2024-03-05  Milica Šević     a  Zoran Đukić    BG 123-AB  Kod O'Brajena  Prevoz
//   Sava 2 "0501/24"  2024-03-05  Jovan Jovanović  z  Petar Petrović NS 456-CD  Prevoz Sava    Alfa
//   Trans 3 "05-A"     2024-03-04  Milica Šević     a  Zoran Đukić    NS 456-CD  Alfa Trans     -
//   4 "1205/24"  2024-03-06  Jovan Jovanović  a  -              -          -              -
//   5 "0502/24"  2024-03-05  Milica Šević     a  Zoran Đukić    BG 123-AB  Kod O'Brajena  -
// Errand 1 has two route items and one product; errand 2 one of each.
inline const std::vector<std::int64_t> kNewestFirst = {4, 5, 2, 1, 3};

class RegisterFixture : public ::testing::Test {
protected:
    // A database of that engine; false when the engine is not configured (the case skips).
    bool setUpDatabase(dataset::Dialect dialect);
    void TearDown() override;

    long long scalar(const std::string &sql);
    // The ids of the errand dataset's rows, in its order.
    std::vector<std::int64_t> listed();

    std::unique_ptr<dataset::Connection> db;
    korvel::IRef<testing_support::FakeConsole> console;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
};

// The case runs once per engine.
class RegisterTest : public RegisterFixture,
                     public ::testing::WithParamInterface<dataset::Dialect> {
protected:
    void SetUp() override
    {
        if (!setUpDatabase(GetParam()))
            GTEST_SKIP() << "no MariaDB server configured";
    }
};

dataset::Query &errands();

} // namespace register_tests
