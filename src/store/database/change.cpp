#include "store/database/change.h"

#include <array>
#include <cstdio>

namespace kerbo::store {
namespace {

// Each table below has one row per kind, in the enum's order: its size is
// what its rows make it, and must be the count of kinds.

// The parameters of each kind; a journal line with another count is refused.
constexpr auto kParameterCounts = std::to_array<std::size_t>({10, 1, 8, 4, 3, 1, 10, 1, 2, 1, 2});

// The names a journal records the kinds by: journals outlive versions, so a
// name once written never changes, whatever the enum's order.
struct KindName {
    StatementKind kind;
    std::string_view name;
};
constexpr auto kKindNames = std::to_array<KindName>({
    {StatementKind::kInsertFinish, "insert_finish"},
    {StatementKind::kNotify, "notify"},
    {StatementKind::kCareerTotals, "career_totals"},
    {StatementKind::kCareerRank, "career_rank"},
    {StatementKind::kPersonalBest, "personal_best"},
    {StatementKind::kTrackPlayed, "track_played"},
    {StatementKind::kUpsertTrack, "upsert_track"},
    {StatementKind::kClearTopList, "clear_top_list"},
    {StatementKind::kRenameTrack, "rename_track"},
    {StatementKind::kDeleteTrack, "delete_track"},
    {StatementKind::kClearTopListAt, "clear_top_list_at"},
});

constexpr bool NamesEveryKindInOrder() {
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (static_cast<std::size_t>(kKindNames[i].kind) != i || kKindNames[i].name.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(kKindNames.size() == kStatementKindCount && NamesEveryKindInOrder(),
              "every StatementKind needs its journal name, in the enum's order");
static_assert(kParameterCounts.size() == kStatementKindCount,
              "every statement kind needs its parameter count");

}  // namespace

std::string_view StatementKindName(StatementKind kind) {
    return kKindNames[static_cast<std::size_t>(kind)].name;
}

std::optional<StatementKind> StatementKindNamed(std::string_view name) {
    for (const KindName& entry : kKindNames) {
        if (entry.name == name) return entry.kind;
    }
    return std::nullopt;
}

std::size_t ParameterCount(StatementKind kind) {
    return kParameterCounts[static_cast<std::size_t>(kind)];
}

std::string FloatParameter(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace kerbo::store
