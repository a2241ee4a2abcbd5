// A database that takes the connection and then says nothing (a paused
// server): the connect ends at its deadline, and a stop ends in time with
// what was handed in the journal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "store/database/database_thread.h"
#include "store/database/journal.h"
#include "store/postgres/connection.h"
#include "store/postgres/libpq_library.h"
#include "store/postgres/postgres_database.h"

namespace kerbo::store {
namespace {

// A socket libpq can connect to (the kernel accepts it) that never answers.
class SilentServer {
public:
    // Makes the socket file where libpq looks for it: a host that is a directory path means a Unix
    // socket there named .s.PGSQL. and the port, 5432 by default. The directory has to exist
    // before the bind creates the file in it.
    explicit SilentServer(const std::filesystem::path& directory) {
        std::filesystem::create_directories(directory);
        const std::string path = (directory / ".s.PGSQL.5432").string();
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most one byte less than sun_path holds leaves the zeroed last byte as the
        // terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Nothing calls accept: the listen backlog alone lets a client's connect succeed, and then
        // no byte ever comes back.
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(socket_, 16) == 0;
    }
    ~SilentServer() { close(socket_); }
    bool Bound() const { return bound_; }

private:
    int socket_ = -1;
    bool bound_ = false;
};

class SilentDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        load_ = LoadLibpq();
        if (!load_.libpq) GTEST_SKIP() << "kerbo: *** " << load_.failure << ": skipped";
        // The process id keeps test processes running side by side out of each other's directory.
        directory_ =
            std::filesystem::temp_directory_path() / ("kerbo-silent-" + std::to_string(::getpid()));
        server_ = std::make_unique<SilentServer>(directory_);
        ASSERT_TRUE(server_->Bound());
    }
    void TearDown() override {
        // The socket is closed before its file is removed with the directory; after a skipped
        // SetUp there is no server and the reset does nothing.
        server_.reset();
        std::filesystem::remove_all(directory_);
    }
    std::string Conninfo() const { return "host=" + directory_.string() + " user=kerbo"; }

    LibpqLoad load_;
    std::filesystem::path directory_;
    std::unique_ptr<SilentServer> server_;
};

TEST_F(SilentDatabase, AConnectEndsAtItsDeadline) {
    const auto before = std::chrono::steady_clock::now();
    const ConnectOutcome outcome = Connect(load_.libpq, Conninfo() + " connect_timeout=2");
    EXPECT_FALSE(outcome.connection.has_value());
    // Two seconds of timeout plus two of slack for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
}

TEST_F(SilentDatabase, AStopWhileConnectingEndsInTimeAndKeepsTheJournal) {
    const std::string journal = (directory_ / "Store.journal").string();
    // A timeout of 60 seconds is far beyond the test's limits, so a stop that merely waited for
    // the connect to give up would fail here.
    DatabaseThread thread(
        {"me", journal},
        MakePostgresDatabase(load_.libpq, Conninfo() + " connect_timeout=60", {}, std::nullopt),
        {});
    thread.Hand(Change{"{1}", "s", {{StatementKind::kTrackPlayed, {"T"}}}});
    // Waits up to ten seconds (1000 times 10 ms) for the change to reach the journal, so the time
    // measured below is the stop's alone.
    for (int i = 0; i < 1000 && ReadJournal(journal).changes.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto before = std::chrono::steady_clock::now();
    thread.Stop(2000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    // Exactly one entry: the change that was never committed is neither dropped by the stop nor
    // written twice.
    ASSERT_EQ(ReadJournal(journal).changes.size(), 1u);
    EXPECT_EQ(ReadJournal(journal).changes[0].id, "{1}");
}

}  // namespace
}  // namespace kerbo::store
