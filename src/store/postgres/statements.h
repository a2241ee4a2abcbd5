// The statement kinds of a change (database/change.h) in PostgreSQL's SQL,
// each change applied in one transaction with its id recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/database/change.h"
#include "store/postgres/connection.h"

namespace kerbo::store {

// The channel kerbo's servers notify each other on (kNotify) and listen to:
// a literal, so that the SQL texts that name it are literals too.
#define KERBO_NOTIFICATION_CHANNEL "kerbo"
inline constexpr std::string_view kNotificationChannel = KERBO_NOTIFICATION_CHANNEL;

ApplyOutcome ApplyChange(Connection& connection, const Change& change, std::string& error);

// Several changes in one transaction, each still once (its id), their
// notifications sent once each at the end: one commit, one flush, and one
// notification per track for a burst of finishes.
BatchOutcome ApplyChanges(Connection& connection, const std::vector<const Change*>& changes,
                          std::string& error);

}  // namespace kerbo::store
