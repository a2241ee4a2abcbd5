// A fresh database per test on the throw-away server tests/pg/start.sh runs
// (its socket directory in KERBO_PG_SOCKET_DIR); the test skips itself when
// there is no server or no libpq for this build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/postgres/connection.h"
#include "store/postgres/libpq_library.h"

namespace kerbo::test_support {

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* socketDir = std::getenv("KERBO_PG_SOCKET_DIR");
        if (socketDir == nullptr ||
            !std::filesystem::exists(std::string(socketDir) + "/.s.PGSQL.5432")) {
            GTEST_SKIP() << "kerbo: *** no PostgreSQL test server (KERBO_PG_SOCKET_DIR): skipped";
        }
        const store::LibpqLoad load = store::LoadLibpq();
        if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
        libpq_ = load.libpq;
        server_ = "host='" + std::string(socketDir) + "' user=kerbo";
        database_ = DatabaseNameOfThisTest();
        // A database name cannot be a parameter; this one is the test's own name.
        AdminExecute("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
        AdminExecute("CREATE DATABASE " + database_);
        store::ConnectOutcome outcome = store::Connect(libpq_, server_ + " dbname=" + database_);
        ASSERT_TRUE(outcome.connection.has_value()) << outcome.error;
        connection_ = std::move(outcome.connection);
    }

    void TearDown() override {
        if (!connection_) return;
        connection_.reset();
        AdminExecute("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }

    store::Connection& Db() { return *connection_; }
    // The test database's connection string and the loaded libpq, for a
    // second connection (another server).
    std::string Conninfo() const { return server_ + " dbname=" + database_; }
    const std::shared_ptr<const store::Libpq>& Libpq() const { return libpq_; }

    // A statement that must succeed; its rows.
    std::vector<std::vector<std::string>> Sql(const std::string& sql,
                                              const std::vector<std::string>& parameters = {}) {
        store::QueryResult result = store::Execute(Db(), sql, parameters);
        EXPECT_TRUE(result.ok) << sql << ": " << result.error;
        return result.rows;
    }

private:
    static std::string DatabaseNameOfThisTest() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kerbo_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : '_';
        }
        return name.substr(0, 63);
    }

    void AdminExecute(const std::string& sql) {
        store::ConnectOutcome admin = store::Connect(libpq_, server_ + " dbname=postgres");
        ASSERT_TRUE(admin.connection.has_value()) << admin.error;
        store::QueryResult result = store::Execute(*admin.connection, sql);
        ASSERT_TRUE(result.ok) << sql << ": " << result.error;
    }

    std::shared_ptr<const store::Libpq> libpq_;
    std::string server_;
    std::string database_;
    std::optional<store::Connection> connection_;
};

}  // namespace kerbo::test_support
