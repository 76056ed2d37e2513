// The battle controller's life: creation, the commander's spawn, the end of the battle, saving,
// leaving, restarting, pausing and the app-quit rule.
#include "battle/GameManager.h"

#include <array>
#include <string_view>

#include "battle/Attack.h"
#include "battle/BattleText.h"
#include "battle/PlayerCharacterCtrl.h"
#include "battle/PlayerControllerTotal.h"
#include "battle/UIManager.h"
#include "data/DataManager.h"
#include "data/PrefKeys.h"
#include "feedback/Shake.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/services/Services.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rules/DescriptionMessage.h"
#include "rules/GameNames.h"
#include "rules/HeroRoster.h"
#include "units/PlayerHealth.h"

namespace game {

namespace {

// Labels are optional: an unset reference is skipped, so a scene may leave out any of the
// counters.
void setText(const hv::Ref<hv::Text>& text, int32_t n) {
    if (text) text->setText(std::to_string(n));
}

}  // namespace

GameManager::GameManager() = default;

// Returns the remembered controller, or else searches the scene and remembers what it finds, so
// that later calls skip the search. The result is empty when the scene has no controller, and
// callers must test it.
hv::Ref<GameManager> GameManager::instance(hv::World& world) {
    auto remembered = world.instance<GameManager>();
    if (remembered) return remembered;
    if (auto* found = world.findObjectOfType<GameManager>()) {
        world.setInstance(found);
        return hv::Ref<GameManager>(found);
    }
    return {};
}

hv::NetworkView* GameManager::view() const {
    return getComponent<hv::NetworkView>();
}

// True only inside a room on a device that is not the master client. With no network, or outside a
// room, it is false, so an offline battle counts as its own master.
bool GameManager::isOnlineNotMaster() const {
    auto* net = hv::Network::of(world());
    return net && net->inRoom() && !net->isMasterClient();
}

// Claims the world's instance slot, then loads the state that start() and the rest of the battle
// rely on. Level and experience come from the preferences, while kills, gold, myoungsung and the
// win streak come from the saved game data.
void GameManager::awake() {
    auto remembered = world().instance<GameManager>();
    // A second controller removes its own object and returns before it reads or loads anything;
    // the remembered one stays in charge. start() tests for the pending destruction, so the
    // duplicate spawns no commander either.
    if (remembered && remembered.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    world().setInstance(this);
    auto& prefs = world().prefs();
    isSinglePlay = pref::IsSinglePlay.read(prefs);
    dataManager = getComponent<DataManager>();
    // Initialize has to come before LoadGameData, which calls Load on the same data manager.
    if (dataManager) dataManager->Initialize();
    level_Count = pref::nowLevel.read(prefs);
    exp_Count = pref::nowExp.read(prefs);
    LoadGameData();
    // The running totals are copied only after LoadGameData has filled gameData; copied earlier,
    // they would hold its initial values and the next SaveData would write those over the player's
    // progress.
    kill_Count = gameData.kill_Count;
    gold = gameData.gold;
    myoungsung = gameData.myoung_sung;
    win_score = gameData.win_Count_Start;
    if (auto* services = hv::Services::of(world()))
        services->backend().setPlayer(pref::ID.read(prefs), pref::NickName.read(prefs));
    // Remembered before anything here moves the view: Show_TutorialViewOn_Off compares against
    // this position to tell whether the view is at home.
    if (tutorialViewUI) homePos = tutorialViewUI->localPosition();
    // Replaces the 10 that the field is initialised with in the class.
    delta_Make_Enemy_interval_Time = 8.1f;
}

// Spawns the commander and then wires up what depends on it. The order matters: the death listener
// and the two component references are all taken from playerCharacter, which PlayerSpawn sets.
void GameManager::start() {
    if (isDestroyingSelf()) return;
    shake = getComponent<Shake>();
    // PlayerSpawn reads playerTemplates[0] as its fallback without checking the size, so an empty
    // list must be stopped here. The battle then goes on without a commander, and the calls after
    // this block still run.
    if (playerTemplates.empty()) {
        world().log().error("GameManager: the hero template list (playerTemplates) is not set; no commander");
    } else {
        PlayerSpawn();
        // The first presence check comes after half a second, then one each second. The method is
        // named by a string, which must match its name in reflect().
        invokeRepeating("AllPlayerEntered", 0.5f, 1.0f);
        subscribeToCommanderDeath();
        if (playerCharacter) {
            playerControllerTotal = playerCharacter->getComponent<PlayerControllerTotal>();
            attack = playerCharacter->getComponent<Attack>();
        }
    }
    CalculatorByLevel(static_cast<float>(level_Count), false);
    AddWin(0);
    Add_Gold(0);
    AddMyoungsung(0);
    AddKill_Count(0);
}

bool GameManager::isDestroyingSelf() const {
    return gameObject().isDestroying();
}

// Ends the battle when the commander dies. Does nothing when no commander was spawned or when it
// has no health component.
void GameManager::subscribeToCommanderDeath() {
    if (!playerCharacter) return;
    auto* health = playerCharacter->getComponent<LivingEntity>();
    if (!health) return;
    // The listener holds a reference to the controller instead of a bare this and tests it before
    // use, so a death reported after the controller is gone calls nothing.
    hv::Ref<GameManager> self(this);
    hv::Ref<LivingEntity> entity(health);
    // The health is kept beside the listener's number because onDestroy needs both to unsubscribe,
    // and playerCharacter may point elsewhere by then.
    deathEntity_ = entity;
    deathListener_ = health->onDeath.add([self] {
        if (self) self->EndGame();
    });
}

void GameManager::onDestroy() {
    if (deathEntity_) deathEntity_->onDeath.remove(deathListener_);
    // Clears the slot only if this controller holds it. A duplicate destroyed from awake() also
    // comes through here and must not make the world forget the real one.
    if (world().instance<GameManager>().get() == this) world().setInstance<GameManager>(nullptr);
}

// Puts the local player's commander on the field and, for an ordinary single-play stage, fills the
// mission panel. playerCharacter can still be empty afterwards, so callers have to test it.
void GameManager::PlayerSpawn() {
    auto& w = world();
    auto& prefs = w.prefs();
    auto* net = hv::Network::of(w);
    const bool online = !isSinglePlay;
    // No network, or a network without a room, counts as being the master. Only the other device
    // in a room starts from the enemy's spawn point, which keeps the two commanders on opposite
    // sides.
    const bool onMaster = !net || !net->inRoom() || net->isMasterClient();
    const std::string_view spawnTag =
        (isSinglePlay || onMaster) ? tag::SpawnPointsPlayer : tag::SpawnPointsEnemy;
    hv::Vec3 base;
    if (auto* point = w.findWithTag(spawnTag)) base = point->position();
    // Scatters the commander up to 5 units around the point. With the point at (10, 2, 4) and an
    // offset of (3, -4, 0) the sum is (13, -2, 4), and the next step puts the height back to give
    // (13, 2, 4).
    randomSpawnPos = base + w.random().insideUnitSphere() * 5.0f;
    // The commander has no gravity to bring it down: it stands at the spawn point's height rather
    // than inside or above the ground.
    randomSpawnPos.y = base.y;

    const std::string heroId = pref::Selected_PlayerCharacter_Name.read(prefs);
    // Single play copies the chosen hero's template locally. If the id has no template or the copy
    // fails, the first hero in the list takes its place; if that entry is empty too, there is no
    // commander.
    if (!online) {
        hv::GameObject* copy = nullptr;
        if (auto* tmpl = w.findTemplate(heroId))
            copy = w.instantiate(*tmpl, randomSpawnPos, hv::Quat::identity());
        if (!copy) {
            w.log().info(logline::HeroLoadFailed);
            if (auto* fallback = playerTemplates[0].get())
                copy = w.instantiate(*fallback, randomSpawnPos, hv::Quat::identity());
        }
        playerCharacter = copy;
    } else {
        // This device already has its commander, so a second one is not created; playerCharacter
        // is left as it was.
        if (PlayerCharacterCtrl::LocalPlayerInstance(w)) return;
        hv::GameObject* copy = nullptr;
        if (net) {
            // The id comes from the preferences, so it is checked against the known templates
            // before the network is asked to create it. An unknown id leaves copy null and leads
            // to the fallback below.
            if (w.assets().templateExists(heroId))
                copy = net->instantiate(heroId, randomSpawnPos, hv::Quat::identity());
            if (!copy) {
                w.log().info(logline::HeroLoadFailed);
                // The network creates objects by template name, so the fallback hero is passed by
                // its name here, where single play passes the template itself.
                if (auto* fallback = playerTemplates[0].get())
                    copy = net->instantiate(fallback->name(), randomSpawnPos, hv::Quat::identity());
            }
        }
        playerCharacter = copy;
    }

    const int32_t stage = pref::PlayingStageNo.read(prefs);
    // Online battles and the special stage have no mission text, so the panel is opened for
    // neither.
    if (isSinglePlay && stage != scene::SpecialStage) {
        auto ui = UIManager::instance(w);
        if (!ui) return;
        ui->SetActiveMission(true, "", "", true);
        if (ui->mission_stageNo_DisplayText)
            ui->mission_stageNo_DisplayText->setText(caption(w, "Stage") + " " + std::to_string(stage));
        const std::string_view language = currentLanguage(w);
        // A null result means there is no title for this stage and language; the label then keeps
        // what it had. The detail text is handled the same way.
        if (const std::string* title = DescriptionMessage::title(stage, language))
            if (ui->mission_stageTitle_DisplayText) ui->mission_stageTitle_DisplayText->setText(*title);
        if (const std::string* detail = DescriptionMessage::detail(stage, language))
            if (ui->mission_stageDetail_DisplayText) ui->mission_stageDetail_DisplayText->setText(*detail);
    }
}

// Runs when the commander dies. In single play that is a defeat straight away; online the result
// depends on both sides, so it is passed on to DecisionOfGameOver_in_Master instead of being
// settled here.
void GameManager::EndGame() {
    if (!isSinglePlay) {
        DecisionOfGameOver_in_Master();
        return;
    }
    isGameOver_ = true;
    if (auto ui = UIManager::instance(world())) ui->SetActiveGameoverUI(true);
    Win_VictoryDisplyed(false);
}

// Settles the battle's outcome and schedules the matching popup. It returns isWin unchanged even
// when the call is ignored, so the return value does not tell whether the outcome was accepted.
bool GameManager::Win_VictoryDisplyed(bool isWin) {
    // The first outcome holds: a late message of the other outcome (the opponent leaving after this
    // device lost, a headquarters falling after the commander) would settle a second, opposite popup.
    const Outcome outcome = isWin ? Outcome::Won : Outcome::Lost;
    // Outcome::None lets the first call through. After a defeat has been stored, a later victory
    // finds Lost against Won and stops here; no field changes and no popup is scheduled.
    if (outcome_ != Outcome::None && outcome_ != outcome) {
        world().log().info(std::string("GameManager: the battle was already ") +
                           (outcome_ == Outcome::Won ? "won" : "lost") + "; the later outcome is ignored.");
        return isWin;
    }
    outcome_ = outcome;
    // From here on leaving counts as a finished battle: ExitRoom no longer asks for confirmation,
    // and onLeftRoom and onApplicationQuit skip their early-leave handling.
    isGameOver_ = true;
    if (isWin) {
        if (auto ui = UIManager::instance(world()); ui && ui->winUI) ui->winUI->setActive(true);
        // The popup follows two seconds later, called by the name registered in reflect(), which
        // leaves the victory display on screen first.
        invoke("Win_PopUP", 2.0f);
    } else {
        // Only an online defeat ends the win streak; a lost single-play stage leaves it as it was.
        if (!isSinglePlay) win_score = 0;
        invoke("Lose_PopUP", 2.0f);
    }
    return isWin;
}

void GameManager::Win_PopUP_Close() {
    if (auto ui = UIManager::instance(world()); ui && ui->winPOP) ui->winPOP->setActive(false);
}

void GameManager::Lose_PopUP_Close() {
    if (auto ui = UIManager::instance(world()); ui && ui->losePop) ui->losePop->setActive(false);
}

// Reads the saved data and shows it. The labels are set from gameData, not from the running
// totals, which awake() copies only afterwards. Without a data manager, gameData keeps its present
// values and those are shown.
void GameManager::LoadGameData() {
    if (dataManager) gameData = dataManager->Load();
    setText(gold_Text, gameData.gold);
    setText(myoungsung_Text, gameData.myoung_sung);
    setText(kill_Count_Text, gameData.kill_Count);
    setText(win_Count_Start_Text, gameData.win_Count_Start);
}

// Copies the running totals into gameData and writes it out. Totals changed during the battle are
// lost unless this runs, since only gameData is saved.
void GameManager::SaveData() {
    const std::string heroId = pref::Selected_PlayerCharacter_Name_BattleSave.read(world().prefs());
    if (const HeroInfo* hero = HeroRoster::find(heroId)) {  // any other id changes no hero
        // The roster entry holds pointers to members of GameData, so each hero's level and
        // experience land in that hero's own fields without a branch per hero.
        gameData.*(hero->level) = level_Count;
        gameData.*(hero->exp) = exp_Count;
    }
    gameData.gold = gold;
    gameData.myoung_sung = myoungsung;
    gameData.kill_Count = kill_Count;
    gameData.win_Count_Start = win_score;
    if (dataManager) dataManager->Save(gameData);
}

// Leaves at once when the battle is over or the caller insists; otherwise it only opens the
// confirmation panel. Online it just asks to leave the room, and the saving and the change of
// scene happen in onLeftRoom.
void GameManager::ExitRoom(bool realily) {
    if (isGameOver_ || realily) {
        if (isSinglePlay) {
            SinglePlayGameOut();
        } else if (auto* net = hv::Network::of(world())) {
            net->client().leaveRoom();
        }
        return;
    }
    if (auto ui = UIManager::instance(world())) ui->SetActiveExitToHome(true);
}

// Leaves without confirmation, even in the middle of a battle. The flag must be written before
// ExitRoom, which in single play loads the lobby scene within the same call. The store and event
// exits work the same way.
void GameManager::Exit_with_Ranking() {
    pref::OnRanking.write(world().prefs(), true);
    ExitRoom(true);
}

void GameManager::Exit_with_Store() {
    pref::OnStore.write(world().prefs(), true);
    ExitRoom(true);
}

void GameManager::Exit_with_Event() {
    pref::OnEvent.write(world().prefs(), true);
    ExitRoom(true);
}

// Saves only a finished battle. Walking out of a running stage drops what was gained in it, and
// the previous save stays as it is.
void GameManager::SinglePlayGameOut() {
    if (isGameOver_) {
        SaveData();
        world().log().info(logline::SinglePlaySaved);
    }
    if (auto* net = hv::Network::of(world())) net->client().disconnect();
    world().loadScene(scene::Lobby);
}

// Completes an online exit. After a finished battle everything is saved; an early departure costs
// the win streak and passes the gold through the early-leave rule.
void GameManager::onLeftRoom() {
    if (isGameOver_) {
        SaveData();
    } else {
        world().log().info(logline::LeftBeforeOver);
        win_score = 0;
        gold = rewards::goldAfterEarlyLeave(gold);
        // Only the streak and the gold are copied into gameData here. SaveData is not used because
        // it would also store the level, experience, kills and myoungsung of the abandoned battle.
        gameData.win_Count_Start = 0;
        gameData.gold = gold;
        if (dataManager) dataManager->Save(gameData);
        // Marks the early departure as settled, so an application quit that follows does not treat
        // it as an unfinished battle and save again.
        isGameOver_ = true;
    }
    world().loadScene(scene::Lobby);
}

// Saves and loads the stage to retry, whose number has its own preference, separate from the one
// PlayerSpawn shows. Level and experience also go to the preferences, because the new scene's
// awake() reads them from there and not from the saved game data.
void GameManager::Restart() {
    auto& prefs = world().prefs();
    const int32_t stage = pref::PlayingStageNo_Restart.read(prefs);
    pref::nowLevel.write(prefs, level_Count);
    pref::nowExp.write(prefs, exp_Count);
    SaveData();
    world().loadScene(scene::stage(stage));
}

// Switches between paused and running; each call flips the state. Time stops even when no
// commander is found, while the steps after that need one.
void GameManager::PauseOn() {
    isPaused = !isPaused;
    world().setTimeScale(isPaused ? 0.0f : 1.0f);
    hv::GameObject* commander = world().findWithTag(tag::Player);
    if (!commander) return;
    // Re-enabling the commander's health would heal it to full, clear its death and raise its
    // maximum again; a pause must leave all three, and the health bar, as they were.
    auto* health = commander->getComponent<LivingEntity>();
    // Read before the components are switched, since resuming runs the health's enable step. A
    // commander at 40 of 120 would otherwise come back full; the saved 40, the maximum of 120 and
    // the dead flag are written back after the loop.
    const float savedHealth = health ? health->health() : 0;
    const bool savedDead = health ? health->dead() : false;
    const float savedMaximum = health ? health->startingHealth : 0;
    // Only PlayerHealth has a slider. For another kind of health, or none, the cast gives null and
    // the bar is left alone.
    auto* playerHealth = dynamic_cast<PlayerHealth*>(health);
    hv::Slider* bar = playerHealth ? playerHealth->healthSlider.get() : nullptr;
    const float barMax = bar ? bar->maxValue() : 0;
    const float barValue = bar ? bar->value() : 0;

    // Time scale alone does not stop code that ignores it, so the commander's behaviours are
    // switched off as well.
    for (auto& c : commander->components())
        if (auto* b = c->asBehaviour()) b->setEnabled(!isPaused);

    if (health) {
        health->startingHealth = savedMaximum;
        health->setHealth(savedHealth);
        health->setDead(savedDead);
    }
    if (bar) {
        bar->setMaxValue(barMax);
        bar->setValueWithoutNotify(barValue);
    }
}

// Stops only the enemy spawner and leaves time running. The flag flips even when the spawner is
// missing.
void GameManager::PartialPause() {
    isPartial_Pause = !isPartial_Pause;
    hv::GameObject* spawner = world().find(object::EnemySpawner);
    if (!spawner) return;
    for (auto& c : spawner->components())
        if (auto* b = c->asBehaviour()) b->setEnabled(!isPartial_Pause);
}

// Quitting during a battle ends the win streak but keeps the gold in full, unlike leaving the room
// early. The other running totals are not copied into gameData, so the battle's level, kills and
// myoungsung are not saved. A battle already over writes no game data here.
void GameManager::onApplicationQuit() {
    if (!isGameOver_) {
        win_score = 0;
        gameData.win_Count_Start = 0;
        gameData.gold = gold;
        if (dataManager) dataManager->Save(gameData);
    }
    // Written on each quit, whether or not the battle was over.
    pref::isFirstOpen.write(world().prefs(), true);
}

void GameManager::Show_TutorialView(bool isactive) {
    if (tutorialViewUI) tutorialViewUI->setActive(isactive);
}

// Moves the help view between its home position and a place two widths to the right. With home at
// x 100 and a width of 300, the first call puts it at 700 and the next brings it back to 100.
void GameManager::Show_TutorialViewOn_Off() {
    if (!tutorialViewUI) return;
    hv::GameObject& view = *tutorialViewUI;
    const hv::Vec3 at = view.localPosition();
    // The comparison is exact, so a view at any other position counts as moved away and is sent
    // home.
    if (at.x == homePos.x && at.y == homePos.y && at.z == homePos.z) {
        // Without a RectTransform the width stays 0 and the view does not move.
        float width = 0;
        if (auto* rect = view.getComponent<hv::RectTransform>()) width = rect->size().x;
        view.setLocalPosition({at.x + 2 * width, at.y, at.z});
    } else {
        view.setLocalPosition(homePos);
    }
}

// Publishes the fields and methods under fixed names. "Win_PopUP", "Lose_PopUP" and
// "AllPlayerEntered" are also written as strings in the timed calls above, so a rename must change
// both places. Names called over the network are bound to the private remote methods, not to the
// public ones of the same name, so that a received call and a local call enter by different doors.
void GameManager::reflect(hv::ClassBuilder<GameManager>& c) {
    // isGameOver is registered as a property because its field is private and reached through a
    // getter and a setter.
    c.field("isSinglePlay", &GameManager::isSinglePlay)
        .field("isExcercisePlay", &GameManager::isExcercisePlay)
        .field("isAllPlayerHere", &GameManager::isAllPlayerHere)
        .property("isGameOver", &GameManager::isGameOver, &GameManager::setIsGameOver)
        .field("winPopUp", &GameManager::winPopUp)
        .field("isPaused", &GameManager::isPaused)
        .field("isPartial_Pause", &GameManager::isPartial_Pause)
        .field("playerTemplates", &GameManager::playerTemplates)
        .field("playerCharacter", &GameManager::playerCharacter)
        .field("randomSpawnPos", &GameManager::randomSpawnPos)
        .field("playerControllerTotal", &GameManager::playerControllerTotal)
        .field("attack", &GameManager::attack)
        .field("shake", &GameManager::shake)
        .field("level_Count", &GameManager::level_Count)
        .field("exp_Count", &GameManager::exp_Count)
        .field("gold", &GameManager::gold)
        .field("myoungsung", &GameManager::myoungsung)
        .field("kill_Count", &GameManager::kill_Count)
        .field("win_score", &GameManager::win_score)
        .field("wantedMoney", &GameManager::wantedMoney)
        .field("other_Level", &GameManager::other_Level)
        .field("delta_Make_Enemy_interval_Time", &GameManager::delta_Make_Enemy_interval_Time)
        .field("dataManager", &GameManager::dataManager)
        .field("gameData", &GameManager::gameData)
        .field("level_count_key", &GameManager::level_count_key)
        .field("kill_count_key", &GameManager::kill_count_key)
        .field("gem_count_key", &GameManager::gem_count_key)
        .field("gold_count_key", &GameManager::gold_count_key)
        .field("win_count_key", &GameManager::win_count_key)
        .field("Btn_A", &GameManager::Btn_A)
        .field("Btn_B", &GameManager::Btn_B)
        .field("Btn_C", &GameManager::Btn_C)
        .field("maxPowerCoolTime", &GameManager::maxPowerCoolTime)
        .field("nowPowerCoolTime", &GameManager::nowPowerCoolTime)
        .field("maxPilsalCoolTime", &GameManager::maxPilsalCoolTime)
        .field("nowPilsalCoolTime", &GameManager::nowPilsalCoolTime)
        .field("remainPilsalCount", &GameManager::remainPilsalCount)
        .field("intensity_by_Level", &GameManager::intensity_by_Level)
        .field("nowReturnSoldierTime", &GameManager::nowReturnSoldierTime)
        .field("powerCoolTimeSlider", &GameManager::powerCoolTimeSlider)
        .field("pilsalCoolTimeSlider", &GameManager::pilsalCoolTimeSlider)
        .field("returnSoldierSlider", &GameManager::returnSoldierSlider)
        .field("powerIconImage", &GameManager::powerIconImage)
        .field("pilsalIconImage", &GameManager::pilsalIconImage)
        .field("remainPilsalCountText", &GameManager::remainPilsalCountText)
        .field("gold_Text", &GameManager::gold_Text)
        .field("myoungsung_Text", &GameManager::myoungsung_Text)
        .field("kill_Count_Text", &GameManager::kill_Count_Text)
        .field("win_Count_Start_Text", &GameManager::win_Count_Start_Text)
        .field("tutorialViewUI", &GameManager::tutorialViewUI)
        .field("homePos", &GameManager::homePos)
        .field("GoOrBackText", &GameManager::GoOrBackText)
        .field("isOrderToBack_from_Master", &GameManager::isOrderToBack_from_Master)
        .field("isOrderToBack_from_Local", &GameManager::isOrderToBack_from_Local)
        .field("other_Gold_Master", &GameManager::other_Gold_Master)
        .field("other_Gold_Client", &GameManager::other_Gold_Client)
        .field("other_Health_Master", &GameManager::other_Health_Master)
        .field("other_Health_Client", &GameManager::other_Health_Client)
        .field("other_Level_Master", &GameManager::other_Level_Master)
        .field("other_Level_Client", &GameManager::other_Level_Client)
        .field("other_Gem_Master", &GameManager::other_Gem_Master)
        .field("other_Gem_Client", &GameManager::other_Gem_Client)
        .field("other_Win_Count_Master", &GameManager::other_Win_Count_Master)
        .field("other_Win_Count_Client", &GameManager::other_Win_Count_Client)
        .field("isDisplayOtherInfo", &GameManager::isDisplayOtherInfo)
        .method("PlayerSpawn", &GameManager::PlayerSpawn)
        .method("AllPlayerEntered", &GameManager::AllPlayerEntered)
        .method("EndGame", &GameManager::EndGame)
        .method("DecisionOfGameOver_in_Master", &GameManager::DecisionOfGameOver_in_Master)
        .remote(std::string(rpc::Win_VictoryDisplyed), &GameManager::remoteWin_VictoryDisplyed)
        .method("Win_PopUP", &GameManager::Win_PopUP)
        .method("Lose_PopUP", &GameManager::Lose_PopUP)
        .method("Win_PopUP_Close", &GameManager::Win_PopUP_Close)
        .method("Lose_PopUP_Close", &GameManager::Lose_PopUP_Close)
        .method("ExitRoom", &GameManager::ExitRoom)
        .method("Exit_with_Ranking", &GameManager::Exit_with_Ranking)
        .method("Exit_with_Store", &GameManager::Exit_with_Store)
        .method("Exit_with_Event", &GameManager::Exit_with_Event)
        .method("SinglePlayGameOut", &GameManager::SinglePlayGameOut)
        .method("Restart", &GameManager::Restart)
        .method("LoadGameData", &GameManager::LoadGameData)
        .method("SaveData", &GameManager::SaveData)
        .method("PauseOn", &GameManager::PauseOn)
        .method("PartialPause", &GameManager::PartialPause)
        .method("TransferToLeaderboard", &GameManager::TransferToLeaderboard)
        .remote(std::string(rpc::AddScore), &GameManager::remoteAddScore)
        .remote(std::string(rpc::AddKill_Count), &GameManager::remoteAddKill_Count)
        .method("AddMyoungsung", &GameManager::AddMyoungsung)
        .remote(std::string(rpc::Add_Gold), &GameManager::remoteAdd_Gold)
        .method("AddLevel", &GameManager::AddLevel)
        .method("AddWin", &GameManager::AddWin)
        .method("Can_Pass_with_This_Level_and_Gem", &GameManager::Can_Pass_with_This_Level_and_Gem)
        .method("SetRequired_Level_count", &GameManager::SetRequired_Level_count)
        .method("Push_A_Btn", &GameManager::Push_A_Btn)
        .method("Push_B_Btn", &GameManager::Push_B_Btn)
        .method("Push_C_Btn", &GameManager::Push_C_Btn)
        .method("ButtonOn_A", &GameManager::ButtonOn_A)
        .method("ButtonOn_B", &GameManager::ButtonOn_B)
        .method("ButtonOn_C", &GameManager::ButtonOn_C)
        .method("CalculatorByLevel", &GameManager::CalculatorByLevel)
        .method("Cal_CoolTime_Power", &GameManager::Cal_CoolTime_Power)
        .method("Cal_CoolTime_Pilsal", &GameManager::Cal_CoolTime_Pilsal)
        .method("Cal_CoolTime_Soldier", &GameManager::Cal_CoolTime_Soldier)
        .method("ShowAttackeImage", &GameManager::ShowAttackeImage)
        .method("PressedBtnForBack", &GameManager::PressedBtnForBack)
        .remote(std::string(rpc::ChangeIsOrderToBack_from_Local),
                &GameManager::remoteChangeIsOrderToBack_from_Local)
        .method("Show_Other_Info", &GameManager::Show_Other_Info)
        .method("Show_Real_Other_Info", &GameManager::Show_Real_Other_Info)
        .method("Gold_Check", &GameManager::Gold_Check)
        .method("Show_TutorialView", &GameManager::Show_TutorialView)
        .method("Show_TutorialViewOn_Off", &GameManager::Show_TutorialViewOn_Off)
        .remote(std::string(rpc::DrugItemEffect), &GameManager::remoteDrugItemEffect)
        .remote(std::string(rpc::ArrowItemEffect), &GameManager::remoteArrowItemEffect)
        .remote(std::string(rpc::BombItemEffect), &GameManager::remoteBombItemEffect)
        .remote(std::string(rpc::RestoreCenter), &GameManager::remoteRestoreCenter)
        .remote(std::string(rpc::GoDongItemEffect), &GameManager::remoteGoDongItemEffect)
        .method("Set_Building", &GameManager::Set_Building)
        .remote(std::string(rpc::CreatOur_Building), &GameManager::remoteCreatOur_Building)
        .remote(std::string(rpc::CreatEnemy_Building), &GameManager::remoteCreatEnemy_Building)
        .remote(std::string(rpc::DisplayUI_SpwanFail), &GameManager::remoteDisplayUI_SpwanFail);
}

}  // namespace game
