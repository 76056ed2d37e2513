// Runs a piece of a test in a child process with a time limit, for what would hang if the code
// under test regressed (a read that waits at a named pipe, a lock that is never given back).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace hv::test {

struct BoundedRun {
    bool finished = false;  // false: it was still running at the limit and was killed
    int exitCode = -1;      // the child's exit code when it exited normally
};

// `body` runs in a forked child and its result is the child's exit code. The parent waits at most
// `limit`, then kills the child.
inline BoundedRun runBounded(const std::function<int()>& body,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::fflush(nullptr);
    BoundedRun r;
    pid_t child = ::fork();
    if (child < 0) return r;
    if (child == 0) ::_exit(body());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.finished = true;
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

}  // namespace hv::test
