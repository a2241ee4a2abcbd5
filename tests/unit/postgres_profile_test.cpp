// Profiles through the PostgreSQL store while the database goes away and
// comes back: what one player left provisional on a slot id never reaches
// the next player on it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "data/player_slot.h"
#include "fake_server.h"
#include "plugin/module_reset.h"
#include "plugin/slot_reset.h"
#include "postgres_fixture.h"
#include "scratch_dir.h"
#include "store/database/database_store.h"
#include "store/postgres/postgres_database.h"
#include "store/postgres/schema.h"

namespace kerbo::store {
namespace {

constexpr int kSlot = 2;
constexpr int kWaitMilliseconds = 60000;

class PostgresProfile : public test_support::PostgresTest {
protected:
    void SetUp() override {
        PostgresTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        plugin::ResetModuleState();
        server_ = std::make_unique<testing::FakeServer>();
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        ConnectOutcome connected = Connect(Libpq(), Conninfo());
        ASSERT_TRUE(connected.connection.has_value()) << connected.error;
        DatabaseStoreOptions options{{"test-instance", scratch_.path() + "/Store.journal", {}, 20},
                                     "test",
                                     "postgresql: test"};
        store_ = std::make_unique<DatabaseStore>(
            std::move(options),
            MakePostgresDatabase(Libpq(), Conninfo(), {}, std::move(connected.connection)),
            std::vector<Change>{});
    }

    void TearDown() override {
        if (store_) {
            SetDatabaseAway(false);
            store_->Stop(2000);
            store_.reset();
        }
        server_.reset();
        plugin::ResetModuleState();
        PostgresTest::TearDown();
    }

    static data::PlayerSlot& Slot(int id) {
        return data::PlayerSlotTable[static_cast<std::size_t>(id)];
    }

    void Arrive(int id, const std::string& name) {
        testing::FakeServer::Connect(id, name);
        plugin::ResetSlotOfPlayer(id);
        store_->LoadProfile(id, name);
    }

    // As a disconnect does: the last save, then the slot forgotten.
    void Leave(int id, const std::string& name) {
        store_->SaveProfile(id, name, kerbo::data::PlayerSlotTable[static_cast<std::size_t>(id)]);
        store_->ForgetProfile(id);
        plugin::ResetSlotOfPlayer(id);
    }

    // Ticks until `done` holds (what the database thread hands back is
    // applied at a tick); a wait with a generous bound, not a timing.
    void TickUntil(const std::function<bool()>& done) {
        constexpr int kStepMilliseconds = 5;
        for (int waited = 0; waited < kWaitMilliseconds; waited += kStepMilliseconds) {
            store_->Tick();
            if (done()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(kStepMilliseconds));
        }
        FAIL() << "never came";
    }

    void SettleAndTick() {
        ASSERT_TRUE(store_->WaitIdle(kWaitMilliseconds));
        store_->Tick();
    }

    // The database refuses new connections, and the store's is cut. (A
    // database cannot refuse them from a connection to itself.)
    void SetDatabaseAway(bool away) {
        const std::string database = Sql("SELECT current_database()").at(0).at(0);
        // The later dbname wins.
        ConnectOutcome admin = Connect(Libpq(), Conninfo() + " dbname=postgres");
        ASSERT_TRUE(admin.connection.has_value()) << admin.error;
        const QueryResult altered =
            Execute(*admin.connection, "ALTER DATABASE " + database + " ALLOW_CONNECTIONS " +
                                           (away ? "false" : "true"));
        ASSERT_TRUE(altered.ok) << altered.error;
        if (!away) return;
        Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    }

    int MessagesTo(int id) const {
        int count = 0;
        for (const testing::RecordedCall& call : server_->CallsOf("SendClientMessage")) {
            if (call.args.at(0) == id) ++count;
        }
        return count;
    }

    // A player who connects and leaves while the database is away.
    void OutageVisit() {
        SetDatabaseAway(true);
        Arrive(kSlot, "Ann");
        TickUntil([] { return Slot(kSlot).profileLoaded; });  // counted provisionally
        Leave(kSlot, "Ann");
        SetDatabaseAway(false);
        SettleAndTick();
    }

    test_support::ScratchDir scratch_;
    std::unique_ptr<testing::FakeServer> server_;
    std::unique_ptr<DatabaseStore> store_;
};

TEST_F(PostgresProfile, AfterAnOutageTheNextPlayerOnTheSameIdGetsTheirOwnCareer) {
    // Bob has a stored career before the outage.
    Arrive(1, "Bob");
    SettleAndTick();
    ASSERT_TRUE(Slot(1).profileLoaded);
    Slot(1).TotalScore = 50;
    Slot(1).Description = "fast";
    Leave(1, "Bob");
    SettleAndTick();

    struct Case {
        const char* player;
        bool stored;  // has a career from before
    };
    for (const Case& c : {Case{"Bob", true}, Case{"Cid", false}}) {
        SCOPED_TRACE(c.player);
        OutageVisit();
        const int messagesBefore = MessagesTo(kSlot);
        Arrive(kSlot, c.player);
        SettleAndTick();
        data::PlayerSlot& slot = Slot(kSlot);
        ASSERT_TRUE(slot.profileLoaded) << "the player would be told they are not logged in";
        // The first-use message for a new player only.
        EXPECT_EQ(MessagesTo(kSlot) - messagesBefore, c.stored ? 0 : 1);
        EXPECT_EQ(slot.TotalScore, c.stored ? 50 : 0);
        EXPECT_EQ(slot.Description, c.stored ? "fast" : data::kNoneText);
        if (!c.stored) {
            // The new career is stored: the next visit finds it.
            slot.TotalScore = 7;
            Leave(kSlot, c.player);
            SettleAndTick();
            Arrive(3, c.player);
            SettleAndTick();
            EXPECT_TRUE(Slot(3).profileLoaded);
            EXPECT_EQ(Slot(3).TotalScore, 7);
            EXPECT_EQ(MessagesTo(3), 0);
        } else {
            Leave(kSlot, c.player);
            SettleAndTick();
        }
    }
}

}  // namespace
}  // namespace kerbo::store
