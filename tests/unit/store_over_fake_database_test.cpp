// The database store and its thread over a fake database: what no dialect
// decides (a finish and its career as one change, the dead-letter file, the
// retries, the profile handed through the sink) without a PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "fake_store_sink.h"
#include "plugin/store_wiring.h"
#include "scratch_dir.h"
#include "store/database/database.h"
#include "store/database/database_store.h"
#include "store/database/journal.h"
#include "store/store.h"
#include "support/log_capture.h"

namespace kerbo::testing {
namespace {

using store::ApplyOutcome;
using store::BatchOutcome;
using store::Change;
using store::StatementKind;

// A change with no statements holds no kind at all, since any_of is false on an empty range.
bool Holds(const Change& change, StatementKind kind) {
    return std::any_of(change.statements.begin(), change.statements.end(),
                       [kind](const store::Statement& s) { return s.kind == kind; });
}

// What the fake database holds and how it answers; shared with the test,
// read by the database thread under the lock.
struct FakeDatabaseState {
    std::mutex mutex;
    // Grows only when a change is taken. A lost attempt or a refused batch adds nothing, so a test
    // can count entries to see how often a change really landed.
    std::vector<Change> applied;
    // Counted down by Lost, one for an apply call, whether it brings a batch or a single change.
    // With 2, the first two calls fail and the third goes through.
    int lostApplies = 0;                            // that many attempts lose the connection first
    StatementKind refused = StatementKind::kCount;  // a change holding it is refused
    std::optional<data::Career> career;  // the stored career of every player; none: missing

    // Gives out a copy made under the lock, so a test can walk it while the database thread goes
    // on adding to the original.
    std::vector<Change> Applied() {
        std::lock_guard<std::mutex> lock(mutex);
        return applied;
    }
};

class FakeDatabase final : public store::Database {
public:
    explicit FakeDatabase(std::shared_ptr<FakeDatabaseState> state) : state_(std::move(state)) {}

    // The assignment is also the return value, so opening succeeds at the first try and a
    // reconnect is not what holds up a retry.
    bool EnsureOpen(std::string&) override { return open_ = true; }
    bool IsOpen() override { return open_; }
    void Close() override { open_ = false; }
    int Socket() override { return -1; }
    // All or nothing, like a transaction. A refusal leaves the error text alone here, so the words
    // "refused by the fake" can only come from ApplyChange, when the change is sent by itself.
    BatchOutcome ApplyChanges(const std::vector<const Change*>& changes,
                              std::string& error) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (Lost(error)) return BatchOutcome::kConnectionLost;
        // The whole batch is checked before any of it is added. With one loop, a refused second
        // change would leave the first one in applied although the batch was reported as refused.
        for (const Change* change : changes) {
            if (Holds(*change, state_->refused)) return BatchOutcome::kRefused;
        }
        for (const Change* change : changes) state_->applied.push_back(*change);
        return BatchOutcome::kCommitted;
    }
    ApplyOutcome ApplyChange(const Change& change, std::string& error) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (Lost(error)) return ApplyOutcome::kConnectionLost;
        if (Holds(change, state_->refused)) {
            error = "refused by the fake";
            return ApplyOutcome::kRefused;
        }
        state_->applied.push_back(change);
        return ApplyOutcome::kApplied;
    }
    // Answers by the type of the request: the one shared career for whichever player asks, no
    // track, no play counts. Reads do not touch lostApplies, so a test that sets it loses applies
    // only.
    store::ReadOutcome Read(const store::Request& request, std::uint64_t sequence,
                            std::optional<store::Result>& result, std::string&) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (const auto* career = std::get_if<store::CareerRequest>(&request)) {
            store::CareerLoaded loaded{
                career->playerid, career->generation, store::CareerRead::kMissing, {}};
            if (state_->career) {
                loaded.read = store::CareerRead::kFound;
                // Assigned through a Career reference, so only that part of the profile is filled
                // from the state and anything else in it keeps its default.
                static_cast<data::Career&>(loaded.career.profile) = *state_->career;
            }
            result = std::move(loaded);
        } else if (const auto* track = std::get_if<store::TrackRequest>(&request)) {
            result = store::TrackRead{track->name, sequence, std::nullopt, {}};
        } else {
            result = store::PlayCountsRead{sequence, {}};
        }
        return store::ReadOutcome::kRead;
    }
    std::vector<std::string> TakeNotifications() override { return {}; }

private:
    // The caller must already hold the state's lock: the counter is changed here without taking
    // it, and locking the same std::mutex twice in one thread is undefined.
    bool Lost(std::string& error) {
        if (state_->lostApplies == 0) return false;
        --state_->lostApplies;
        error = "the fake's connection went";
        return true;
    }

    std::shared_ptr<FakeDatabaseState> state_;
    bool open_ = false;
};

class StoreOverFakeDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is in place before a test body can build the store, so events from the first
        // request on land in sink_.
        store::UseSink(&sink_);
        sink_.slotCareer.Description = data::kNoneText;
    }
    void TearDown() override {
        // The store goes while sink_ is still in use, and the plugin's wiring is put back before
        // sink_ itself is destroyed with the fixture.
        store_.reset();
        plugin::WireStoreSink();
    }

    // Built on first use, so a test can set up state_ before the store exists. After
    // store_.reset() the next call builds a new store over the same state and the same journal
    // path.
    store::DatabaseStore& Store() {
        if (!store_) {
            store::DatabaseStoreOptions options;
            options.thread.instance = "fake-instance";
            options.thread.journalPath = directory_ / "a.journal";
            // Retries wait a millisecond or two, which keeps them far inside the ten seconds
            // Settle allows.
            options.thread.retryMilliseconds = 1;
            options.thread.retryCapMilliseconds = 2;
            options.server = "a";
            options.description = "fake";
            store_ = std::make_unique<store::DatabaseStore>(
                std::move(options), std::make_unique<FakeDatabase>(state_), std::vector<Change>{});
        }
        return *store_;
    }
    // The thread done with all it was handed, then the server's tick.
    void Settle() {
        // Two rounds, because a tick can hand the thread new work: a career made on arrival has to
        // be stored as well. A failed wait ends only this helper, not the test that called it.
        ASSERT_TRUE(Store().WaitIdle(10000));
        Store().Tick();
        ASSERT_TRUE(Store().WaitIdle(10000));
        Store().Tick();
    }
    std::vector<Change> AppliedHolding(StatementKind kind) {
        std::vector<Change> holding;
        // Moving out of the loop variable is fine, as Applied() returned a copy and the shared
        // list stays whole.
        for (Change& change : state_->Applied()) {
            if (Holds(change, kind)) holding.push_back(std::move(change));
        }
        return holding;
    }

    std::shared_ptr<FakeDatabaseState> state_ = std::make_shared<FakeDatabaseState>();
    FakeStoreSink sink_;
    // Declared before capture_, whose callback appends to it, so it is built earlier and destroyed
    // later than the capture.
    std::vector<std::string> log_;
    test_support::LogCapture capture_{[this](const std::string& line) { log_.push_back(line); }};
    test_support::ScratchDir directory_;
    std::unique_ptr<store::DatabaseStore> store_;
};

// A stored career arrives as it is; none arrives as made now, and is stored
// at once under the name it was asked for.
TEST_F(StoreOverFakeDatabase, AProfileReadIsHandedBackThroughTheSink) {
    data::Career stored;
    stored.Description = "Hi";
    stored.TotalScore = 5;
    for (const bool found : {true, false}) {
        // The last round's store is gone before the career it reads is changed, and Store() then
        // starts afresh. The applied list is kept over both rounds.
        store_.reset();
        sink_.events.clear();
        state_->career = found ? std::optional<data::Career>(stored) : std::nullopt;
        Store().LoadProfile(0, "Ann");
        Settle();
        const std::vector<store::ProfileArrived> arrived = sink_.Of<store::ProfileArrived>();
        ASSERT_EQ(arrived.size(), 1u) << found;
        EXPECT_EQ(arrived[0].playerid, 0);
        EXPECT_EQ(arrived[0].firstUse, !found);
        ASSERT_EQ(arrived[0].career.has_value(), found);
        if (found) {
            EXPECT_EQ(arrived[0].career->TotalScore, 5);
        }
    }
    // Only the career made now went to the database (its counters and its
    // description, each a change), under the name it was asked for.
    const std::vector<Change> made = AppliedHolding(StatementKind::kCareerTotals);
    // Both rounds are counted here, so the two changes also show that the career that was found
    // was not written back.
    ASSERT_EQ(made.size(), 2u);
    for (const Change& change : made) EXPECT_EQ(change.statements.front().parameters[0], "Ann");
}

// The profile is loaded first so that the store knows the stored total of 5. Saving 15 must then
// send 10, the difference, and not the total itself.
TEST_F(StoreOverFakeDatabase, AFinishAndItsCareerAreOneChange) {
    data::Career stored;
    stored.Description = data::kNoneText;
    stored.TotalScore = 5;
    state_->career = stored;
    Store().LoadProfile(0, "Ann");
    Settle();
    ASSERT_EQ(sink_.Of<store::ProfileArrived>().size(), 1u);
    sink_.slotCareer = stored;
    sink_.slotCareer.TotalScore = 15;
    sink_.slotCareer.FinishedCount = 1;

    // No Settle stands between the finish and the save, so the two can still be joined into one
    // change.
    Store().RecordFinish({"Sprint", "Ann", 12.5f, 12500, 411, 1000.0f, 0, nullptr});
    ASSERT_TRUE(Store().SaveProfile(0, "Ann", sink_.slotCareer));
    Settle();
    const std::vector<Change> finishes = AppliedHolding(StatementKind::kInsertFinish);
    ASSERT_EQ(finishes.size(), 1u);
    const auto totals = std::find_if(
        finishes[0].statements.begin(), finishes[0].statements.end(),
        [](const store::Statement& s) { return s.kind == StatementKind::kCareerTotals; });
    ASSERT_NE(totals, finishes[0].statements.end());
    EXPECT_EQ(totals->parameters[0], "Ann");
    EXPECT_EQ(totals->parameters[3], "10");  // the total score's difference
    EXPECT_EQ(totals->parameters[6], "1");   // the finished count's
}

TEST_F(StoreOverFakeDatabase, ARefusedChangeGoesToTheDeadLetterFileAndIsTold) {
    state_->refused = StatementKind::kUpsertTrack;
    data::Track track;
    track.name = "Sprint";
    ASSERT_TRUE(Store().SaveTrack(track, store::TrackChange::kEdited));
    Settle();
    EXPECT_TRUE(AppliedHolding(StatementKind::kUpsertTrack).empty());
    const store::JournalContents dead = store::ReadJournal(directory_ / "a.refused");
    ASSERT_EQ(dead.changes.size(), 1u);
    EXPECT_TRUE(Holds(dead.changes[0], StatementKind::kUpsertTrack));
    // The line ends in the fake's own error, so the reason for the refusal reaches the console
    // unchanged.
    EXPECT_NE(std::find(log_.begin(), log_.end(),
                        "    > Kerbo: The PostgreSQL store refused a change: refused by the fake"),
              log_.end());
    std::vector<std::string> refused;
    for (const store::TrackSaveRefused& told : sink_.Of<store::TrackSaveRefused>()) {
        refused.push_back(told.name);
    }
    // One entry means the refusal was told once, with the name of the track that was not saved.
    EXPECT_EQ(refused, std::vector<std::string>{"Sprint"});
}

TEST_F(StoreOverFakeDatabase, AChangeThatLostTheConnectionIsTriedAgainAndAppliedOnce) {
    // The first two attempts fail and the third applies, yet the outage below is logged once and
    // not once for a failed attempt.
    state_->lostApplies = 2;
    ASSERT_TRUE(Store().DeleteTrack("Sprint"));
    Settle();
    EXPECT_EQ(AppliedHolding(StatementKind::kDeleteTrack).size(), 1u);
    const auto told = [this](const std::string& prefix) {
        // rfind from position 0 can match only at the start of the line, so this counts lines by
        // prefix and leaves what follows it unchecked.
        return std::count_if(log_.begin(), log_.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(told("    > Kerbo: The PostgreSQL store can't be reached (the fake's connection "
                   "went)"),
              1);
    EXPECT_EQ(told("    > Kerbo: The PostgreSQL store is back, 1 changes replayed."), 1);
}

}  // namespace
}  // namespace kerbo::testing
