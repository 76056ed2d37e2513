/*
 * Packs the build's constants and the language list into a fresh hv::ProductInfo, with the
 * start-up language left as a callable that is worked out only when it is called.
 */
#include "game/GameProduct.h"

#include "rules/GameNames.h"
#include "rules/Languages.h"

namespace game {

hv::ProductInfo gameProduct() {
    hv::ProductInfo p;
    p.folderName = std::string(build::DataFolder);
    p.applicationId = std::string(build::ApplicationId);
    p.region = std::string(build::Region);
    p.gameVersion = std::string(build::GameVersion);
    p.languages.assign(language::kAll.begin(), language::kAll.end());
    p.startUpLanguage = [](std::string_view system) {
        return std::string(language::startUpLanguage(system));
    };
    return p;
}

}  // namespace game
