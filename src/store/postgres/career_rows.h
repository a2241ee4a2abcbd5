// Careers in the database: a row of the careers table, the counters per
// level in career_ranks (kind 0: TrackTotalRanks, kind 1: TrackRankedRanks)
// and the best times in personal_bests, in the order they were first set.
// `document` keeps a profile file's bytes from an import, for its other keys.
#pragma once

#include <string>
#include <vector>

#include "store/database/career_row.h"
#include "store/postgres/connection.h"

namespace kerbo::store {

// Levels from kMaxCareerLevels on are ignored when read: a row another
// program wrote cannot make a list of billions.
inline constexpr int kMaxCareerLevels = 10000;

// Sets the profile group of `career.profile` from the rows: each counter
// list as long as its highest level + 1, zero-filled; the version the
// document's (kept from the slot without one). The three reads are one
// snapshot only inside the caller's transaction.
CareerRead ReadCareer(Connection& connection, const std::string& player, StoredCareer& career,
                      std::string& error);

// The profile file's text for a career: its document with the keys kerbo
// owns set where they differ (an unchanged career gives the document back
// byte for byte); without a document, the file the profile writer writes.
std::string CareerFileText(const StoredCareer& career);

// The career of a profile file's text, its values as the file states them
// (imports: an export gives the same bytes back).
StoredCareer CareerOfFileText(std::string text);

// Replaces the player's career with `career`, in a transaction of its own.
QueryResult WriteCareer(Connection& connection, const std::string& player,
                        const StoredCareer& career);
// The same inside the caller's transaction (imports).
QueryResult ReplaceCareer(Connection& connection, const std::string& player,
                          const StoredCareer& career);

struct CareerNamesResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> players;  // name order
};
CareerNamesResult ListCareers(Connection& connection);

}  // namespace kerbo::store
