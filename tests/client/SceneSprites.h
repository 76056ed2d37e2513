// The sprite names that the game's scenes and templates give their images, each with the first
// file that names it.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace hv::client::test {

// Walks the whole JSON tree depth first and adds to `out`, which the caller shares between files.
// `emplace` leaves an existing key alone, so a sprite already noted keeps the file that named it
// first.
inline void collectSprites(const nlohmann::json& j, const std::string& file,
                           std::map<std::string, std::string>& out) {
    if (j.is_object()) {
        if (j.value("type", "") == "Image" && j.contains("fields") && j["fields"].contains("sprite") &&
            j["fields"]["sprite"].is_string())
            out.emplace(j["fields"]["sprite"].get<std::string>(), file);
        // An image's own members are walked too, so images nested inside it are found.
        for (const auto& [key, value] : j.items())
            collectSprites(value, file, out);
    } else if (j.is_array()) {
        for (const auto& value : j)
            collectSprites(value, file, out);
    }
}

inline std::map<std::string, std::string> sceneSprites(const std::filesystem::path& assets) {
    std::map<std::string, std::string> out;
    for (const char* folder : {"scenes", "templates"})
        for (const auto& entry : std::filesystem::directory_iterator(assets / folder)) {
            // Scenes are read before templates, so a sprite named in both is listed under a
            // scene's file. Subfolders are not entered.
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            collectSprites(nlohmann::json::parse(in), entry.path().filename().string(), out);
        }
    return out;
}

}  // namespace hv::client::test
