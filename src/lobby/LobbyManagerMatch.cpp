// The lobby controller's connection to the room service, the random and private rooms, and the
// start of the battle scenes.
#include <chrono>
#include <ctime>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"

namespace game {

namespace {

// The device's local date and time, as a private room's name when the player typed no key.
std::string localDateTime() {
    // The format gives 19 characters, which fit the buffer with the terminating zero. localtime_r
    // fills the caller's own structure instead of one shared between threads.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buffer, n);
}

hv::RoomOptions roomOptions(bool visible) {
    hv::RoomOptions options;
    options.maxPlayers = lobbysettings::kRoomPlayers;
    options.isVisible = visible;
    options.isOpen = true;
    return options;
}

}  // namespace

hv::Network* LobbyManager::network() const {
    return hv::Network::of(world());
}

bool LobbyManager::isConnected() const {
    auto* net = network();
    // True also implies that network() is not null, which Connect relies on when it uses the
    // pointer unchecked.
    return net && net->client().isConnected();
}

void LobbyManager::connectToService() {
    if (auto* net = network()) net->client().connect(lobbysettings::kConnection, gameVersion);
}

void LobbyManager::setJoinButtons(bool interactable) {
    if (joinButton) joinButton->setInteractable(interactable);
    if (joinButton_Friend) joinButton_Friend->setInteractable(interactable);
}

void LobbyManager::setStatus(std::string_view text) {
    if (connectionInfoText) connectionInfoText->setText(std::string(text));
}

// ---- connection status ----

void LobbyManager::onConnectedToMaster() {
    // A success ends the series of retries: the next loss starts again with the immediate attempt,
    // and a retry still waiting is cancelled since it has no purpose now.
    backoff_.reset();
    cancelInvoke("Reconnect");
    setJoinButtons(true);
    setStatus(lobbytext::ConnectedToMaster);
}

void LobbyManager::onDisconnected(const std::string& /*cause*/) {
    setJoinButtons(false);
    setStatus(lobbytext::NotConnected);
    // A device that is offline would otherwise try again in every frame: the first retry is
    // immediate, later ones wait longer and longer.
    if (isInvoking("Reconnect")) return;
    // Each failed attempt that reports a disconnection comes back here and draws the next delay,
    // so the loop runs through this callback. The check above keeps a single retry pending, and
    // repeated reports do not lengthen the wait.
    const float delay = backoff_.nextDelay(world().random());
    if (delay <= 0)
        connectToService();
    else
        invoke("Reconnect", delay);
}

void LobbyManager::Reconnect() {
    // The connection may have been made during the wait, for instance by the player pressing a
    // join button, so the state is checked again.
    if (!isConnected()) connectToService();
}

// ---- online battles ----

bool LobbyManager::mayStart(const hv::Ref<hv::GameObject>& levelPanel, bool levelOk) {
    // Closes earlier notices first, so at most the one for the present refusal is opened. The hero
    // test precedes the level test: a locked hero of too low a level gets the notice about
    // choosing another hero, not the level panel.
    All_restriction_Off();
    Check_Select_Avalable_Player();
    if (!canPlayAfterSelect) {
        if (cautionUI_anotherChar) cautionUI_anotherChar->setActive(true);
        return false;
    }
    if (!levelOk) {
        if (levelPanel) levelPanel->setActive(true);
        return false;
    }
    return true;
}

void LobbyManager::Connect() {
    // A hero at level 1 is refused and level 2 is enough. level_Count belongs to the hero selected
    // last.
    if (!mayStart(needToLv_1on1_Enter, level_Count > 1)) return;
    setJoinButtons(false);
    if (isConnected()) {
        setStatus(lobbytext::ConnectingRoom);
        // The answer arrives as a callback: onJoinedRoom when a room was found, or
        // onJoinRandomFailed, which opens one instead.
        network()->client().joinRandomRoom();
    } else {
        // The join buttons come back with the next connected-to-master.
        setStatus(lobbytext::OffLine);
        connectToService();
    }
}

void LobbyManager::onJoinRandomFailed(int32_t /*code*/, const std::string& /*message*/) {
    setStatus(lobbytext::NoRoom);
    // Created visible, so that the next player's random join can find it and fill the second
    // place.
    if (auto* net = network()) net->client().createRoom("", roomOptions(true));
}

void LobbyManager::Connect_with_Friend() {
    // Same level rule as Connect, but with its own panel. When all is well this only opens the key
    // panel; the room itself is requested in Continued_Connect.
    if (!mayStart(needToLv_1on1_Make, level_Count > 1)) return;
    if (joinButton) joinButton->setInteractable(false);
    if (!isConnected()) {
        setStatus(lobbytext::OffLine);
        connectToService();
        return;
    }
    if (secrete_key_forRoomUI) secrete_key_forRoomUI->setActive(true);
}

void LobbyManager::Continued_Connect(std::string /*nameEveryFriendKnows*/) {
    // The key is read from the input field, not from the argument. Both friends must type the same
    // text: the first creates the room and the second joins it by that name.
    std::string name = key_input ? key_input->text() : std::string();
    if (name.empty()) {
        name = localDateTime();
        world().log().info(name);
    }
    setStatus(lobbytext::ConnectingPrivate);
    // Not offered to random joins: only the exact name finds it. Two players, as the battle serves.
    if (auto* net = network()) net->client().joinOrCreateRoom(name, roomOptions(false));
}

// Both the random and the private way end here. Level and experience go to the preferences and the
// progress is saved before the battlefield is loaded.
void LobbyManager::onJoinedRoom() {
    setStatus(lobbytext::InRoom);
    auto& prefs = world().prefs();
    pref::nowLevel.write(prefs, level_Count);
    pref::nowExp.write(prefs, exp_Count);
    SavePlayerData();
    if (auto* net = network()) net->loadLevel(scene::Online);
}

// ---- single-player battles ----

bool LobbyManager::Check_Enough_Player_Lv(int32_t number) {
    // The special stage needs level 3, the other stages level 2: a hero at level 2 passes for an
    // ordinary stage and is refused for the special one.
    return number == scene::SpecialStage ? level_Count > 2 : level_Count > 1;
}

int32_t LobbyManager::SetRequired_Level_Gem(int32_t stageCount) {
    return levels::requiredLevelForStage(stageCount);
}

void LobbyManager::Start_Special_Stage(int32_t stage) {
    // Nothing is hidden or stored until the start is allowed, so a refusal leaves the lobby usable
    // with only a notice open.
    if (!mayStart(needToLv_Special, Check_Enough_Player_Lv(stage))) return;
    auto& prefs = world().prefs();
    if (mainCanvas) mainCanvas->setEnabled(false);
    pref::IsSinglePlay.write(prefs, true);
    if (loadingBar) loadingBar->gameObject().setActive(true);
    pref::PlayingStageNo.write(prefs, stage);
    pref::nowLevel.write(prefs, level_Count);
    pref::nowExp.write(prefs, exp_Count);
    // The method is called by its name after three seconds, during which the main canvas is off
    // and the loading bar is shown. Renaming SceneStart means changing this string too.
    invoke("SceneStart", 3.0f);
}

void LobbyManager::SceneStart() {
    // Saves before the scene change, while this controller and its progress data are still in
    // place.
    SavePlayerData();
    world().loadScene(scene::stage(pref::PlayingStageNo_SceneLoader.read(world().prefs())));
}

}  // namespace game
