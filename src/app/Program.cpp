#include "app/Program.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "game/GameTypes.h"
#include "platform/console/Console.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/DataLocations.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/ui/UiBinding.h"

#ifndef HALVICOR_VERSION
#define HALVICOR_VERSION "0.0.0"
#endif

namespace hv::app {

namespace {

constexpr const char* kUsage =
    "usage: halvicor [options]\n"
    "\n"
    "  --headless               run without a window\n"
    "  --script FILE            run a scenario script; exit 0 only when every expectation held\n"
    "  --console                read console commands from standard input\n"
    "  --check-assets           check every scene and template and report every fault\n"
    "  --data-dir DIR           the data folder (save file, preferences, service databases)\n"
    "  --assets DIR             the assets folder (scenes/ and templates/)\n"
    "  --system-language LANG   the system language, a name such as Korean or a locale such as ko_KR.UTF-8\n"
    "  --seed N                 seed of the random generator\n"
    "  --help                   print this help\n"
    "  --version                print the version\n";

struct Options {
    bool headless = false;
    bool console = false;
    bool checkAssets = false;
    bool help = false;
    bool version = false;
    std::string script;
    std::string dataDir;
    std::string assets;
    std::string language;
    std::optional<uint64_t> seed;
};

// Parses the command line; false with `error` naming the fault.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 < args.size()) {
                out = args[++i];
            } else {
                error = arg + " needs a value";
                return false;
            }
            if (out.empty()) {
                error = arg + " needs a non-empty value";
                return false;
            }
            return true;
        };
        auto flag = [&](bool& out) {
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            out = true;
            return true;
        };
        bool ok = true;
        if (arg == "--headless")
            ok = flag(o.headless);
        else if (arg == "--console")
            ok = flag(o.console);
        else if (arg == "--check-assets")
            ok = flag(o.checkAssets);
        else if (arg == "--help" || arg == "-h")
            ok = flag(o.help);
        else if (arg == "--version")
            ok = flag(o.version);
        else if (arg == "--script")
            ok = value(o.script);
        else if (arg == "--data-dir")
            ok = value(o.dataDir);
        else if (arg == "--assets")
            ok = value(o.assets);
        else if (arg == "--system-language")
            ok = value(o.language);
        else if (arg == "--seed") {
            std::string s;
            ok = value(s);
            if (ok) {
                uint64_t n = 0;
                auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
                if (ec != std::errc() || p != s.data() + s.size()) {
                    error = "--seed takes a whole number, not '" + s + "'";
                    return false;
                }
                o.seed = n;
            }
        } else {
            error = "unknown option '" + args[i] + "'";
            return false;
        }
        if (!ok) return false;
    }
    int modes = (o.console ? 1 : 0) + (!o.script.empty() ? 1 : 0) + (o.checkAssets ? 1 : 0);
    if (modes > 1) {
        error = "--script, --console and --check-assets cannot be combined";
        return false;
    }
    return true;
}

}  // namespace

int runProgram(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::cerr << "halvicor: " << error << "\n\n" << kUsage;
        return 2;
    }
    if (o.help) {
        std::cout << kUsage;
        return 0;
    }
    if (o.version) {
        std::cout << "halvicor " << HALVICOR_VERSION << "\n";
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
    FolderResult assets = resolveAssetsFolder(assetsArg, currentExecutable(), builtIn);
    if (!assets.ok()) {
        std::cerr << "halvicor: " << assets.error << "\n";
        return 2;
    }
    LanguageResult lang = systemLanguage(o.language);
    if (!lang.ok()) {
        std::cerr << "halvicor: " << lang.error << "\n\n" << kUsage;
        return 2;
    }

    const Registry& registry = game::gameRegistry();
    WorldConfig cfg;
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
            std::cerr << e << "\n";
        if (!errors.empty()) {
            std::cerr << errors.size() << " fault(s) in " << cfg.assetsDir.string() << "\n";
            return 1;
        }
        std::cout << "assets ok: " << cfg.assetsDir.string() << "\n";
        return 0;
    }

    // A script runs in fresh data folders unless one is named; the game and the console use the
    // player's own.
    const bool scripted = !o.script.empty();
    // Held until the program ends: a second game process on the same folder stops here.
    DataFolderLock dataLock;
    if (!o.dataDir.empty() || !scripted) {
        FolderResult data = resolveDataFolder(o.dataDir);
        if (!data.ok()) {
            std::cerr << "halvicor: " << data.error << "\n";
            return 2;
        }
        DataFolderLock::Result claimed = DataFolderLock::claim(data.folder);
        if (!claimed.ok()) {
            std::cerr << "halvicor: " << claimed.error << "\n";
            return 2;
        }
        dataLock = std::move(claimed.lock);
        cfg.dataDir = data.folder;
    }

    console::Session session(registry, cfg, scripted, makeWorldFactory(registry));
    console::Console console(session);
    installConsoleExtensions(console);

    if (scripted) {
        std::ifstream in(o.script);
        if (!in) {
            std::cerr << "halvicor: cannot open the script '" << o.script << "'\n";
            return 2;
        }
        return console.runScript(in, std::cout);
    }
    // Until the window arrives the game runs at its console.
    console.runInteractive(std::cin, std::cout, isatty(STDIN_FILENO) != 0);
    for (World* w : session.worlds())
        w->quit();
    return 0;
}

}  // namespace hv::app
