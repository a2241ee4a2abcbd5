#include "plugin/chosen_store.h"

#include <memory>
#include <string>

#include "data/paths.h"
#include "data/settings.h"
#include "host/log.h"
#include "platform/guid.h"
#include "store/database/database_store.h"
#include "store/database/journal.h"
#include "store/postgres/connection_description.h"
#include "store/postgres/libpq_library.h"
#include "store/postgres/postgres_database.h"
#include "store/postgres/schema.h"
#include "store/store.h"

namespace kerbo::plugin {
namespace {

// The PostgreSQL store while it is the active one; owned here, reset by the
// module reset (plugin/module_reset.cpp) through CloseChosenStore.
std::unique_ptr<store::DatabaseStore> databaseStore;

// What Unload waits for the database at most; the rest is replayed from the
// journal at the next start.
constexpr int kUnloadDrainMilliseconds = 2000;

// What a statement of the schema's migration may take at Load.
constexpr int kMigrationMilliseconds = 300000;

// Lowers only `a`, so `b` must be given in lower case: "PostgreSQL" becomes "postgresql" and
// matches. Letters outside ASCII are compared as they are.
bool EqualsNoCase(const std::string& a, const char* b) {
    std::string lower;
    for (char c : a) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == b;
}

// Returns false so that a caller can log and fail in one statement. The text goes through "%s"
// because it may hold settings text with percent signs.
bool Refuse(const std::string& why) {
    host::Log("\n    > Kerbo: %s", why.c_str());
    return false;
}

bool OpenPostgresStore() {
    const std::string& conninfo = data::settings.storageConnection;
    if (conninfo.empty()) {
        return Refuse(std::string("The PostgreSQL store has no [Storage] Connection in \"") +
                      data::kSettingsPath + "\".");
    }
    // libpq first: only its own parser reads the string as it will connect.
    store::LibpqLoad libpq = store::LoadLibpq();
    if (!libpq.libpq) return Refuse("The PostgreSQL store can't be used: " + libpq.failure + ".");
    const store::LibpqFunctions& pq = libpq.libpq->functions;
    const std::string fault = store::ConnectionStringFault(pq, conninfo);
    if (!fault.empty()) {
        return Refuse(std::string("The [Storage] Connection in \"") + data::kSettingsPath + "\" " +
                      fault + ".");
    }
    const std::string shown = "postgresql: " + store::DescribeConnectionForLog(pq, conninfo);
    store::ConnectOutcome connected = store::Connect(libpq.libpq, conninfo);
    if (!connected.connection) {
        return Refuse("Failed to connect to \"" + shown + "\": " + connected.error);
    }
    // A migration may rewrite large tables: it gets far longer than a
    // statement of the races. A session that cannot be told fails what
    // follows on its own.
    (void)store::SetStatementDeadline(*connected.connection, kMigrationMilliseconds);
    const store::MigrationOutcome schema = store::MigrateSchema(*connected.connection);
    (void)store::SetStatementDeadline(*connected.connection, store::kDefaultStatementMilliseconds);
    if (!schema.ok)
        return Refuse("The PostgreSQL store \"" + shown + "\" can't be used: " + schema.error +
                      ".");

    const std::string journalPath = data::kStoreJournalPath;
    store::JournalContents left = store::ReadJournal(journalPath);
    if (left.unreadable > 0) {
        host::Log("    > Kerbo: %d unreadable records in \"%s\" skipped.", left.unreadable,
                  journalPath.c_str());
    }
    store::DatabaseStoreOptions options{
        {platform::GuidText(platform::CreateGuid()), journalPath, data::kStoreRefusedPath},
        data::settings.storageServer,
        shown};
    databaseStore = std::make_unique<store::DatabaseStore>(
        std::move(options),
        store::MakePostgresDatabase(libpq.libpq, conninfo, {}, std::move(connected.connection)),
        std::move(left.changes));
    store::UseStore(databaseStore.get());
    return true;
}

}  // namespace

bool OpenChosenStore() {
    const std::string& kind = data::settings.storageKind;
    if (kind.empty() || EqualsNoCase(kind, "ini")) return true;
    if (EqualsNoCase(kind, "postgresql")) return OpenPostgresStore();
    return Refuse("The storage kind \"" + kind + "\" in \"" + data::kSettingsPath +
                  "\" is unknown (ini or postgresql).");
}

void CloseChosenStore() {
    store::UseStore(nullptr);
    if (!databaseStore) return;
    databaseStore->Stop(kUnloadDrainMilliseconds);
    databaseStore.reset();
}

}  // namespace kerbo::plugin
