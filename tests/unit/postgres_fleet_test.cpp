// What the PostgreSQL store means for a fleet of servers: a finish is stored
// with its career or not at all, a clear clears by the clock of the server
// that made it, a rename lost to another server's makes no second track, and
// a notification only says what to read again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "fake_store_sink.h"
#include "plugin/store_wiring.h"
#include "postgres_fixture.h"
#include "race_fixture_track.h"
#include "store/database/database_store.h"
#include "store/database/database_thread.h"
#include "store/database/journal.h"
#include "store/postgres/postgres_database.h"
#include "store/postgres/schema.h"
#include "store/postgres/top_ten.h"
#include "store/postgres/track_rows.h"
#include "store/store.h"

namespace kerbo::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A finish that entered the top list: it comes with the track it entered.
store::FinishRecord FinishOf(const std::string& player, float time) {
    static const data::Track sprint = [] {
        data::Track track;
        track.name = "Sprint";
        return track;
    }();
    return {"Sprint", player,  time, static_cast<std::int64_t>(time * 1000),
            411,      1000.0f, 0,    &sprint};
}

bool Holds(const Change& change, StatementKind kind) {
    return std::any_of(change.statements.begin(), change.statements.end(),
                       [kind](const Statement& s) { return s.kind == kind; });
}

class PostgresFleet : public test_support::PostgresTest {
protected:
    void SetUp() override {
        PostgresTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        // The stores report to the module's slots and catalogue.
        plugin::WireStoreSink();
        directory_ = std::filesystem::temp_directory_path() /
                     ("kerbo-fleet-" +
                      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override {
        data::ClearTracks();
        data::PlayerSlotTable.fill(data::PlayerSlot{});
        std::filesystem::remove_all(directory_);
        PostgresTest::TearDown();
    }

    std::string JournalPath(const std::string& server) const {
        return (directory_ / (server + ".journal")).string();
    }

    // A server's store on the test database; `away`: on a socket no server
    // listens on, so that every change stays in the journal.
    std::unique_ptr<DatabaseStore> Store(const std::string& server, bool away = false) {
        const std::string conninfo =
            away ? "host=" + directory_.string() + " user=kerbo connect_timeout=1" : Conninfo();
        std::optional<Connection> start;
        if (!away) {
            ConnectOutcome outcome = Connect(Libpq(), conninfo);
            EXPECT_TRUE(outcome.connection.has_value()) << outcome.error;
            start = std::move(outcome.connection);
        }
        DatabaseStoreOptions options{
            {server + "-instance", JournalPath(server), {}, 50}, server, "test"};
        return std::make_unique<DatabaseStore>(
            std::move(options), MakePostgresDatabase(Libpq(), conninfo, {}, std::move(start)),
            std::vector<Change>{});
    }

    // Another server's database thread, for changes made elsewhere.
    std::unique_ptr<DatabaseThread> Thread(const std::string& server,
                                           std::vector<Change> replay = {}) {
        DatabaseThreadOptions options{server + "-instance", JournalPath(server)};
        return std::make_unique<DatabaseThread>(
            std::move(options), MakePostgresDatabase(Libpq(), Conninfo(), {}, std::nullopt),
            std::move(replay));
    }

    // The journal a server left, applied by a later start.
    void Replay(const std::string& server) {
        std::unique_ptr<DatabaseThread> thread =
            Thread(server + "-again", ReadJournal(JournalPath(server)).changes);
        thread->Hand(Request{PlayCountsRequest{}});  // done after the replay
        ASSERT_TRUE(thread->WaitIdle(30000));
    }

    // Ticks the store until `done` holds; every tick first waits for what
    // the database thread was handed.
    static bool TickUntil(DatabaseStore& store, const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            store.Tick();
            if (done()) return true;
            (void)store.WaitIdle(100);
            ::usleep(10000);
        }
        return false;
    }

    static data::PlayerSlot& Slot(int playerid) {
        return data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
    }

    std::filesystem::path directory_;
};

TEST_F(PostgresFleet, AFinishItsCountersAndBestAreOneChangeAndAReplayStoresThemTogether) {
    {
        std::unique_ptr<DatabaseStore> store = Store("a", true);
        ASSERT_FALSE(store->LoadProfile(0, "Alice"));
        ASSERT_TRUE(TickUntil(*store, [] { return Slot(0).profileLoaded; }));
        // As the race's finish does: the finish, then one save of the career.
        data::PlayerSlot& slot = Slot(0);
        slot.FinishedCount = 1;
        slot.TotalScore = 10;
        slot.EventInfo = {{"Sprint", 12.5f}};
        slot.Description = "fast";
        store->RecordFinish(FinishOf("Alice", 12.5f));
        ASSERT_TRUE(store->SaveProfile(0, "Alice",
                                       kerbo::data::PlayerSlotTable[static_cast<std::size_t>(0)]));
        store->Stop(0);
    }
    const std::vector<Change> journaled = ReadJournal(JournalPath("a")).changes;
    const auto finish = std::find_if(journaled.begin(), journaled.end(), [](const Change& c) {
        return Holds(c, StatementKind::kInsertFinish);
    });
    ASSERT_NE(finish, journaled.end());
    EXPECT_TRUE(Holds(*finish, StatementKind::kCareerTotals));
    EXPECT_TRUE(Holds(*finish, StatementKind::kPersonalBest));
    // The description goes alone: a text refused never takes a score with it.
    EXPECT_EQ(std::count_if(journaled.begin(), journaled.end(),
                            [](const Change& c) {
                                return !Holds(c, StatementKind::kInsertFinish) &&
                                       Holds(c, StatementKind::kCareerTotals) &&
                                       c.statements.size() == 1 &&
                                       c.statements[0].parameters[1] == "fast";
                            }),
              1);

    Replay("a");
    EXPECT_EQ(Sql("SELECT count(*) FROM finishes WHERE player = 'Alice'"), (Rows{{"1"}}));
    EXPECT_EQ(
        Sql("SELECT finished_count, total_score, convert_from(description, 'GBK') FROM careers"),
        (Rows{{"1", "10", "fast"}}));
    EXPECT_EQ(Sql("SELECT convert_from(track, 'GBK'), time FROM personal_bests"),
              (Rows{{"Sprint", "12.5"}}));
}

TEST_F(PostgresFleet, AClearSavedWhileAwayKeepsTheFinishesRacedAfterItOnceReplayed) {
    {
        std::unique_ptr<DatabaseStore> store = Store("a", true);
        ASSERT_TRUE(store->SaveTrack(test_support::RaceFixtureTrack("Sprint"),
                                     store::TrackChange::kEdited));
        store->RecordFinish(FinishOf("Early", 10.0f));
        ASSERT_TRUE(store->SaveTrack(test_support::RaceFixtureTrack("Sprint"),
                                     store::TrackChange::kEditedTopCleared));
        store->RecordFinish(FinishOf("Late", 20.0f));
        store->Stop(0);
    }
    // The database's clock is past every finish when the clear arrives.
    Replay("a");
    const TopTenResult stored = TopTen(Db(), "Sprint");
    ASSERT_TRUE(stored.ok) << stored.error;
    ASSERT_EQ(stored.entries.size(), 1u);
    EXPECT_EQ(stored.entries[0].player, "Late");

    // What a server starting now shows.
    std::unique_ptr<DatabaseStore> shown = Store("b");
    shown->LoadTracks();
    const data::Track* track = data::TrackAt(data::FindTrack("Sprint"));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->topList[0].name, "Late");
    EXPECT_EQ(track->topList[1].name, data::EmptyTopEntry().name);
}

// Two servers rename Sprint at once, each with the track's content under its
// new name: one rename wins, the other change does nothing.
TEST_F(PostgresFleet, TwoRenamesAtOnceLeaveOneTrack) {
    std::unique_ptr<DatabaseStore> seed = Store("seed");
    ASSERT_TRUE(
        seed->SaveTrack(test_support::RaceFixtureTrack("Sprint"), store::TrackChange::kEdited));
    ASSERT_TRUE(seed->WaitIdle(30000));
    const auto renamed = [](const std::string& id, const std::string& to) {
        const TrackRow r = RowOfTrack(test_support::RaceFixtureTrack(to), "");
        return Change{id,
                      "s",
                      {{StatementKind::kRenameTrack, {"Sprint", to}},
                       {StatementKind::kUpsertTrack,
                        {r.name, r.document, r.description, r.designer, r.interior, r.playCount,
                         r.checkpoints, r.objects, r.levels, r.failedScoreFix}}}};
    };
    std::unique_ptr<DatabaseThread> a = Thread("a");
    std::unique_ptr<DatabaseThread> b = Thread("b");
    a->Hand(renamed("{alpha}", "Alpha"));
    b->Hand(renamed("{beta}", "Beta"));
    ASSERT_TRUE(a->WaitIdle(30000));
    ASSERT_TRUE(b->WaitIdle(30000));
    const Rows names = Sql("SELECT convert_from(name, 'GBK') FROM tracks");
    ASSERT_EQ(names.size(), 1u);
    const std::string loser = names[0][0] == "Alpha" ? "{beta}" : "{alpha}";
    std::vector<Result> results = a->TakeResults();
    for (Result& result : b->TakeResults()) results.push_back(std::move(result));
    std::vector<std::string> refused;
    for (const Result& result : results) {
        if (const auto* r = std::get_if<ChangeRefused>(&result)) refused.push_back(r->changeId);
    }
    EXPECT_EQ(refused, std::vector<std::string>{loser});
}

// The losing server's own store: its game master is told, and it shows the
// track under the winner's name only.
TEST_F(PostgresFleet, ARenameAnotherServerMadeFirstIsToldAndTheCatalogueReadAgain) {
    std::unique_ptr<DatabaseStore> store = Store("a");
    store->LoadTracks();
    ASSERT_TRUE(
        store->SaveTrack(test_support::RaceFixtureTrack("Sprint"), store::TrackChange::kEdited));
    data::AppendTrack(test_support::RaceFixtureTrack("Sprint"));
    ASSERT_TRUE(store->WaitIdle(30000));
    std::unique_ptr<DatabaseThread> other = Thread("b");
    other->Hand(Change{"{b}", "b", {{StatementKind::kRenameTrack, {"Sprint", "Beta"}}}});
    ASSERT_TRUE(other->WaitIdle(30000));

    // As the editor saves a rename: the move, then the content.
    ASSERT_TRUE(store->MoveTrack("Sprint", "Alpha"));
    data::ReplaceTrack(data::FindTrack("Sprint"), test_support::RaceFixtureTrack("Alpha"));
    ASSERT_TRUE(
        store->SaveTrack(test_support::RaceFixtureTrack("Alpha"), store::TrackChange::kEdited));
    const testing::NotingStoreSink told;
    ASSERT_TRUE(TickUntil(
        *store, [&] { return !told.refusedTrackSaves.empty() && data::FindTrack("Beta") != -1; }));
    EXPECT_EQ(told.refusedTrackSaves, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(data::FindTrack("Alpha"), -1);
    EXPECT_EQ(data::TrackCount(), 1);
    EXPECT_EQ(Sql("SELECT convert_from(name, 'GBK') FROM tracks"), (Rows{{"Beta"}}));
}

// Any database user may notify: a forged payload of every kind a server ever
// sent changes no name, count or list; each server shows the rows.
TEST_F(PostgresFleet, ForgedNotificationsChangeNothingTheRowsDoNotSay) {
    std::unique_ptr<DatabaseStore> seed = Store("seed");
    ASSERT_TRUE(
        seed->SaveTrack(test_support::RaceFixtureTrack("Sprint"), store::TrackChange::kEdited));
    seed->RecordFinish(FinishOf("Alice", 30.0f));
    seed->Tick();  // hands the finish no career save claimed
    ASSERT_TRUE(seed->WaitIdle(30000));
    seed.reset();
    std::unique_ptr<DatabaseStore> store = Store("a");
    store->LoadTracks();
    ASSERT_NE(data::FindTrack("Sprint"), -1);

    const std::vector<std::string> forged = {
        "rename\tevil\tSprint\tForged",
        "played\tevil\tSprint\t{1}",
        "top\tb-instance\tSprint",
        "track\tb-instance\tSprint",
        "track\tb-instance\tGhost",
        // The names as servers send them, in hex: "Sprint", "Ghost", a bad name.
        "top\tb-instance\t537072696e74",
        "track\tb-instance\t537072696e74",
        "track\tb-instance\t47686f7374",
        "track\tb-instance\t2e2e",
        "top\tb-instance\t5",
        "plays\tevil\tSprint\t500",
        "tracks\tevil",
        "top\ta-instance",
        "",
        "\t\t\t",
        "rename\tevil\tSprint\tForged\textra",
    };
    for (int round = 0; round < 100; ++round) {
        for (const std::string& payload : forged) Sql("SELECT pg_notify('kerbo', $1)", {payload});
    }
    // What another server really did, told last: once shown, every forged
    // notification before it was read.
    Sql("UPDATE tracks SET play_count = 7");
    Sql("SELECT pg_notify('kerbo', 'plays\tb-instance')");
    ASSERT_TRUE(TickUntil(*store, [] {
        const data::Track* track = data::TrackAt(data::FindTrack("Sprint"));
        return track != nullptr && track->PlayCount == 7;
    }));
    (void)store->WaitIdle(30000);
    store->Tick();
    EXPECT_EQ(data::TrackCount(), 1);
    EXPECT_EQ(data::FindTrack("Forged"), -1);
    const data::Track* track = data::TrackAt(data::FindTrack("Sprint"));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->PlayCount, 7);
    EXPECT_EQ(track->topList[0].name, "Alice");
    EXPECT_EQ(track->topList[1].name, data::EmptyTopEntry().name);
    EXPECT_EQ(Sql("SELECT convert_from(name, 'GBK'), play_count FROM tracks"),
              (Rows{{"Sprint", "7"}}));
}

}  // namespace
}  // namespace kerbo::store
