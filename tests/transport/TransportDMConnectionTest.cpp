// The data module's lookups before the console has handed it a connection: each one ends with
// the console's error about the missing connection instead of bringing the process down.

#include <gtest/gtest.h>

#include <functional>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"

using namespace transport;

namespace {

struct Lookup {
    const char *name;
    std::function<void(TTransportDM &)> run;
};

void PrintTo(const Lookup &c, std::ostream *os) { *os << c.name; }

class TransportDMWithoutConnectionTest : public ::testing::TestWithParam<Lookup> {};

TEST_P(TransportDMWithoutConnectionTest, RaisesTheConsolesConnectionError)
{
    TTransportDM dm;
    dm.TranErrNumFmt = "{g}{g}{g}{g}/yy"; // a pattern with a counter, so the count is asked for
    try {
        GetParam().run(dm);
        FAIL() << "no error raised";
    } catch (const dataset::DatabaseError &e) {
        EXPECT_EQ(e.category(), dataset::ErrorCategory::Connection);
        EXPECT_STREQ(e.what(), "Veza sa bazom podataka nije otvorena.");
    }
}

const Lookup lookups[] = {
    {"GetTransportErrandNum", [](TTransportDM &dm) { dm.GetTransportErrandNum(dataset::today()); }},
    {"GetActiveVehicleTransportErrandID",
     [](TTransportDM &dm) { dm.GetActiveVehicleTransportErrandID(1); }},
};

INSTANTIATE_TEST_SUITE_P(Lookups, TransportDMWithoutConnectionTest, ::testing::ValuesIn(lookups),
                         [](const ::testing::TestParamInfo<Lookup> &lookup) {
                             return std::string(lookup.param.name);
                         });

} // namespace
