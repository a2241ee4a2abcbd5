#include "store/database/database_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "data/career.h"
#include "data/profile_file.h"
#include "data/track_file.h"
#include "host/log.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "platform/system_clock.h"
#include "store/database/hex_text.h"
#include "store/store_events.h"

namespace kerbo::store {
namespace {

using data::Career;

// A console line of its own: the database's messages may span lines.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return text;
}

Statement Make(StatementKind kind, std::vector<std::string> parameters) {
    return {kind, std::move(parameters)};
}

std::string Number(std::int64_t value) { return std::to_string(value); }

std::int32_t At(const std::vector<std::int32_t>& list, std::size_t i) {
    return i < list.size() ? list[i] : 0;
}

void AddRankChanges(const std::string& player, int kind, const std::vector<std::int32_t>& now,
                    const std::vector<std::int32_t>& before, std::vector<Statement>& statements) {
    const std::size_t count = std::max(now.size(), before.size());
    for (std::size_t level = 0; level < count; ++level) {
        const std::int64_t change = std::int64_t{At(now, level)} - At(before, level);
        if (change == 0) continue;
        statements.push_back(
            Make(StatementKind::kCareerRank,
                 {player, Number(kind), Number(static_cast<std::int64_t>(level)), Number(change)}));
    }
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const data::EventInfoEntry* FindBest(const std::vector<data::EventInfoEntry>& bests,
                                     const std::string& track) {
    for (const data::EventInfoEntry& entry : bests) {
        if (entry.track == track) return &entry;
    }
    return nullptr;
}

// The statements that bring the stored career from `base` to the slot's.
struct CareerStatements {
    std::vector<Statement> scores;       // the counters and the best times
    std::vector<Statement> description;  // empty: unchanged
};

CareerStatements CareerChanges(const std::string& player, const Career& slot, const Career& base) {
    const auto change = [](std::int32_t now, std::int32_t before) {
        return Number(std::int64_t{now} - before);
    };
    CareerStatements career;
    std::vector<Statement>& counters = career.scores;
    counters.push_back(Make(
        StatementKind::kCareerTotals,
        {player, data::kNoneText, "f", change(slot.TotalScore, base.TotalScore),
         change(slot.RankedScore, base.RankedScore), change(slot.PlayCount, base.PlayCount),
         change(slot.FinishedCount, base.FinishedCount), change(slot.TopRanks, base.TopRanks)}));
    AddRankChanges(player, 0, slot.TrackTotalRanks, base.TrackTotalRanks, counters);
    AddRankChanges(player, 1, slot.TrackRankedRanks, base.TrackRankedRanks, counters);
    for (const data::EventInfoEntry& best : slot.EventInfo) {
        const data::EventInfoEntry* before = FindBest(base.EventInfo, best.track);
        if (before != nullptr && SameBits(before->bestTime, best.bestTime)) continue;
        counters.push_back(Make(StatementKind::kPersonalBest,
                                {player, best.track, FloatParameter(best.bestTime)}));
    }
    if (slot.Description != base.Description) {
        career.description.push_back(
            Make(StatementKind::kCareerTotals,
                 {player, slot.Description, "t", "0", "0", "0", "0", "0"}));
    }
    return career;
}

void Append(std::vector<Statement>& into, std::vector<Statement> statements) {
    for (Statement& statement : statements) {
        if (statement.kind == StatementKind::kNotify &&
            std::find(into.begin(), into.end(), statement) != into.end()) {
            continue;  // one hint of a thing is enough
        }
        into.push_back(std::move(statement));
    }
}

// Hints are coalesced per tick; play counts are read at most this often.
constexpr std::int64_t kPlayCountsReadMilliseconds = 1000;

void AddCounters(std::vector<std::int32_t>& into, const std::vector<std::int32_t>& add) {
    if (into.size() < add.size()) into.resize(add.size(), 0);
    for (std::size_t i = 0; i < add.size(); ++i) data::AddSaturating(into[i], add[i]);
}

// The counters of `add` added into `into`, each best time the better of
// both; the description is the caller's to choose.
void AddCareer(Career& into, const Career& add) {
    data::AddSaturating(into.TotalScore, add.TotalScore);
    data::AddSaturating(into.RankedScore, add.RankedScore);
    data::AddSaturating(into.PlayCount, add.PlayCount);
    data::AddSaturating(into.FinishedCount, add.FinishedCount);
    data::AddSaturating(into.TopRanks, add.TopRanks);
    AddCounters(into.TrackTotalRanks, add.TrackTotalRanks);
    AddCounters(into.TrackRankedRanks, add.TrackRankedRanks);
    for (const data::EventInfoEntry& best : add.EventInfo) {
        auto kept =
            std::find_if(into.EventInfo.begin(), into.EventInfo.end(),
                         [&](const data::EventInfoEntry& e) { return e.track == best.track; });
        if (kept == into.EventInfo.end()) {
            into.EventInfo.push_back(best);
        } else if (best.bestTime < kept->bestTime) {
            kept->bestTime = best.bestTime;
        }
    }
}

void TakeProfile(Career& slot, const Career& stored) {
    slot.version = stored.version;
    data::PutCareer(slot, stored);
}

// A slot that counted from zero while the database was away, and the base
// of what it sent, both with the stored career added.
void AddStoredCareer(Career& slot, Career& base, const Career& stored) {
    const Career& add = stored;
    Career career = slot;
    // A description the player wrote meanwhile was sent and wins.
    if (career.Description == base.Description && base.Description == data::kNoneText) {
        career.Description = add.Description;
        base.Description = add.Description;
    }
    AddCareer(career, add);
    AddCareer(base, add);
    data::PutCareer(slot, career);
}

bool IsFresh(const Career& career) {
    const auto zero = [](const std::vector<std::int32_t>& list) {
        return std::all_of(list.begin(), list.end(), [](std::int32_t n) { return n == 0; });
    };
    return career.Description == data::kNoneText && career.TotalScore == 0 &&
           career.RankedScore == 0 && career.PlayCount == 0 && career.FinishedCount == 0 &&
           career.TopRanks == 0 && zero(career.TrackTotalRanks) && zero(career.TrackRankedRanks) &&
           career.EventInfo.empty();
}

// What a slot gathered before its stored career arrived (a race played
// meanwhile, a description typed) goes on top of that career, as it would
// have with the career there from the connect.
void AddGathered(Career& slot, const Career& gathered) {
    Career career = slot;
    if (gathered.Description != data::kNoneText) career.Description = gathered.Description;
    AddCareer(career, gathered);
    data::PutCareer(slot, career);
}

std::array<data::TopEntry, data::kTopListSize> TopListOf(const std::vector<TopTenEntry>& entries) {
    std::array<data::TopEntry, data::kTopListSize> list;
    for (int place = 0; place < data::kTopListSize; ++place) {
        data::TopEntry& entry = list[static_cast<std::size_t>(place)];
        if (static_cast<std::size_t>(place) < entries.size()) {
            const TopTenEntry& e = entries[static_cast<std::size_t>(place)];
            entry = {e.player, e.time, e.vehicle, e.health, e.level};
        } else {
            entry = data::EmptyTopEntry();
        }
    }
    return list;
}

std::optional<data::Track> TrackOfRow(const TrackRow& row, const std::vector<TopTenEntry>& top) {
    std::optional<StoredTrack> stored = StoredTrackOf(row, top);
    if (!stored) return std::nullopt;
    return std::move(stored->track);
}

}  // namespace

DatabaseStore::DatabaseStore(DatabaseStoreOptions options, std::unique_ptr<Database> database,
                             std::vector<Change> replay)
    : options_(std::move(options)), database_(std::move(database)), replay_(std::move(replay)) {}

DatabaseStore::~DatabaseStore() { Stop(0); }

void DatabaseStore::Stop(int milliseconds) {
    HandHeld();  // into the journal at least
    if (thread_) thread_->Stop(milliseconds);
    thread_.reset();
}

DatabaseThread& DatabaseStore::Thread() {
    if (!thread_) {
        thread_ = std::make_unique<DatabaseThread>(options_.thread, std::move(database_),
                                                   std::move(replay_));
    }
    return *thread_;
}

Change DatabaseStore::NewChange() {
    return {platform::GuidText(platform::CreateGuid()), options_.server, {}};
}

std::uint64_t DatabaseStore::Hand(Change change) {
    HandHeld();
    return Thread().Hand(std::move(change));
}

std::uint64_t DatabaseStore::Hand(Request request) {
    HandHeld();
    return Thread().Hand(std::move(request));
}

void DatabaseStore::HandHeld() {
    if (!held_) return;
    HeldChange held = std::move(*held_);
    held_.reset();
    if (held.kind == HeldChange::Kind::kRename) {
        (void)HandTrackSave(std::move(held.change), held.track, true);
    } else {
        lastTopChange_[held.track] = Thread().Hand(std::move(held.change));
    }
}

std::optional<DatabaseStore::HeldChange> DatabaseStore::TakeHeld(HeldChange::Kind kind,
                                                                 const std::string& key) {
    if (!held_ || held_->kind != kind || held_->key != key) return std::nullopt;
    return std::exchange(held_, std::nullopt);
}

std::uint64_t DatabaseStore::HandTrackSave(Change change, const std::string& name, bool renamed) {
    const std::string id = change.id;
    std::string from;
    for (const Statement& statement : change.statements) {
        if (statement.kind == StatementKind::kRenameTrack) from = statement.parameters[0];
    }
    const std::uint64_t sequence = Hand(std::move(change));
    trackSaves_[sequence] = {id, name, renamed};
    NoteRowChange(name, sequence);
    if (!from.empty()) NoteRowChange(from, sequence);
    return sequence;
}

void DatabaseStore::NoteRowChange(const std::string& name, std::uint64_t sequence) {
    lastRowChange_[name] = sequence;
}

std::int64_t DatabaseStore::ServerMilliseconds() {
    lastStamp_ = std::max(platform::WallClockMilliseconds(), lastStamp_ + 1);
    return lastStamp_;
}

// "KIND\tINSTANCE[\tNAME]": which thing other servers should read again.
Statement DatabaseStore::Notification(const std::string& kind, const std::string& name) const {
    std::string payload = kind + '\t' + options_.thread.instance;
    // In hex: a name is bytes, and a payload is text in the database's encoding.
    if (!name.empty()) payload += '\t' + HexOfBytes(name);
    return Make(StatementKind::kNotify, {payload});
}

bool DatabaseStore::LoadProfile(int playerid, std::string_view playerName) {
    if (!data::IsPlayerSlotId(playerid)) return false;
    if (!data::IsPlainFileName(playerName)) {
        LogRefusedProfileName(playerid);  // a career must be exportable as a file
        return false;
    }
    ProfileState& state = profiles_[static_cast<std::size_t>(playerid)];
    // Nothing of the id's last player stays: a base or a provisional count
    // left over would be taken for this player's.
    state = ProfileState{state.generation + 1, std::nullopt, false, std::string(playerName)};
    Thread().Hand(CareerRequest{playerid, state.generation, state.player});
    return false;
}

bool DatabaseStore::SaveProfile(int playerid, std::string_view playerName, const Career& slot) {
    if (!data::IsPlayerSlotId(playerid) || !data::IsPlainFileName(playerName)) return false;
    ProfileState& state = profiles_[static_cast<std::size_t>(playerid)];
    if (!state.base) return false;  // the profile has not arrived
    const std::string player(playerName);
    CareerStatements career = CareerChanges(player, slot, *state.base);
    // The player's finish just recorded, its counters and best: one change,
    // so that no kill, refusal or replay stores one without the other. A
    // description is a change of its own: a text the database refuses never
    // takes a score with it.
    std::optional<HeldChange> finish = TakeHeld(HeldChange::Kind::kFinish, player);
    Change scored = finish ? std::move(finish->change) : NewChange();
    Append(scored.statements, std::move(career.scores));
    const std::uint64_t sequence = Hand(std::move(scored));
    if (finish) lastTopChange_[finish->track] = sequence;
    if (!career.description.empty()) {
        Change described = NewChange();
        described.statements = std::move(career.description);
        Hand(std::move(described));
    }
    state.base = slot;
    return true;
}

void DatabaseStore::ForgetProfile(int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return;
    ProfileState& state = profiles_[static_cast<std::size_t>(playerid)];
    state = ProfileState{state.generation + 1, std::nullopt, false, {}};
}

std::string DatabaseStore::TracksLocation() const { return options_.description; }

bool DatabaseStore::LoadTracks() {
    std::optional<StartTracks> stored = database_ ? database_->ReadStartTracks() : std::nullopt;
    if (stored) {
        if (!stored->ok) {
            host::Log("    > Kerbo: Failed to read \"%s\": %s", options_.description.c_str(),
                      OneLine(stored->error).c_str());
            // Started with none, every server would save over what it could not read.
            return false;
        }
        std::vector<data::Track> tracks;
        tracks.reserve(stored->tracks.size());
        for (StoredTrack& track : stored->tracks) {
            documents_[track.track.name] = std::move(track.document);
            tracks.push_back(std::move(track.track));
        }
        Sink().Apply(TracksAppended{std::move(tracks)});
    }
    Thread();
    return true;
}

void DatabaseStore::ReloadTracks() {
    host::Log("\n    > Kerbo: Reloading tracks in \"%s\"...", options_.description.c_str());
    ReadCatalogue(true);
}

void DatabaseStore::ReadCatalogue(bool reload) {
    catalogueReads_.push_back(reload);
    Hand(AllTracksRequest{});
}

bool DatabaseStore::ReloadTrack(std::string_view name) {
    // What the database will hold once the save is applied: the track read
    // back through its text, as a file is read back after a save.
    const data::Track* current = Sink().ShownTrack(name);
    if (current == nullptr) return false;
    data::Track track;
    const std::string text = data::TrackText(*current, documents_[current->name]);
    if (!data::ReadTrackText(text, data::TrackFilePath(name), track)) {
        Sink().Apply(TrackLeft{std::string(name)});
        return false;
    }
    Sink().Apply(TrackArrived{std::move(track)});
    return true;
}

void DatabaseStore::NoteStored(StoredTrackChange stored) {
    if (!catalogueReads_.empty()) storedMeanwhile_.push_back(std::move(stored));
}

bool DatabaseStore::SaveTrack(const data::Track& track, TrackChange reason) {
    NoteStored({StoredTrackChange::Kind::kSaved, track.name, {}});
    switch (reason) {
        case TrackChange::kPlayed: {
            // Shown here at once; other servers read every track's count
            // again, so that each shows what the database holds.
            Change change = NewChange();
            change.statements.push_back(Make(StatementKind::kTrackPlayed, {track.name}));
            change.statements.push_back(Notification("plays"));
            NoteRowChange(track.name, Hand(std::move(change)));
            return true;
        }
        case TrackChange::kEdited:
        case TrackChange::kEditedTopCleared:
            break;
    }
    // A rename just made is completed by this content, in one change: a
    // rename the database refuses takes the content with it.
    std::optional<HeldChange> rename = TakeHeld(HeldChange::Kind::kRename, track.name);
    Change change = rename ? std::move(rename->change) : NewChange();
    std::string& document = documents_[track.name];
    TrackRow row = RowOfTrack(track, document);
    document = row.document;
    change.statements.push_back(
        Make(StatementKind::kUpsertTrack,
             {row.name, row.document, row.description, row.designer, row.interior, row.playCount,
              row.checkpoints, row.objects, row.levels, row.failedScoreFix}));
    if (reason == TrackChange::kEditedTopCleared) {
        // By this server's clock: the finishes it made before the clear go,
        // those after stay, however late the clear reaches the database.
        change.statements.push_back(
            Make(StatementKind::kClearTopListAt, {track.name, Number(ServerMilliseconds())}));
        lastTopChange_.erase(track.name);
    }
    Append(change.statements, {Notification("track", track.name)});
    (void)HandTrackSave(std::move(change), track.name, rename.has_value());
    return true;
}

bool DatabaseStore::MoveTrack(std::string_view fromName, std::string_view toName) {
    const std::string from(fromName);
    const std::string to(toName);
    if (from == to) return true;
    NoteStored({StoredTrackChange::Kind::kMoved, from, to});
    HandHeld();
    Change change = NewChange();
    change.statements.push_back(Make(StatementKind::kRenameTrack, {from, to}));
    change.statements.push_back(Notification("track", from));
    change.statements.push_back(Notification("track", to));
    if (auto document = documents_.extract(from)) {
        documents_.insert_or_assign(to, std::move(document.mapped()));
    }
    if (auto last = lastTopChange_.extract(from)) {
        lastTopChange_[to] = last.mapped();
    }
    // Held for the content the editor saves under the new name next.
    held_ = HeldChange{HeldChange::Kind::kRename, to, std::move(change), to};
    return true;
}

bool DatabaseStore::DeleteTrack(std::string_view nameView) {
    const std::string name(nameView);
    NoteStored({StoredTrackChange::Kind::kDeleted, name, {}});
    Change change = NewChange();
    change.statements.push_back(Make(StatementKind::kDeleteTrack, {name}));
    change.statements.push_back(Notification("track", name));
    documents_.erase(name);
    lastTopChange_.erase(name);
    NoteRowChange(name, Hand(std::move(change)));
    return true;
}

void DatabaseStore::RecordFinish(const FinishRecord& finish) {
    // The track's top list is as this server's catalogue holds it.
    if (finish.topListTrack != nullptr) {
        NoteStored({StoredTrackChange::Kind::kSaved, finish.track, {}});
    }
    HandHeld();
    Change change = NewChange();
    change.statements.push_back(Make(
        StatementKind::kInsertFinish,
        {change.id, finish.track, finish.player, FloatParameter(finish.time), Number(finish.timeMs),
         Number(finish.vehicleModel), FloatParameter(finish.vehicleHealth), Number(finish.level),
         options_.server, Number(ServerMilliseconds())}));
    // Only a time that entered the list changes what other servers show;
    // they read the list again at every such finish.
    if (finish.topListTrack != nullptr) {
        change.statements.push_back(Notification("top", finish.track));
    }
    // Held for the career the race saves next (SaveProfile).
    held_ = HeldChange{HeldChange::Kind::kFinish, finish.player, std::move(change), finish.track};
}

void DatabaseStore::Tick() {
    HandHeld();
    if (!thread_) return;
    // Read before the results: a change done by then has had its refusal
    // handed back among them.
    const std::uint64_t done = thread_->Progress().done;
    for (Result& result : thread_->TakeResults()) Apply(result);
    ForgetSettledTrackSaves(done);
    ReadHinted();
    for (std::string& name : std::exchange(refusedTrackSaves_, {})) {
        Sink().Apply(TrackSaveRefused{std::move(name)});
    }
}

void DatabaseStore::Apply(Result& result) {
    std::visit(
        [this](auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, CareerLoaded>) {
                ApplyCareer(r);
            } else if constexpr (std::is_same_v<R, CareerUnavailable>) {
                ApplyCareerUnavailable(r);
            } else if constexpr (std::is_same_v<R, TopTenRead>) {
                ApplyTopTen(r);
            } else if constexpr (std::is_same_v<R, TrackRead>) {
                ApplyTrack(r);
            } else if constexpr (std::is_same_v<R, AllTracksRead>) {
                ApplyAllTracks(r);
            } else if constexpr (std::is_same_v<R, PlayCountsRead>) {
                ApplyPlayCounts(r);
            } else if constexpr (std::is_same_v<R, ReadHints>) {
                TakeHints(r);
            } else if constexpr (std::is_same_v<R, StoreAway>) {
                host::Log(
                    "    > Kerbo: The %s store can't be reached (%s), changes wait in \"%s\".",
                    options_.kindName.c_str(), OneLine(r.error).c_str(),
                    options_.thread.journalPath.c_str());
            } else if constexpr (std::is_same_v<R, StoreBack>) {
                host::Log("    > Kerbo: The %s store is back, %d changes replayed.",
                          options_.kindName.c_str(), r.replayed);
                // What other servers set meanwhile was told to nobody here.
                for (std::string& name : Sink().ShownTrackNames()) {
                    hints_.topTens.insert(std::move(name));
                }
                hints_.playCounts = true;
            } else if constexpr (std::is_same_v<R, JournalReplayed>) {
                host::Log("    > Kerbo: %d changes left in \"%s\" written to the %s store.",
                          r.replayed, options_.thread.journalPath.c_str(),
                          options_.kindName.c_str());
            } else if constexpr (std::is_same_v<R, ChangeRefused>) {
                ApplyRefused(r);
            } else if constexpr (std::is_same_v<R, ReadFailed>) {
                host::Log("    > Kerbo: Failed to read \"%s\": %s", options_.description.c_str(),
                          OneLine(r.error).c_str());
                if (r.catalogue && !catalogueReads_.empty()) FinishReload();
            } else if constexpr (std::is_same_v<R, JournalFailed>) {
                host::Log("    > Kerbo: Failed to write \"%s\".",
                          options_.thread.journalPath.c_str());
            } else {
                static_assert(sizeof(R) == 0, "every result kind is applied");
            }
        },
        result);
}

void DatabaseStore::ApplyRefused(const ChangeRefused& refused) {
    host::Log("    > Kerbo: The %s store refused a change: %s", options_.kindName.c_str(),
              OneLine(refused.error).c_str());
    const auto save = std::find_if(trackSaves_.begin(), trackSaves_.end(), [&](const auto& entry) {
        return entry.second.changeId == refused.changeId;
    });
    if (save == trackSaves_.end()) return;
    refusedTrackSaves_.push_back(save->second.name);
    // A rename another server made first: the catalogue as the database
    // holds it, one track under the winner's name.
    if (save->second.renamed) {
        ReadCatalogue(false);
    } else {
        hints_.tracks.insert(save->second.name);
    }
    trackSaves_.erase(save);
}

void DatabaseStore::ForgetSettledTrackSaves(std::uint64_t done) {
    trackSaves_.erase(trackSaves_.begin(), trackSaves_.upper_bound(done));
}

void DatabaseStore::TakeHints(const ReadHints& hints) {
    hints_.tracks.insert(hints.tracks.begin(), hints.tracks.end());
    hints_.topTens.insert(hints.topTens.begin(), hints.topTens.end());
    hints_.catalogue = hints_.catalogue || hints.catalogue;
    hints_.playCounts = hints_.playCounts || hints.playCounts;
}

void DatabaseStore::ReadHinted() {
    ReadHints hints = std::exchange(hints_, {});
    const bool playCounts = hints.playCounts;
    if (hints.catalogue) {
        ReadCatalogue(false);  // every row and top ten with it
    } else {
        for (const std::string& name : hints.tracks) Hand(TrackRequest{name});
        for (const std::string& name : hints.topTens) {
            // A list this server does not show needs no read.
            if (hints.tracks.count(name) == 0 && Sink().ShownTrack(name) != nullptr) {
                Hand(TopTenRequest{name});
            }
        }
    }
    if (!playCounts) return;
    const std::int64_t now = platform::NowMilliseconds();
    if (playCountsRead_ && now - lastPlayCountsRead_ < kPlayCountsReadMilliseconds) {
        hints_.playCounts = true;  // at a later tick
        return;
    }
    playCountsRead_ = true;
    lastPlayCountsRead_ = now;
    Hand(PlayCountsRequest{});
}

void DatabaseStore::ApplyPlayCounts(const PlayCountsRead& read) {
    for (const auto& [name, count] : read.counts) {
        if (Sink().ShownTrack(name) == nullptr) continue;
        const auto last = lastRowChange_.find(name);
        if (last != lastRowChange_.end() && last->second > read.processedThrough) {
            // Read before this server's own play was applied: read again.
            hints_.playCounts = true;
            continue;
        }
        Sink().Apply(PlayCountRead{name, count});
    }
}

void DatabaseStore::ApplyCareer(CareerLoaded& loaded) {
    if (!data::IsPlayerSlotId(loaded.playerid)) return;
    ProfileState& state = profiles_[static_cast<std::size_t>(loaded.playerid)];
    if (loaded.generation != state.generation) return;  // the player left meanwhile
    const Career* shown = Sink().SlotCareer(loaded.playerid);
    if (shown == nullptr) return;
    Career slot = *shown;
    if (state.provisional) {
        // Read before any increment this slot sent: the stored career is
        // what both the slot and the base count on top of.
        state.provisional = false;
        if (loaded.read == CareerRead::kFound) {
            AddStoredCareer(slot, *state.base, loaded.career.profile);
            Sink().Apply(ProfileArrived{loaded.playerid, std::move(slot), false});
        }
        return;
    }
    if (loaded.read == CareerRead::kFound) {
        const Career gathered = slot;
        TakeProfile(slot, loaded.career.profile);
        state.base = slot;
        const bool fresh = IsFresh(gathered);
        if (!fresh) AddGathered(slot, gathered);
        Sink().Apply(ProfileArrived{loaded.playerid, std::move(slot), false});
        if (!fresh) SaveArrived(loaded.playerid);
        return;
    }
    // No career yet: made now, as a file is at the first connect, from what
    // the slot holds.
    // Nothing stored yet, not even the description: the first save sends
    // the one the slot holds.
    state.base = Career{};
    state.base->Description.clear();
    Sink().Apply(ProfileArrived{loaded.playerid, std::nullopt, true});
    SaveArrived(loaded.playerid);
}

void DatabaseStore::SaveArrived(int playerid) {
    const ProfileState& state = profiles_[static_cast<std::size_t>(playerid)];
    if (const Career* slot = Sink().SlotCareer(playerid)) {
        (void)SaveProfile(playerid, state.player, *slot);  // a failure is logged
    }
}

void DatabaseStore::ApplyCareerUnavailable(const CareerUnavailable& unavailable) {
    if (!data::IsPlayerSlotId(unavailable.playerid)) return;
    ProfileState& state = profiles_[static_cast<std::size_t>(unavailable.playerid)];
    if (unavailable.generation != state.generation || state.base) return;
    const Career* shown = Sink().SlotCareer(unavailable.playerid);
    if (shown == nullptr) return;
    state.provisional = true;
    // Counted from a fresh career: what the slot gathered already goes as
    // increments too.
    state.base = Career{};
    const bool gathered = !IsFresh(*shown);
    Sink().Apply(ProfileArrived{unavailable.playerid, std::nullopt, false});
    if (gathered) SaveArrived(unavailable.playerid);
}

void DatabaseStore::ApplyTopTen(TopTenRead& read) {
    const auto last = lastTopChange_.find(read.track);
    if (last != lastTopChange_.end() && last->second > read.processedThrough) {
        // Read before this server's own finish was applied: read again after it.
        Thread().Hand(TopTenRequest{read.track});
        return;
    }
    if (Sink().ShownTrack(read.track) != nullptr) {
        Sink().Apply(TopListRead{read.track, TopListOf(read.entries)});
    }
}

void DatabaseStore::ApplyTrack(TrackRead& read) {
    const auto lastRow = lastRowChange_.find(read.name);
    if (lastRow != lastRowChange_.end() && lastRow->second > read.processedThrough) {
        // Read before this server's own change of the track was applied.
        hints_.tracks.insert(read.name);
        return;
    }
    if (!read.row) {
        Sink().Apply(TrackLeft{read.name});
        documents_.erase(read.name);
        return;
    }
    std::optional<data::Track> track = TrackOfRow(*read.row, read.top);
    if (!track) return;
    const auto last = lastTopChange_.find(read.name);
    const data::Track* current = Sink().ShownTrack(read.name);
    if (current != nullptr && last != lastTopChange_.end() &&
        last->second > read.processedThrough) {
        track->topList = current->topList;
    }
    documents_[read.name] = read.row->document;
    Sink().Apply(TrackArrived{std::move(*track)});
}

void DatabaseStore::ApplyAllTracks(AllTracksRead& read) {
    std::vector<data::Track> tracks;
    std::map<std::string, std::string> documents;
    for (const TrackRow& row : read.rows) {
        const auto top = read.tops.find(row.name);
        std::optional<data::Track> track =
            TrackOfRow(row, top == read.tops.end() ? std::vector<TopTenEntry>{} : top->second);
        if (!track) continue;
        documents[row.name] = row.document;
        tracks.push_back(std::move(*track));
    }
    // What this server stored meanwhile is as its catalogue holds it: the
    // changes are on their way to the database after the read.
    auto documentsBefore = std::make_shared<std::map<std::string, std::string>>(
        std::exchange(documents_, std::move(documents)));
    Sink().Apply(CatalogueReplaced{
        std::move(tracks),
        storedMeanwhile_,
        [this, documentsBefore](const std::string& name,
                                const data::Track* before) -> std::optional<data::Track> {
            if (before == nullptr) {
                documents_.erase(name);
                return std::nullopt;
            }
            documents_[name] = (*documentsBefore)[name];
            return *before;
        },
        {}});
    if (!catalogueReads_.empty()) FinishReload();
}

void DatabaseStore::FinishReload() {
    const bool reload = catalogueReads_.front();
    catalogueReads_.pop_front();
    if (catalogueReads_.empty()) storedMeanwhile_.clear();
    if (reload) host::Log("    > Kerbo: %d tracks loaded.\n", Sink().ShownTrackCount());
}

}  // namespace kerbo::store
