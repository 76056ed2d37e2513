/*
 * Registers a console command that checks its arguments, takes a picture of the console's world
 * through a shared offscreen renderer and writes it to a file. Each step that can fail ends the
 * command with a message, and nothing is written before the capture has been made.
 */
#include "client/ClientConsole.h"

#include <charconv>
#include <memory>
#include <string>

#include "client/OffscreenRenderer.h"
#include "platform/console/Console.h"
#include "platform/console/ConsoleSyntax.h"

namespace hv::client {

namespace {

using console::CommandResult;
using console::Console;

// Reads a size such as 800x600. Both numbers must fill their side of the first x, so 800x600x2 and
// 800x60p fail. The outputs may already be changed when this returns false.
bool parseSize(const std::string& s, int& w, int& h) {
    const size_t x = s.find('x');
    if (x == std::string::npos) return false;
    auto [p1, e1] = std::from_chars(s.data(), s.data() + x, w);
    auto [p2, e2] = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    return e1 == std::errc() && e2 == std::errc() && p1 == s.data() + x && p2 == s.data() + s.size() &&
           w >= 16 && h >= 16 && w <= 4096 && h <= 4096;
}

}  // namespace

void installClientConsole(Console& console) {
    // One renderer for the session, made on the first shot.
    auto renderer = std::make_shared<std::unique_ptr<OffscreenRenderer>>();
    console.addCommand("shot", [renderer](Console& c, std::span<const std::string> a) {
        if (a.empty() || a.size() > 2) return c.failure("it is: shot FILE [WIDTHxHEIGHT]");
        std::string error;
        Value file;
        // A quoted literal gives its inner string; other input, even a bare number, is taken as
        // the file name just as typed.
        if (auto v = console::parseLiteral(a[0], error); v && v->is(ValueType::String))
            file = *v;
        else
            file = Value(a[0]);
        int w = 1280, h = 720;
        if (a.size() == 2 && !parseSize(a[1], w, h))
            return c.failure("the size is WIDTHxHEIGHT, each 16 to 4096, not '" + a[1] + "'");
        // A failed creation leaves the pointer empty, so the next shot tries again.
        if (!*renderer) {
            *renderer = OffscreenRenderer::create(error);
            if (!*renderer) return c.failure("cannot render offscreen: " + error);
        }
        RgbaImage img = (*renderer)->capture(c.world(), w, h);
        if (!writePng(file.asString(), img, error)) return c.failure(error);
        return CommandResult::ok("wrote " + file.asString() + " (" + std::to_string(w) + "x" +
                                 std::to_string(h) + ", " + (*renderer)->rendererString() + ")");
    });
}

}  // namespace hv::client
