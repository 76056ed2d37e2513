// Opening a web address in the desktop's browser. Game code asks through this interface and never
// starts a process itself; the desktop's browser is started directly (no shell reads the address),
// and only http and https addresses without blanks or control characters are passed on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hv {

class Browser {
public:
    virtual ~Browser() = default;
    // Asks the browser to open `url`; false when the address is refused or nothing could be started.
    virtual bool open(std::string_view url) = 0;

    // An absolute http or https address with a host and no blanks, quotes or control characters.
    static bool isOpenableUrl(std::string_view url);
};

// The desktop's browser, through `xdg-open` started without a shell.
class DesktopBrowser final : public Browser {
public:
    bool open(std::string_view url) override;
};

// Opens nothing and remembers what it was asked (headless runs, tests).
class RecordingBrowser final : public Browser {
public:
    bool open(std::string_view url) override;
    const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

}  // namespace hv
