// What the engine layer is told about the product it runs. The engine knows no product of its own:
// the app fills this in (folder name, service ids, version, languages) and every world carries it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

struct ProductInfo {
    // The data folder's name under the user's data home, and the install's share folder.
    std::string folderName = "hv";
    // The multiplayer service's application id, region and the version clients must share to meet.
    std::string applicationId;
    std::string region;
    std::string gameVersion;
    // The localisation's languages, by the names the game compares.
    std::vector<std::string> languages;
    // The localisation's language at start-up, given the system language. Unset: the system
    // language when it is one of `languages`, else the first of them.
    std::function<std::string(std::string_view systemLanguage)> startUpLanguage;
};

}  // namespace hv
