// A stop with no time left (the store's destructor at a process's end)
// leaves every change handed so far in the journal, for the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/database/database_thread.h"
#include "store/database/journal.h"
#include "store/postgres/libpq_library.h"
#include "store/postgres/postgres_database.h"

namespace kerbo::store {
namespace {

TEST(PostgresThreadStop, AStopWithNoTimeLeftJournalsWhatWasHanded) {
    const LibpqLoad load = LoadLibpq();
    if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("kerbo-thread-stop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string journal = (dir / "Store.journal").string();
    constexpr int kChanges = 50;
    {
        // No server behind this socket directory: the database is away.
        DatabaseThread thread(
            {"me", journal},
            MakePostgresDatabase(load.libpq, "host=" + dir.string() + " user=kerbo", {},
                                 std::nullopt),
            {});
        for (int i = 0; i < kChanges; ++i) {
            thread.Hand(
                Change{"c" + std::to_string(i), "s", {{StatementKind::kTrackPlayed, {"T"}}}});
        }
        thread.Stop(0);
    }
    const JournalContents contents = ReadJournal(journal);
    EXPECT_EQ(contents.changes.size(), static_cast<std::size_t>(kChanges));
    EXPECT_EQ(contents.unreadable, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kerbo::store
