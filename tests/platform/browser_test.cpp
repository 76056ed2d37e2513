// Which addresses the browser interface passes on to the desktop's browser.
#include <gtest/gtest.h>

#include "platform/services/Browser.h"

namespace hv {
namespace {

TEST(Browser, OnlyPlainHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://video.example/help/ko", true},
        {"http://video.example/watch?v=abc&t=10", true},
        {"https://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://host/x", false},
        {"--help", false},
        {"-https://host", false},
        {"https://host/a b", false},
        {"https://host/a\nb", false},
        {"https://host/\"x\"", false},
        {"https://host/$(reboot)`x`", false},
        {"https://host/'x'", false},
        {"HTTPS://host", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Browser::isOpenableUrl(c.url), c.openable) << c.url;
        // A new recorder for each row makes the count exactly 1 or 0; one shared by the rows would
        // add up the earlier addresses.
        RecordingBrowser browser;
        EXPECT_EQ(browser.open(c.url), c.openable) << c.url;
        EXPECT_EQ(browser.opened().size(), c.openable ? 1u : 0u) << c.url;
    }
}

TEST(Browser, TheDesktopBrowserRefusesWhatIsNotAnAddressWithoutStartingAnything) {
    // The real browser class is used here, so both strings must be ones that open() turns down.
    DesktopBrowser browser;
    EXPECT_FALSE(browser.open("; rm -rf ~"));
    EXPECT_FALSE(browser.open("file:///etc/passwd"));
}

}  // namespace
}  // namespace hv
