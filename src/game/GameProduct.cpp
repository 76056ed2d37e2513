#include "game/GameProduct.h"

#include "rules/Languages.h"

namespace game {

namespace {
// Clients meet only clients of the same version in the room service.
constexpr std::string_view kGameVersion = "1";
constexpr std::string_view kName = "halvicor";
}  // namespace

hv::ProductInfo gameProduct() {
    hv::ProductInfo p;
    p.folderName = std::string(kName);
    p.applicationId = std::string(kName);
    p.gameVersion = std::string(kGameVersion);
    p.languages.assign(language::kAll.begin(), language::kAll.end());
    p.startUpLanguage = [](std::string_view system) {
        return std::string(language::startUpLanguage(system));
    };
    return p;
}

}  // namespace game
