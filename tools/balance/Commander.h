// The balance harness's scripted commander: plays one battle the way a plain player would, through
// the console's input commands only (joystick axes and button presses), reading the field to decide.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/console/Console.h"
#include "platform/core/Math.h"

namespace balance {

enum class Outcome { Won, Lost, TimedOut };

struct BattleResult {
    Outcome outcome = Outcome::TimedOut;
    float seconds = 0;      // game time from the end of the opening panels to the outcome
    int deaths = 0;         // the commander's deaths (one life per battle)
    int recruits = 0;       // neutral heroes won over
    int neutrals = 0;       // neutral heroes standing on the field at the start
    bool lostBy30 = false;  // lost within the first 30 s of play
};

struct CommanderStyle {
    bool idle = false;         // stands still the whole battle (closes the opening panels only)
    float timeLimit = 300.0f;  // game seconds of play before the battle counts as timed out
    std::string shots;         // when set: a screenshot every 10 s, named this followed by the second
};

class Commander {
public:
    Commander(hv::console::Console& console, CommanderStyle style);

    // Plays the battle scene that is loaded now until it ends or the time runs out.
    BattleResult play();

private:
    struct Sight;
    void run(const std::string& line);
    void press(const std::string& path);
    void steer(hv::Vec3 from, hv::Vec3 to, float speed);
    void stop();
    bool closePanels();
    void decide(const Sight& s, float now);

    hv::console::Console& console_;
    CommanderStyle style_;
    std::set<uint64_t> triedNeutrals_;
    uint64_t walkingTo_ = 0;
    float contactSince_ = -1;
    bool retreating_ = false;
    float retreatSince_ = 0;
    hv::Vec3 lastPosition_{};
    float lastMoveCheck_ = 0;
    float detourUntil_ = 0;
    float detourSign_ = 1;
    bool moving_ = false;
    float lastH_ = 0, lastV_ = 0;
};

}  // namespace balance
