// kerbo's defaults for what the operator's connection string leaves unset;
// what the string sets stays as it is, in either of libpq's spellings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "store/postgres/connection.h"
#include "store/postgres/libpq_library.h"

namespace kerbo::store {
namespace {

using Parameters = std::map<std::string, std::string>;

// Each row pairs a connection string with the keywords to find in the result. The expected map is
// a subset, so a keyword that it leaves out is not checked for that row.
struct ParametersCase {
    const char* conninfo;
    Parameters expected;  // keyword -> value; each must be there
    // The wait over all hosts: the default of 5 seconds gives 5000, three hosts give 3 * 5000 =
    // 15000, and connect_timeout=0 gives 0. With connect_timeout=1 the keyword keeps its "1" while
    // the wait counts as 2000.
    int connectMilliseconds;
    bool setsStatementTimeout;
};

TEST(ConnectionParameters, DefaultsFillOnlyWhatTheStringLeavesUnset) {
    const LibpqLoad load = LoadLibpq();
    if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
    const ParametersCase cases[] = {
        {"host=db user=kerbo",
         {{"host", "db"},
          {"connect_timeout", "5"},
          {"keepalives", "1"},
          {"keepalives_idle", "10"},
          {"keepalives_interval", "5"},
          {"keepalives_count", "3"}},
         5000,
         false},
        {"host=db connect_timeout=30 keepalives=0",
         {{"connect_timeout", "30"}, {"keepalives", "0"}, {"keepalives_idle", "10"}},
         30000,
         false},
        {"postgresql://db/fleet?connect_timeout=1&keepalives_idle=60",
         {{"host", "db"}, {"dbname", "fleet"}, {"connect_timeout", "1"}, {"keepalives_idle", "60"}},
         2000,
         false},
        // libpq waits connect_timeout for each host in turn.
        {"host=a,b,c", {{"connect_timeout", "5"}}, 15000, false},
        {"host=db connect_timeout=0", {{"connect_timeout", "0"}}, 0, false},
        {"host=db options='-c statement_timeout=60s'",
         {{"options", "-c statement_timeout=60s"}},
         5000,
         true},
    };
    for (const ParametersCase& c : cases) {
        const std::optional<ConnectionParameters> parameters =
            ParametersOf(load.libpq->functions, c.conninfo);
        // Fatal on failure, because the lines below dereference the optional.
        ASSERT_TRUE(parameters.has_value()) << c.conninfo;
        Parameters got;
        for (std::size_t i = 0; i < parameters->keywords.size(); ++i) {
            // keywords and values are parallel lists. emplace reports a repeated keyword, which
            // plain assignment into the map would hide.
            EXPECT_TRUE(got.emplace(parameters->keywords[i], parameters->values[i]).second)
                << c.conninfo << ": " << parameters->keywords[i] << " twice";
        }
        for (const auto& [keyword, value] : c.expected) {
            // operator[] yields an empty string for an absent keyword, so a missing default shows
            // up as a mismatch instead of an exception.
            EXPECT_EQ(got[keyword], value) << c.conninfo << ": " << keyword;
        }
        EXPECT_EQ(parameters->connectMilliseconds, c.connectMilliseconds) << c.conninfo;
        EXPECT_EQ(parameters->setsStatementTimeout, c.setsStatementTimeout) << c.conninfo;
    }
}

#ifndef _WIN32
TEST(ConnectionParameters, WhatTheEnvironmentSetsIsTheOperatorsToo) {
    const LibpqLoad load = LoadLibpq();
    if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
    // The variable must be set before ParametersOf runs, and it is removed before the first
    // assertion so that a fatal failure cannot leave it set for later tests.
    setenv("PGCONNECT_TIMEOUT", "20", 1);
    const std::optional<ConnectionParameters> parameters =
        ParametersOf(load.libpq->functions, "host=db");
    unsetenv("PGCONNECT_TIMEOUT");
    ASSERT_TRUE(parameters.has_value());
    // The timeout must not appear as a keyword, where it would override the environment, yet its
    // 20 seconds still count in the wait as 20000.
    for (const std::string& keyword : parameters->keywords) EXPECT_NE(keyword, "connect_timeout");
    EXPECT_EQ(parameters->connectMilliseconds, 20000);
}
#endif

TEST(ConnectionParameters, AStringLibpqCannotReadIsRefusedWithoutItsMessage) {
    const LibpqLoad load = LoadLibpq();
    if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
    // The quote never closes, so the password is part of the unreadable text and parsing yields no
    // value.
    EXPECT_FALSE(ParametersOf(load.libpq->functions, "host='unclosed password=s3cret"));
    const ConnectOutcome outcome = Connect(load.libpq, "host='unclosed password=s3cret");
    EXPECT_FALSE(outcome.connection.has_value());
    // Connect must fail too, with an error text that does not repeat the password.
    EXPECT_EQ(outcome.error.find("s3cret"), std::string::npos) << outcome.error;
}

}  // namespace
}  // namespace kerbo::store
