// The window's own settings, remembered between runs in the config folder ("window.json" beside
// the bindings): its size, fullscreen, vsync, the frame cap when vsync is off, and the UI scale.
#pragma once

#include <filesystem>
#include <string>

namespace hv::client {

struct WindowSettings {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int frameCap = 120;
    float uiScale = 1;

    // Values out of range are brought back into it; a damaged file gives the defaults.
    static WindowSettings load(const std::filesystem::path& path, std::string& notice);
    bool save(const std::filesystem::path& path, std::string& error) const;
};

}  // namespace hv::client
