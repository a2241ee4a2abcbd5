#include "store/postgres/connection_description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/postgres/libpq_library.h"

namespace kerbo::store {
namespace {

// The string is read by libpq's own parser: without libpq there is nothing to test.
class ConnectionDescription : public ::testing::Test {
protected:
    void SetUp() override {
        const LibpqLoad load = LoadLibpq();
        if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
        libpq_ = load.libpq;
    }
    const LibpqFunctions& Pq() const { return libpq_->functions; }

private:
    std::shared_ptr<const Libpq> libpq_;
};

constexpr const char* kPassword =
    "holds a password (give it through libpq's password file, service file or PGPASSWORD "
    "instead)";
constexpr const char* kMalformed = "is malformed";

struct ConnectionCase {
    const char* conninfo;
    const char* fault;   // empty: the string may be used
    const char* logged;  // what the console may show of it
};

TEST_F(ConnectionDescription, EverySpellingOfAPasswordIsRefusedAndOnlyFourPartsAreShown) {
    const ConnectionCase cases[] = {
        {"host=db.example port=5433 dbname=kerbo user=race", "",
         "host=db.example port=5433 dbname=kerbo user=race"},
        {"user=race dbname=kerbo host=db", "", "host=db dbname=kerbo user=race"},
        {"host='/run/my db' sslmode=require application_name=x", "", "host='/run/my db'"},
        {"host='it\\'s' user = race", "", "host='it\\'s' user=race"},
        {"service=kerbo passfile=/root/.pgpass", "", ""},
        {"postgresql://%2Fvar%2Frun?sslmode=disable", "", "host=/var/run"},
        {"postgres://race@db.example:5433/kerbo", "",
         "host=db.example port=5433 dbname=kerbo user=race"},
        {"postgresql:///kerbo?host=/run/pg&user=race", "", "host=/run/pg dbname=kerbo user=race"},
        {"host=db.example,db2.example port=5432,5433", "",
         "host=db.example,db2.example port=5432,5433"},
        // A password, however it is spelt.
        {"host=db password=hunter2 user=race", kPassword, "host=db user=race"},
        {"password = 'hunter 2' host = db", kPassword, "host=db"},
        {"host=db password='it\\'s hunter' dbname=kerbo", kPassword, "host=db dbname=kerbo"},
        {"host=db password=''", kPassword, "host=db"},
        {"postgresql://race:hunter2@db.example:5433/kerbo", kPassword,
         "host=db.example port=5433 dbname=kerbo user=race"},
        {"postgresql://:hunter2@db", kPassword, "host=db"},
        {"postgres://db/kerbo?password=hunter2&user=race", kPassword,
         "host=db dbname=kerbo user=race"},
        {"postgresql:///db?host=/run/pg&user=kerbo&pass%77ord=hunter2", kPassword,
         "host=/run/pg dbname=db user=kerbo"},
        {"postgresql:///db?%70%61%73%73%77%6f%72%64=hunter2", kPassword, "dbname=db"},
        {"postgresql://race:hunter%32@db", kPassword, "host=db user=race"},
        // Malformed: nothing of it is shown, and libpq's message (which
        // quotes it) is not asked for.
        {"host=db passwordhunter2 user=race", kMalformed, ""},
        {"host=db password='hunter2", kMalformed, ""},
        {"host=db hunter2=x", kMalformed, ""},
        {"postgresql://db/kerbo?passwd=hunter2", kMalformed, ""},
        {"postgresql://[db/kerbo?password=hunter2", kMalformed, ""},
    };
    for (const ConnectionCase& c : cases) {
        EXPECT_EQ(ConnectionStringFault(Pq(), c.conninfo), c.fault) << c.conninfo;
        const std::string logged = DescribeConnectionForLog(Pq(), c.conninfo);
        EXPECT_EQ(logged, c.logged) << c.conninfo;
        EXPECT_EQ(logged.find("hunter"), std::string::npos) << c.conninfo;
    }
}

}  // namespace
}  // namespace kerbo::store
