#include "app/Program.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameTypes.h"
#include "app/StartScene.h"
#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#ifdef HALVICOR_HAS_CLIENT
#include "client/GameWindow.h"
#include "client/GlContext.h"
#endif
#include "game/GameTypes.h"
#include "platform/console/Console.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/DataLocations.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/services/NetworkMultiplayerClient.h"
#include "platform/ui/UiBinding.h"

#ifndef HALVICOR_VERSION
#define HALVICOR_VERSION "0.0.0"
#endif

namespace hv::app {

namespace {

// A fault of the command line: the fault, then the usage; exit status 2.
int commandLineFault(std::ostream& err, const std::string& fault) {
    err << "halvicor: " << fault << "\n\n" << usage();
    return 2;
}

#ifdef HALVICOR_HAS_CLIENT
// Ends video as the program ends, after the window and every offscreen renderer of the console are
// gone, so the OpenGL driver joins its threads (the software rasteriser's) before the process exits.
// Nothing happens when no video was started.
struct EndVideoAtExit {
    EndVideoAtExit() = default;
    EndVideoAtExit(const EndVideoAtExit&) = delete;
    EndVideoAtExit& operator=(const EndVideoAtExit&) = delete;
    ~EndVideoAtExit() { client::endVideo(); }
};
#endif

}  // namespace

int runProgram(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runProgram(args, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
}

int runProgram(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
               bool prompt) {
    CommandLine o;
    std::string error;
    if (!parseCommandLine(args, o, error)) return commandLineFault(err, error);
    if (o.help) {
        out << usage();
        return 0;
    }
    if (o.version) {
        out << "halvicor " << HALVICOR_VERSION << "\n";
        return 0;
    }

    std::vector<std::filesystem::path> builtIn;
#ifdef HALVICOR_SOURCE_ASSETS
    builtIn.emplace_back(HALVICOR_SOURCE_ASSETS);
#endif
#ifdef HALVICOR_INSTALL_ASSETS
    builtIn.emplace_back(HALVICOR_INSTALL_ASSETS);
#endif
    std::filesystem::path assetsArg = o.assets;
    if (assetsArg.empty()) {
        if (const char* env = std::getenv("HALVICOR_ASSETS")) assetsArg = env;
    }
    const ProductInfo product = game::gameProduct();
    FolderResult assets = resolveAssetsFolder(assetsArg, product.folderName, currentExecutable(), builtIn);
    if (!assets.ok()) return commandLineFault(err, assets.error);
    LanguageResult lang = systemLanguage(o.language);
    if (!lang.ok()) return commandLineFault(err, lang.error);

    const Registry& registry = game::gameRegistry();
#ifdef HALVICOR_HAS_CLIENT
    // Declared before the worlds, the window and the console, so it runs after all of them on
    // every way out of here.
    const EndVideoAtExit endVideoAtExit;
#endif
    WorldConfig cfg;
    cfg.product = product;
    cfg.assetsDir = assets.folder;
    cfg.systemLanguage = lang.language;
    if (o.seed) cfg.seed = *o.seed;

    if (o.checkAssets) {
        cfg.echoLog = false;
        World world(registry, cfg);
        std::vector<std::string> errors;
        world.assets().addObjectCheck(checkUiBindings);
        world.assets().checkAll(errors);
        for (auto& e : errors)
            err << e << "\n";
        if (!errors.empty()) {
            err << errors.size() << " fault(s) in " << cfg.assetsDir.string() << "\n";
            return 1;
        }
        out << "assets ok: " << cfg.assetsDir.string() << "\n";
        return 0;
    }

    // A script runs in fresh data folders unless one is named; the game and the console use the
    // player's own.
    const bool scripted = !o.script.empty();
    // Held until the program ends: a second game process on the same folder stops here.
    DataFolderLock dataLock;
    if (!o.dataDir.empty() || !scripted) {
        FolderResult data = resolveDataFolder(o.dataDir, product.folderName);
        if (!data.ok()) return commandLineFault(err, data.error);
        DataFolderLock::Result claimed = DataFolderLock::claim(data.folder);
        if (!claimed.ok()) {
            err << "halvicor: " << claimed.error << "\n";
            return 2;
        }
        dataLock = std::move(claimed.lock);
        cfg.dataDir = data.folder;
    }

    std::optional<net::ServiceEndpoint> server;
    if (!o.server.empty()) {
        net::ServiceEndpoint e;
        ServerAddress address;
        parseServerAddress(o.server, address);
        e.host = address.host;
        e.port = address.port;
        e.trust.caFile = o.serverCert;
        e.trust.pinnedSha256 = o.serverFingerprint;
        server = std::move(e);
    }

#ifdef HALVICOR_HAS_CLIENT
    // The game itself: a window on the start scene. Without a display it says so and falls back
    // to the console.
    if (!scripted && !o.console && !o.headless) {
        auto world = makeWorldFactory(registry, true, true, server)(cfg);
        std::string windowError;
        client::GameWindowOptions wo;
        wo.configDir = client::bindingsPath().parent_path();
        wo.sound = {std::string(game::pref::backVol.key), game::pref::backVol.fallback,
                    std::string(game::pref::sfxVol.key), game::pref::sfxVol.fallback};
        if (loadStartScene(*world, StartChoice{o.stage, o.hero})) {
            if (auto window = client::GameWindow::open(*world, wo, windowError)) {
                window->run();
                return 0;
            }
        } else {
            windowError = "the start scene cannot be loaded";
        }
        err << "halvicor: " << windowError << "; running at the console\n";
        world->quit();
    }
#endif

    console::Session session(registry, cfg, scripted,
                             makeWorldFactory(registry, !o.headless && !scripted, !scripted, server));
    console::Console console(session);
    installConsoleExtensions(console);

    if (scripted) {
        std::ifstream script(o.script);
        if (!script) return commandLineFault(err, "cannot open the script '" + o.script + "'");
        return console.runScript(script, out);
    }
    console.runInteractive(in, out, prompt);
    for (World* w : session.worlds())
        w->quit();
    return 0;
}

}  // namespace hv::app
