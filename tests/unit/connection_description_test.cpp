#include "store/connection_description.h"

#include <gtest/gtest.h>

#include <string>

namespace kerbo::store {
namespace {

struct DescriptionCase {
    const char* conninfo;
    const char* logged;
};

TEST(ConnectionDescription, KeepsHostPortDatabaseAndUserOnly) {
    const DescriptionCase cases[] = {
        {"host=db.example port=5433 dbname=kerbo user=race",
         "host=db.example port=5433 dbname=kerbo user=race"},
        {"host=db password=hunter2 user=race", "host=db user=race"},
        {"password = 'hunter 2' host = db", "host=db"},
        {"host=db password='it\\'s secret' dbname=kerbo", "host=db dbname=kerbo"},
        {"host='/run/my db' sslmode=require application_name=x", "host='/run/my db'"},
        {"service=kerbo passfile=/root/.pgpass", ""},
        // Malformed: nothing after the last good pair is trusted.
        {"host=db passwordhunter2 user=race", "host=db"},
        {"postgresql://race:hunter2@db.example:5433/kerbo",
         "user=race host=db.example port=5433 dbname=kerbo"},
        {"postgres://db/kerbo?password=hunter2&user=race", "host=db dbname=kerbo user=race"},
        {"postgresql://:hunter2@db", "host=db"},
        {"postgresql://%2Fvar%2Frun?sslmode=disable", "host=%2Fvar%2Frun"},
    };
    for (const DescriptionCase& c : cases) {
        EXPECT_EQ(DescribeConnectionForLog(c.conninfo), c.logged) << c.conninfo;
        EXPECT_EQ(DescribeConnectionForLog(c.conninfo).find("hunter"), std::string::npos)
            << c.conninfo;
    }
}

}  // namespace
}  // namespace kerbo::store
