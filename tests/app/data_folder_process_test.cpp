// The game as a whole process on its data folder: one process per folder, and start-up that never
// waits at what stands in place of its files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/PrefKeys.h"
#include "platform/TestSupport.h"
#include "platform/core/AtomicFile.h"
#include "platform/prefs/Preferences.h"

extern char** environ;

namespace hv::app {
namespace {

namespace fs = std::filesystem;
namespace key = game::pref::key;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(30);

// A game process with pipes on its standard streams; killed at the end of the test if still running.
class Game {
public:
    explicit Game(const std::vector<std::string>& args) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> all{HALVICOR_BINARY, "--headless", "--assets",
                                     HALVICOR_SOURCE_DIR "/assets"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~Game() {
        closeInput();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {out_, err_})
            if (fd >= 0) ::close(fd);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool started() const { return pid_ > 0; }
    void send(const std::string& line) { (void)!::write(in_, line.data(), line.size()); }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // The next line of standard output, or nullopt when none came in time.
    std::optional<std::string> readLine() {
        const auto deadline = steady_clock::now() + kLimit;
        for (;;) {
            if (size_t nl = out.find('\n'); nl != std::string::npos) {
                std::string line = out.substr(0, nl);
                out.erase(0, nl + 1);
                return line;
            }
            if (!readSome(out_, out, deadline)) return std::nullopt;
        }
    }
    // Whether the process has ended (without reaping it).
    bool poll() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }
    // The exit status once the process has ended (reading what it wrote meanwhile); -1 when it
    // was still running at the limit (it is then killed).
    int wait() {
        const auto deadline = steady_clock::now() + kLimit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) != pid_) {
            if (steady_clock::now() >= deadline) return -1;
            readSome(err_, err, steady_clock::now() + milliseconds(20));
        }
        exited_ = true;
        while (readSome(err_, err, steady_clock::now() + milliseconds(50))) {
        }
        while (readSome(out_, out, steady_clock::now() + milliseconds(50))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out;
    std::string err;

private:
    static bool readSome(int fd, std::string& into, steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        into.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    bool exited_ = false;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

TEST(DataFolderProcess, ASecondGameOnTheSameFolderSaysSoAndStops) {
    test::TempFolder data;
    const std::string dir = data.path().string();
    Game first({"--console", "--data-dir", dir});
    ASSERT_TRUE(first.started());
    first.send("pref set " + std::string(key::Bet_Money) + " 5\n");
    ASSERT_EQ(first.readLine(), "ok") << first.err;

    Game second({"--console", "--data-dir", dir});
    ASSERT_TRUE(second.started());
    second.send("pref set " + std::string(key::Bet_Money) + " 9\nquit\n");
    second.closeInput();
    EXPECT_EQ(second.wait(), 2);
    const std::vector<std::string> said = linesOf(second.err);
    ASSERT_EQ(said.size(), 1u) << second.err;
    EXPECT_NE(said[0].find(dir), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("in use by another game process"), std::string::npos) << said[0];
    EXPECT_EQ(second.out, "");

    first.send("quit\n");
    first.closeInput();
    EXPECT_EQ(first.wait(), 0) << first.err;
    Preferences prefs(data.path() / std::string(Preferences::kFileName));
    ASSERT_EQ(prefs.load().outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_EQ(prefs.getInt(key::Bet_Money), 5) << "the first game's preferences are its own";

    // With the first one gone the folder is free again.
    Game third({"--console", "--data-dir", dir});
    third.closeInput();
    EXPECT_EQ(third.wait(), 0) << third.err;
}

// Two games started at the same moment on one new folder: exactly one runs, the other stops at
// once, whichever of them wins.
TEST(DataFolderProcess, OfTwoGamesStartedAtOnceOneRunsAndOneStops) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TempFolder data;
        const std::string dir = data.path().string();
        Game a({"--console", "--data-dir", dir});
        Game b({"--console", "--data-dir", dir});
        ASSERT_TRUE(a.started() && b.started());
        a.send("pref set " + std::string(key::Bet_Money) + " 1\n");
        b.send("pref set " + std::string(key::Bet_Money) + " 2\n");
        // The one that runs waits for its input to end; the other ends by itself.
        int stopped = -1;
        const auto deadline = steady_clock::now() + kLimit;
        while (stopped < 0 && steady_clock::now() < deadline) {
            if (a.poll())
                stopped = 0;
            else if (b.poll())
                stopped = 1;
            else
                std::this_thread::sleep_for(milliseconds(10));
        }
        ASSERT_GE(stopped, 0) << "neither game stopped";
        Game& loser = stopped == 0 ? a : b;
        Game& winner = stopped == 0 ? b : a;
        EXPECT_EQ(loser.wait(), 2) << loser.err;
        EXPECT_NE(loser.err.find("in use by another game process"), std::string::npos) << loser.err;
        winner.closeInput();
        EXPECT_EQ(winner.wait(), 0) << winner.err;
        Preferences prefs(data.path() / std::string(Preferences::kFileName));
        ASSERT_EQ(prefs.load().outcome, Preferences::LoadOutcome::Loaded);
        EXPECT_EQ(prefs.getInt(key::Bet_Money), stopped == 0 ? 2 : 1);
    }
}

// Named pipes in place of the preferences and the save file: the game starts, says what it found,
// plays from the defaults and leaves both pipes as they were.
TEST(DataFolderProcess, NamedPipesInPlaceOfTheDataFilesDoNotHoldUpTheStart) {
    test::TempFolder data;
    const fs::path prefsPath = data.path() / std::string(Preferences::kFileName);
    const fs::path savePath = data.path() / "gameData0019.dat";
    for (const fs::path& p : {prefsPath, savePath})
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    const fs::path script = data.path() / "start.hcs";
    ASSERT_TRUE(writeFileAtomically(script,
                                    "load battlefield_Stage1\n"
                                    "frames 3\n"
                                    "expect GameManager.gameData.gold == 2000\n"
                                    "quit\n")
                    .ok());
    Game game({"--data-dir", data.path().string(), "--script", script.string()});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.wait(), 0) << game.out << game.err;
    EXPECT_NE(game.err.find(prefsPath.string() + ": it is a named pipe, not a regular file"),
              std::string::npos)
        << game.err;
    EXPECT_NE(game.err.find(savePath.string() + " is a named pipe, not a regular file"), std::string::npos)
        << game.err;
    for (const fs::path& p : {prefsPath, savePath})
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(p))) << p;
}

}  // namespace
}  // namespace hv::app
