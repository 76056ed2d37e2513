/*
 * Filters an address, then either hands it to the desktop's opener in a child process or records
 * it; both ways go through isOpenableUrl first.
 */
#include "platform/services/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace hv {

bool Browser::isOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("https://"))
        rest = url.substr(8);
    else if (url.starts_with("http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false;
    // Unsigned, because bytes from 0x80 up could be negative as char and be refused as blanks.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    return true;
}

bool DesktopBrowser::open(std::string_view url) {
    if (!isOpenableUrl(url)) return false;
    std::string program = "xdg-open";
    std::string address(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    // Success means only that the opener started; its exit status is not looked at.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The opener returns once the browser has the address; reap it without holding up the frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool RecordingBrowser::open(std::string_view url) {
    if (!isOpenableUrl(url)) return false;
    opened_.emplace_back(url);
    return true;
}

}  // namespace hv
