/*
 * Plays one battle by reading the world directly but acting on it through console commands alone.
 * play() clears the opening panels, then steps the game frame by frame; on every fifth frame,
 * unless a panel shows or the style is idle, it gathers the field into a Sight and hands it to
 * decide(). That picks by priority: retreat, fight, recruit, advance. The choice goes out through
 * steer(), stop() and press(), all of which end in run(). The retreat, detour, recruit target and
 * last axis are kept in the object and play() does not reset them, so each battle needs a new
 * Commander.
 */
#include "balance/Commander.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"
#include "units/Enemy.h"
#include "units/Item_Health.h"
#include "units/LivingEntity.h"

namespace balance {

namespace {

constexpr int kFramesPerDecision = 5;  // at 50 frames a second: ten decisions a second
constexpr float kFightRange = 9.0f;    // enemies this near are fought before anything else
// Nearer than this the commander stops closing in and presses the buttons. Must stay below
// kFightRange, or the approach in between never happens.
constexpr float kStrikeRange = 2.4f;
// Retreat starts below 0.3 and ends above 0.65; the gap keeps health that wavers around one value
// from turning the commander back and forth.
constexpr float kLowHealth = 0.3f;
constexpr float kRecovered = 0.65f;
constexpr float kRetreatLongest = 15.0f;
constexpr float kRecruitPatience = 1.5f;
constexpr int kPlayerLayer = 9;
constexpr int kEnemyLayer = 10;

// Distance on the ground; height is left out.
float flatDistance(hv::Vec3 a, hv::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool isActive(const hv::GameObject* o) {
    return o && o->activeInHierarchy();
}

}  // namespace

// What one decision works from. It is filled anew for each decision with copied values, so no
// pointer to a game object is held across frames.
struct Commander::Sight {
    hv::Vec3 self{};
    float health = 1;  // share of the maximum
    bool dead = false;
    struct Unit {
        hv::Vec3 at{};
        bool leader = false;    // its fall ends the battle: headquarters or boss
        bool building = false;  // does not move: headquarters, castle, barricade
        // The object's id in one number, index in the high half and generation in the low, by
        // which decide() finds the same neutral again at a later decision.
        uint64_t key = 0;
    };
    std::vector<Unit> enemies;
    std::vector<Unit> neutrals;
    std::vector<hv::Vec3> healthPickups;
    // Living units on the player layer within 10, the commander not counted.
    int alliesNear = 0;
    // Stands when the scene has no object with the player's spawn tag.
    hv::Vec3 home{-28, 0, 0};
};

Commander::Commander(hv::console::Console& console, CommanderStyle style)
    : console_(console), style_(style) {}

// A failed command is printed and the battle goes on.
void Commander::run(const std::string& line) {
    const auto r = console_.execute(line);
    if (r.failed) std::fprintf(stderr, "balance: '%s': %s\n", line.c_str(), r.output.c_str());
}

void Commander::press(const std::string& path) {
    run("press $\"" + path + "\"");
}

// Tilts the stick from one point towards another. The direction is first brought to length 1, so
// the distance does not change the pace: from (0, 0) to (3, 4) at speed 0.6 sends 0.36 and 0.48.
void Commander::steer(hv::Vec3 from, hv::Vec3 to, float speed) {
    float dx = to.x - from.x, dz = to.z - from.z;
    const float len = std::hypot(dx, dz);
    // On top of the goal there is no direction, and the division below would have nothing to
    // divide by.
    if (len < 1e-3f) return stop();
    dx /= len;
    dz /= len;
    const float now = console_.world().time().time;
    if (now < detourUntil_) {
        // Going round what blocks the way: sideways, a little forward.
        const float sx = -dz * detourSign_, sz = dx * detourSign_;
        // With sign 1, a walk along +x, (1, 0), becomes (0.3, 0.9).
        dx = sx * 0.9f + dx * 0.3f;
        dz = sz * 0.9f + dz * 0.3f;
    }
    const float h = dx * speed, v = dz * speed;
    // Sends a new axis only after a change of more than 0.02 or from standstill, so it relies on
    // the console holding the last axis meanwhile.
    if (std::fabs(h - lastH_) > 0.02f || std::fabs(v - lastV_) > 0.02f || !moving_) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "axis %.3f %.3f", h, v);
        run(buf);
        lastH_ = h;
        lastV_ = v;
    }
    moving_ = true;
}

// Releases the stick once; further calls send nothing until steer() has run again.
void Commander::stop() {
    if (moving_) run("axis 0.0 0.0");
    moving_ = false;
    lastH_ = lastV_ = 0;
}

// Closes the opening panels (mission, story message, the special stage's help) as a player taps
// through them. True while one of them was showing.
bool Commander::closePanels() {
    hv::World& w = console_.world();
    auto ui = game::UIManager::instance(w);
    if (!ui) return false;
    if (isActive(ui->missionUI.get())) {
        press("Canvas/Mission/Close");
        return true;
    }
    if (isActive(ui->messageTextUI.get())) {
        press("Canvas/MessageText/Next");
        return true;
    }
    if (auto* help = w.find("HowToPlay")) {
        // One active direct child is enough for the help to count as open.
        for (hv::GameObject* c : help->children())
            if (c->activeSelf()) {
                press("HowToPlay/View/OK");
                return true;
            }
    }
    return false;
}

// If the GameManager is missing, or it or the player's character goes away midway, outcome and
// seconds keep their defaults: TimedOut and 0.
BattleResult Commander::play() {
    hv::World& w = console_.world();
    BattleResult result;
    // Looked up again at each use, because stepping the game may take the manager away.
    const auto gm = [&] { return game::GameManager::instance(w); };
    if (!gm()) return result;
    // The opening panels: the clock of the battle starts when they are gone.
    for (int i = 0; i < 400 && closePanels(); ++i)
        run("frames 3");
    const float start = w.time().time;
    // Neutrals are units on layer 0 whose Enemy is not acting. They are counted before play
    // begins, since recruits are later found on the player layer.
    w.forEachSceneObject([&](hv::GameObject& o) {
        if (!o.activeInHierarchy() || o.layer() != 0) return;
        if (auto* e = o.getComponent<game::Enemy>(); e && !e->isActing) ++result.neutrals;
    });

    int frames = 0;
    while (true) {
        auto g = gm();
        if (!g) break;
        const float played = w.time().time - start;
        if (g->isGameOver()) {
            auto ui = game::UIManager::instance(w);
            // A finished battle counts as lost unless the win panel is showing.
            result.outcome = ui && isActive(ui->winUI.get()) ? Outcome::Won : Outcome::Lost;
            result.seconds = played;
            break;
        }
        if (played > style_.timeLimit) {
            result.outcome = Outcome::TimedOut;
            result.seconds = played;
            break;
        }
        // closePanels() stands before the idle test, so an idle commander closes panels too.
        if (frames % kFramesPerDecision == 0 && !closePanels() && !style_.idle) {
            Sight s;
            hv::GameObject* me = g->playerCharacter.get();
            if (!me) break;
            s.self = me->position();
            if (auto* h = me->getComponent<game::LivingEntity>()) {
                // A starting health of 0 gives a share of 0 instead of a division by zero.
                s.health = h->startingHealth > 0 ? h->health() / h->startingHealth : 0;
                s.dead = h->dead();
            }
            if (auto* home = w.findWithTag(game::tag::SpawnPointsPlayer)) s.home = home->position();
            // Sorts active objects: pickups first, then living units by layer. A neutral that
            // begins to act drops out of its list, which is how decide() notices it.
            w.forEachSceneObject([&](hv::GameObject& o) {
                if (!o.activeInHierarchy() || &o == me) return;
                if (auto* item = o.getComponent<game::Item_Health>()) {
                    (void)item;
                    s.healthPickups.push_back(o.position());
                    return;
                }
                auto* le = o.getComponent<game::LivingEntity>();
                if (!le || le->dead()) return;
                const uint64_t key = (uint64_t{o.id().index} << 32) | o.id().generation;
                if (o.layer() == kEnemyLayer) {
                    const bool leader = o.tag() == game::tag::Center || o.tag() == game::tag::Boss;
                    const bool building = o.tag() == game::tag::Center ||
                                          o.name().find("Castle") != std::string::npos ||
                                          o.name().find("Baricade") != std::string::npos;
                    s.enemies.push_back({o.position(), leader, building, key});
                } else if (o.layer() == 0) {
                    if (auto* e = o.getComponent<game::Enemy>(); e && !e->isActing)
                        s.neutrals.push_back({o.position(), false, false, key});
                } else if (o.layer() == kPlayerLayer && flatDistance(o.position(), s.self) < 10) {
                    ++s.alliesNear;
                }
            });
            decide(s, w.time().time);
        }
        run("frames 1");
        ++frames;
        // 500 frames are 10 seconds at 50 frames a second, so the first name ends in 10.png.
        if (!style_.shots.empty() && frames % 500 == 0)
            run("shot \"" + style_.shots + std::to_string(frames / 50) + ".png\" 960x540");
        // Has to follow the step directly: on game over the head of the loop leaves before this
        // line is reached again.
        if (!result.lostBy30 && w.time().time - start <= 30 && g->isGameOver()) {
            auto ui = game::UIManager::instance(w);
            result.lostBy30 = !(ui && isActive(ui->winUI.get()));
        }
    }
    stop();
    if (auto g = gm(); g && g->playerCharacter)
        if (auto* h = g->playerCharacter->getComponent<game::LivingEntity>(); h && h->dead())
            result.deaths = 1;
    w.forEachSceneObject([&](hv::GameObject& o) {
        if (o.layer() != kPlayerLayer) return;
        // The name prefix tells recruits from other player units that have an Enemy.
        if (auto* e = o.getComponent<game::Enemy>(); e && o.name().rfind("Neutral_", 0) == 0)
            ++result.recruits;
    });
    return result;
}

// The first rule that applies returns, so the order of the blocks is the order of priority.
void Commander::decide(const Sight& s, float now) {
    if (s.dead) return stop();
    // Stuck against something for a second while walking: go round it for a moment.
    if (now - lastMoveCheck_ >= 1.0f) {
        if (moving_ && flatDistance(s.self, lastPosition_) < 0.3f && now >= detourUntil_) {
            detourUntil_ = now + 0.8f;
            // The side changes with each detour, so if one way round fails the next goes the other
            // way.
            detourSign_ = -detourSign_;
        }
        lastPosition_ = s.self;
        lastMoveCheck_ = now;
    }

    const Sight::Unit* nearest = nullptr;
    float nearestAt = 1e9f;
    int crowd = 0;
    for (const auto& e : s.enemies) {
        const float d = flatDistance(e.at, s.self);
        if (d < 5) ++crowd;
        // Soldiers before buildings: what fights back first.
        const float weight = d + (e.building ? 4.0f : 0.0f);
        // A building at distance 3 weighs 7 and loses to a soldier at 6.
        if (weight < nearestAt) {
            nearestAt = weight;
            nearest = &e;
        }
    }

    // Retreat when low: back to a health pot or behind the army, until healed or for a while.
    if (!retreating_ && s.health < kLowHealth) {
        retreating_ = true;
        retreatSince_ = now;
    }
    if (retreating_ && (s.health > kRecovered || now - retreatSince_ > kRetreatLongest)) retreating_ = false;
    if (retreating_) {
        hv::Vec3 to = s.home;
        float best = 1e9f;
        // Takes the nearest pickup less than 6 beyond the commander along x; with none, the goal
        // stays the spawn point.
        for (const auto& p : s.healthPickups)
            if (float d = flatDistance(p, s.self); d < best && p.x < s.self.x + 6) {
                best = d;
                to = p;
            }
        if (flatDistance(to, s.self) < 1.0f) return stop();
        return steer(s.self, to, 1.0f);
    }

    // Fight what is near.
    if (nearest && flatDistance(nearest->at, s.self) < kFightRange) {
        const float d = flatDistance(nearest->at, s.self);
        if (d > kStrikeRange) return steer(s.self, nearest->at, 1.0f);
        steer(s.self, nearest->at, 0.15f);  // keeps facing it
        press("Canvas/Btn_A");
        press("Canvas/Btn_B");
        // Pressed only with three or more enemies within 5, or against a leader.
        if (crowd >= 3 || nearest->leader) press("Canvas/Btn_C");
        return;
    }

    // Win over the neutral heroes the stage offers, each tried once.
    if (walkingTo_ != 0) {
        const Sight::Unit* target = nullptr;
        for (const auto& n : s.neutrals)
            if (n.key == walkingTo_) target = &n;
        if (!target) {
            walkingTo_ = 0;  // won over
        } else if (flatDistance(target->at, s.self) < 1.6f) {
            // -1 means no contact yet. From the first decision within 1.6 the clock runs, while a
            // light push keeps the two together.
            if (contactSince_ < 0) contactSince_ = now;
            if (now - contactSince_ > kRecruitPatience) {
                triedNeutrals_.insert(walkingTo_);
                walkingTo_ = 0;
            } else {
                return steer(s.self, target->at, 0.2f);
            }
        } else {
            return steer(s.self, target->at, 1.0f);
        }
    }
    for (const auto& n : s.neutrals)
        if (!triedNeutrals_.count(n.key)) {
            walkingTo_ = n.key;
            contactSince_ = -1;
            return steer(s.self, n.at, 1.0f);
        }

    // Advance with the army: wait for the soldiers to come up, then walk on the nearest enemy.
    if (!nearest) return stop();
    // More than 8 from home it waits for two allies; nearer it may set out alone.
    if (s.alliesNear < 2 && flatDistance(s.self, s.home) > 8) return stop();
    steer(s.self, nearest->at, s.alliesNear < 4 ? 0.6f : 0.85f);
}

}  // namespace balance
