// A throwaway PostgreSQL cluster for the store tests: initdb and postgres in a temporary folder,
// listening on a Unix socket in that folder only (no TCP), stopped and removed when it goes. As root
// (which initdb refuses) both run as the `postgres` system user. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace hv::test {

// Construction runs initdb and then postgres as child processes and waits until the server answers
// a ping; destruction stops the server and then deletes its folder. Outcomes are kept as text: a
// missing prerequisite in skip_, a step that went wrong in failure_, so a caller looks at both
// before using a URI. Both programs start through spawn; runAndWait bounds the one that ends by
// itself, while launch and stopServer look after the one that stays. They share postgres_, which
// is -1 while there is no child to signal or reap.
class PgCluster {
public:
    // Starts the cluster; when it cannot, `skipReason()` (PostgreSQL missing, no unprivileged user)
    // or `failure()` says why.
    // `durable`: every commit synced to the disk, as a production server runs (the tests leave it off
    // for speed: they kill servers of ours, never PostgreSQL).
    explicit PgCluster(bool durable = false) : durable_(durable) { start(); }
    ~PgCluster() { stop(); }
    // A copy would hold the same pid and folder, and the first of the two to go would stop the
    // server under the other.
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The pid alone is not enough: after a start that timed out it is kept so that the destructor
    // can still stop the process. Nothing clears failure_, so one failed step, a failed CREATE
    // DATABASE included, keeps this false.
    bool running() const { return postgres_ > 0 && failure_.empty(); }
    const std::string& skipReason() const { return skip_; }
    const std::string& failure() const { return failure_; }

    // A connection URI of a new, empty database of the cluster.
    std::string freshDatabase() {
        const std::string name = "hv_test_" + std::to_string(++databases_);
        // CREATE DATABASE has to be sent from a connection to an existing database; initdb makes
        // the one named postgres.
        PGconn* c = PQconnectdb(uri("postgres").c_str());
        if (PQstatus(c) == CONNECTION_OK) {
            // The name is made here, never from input; identifiers cannot be bound parameters.
            PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK) failure_ = PQresultErrorMessage(r);
            PQclear(r);
        } else {
            failure_ = PQerrorMessage(c);
        }
        // libpq needs this after a failed connection too, and the error text belongs to the
        // connection, so it is copied first.
        PQfinish(c);
        // The URI comes back even when the creation failed; failure() tells the two apart.
        return uri(name);
    }
    std::string uri(const std::string& database) const {
        std::string host;
        // A slash in the query value is percent-encoded: /tmp/x/socket becomes
        // host=%2Ftmp%2Fx%2Fsocket. libpq takes a host that begins with a slash as a socket
        // folder.
        for (char ch : socketDir_.string())
            host += ch == '/' ? std::string("%2F") : std::string(1, ch);
        return "postgresql://" + std::string(kUser) + "@/" + database + "?host=" + host;
    }
    // Stops the server (a fast shutdown) and starts it again on the same data.
    bool restart() {
        // Only the process goes, not the folder, so the databases and the URIs handed out earlier
        // stay valid.
        stopServer();
        return launch();
    }

private:
    static constexpr const char* kUser = "hv";

    void start() {
        bin_ = findBinaries();
        if (bin_.empty()) {
            skip_ = "PostgreSQL's server programs (/usr/lib/postgresql/*/bin) are not installed";
            return;
        }
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw || !std::filesystem::exists("/usr/sbin/runuser")) {
                skip_ =
                    "running as root, and there is no `postgres` user (or no runuser) to run PostgreSQL as";
                return;
            }
            asUser_ = true;
            // getpwnam returns static storage that a later lookup may overwrite, so the ids are
            // copied out.
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "hv-pg-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a mutable
        // string.
        if (!::mkdtemp(pattern.data())) {
            failure_ = "cannot make a temporary folder";
            return;
        }
        // Set only once the folder exists; stop() deletes nothing while it is empty.
        root_ = pattern;
        socketDir_ = root_ / "socket";
        std::filesystem::create_directories(socketDir_);
        // mkdtemp gives access to the owner alone, here root, so without the change of owner the
        // postgres user could not enter.
        if (asUser_) {
            for (const auto& p : {root_, socketDir_})
                if (::chown(p.c_str(), uid_, gid_) != 0) {
                    failure_ = "cannot give the temporary folder to the postgres user";
                    return;
                }
        }
        const std::string data = (root_ / "data").string();
        int rc = runAndWait({(bin_ / "initdb").string(), "-D", data, "-U", kUser, "-A", "trust", "-E", "UTF8",
                             "--no-sync", "--no-instructions"},
                            root_ / "initdb.log", std::chrono::seconds(60));
        // A negative code comes from runAndWait, 126 or 127 from spawn's child, and other values
        // from the program that was run.
        if (rc != 0) {
            failure_ = "initdb failed (" + std::to_string(rc) + "): " + readFile(root_ / "initdb.log");
            return;
        }
        launch();
    }

    bool launch() {
        postgres_ = spawn(
            {(bin_ / "postgres").string(), "-D", (root_ / "data").string(), "-k", socketDir_.string(), "-c",
             "listen_addresses=", "-c", durable_ ? "fsync=on" : "fsync=off", "-c", "max_connections=60"},
            root_ / "postgres.log");
        if (postgres_ <= 0) {
            failure_ = "cannot start postgres";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // The ping needs no login, and a server still starting up does not answer OK, so the
            // loop goes on until connections are accepted.
            if (PQping(uri("postgres").c_str()) == PQPING_OK) return true;
            int status = 0;
            // An early exit ends the wait at once. The child is reaped here, so its pid is
            // dropped: the system may give that number to another process.
            if (::waitpid(postgres_, &status, WNOHANG) == postgres_) {
                postgres_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        failure_ = "postgres did not start: " + readFile(root_ / "postgres.log");
        return false;
    }

    void stopServer() {
        if (postgres_ <= 0) return;
        // The server's own pid (runuser's child), from its pid file; SIGINT is a fast shutdown.
        pid_t server = 0;
        {
            // The first line of this file is the server's pid. When the file is missing, server
            // stays 0.
            std::ifstream in(root_ / "data" / "postmaster.pid");
            in >> server;
        }
        // The test for a positive pid matters: kill with pid 0 would signal the test's own process
        // group.
        if (server > 0) ::kill(server, SIGINT);
        ::kill(postgres_, SIGINT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        // Zero means the child still runs; its pid, or -1 for an error, ends the loop.
        while (::waitpid(postgres_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                if (server > 0) ::kill(server, SIGKILL);
                ::kill(postgres_, SIGKILL);
                ::waitpid(postgres_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        postgres_ = -1;
    }

    void stop() {
        stopServer();
        if (!root_.empty()) {
            // With an error code remove_all reports a failure without throwing, as this runs in
            // the destructor.
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }

    static std::filesystem::path findBinaries() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        // With an error code a missing folder yields an empty range, which ends as a skip and not
        // as an exception.
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            auto bin = e.path() / "bin";
            if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "postgres"))
                found.push_back(bin);
        }
        std::sort(found.begin(), found.end());
        // The order is that of the path text, so with 15 and 16 installed 16 is taken.
        return found.empty() ? std::filesystem::path() : found.back();
    }

    pid_t spawn(std::vector<std::string> args, const std::filesystem::path& log) {
        if (asUser_) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
        // The pointers lead into the strings of args, so args must not change from here to execv.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            // Opened before runuser changes the user, and emptied at each start, so after a
            // restart the log holds the latest run only.
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0) ::dup2(null, 0);
            // The postgres user may have no access to the folder the test was started in.
            if (::chdir(root_.c_str()) != 0) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    int runAndWait(std::vector<std::string> args, const std::filesystem::path& log,
                   std::chrono::seconds limit) {
        pid_t pid = spawn(std::move(args), log);
        if (pid <= 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Results below zero are kept for what is no exit code: -1 not started, -2 out of time and
        // killed, -3 ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    }

    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // At most the first 2000 characters, to keep a failure message short; a missing file gives
        // an empty text.
        return text.substr(0, 2000);
    }

    std::filesystem::path bin_, root_, socketDir_;
    bool durable_ = false;
    bool asUser_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    // The direct child: runuser when asUser_ is set, otherwise the server itself.
    pid_t postgres_ = -1;
    int databases_ = 0;
    std::string skip_, failure_;
};

// In a test: a running cluster, or the test is skipped (PostgreSQL missing) or fails (it would not start).
#define HV_REQUIRE_PG_CLUSTER(cluster)                                               \
    do {                                                                             \
        if (!(cluster).skipReason().empty()) GTEST_SKIP() << (cluster).skipReason(); \
        ASSERT_TRUE((cluster).running()) << (cluster).failure();                     \
    } while (0)

}  // namespace hv::test
