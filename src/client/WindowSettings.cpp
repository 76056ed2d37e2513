/*
 * Reads the window settings from a JSON file over the built-in defaults, key by key, and writes
 * them back as indented JSON in a fixed order.
 */
#include "client/WindowSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/AtomicFile.h"

namespace hv::client {

WindowSettings WindowSettings::load(const std::filesystem::path& path, std::string& notice) {
    WindowSettings s;
    ReadFileResult r = readWholeFile(path);
    // A file that is missing or cannot be read gives the defaults with notice left untouched.
    if (!r.ok()) return s;
    // The last argument turns exceptions off: broken text gives a discarded value, which is not an
    // object.
    nlohmann::json j = nlohmann::json::parse(r.bytes, nullptr, false);
    if (!j.is_object()) {
        notice = "the window settings " + path.string() + " are damaged: the defaults are used";
        return s;
    }
    // Clamps as a double before the cast, so a width of 1e12 becomes 7680 instead of overflowing
    // int. A missing key or wrong type keeps the default.
    auto num = [&](const char* key, auto& into, double lo, double hi) {
        if (j.contains(key) && j[key].is_number())
            into = static_cast<std::remove_reference_t<decltype(into)>>(
                std::clamp(j[key].get<double>(), lo, hi));
    };
    num("width", s.width, 320, 7680);
    num("height", s.height, 240, 4320);
    num("frameCap", s.frameCap, 30, 1000);
    num("uiScale", s.uiScale, 0.5, 2.0);
    if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) s.fullscreen = j["fullscreen"].get<bool>();
    if (j.contains("vsync") && j["vsync"].is_boolean()) s.vsync = j["vsync"].get<bool>();
    return s;
}

bool WindowSettings::save(const std::filesystem::path& path, std::string& error) const {
    nlohmann::ordered_json j = {{"width", width}, {"height", height},     {"fullscreen", fullscreen},
                                {"vsync", vsync}, {"frameCap", frameCap}, {"uiScale", uiScale}};
    std::error_code ec;
    // A failure here is not reported itself; the status of the write decides the result.
    std::filesystem::create_directories(path.parent_path(), ec);
    IoStatus w = writeFileAtomically(path, j.dump(2) + "\n");
    error = w.error;
    return w.ok();
}

}  // namespace hv::client
