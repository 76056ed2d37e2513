// halvicor-balance: plays the single-player stages with a scripted commander and reports, per stage,
// the win rate, the median battle length, the commander's deaths and the heroes won over, as a
// Markdown table and an SVG chart. See the README for the commands.
//
// A campaign from a fresh save plays the stages in order through the lobby (retrying a lost stage
// as a player would) and keeps the data folder as it stood before each stage; every measured battle
// starts from that folder, so each stage is played with the hero and the level a player has by then.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "balance/Commander.h"
#include "balance/Report.h"
#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "platform/console/Console.h"
#include "platform/core/World.h"

namespace fs = std::filesystem;

namespace balance {

namespace {

// The command line's settings; the values here hold for options that are not given.
struct Options {
    fs::path assets;
    int seeds = 20;
    // 100 is the special stage, played once per entry of specialLevels and seed. The others are
    // played at the level the campaign reached, or at 1 without a campaign.
    std::vector<int> stages{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100};
    std::vector<int> specialLevels{5, 10, 20, 30};
    std::string hero = "GaunYu";
    fs::path out;
    float minWinRate = -1;  // below 0: no check
    bool idle = true;       // also the standing-still runs
    bool practice = true;   // also practice on the online battlefield
    bool campaign = true;   // levels from a campaign; without it every stage starts at level 1
    fs::path shots;         // screenshots of each stage's first battle
};

const char* kUsage =
    "usage: halvicor-balance [--assets DIR] [--seeds N] [--stages 1,2,...,100] [--special-levels 5,10,...]\n"
    "                        [--hero ID] [--out DIR] [--min-win-rate F] [--no-idle] [--no-practice]\n"
    "                        [--no-campaign]\n"
    "                        [--shots DIR]\n";

// Reads "1,2,,5" as 1, 2 and 5. A piece that does not start with a number makes stoi throw, which
// parse() catches.
std::vector<int> parseList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) out.push_back(std::stoi(part));
    return out;
}

// Reads the options from left to right, so a repeated one keeps its last value. On the first
// problem it returns false with a text that main() prints above the usage.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so that the loop does not read
        // the value as an option of its own.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return {};
            }
            return argv[++i];
        };
        try {
            if (a == "--assets") {
                o.assets = next();
            } else if (a == "--seeds") {
                // Brought into range, not refused: 0 plays one seed and 5000 plays 1000.
                o.seeds = std::clamp(std::stoi(next()), 1, 1000);
            } else if (a == "--stages") {
                o.stages = parseList(next());
            } else if (a == "--special-levels") {
                o.specialLevels = parseList(next());
            } else if (a == "--hero") {
                o.hero = next();
            } else if (a == "--out") {
                o.out = next();
            } else if (a == "--min-win-rate") {
                o.minWinRate = std::stof(next());
            } else if (a == "--shots") {
                o.shots = next();
            } else if (a == "--no-campaign") {
                o.campaign = false;
            } else if (a == "--no-practice") {
                o.practice = false;
            } else if (a == "--no-idle") {
                o.idle = false;
            } else {
                error = "unknown option " + a;
            }
        } catch (const std::exception&) {
            // stoi and stof throw both for text that is no number and for numbers too large for
            // the type.
            error = "bad value for " + a;
        }
        if (!error.empty()) return false;
    }
    // Stage numbers become part of scene names and button paths later, so an unknown one is
    // refused here, before any world is built.
    for (int s : o.stages)
        if (!((s >= 1 && s <= 10) || s == 100)) {
            error = "stages are 1 to 10 and 100, not " + std::to_string(s);
            return false;
        }
    for (int l : o.specialLevels)
        if (l < 1 || l > 100) {
            error = "special-stage levels are 1 to 100, not " + std::to_string(l);
            return false;
        }
    return error.empty();
}

// A folder under the system's temporary folder, removed when the harness ends.
struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& stem) {
        // mkdtemp writes the final name over the six X's, so it needs a buffer it may change. On
        // failure path stays empty, which main() checks.
        std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (char* made = mkdtemp(pattern.data())) path = made;
    }
    ~TempFolder() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Copies the plain files directly inside the folder; subfolders are left out. Files of the same
// name are replaced and others already in the target stay.
void copyFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file())
            fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

// One device with its console, on a given data folder and seed.
struct Device {
    // Must stand before console, which is built on it: members are made in the order of their
    // declaration.
    hv::console::Session session;
    hv::console::Console console;
    Device(const hv::WorldConfig& base, const fs::path& dataDir, uint64_t seed)
        : session(game::gameRegistry(), withFolder(base, dataDir, seed), false,
                  hv::app::makeWorldFactory(game::gameRegistry())),
          console(session) {
        hv::app::installConsoleExtensions(console);
        // Commander.cpp counts on this rate, both for its ten decisions a second and for naming
        // screenshots by the second.
        console.execute("fps 50");
    }
    // Takes the config by value, so one run's folder and seed never reach the base shared by all
    // devices.
    static hv::WorldConfig withFolder(hv::WorldConfig c, const fs::path& dataDir, uint64_t seed) {
        c.dataDir = dataDir;
        c.seed = seed;
        return c;
    }
    std::string get(const std::string& path) { return console.execute("get " + path).output; }
    void run(const std::string& line) {
        const auto r = console.execute(line);
        if (r.failed) std::fprintf(stderr, "balance: '%s': %s\n", line.c_str(), r.output.c_str());
    }
    bool inScene(const std::string& name) { return console.world().sceneName() == name; }
};

// From the lobby: choose the hero, open the stage panel and press the stage's button, as a player does.
bool startStageFromLobby(Device& d, const std::string& hero, int stage) {
    d.run("load Lobby");
    d.run("frames 2");
    d.run("press $\"Canvas/HeroList/" + hero + "\"");
    d.run("press $\"Canvas/StartButtons/SinglePlay\"");
    d.run("press $\"Canvas/StageSelect/Stage" + std::to_string(stage) + "/Default\"");
    // Lets game time pass after the press, so that the stage can be up when the scene is checked.
    d.run("step 3.1");
    d.run("frames 2");
    // run() only prints a failed command and goes on, so the scene's name decides whether the
    // start worked.
    return d.inScene("battlefield_Stage" + std::to_string(stage));
}

// A stage at a chosen level: the stored choices the lobby's stage buttons write before the load.
bool startStageAtLevel(Device& d, const std::string& hero, int stage, int level) {
    using namespace game::pref;
    // The choices have to be stored before the load below. Level and experience are set outright,
    // so the battle starts at the given level whatever the folder held.
    d.run("pref set " + std::string(key::IsSinglePlay) + " \"true\"");
    d.run("pref set " + std::string(key::PlayingStageNo) + " " + std::to_string(stage));
    d.run("pref set " + std::string(key::nowLevel) + " " + std::to_string(level));
    d.run("pref set " + std::string(key::nowExp) + " 0");
    d.run("pref set " + std::string(key::Selected_PlayerCharacter_Name) + " \"" + hero + "\"");
    d.run("load battlefield_Stage" + std::to_string(stage));
    d.run("frames 2");
    return d.inScene("battlefield_Stage" + std::to_string(stage));
}

// Practice on the online battlefield: alone in a room, the player closes the waiting panel.
bool startPractice(Device& d, const std::string& hero) {
    using namespace game::pref;
    d.run("pref set " + std::string(key::IsSinglePlay) + " \"false\"");
    d.run("pref set " + std::string(key::Selected_PlayerCharacter_Name) + " \"" + hero + "\"");
    // The room is made before the battlefield loads, and connecting and creating each get a tenth
    // of a second of game time first.
    d.run("net connect");
    d.run("step 0.1");
    d.run("net create practice max=2");
    d.run("step 0.1");
    d.run("load battlefield_original_2");
    d.run("frames 2");
    d.run("press $\"Canvas/Ready/Close\"");
    d.run("step 1.1");
    auto gm = game::GameManager::instance(d.console.world());
    // Success is read from the manager's practice flag, not from the scene's name, since the scene
    // could also be up without practice having begun.
    return gm && gm->isExcercisePlay;
}

// The level the manager holds now, or 0 without a manager. Right after a start this is the level
// of entry; the campaign also calls it after a battle for its progress line.
int entryLevel(Device& d) {
    auto gm = game::GameManager::instance(d.console.world());
    return gm ? gm->level_Count : 0;
}

// Leaves the result popup for the lobby, which saves the progress record. True when the stage
// counted as cleared.
bool leaveBattle(Device& d, Outcome outcome, int stage) {
    d.run("step 2.2");
    auto gm = game::GameManager::instance(d.console.world());
    // Read before Home is pressed, while the battle's manager can still be asked. For stage 3 the
    // count of cleared stages must be 3 or more.
    const bool cleared = gm && gm->gameData.clearedStageCount >= stage;
    // Whichever popup is showing (a hidden one ignores the press).
    d.console.execute("press $\"Canvas/WinPopup/Home\"");
    // Goes to the console directly and not through run(), so a press that fails prints no message.
    d.console.execute("press $\"Canvas/LosePopup/Home\"");
    // A timed-out battle did not reach a result, so there is no popup to leave by and the manager
    // is told to exit.
    if (outcome == Outcome::TimedOut) d.run("call GameManager.ExitRoom true");
    d.run("frames 3");
    return cleared;
}

// Makes a new Commander each time, so nothing it remembered from another battle plays a part.
BattleResult playOne(Device& d, CommanderStyle style) {
    Commander c(d.console, style);
    return c.play();
}

}  // namespace

// Plays the campaign, then the measured battles, then writes the report. Returns 0 on success, 1
// when a folder or a battle cannot be set up or a row falls below the minimum win rate, and 2 for
// a bad command line.
int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        std::cerr << "halvicor-balance: " << error << "\n" << kUsage;
        return 2;
    }
    hv::WorldConfig base;
    base.product = game::gameProduct();
    base.assetsDir = o.assets.empty() ? fs::path(HALVICOR_SOURCE_ASSETS) : o.assets;
    base.systemLanguage = "English";
    base.echoLog = false;

    // Declared outside all loops, so the folder lasts for the whole run and is also removed by the
    // early returns below.
    TempFolder work("halvicor-balance");
    if (work.path.empty()) {
        std::cerr << "halvicor-balance: cannot make a temporary folder\n";
        return 1;
    }
    // The campaign must reach the highest stage asked for, passing through those not asked for:
    // --stages 3,5 plays 1 to 5. It stays 0 without a campaign or with stage 100 alone, and then
    // no campaign stage is played.
    int lastScenario = 0;
    for (int s : o.stages)
        if (s <= 10 && o.campaign) lastScenario = std::max(lastScenario, s);

    // The campaign: stages in order from a fresh save, each retried until won (at most three times).
    std::map<int, int> levelAt;
    {
        // The surrounding block closes the campaign's device before the measured battles begin.
        fs::create_directories(work.path / "campaign");
        Device d(base, work.path / "campaign", 1000);
        for (int stage = 1; stage <= lastScenario; ++stage) {
            // Taken once per stage, before the first attempt, so the measured battles gain nothing
            // from what a lost attempt may have earned.
            copyFolder(work.path / "campaign", work.path / ("before" + std::to_string(stage)));
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (!startStageFromLobby(d, o.hero, stage)) {
                    std::cerr << "halvicor-balance: stage " << stage << " did not start from the lobby\n";
                    return 1;
                }
                // Only the first attempt counts, to match the folder copied above; a later one may
                // start at a higher level than the measured battles do.
                if (attempt == 0) levelAt[stage] = entryLevel(d);
                const BattleResult r = playOne(d, {});
                std::fprintf(stderr, "campaign stage %d attempt %d: %s in %.0f s, level %d\n", stage,
                             attempt + 1, r.outcome == Outcome::Won ? "won" : "lost", r.seconds,
                             entryLevel(d));
                // Ends the attempts once the stage counts as cleared. After a third attempt
                // without that, the loop goes on to the next stage.
                if (leaveBattle(d, r.outcome, stage)) break;
            }
        }
        levelAt[100] = lastScenario > 0 ? entryLevel(d) : 1;
    }

    std::vector<StageRow> rows;
    for (int stage : o.stages) {
        // The special stage has its own loop below, with a row per level.
        if (stage == 100) continue;
        StageRow row;
        row.label = "Stage " + std::to_string(stage);
        row.level = o.campaign ? levelAt[stage] : 1;
        // Seeds count from 1 for every stage, so a second run with the same options uses the same
        // ones.
        for (int seed = 1; seed <= o.seeds; ++seed) {
            const fs::path folder = work.path / ("run" + std::to_string(stage) + "-" + std::to_string(seed));
            // Each battle gets a folder of its own, because playing saves progress: in a shared
            // one, a battle would start from what the one before had left.
            if (o.campaign)
                copyFolder(work.path / ("before" + std::to_string(stage)), folder);
            else
                fs::create_directories(folder);
            Device d(base, folder, static_cast<uint64_t>(seed));
            const bool started =
                o.campaign ? startStageFromLobby(d, o.hero, stage) : startStageAtLevel(d, o.hero, stage, 1);
            if (!started) {
                std::cerr << "halvicor-balance: stage " << stage << " did not start from the lobby\n";
                return 1;
            }
            CommanderStyle style;
            // Pictures are taken for the first seed only. Stage 3 gives stage3-10.png,
            // stage3-20.png and so on.
            if (seed == 1 && !o.shots.empty()) {
                fs::create_directories(o.shots);
                style.shots = (o.shots / ("stage" + std::to_string(stage) + "-")).string();
            }
            row.battles.push_back(playOne(d, style));
            fs::remove_all(folder);
        }
        // Needs the campaign, since it starts from the folder saved there. It is a single battle
        // with a fixed seed and a limit of 120 seconds; if it does not start, hasIdle stays false
        // and the table shows a dash.
        if (o.idle && o.campaign) {
            const fs::path folder = work.path / ("idle" + std::to_string(stage));
            copyFolder(work.path / ("before" + std::to_string(stage)), folder);
            Device d(base, folder, 7);
            if (startStageFromLobby(d, o.hero, stage)) {
                CommanderStyle idle;
                idle.idle = true;
                idle.timeLimit = 120;
                row.idle = playOne(d, idle);
                row.hasIdle = true;
            }
            fs::remove_all(folder);
        }
        // The row is moved away here, so the line below reads the label from rows.
        rows.push_back(std::move(row));
        std::fprintf(stderr, "%s done\n", rows.back().label.c_str());
    }
    // Does not depend on the campaign: each battle starts from an empty folder with the level
    // written into the stored choices.
    if (std::find(o.stages.begin(), o.stages.end(), 100) != o.stages.end()) {
        for (int level : o.specialLevels) {
            StageRow row;
            row.label = "Special, Lv " + std::to_string(level);
            row.level = level;
            for (int seed = 1; seed <= o.seeds; ++seed) {
                const fs::path folder =
                    work.path / ("special" + std::to_string(level) + "-" + std::to_string(seed));
                fs::create_directories(folder);
                Device d(base, folder, static_cast<uint64_t>(seed));
                if (!startStageAtLevel(d, o.hero, 100, level)) {
                    std::cerr << "halvicor-balance: the special stage did not start\n";
                    return 1;
                }
                CommanderStyle style;
                // Twice the limit of the other measured battles, which keep the default of 300.
                style.timeLimit = 600;
                if (seed == 1 && !o.shots.empty()) {
                    fs::create_directories(o.shots);
                    style.shots = (o.shots / ("special" + std::to_string(level) + "-")).string();
                }
                row.battles.push_back(playOne(d, style));
                fs::remove_all(folder);
            }
            rows.push_back(std::move(row));
            std::fprintf(stderr, "%s done\n", rows.back().label.c_str());
        }
    }

    // Runs whatever stages were chosen, unless --no-practice is given, and always from an empty
    // folder.
    if (o.practice) {
        StageRow row;
        row.label = "Practice";
        row.level = 1;
        for (int seed = 1; seed <= o.seeds; ++seed) {
            const fs::path folder = work.path / ("practice" + std::to_string(seed));
            fs::create_directories(folder);
            Device d(base, folder, static_cast<uint64_t>(seed));
            if (!startPractice(d, o.hero)) {
                std::cerr << "halvicor-balance: practice did not start\n";
                return 1;
            }
            row.battles.push_back(playOne(d, {}));
            fs::remove_all(folder);
        }
        rows.push_back(std::move(row));
        std::fprintf(stderr, "%s done\n", rows.back().label.c_str());
    }

    const std::string table = markdownTable(rows, o.hero, o.seeds);
    // The report goes to standard output while progress and errors go to standard error, so the
    // table can be sent to a file without them.
    std::cout << table;
    if (!o.out.empty()) {
        fs::create_directories(o.out);
        // The unnamed stream is destroyed at the end of the statement, which writes out and closes
        // the file.
        std::ofstream(o.out / "balance.md") << table;
        std::ofstream(o.out / "balance.svg") << svgChart(rows);
    }
    // Holds every row to the minimum, special stage and practice included, and names all that fall
    // short before returning 1. The idle battle has no part in it, as winRate() looks at
    // row.battles only.
    if (o.minWinRate >= 0) {
        bool ok = true;
        for (const auto& r : rows)
            if (winRate(r) < o.minWinRate) {
                std::cerr << "halvicor-balance: " << r.label << " won " << winRate(r)
                          << " of its battles, below " << o.minWinRate << "\n";
                ok = false;
            }
        if (!ok) return 1;
    }
    return 0;
}

}  // namespace balance

// The program's entry point has to be in the global namespace, so this one passes its arguments on
// and returns the exit code.
int main(int argc, char** argv) {
    return balance::main(argc, argv);
}
