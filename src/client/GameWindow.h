// The game's window: one device's world ticked in real time and drawn every frame, the player's
// keyboard, mouse, touch and gamepads turned into the screen's controls and the joystick's axes,
// fullscreen on F11 and Alt+Enter, the size remembered, nothing drawn while minimised.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "client/FrameRenderer.h"
#include "client/GlContext.h"
#include "client/InputMap.h"
#include "client/SoundOutput.h"
#include "client/UiState.h"
#include "client/WindowSettings.h"

namespace hv {
class World;
}

namespace hv::client {

struct GameWindowOptions {
    std::filesystem::path configDir;  // bindings.json and window.json
    std::string title = "Halvicor";
    SoundSettings sound;
};

class GameWindow {
public:
    ~GameWindow();
    // Null with `error` when no window can be opened (no display, no OpenGL 3.3).
    static std::unique_ptr<GameWindow> open(World& world, const GameWindowOptions& options,
                                            std::string& error);

    // One frame: events, a tick of `seconds` (the real time since the last frame when negative),
    // drawing. False once the player closed the window.
    bool frame(float seconds = -1);
    // Frames until the window is closed or the world quits.
    void run();

    InputDevice lastDevice() const { return lastDevice_; }
    const UiState& uiState() const { return ui_; }
    bool minimised() const { return minimised_; }
    const GlContext& context() const { return *context_; }
    // Null when no audio device could be opened.
    const SoundOutput* sound() const { return sound_.get(); }

private:
    GameWindow(World& world) : world_(world) {}
    void handle(const SDL_Event& e);
    void key(const SDL_KeyboardEvent& k, bool down);
    void action(Action a, bool down);
    void pointer(Vec2 screen, int phase);  // 0 move, 1 down, 2 up
    void editKey(SDL_Keycode key);
    void commitEdit();
    void applyAxes();
    void toggleFullscreen();
    void refreshPrompts();

    World& world_;
    GameWindowOptions options_;
    WindowSettings settings_;
    InputMap map_;
    std::unique_ptr<GlContext> context_;
    FrameRenderer renderer_;
    std::unique_ptr<SoundOutput> sound_;
    UiState ui_;
    std::set<Action> held_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    Vec2 padAxes_;
    Vec2 dragAxes_;
    Vec2 lastAxes_;
    InputDevice lastDevice_ = InputDevice::Keyboard;
    bool minimised_ = false;
    bool closed_ = false;
    uint64_t lastCounter_ = 0;
    InputDevice promptDevice_ = InputDevice::Keyboard;
    uint64_t promptFrame_ = 0;
};

}  // namespace hv::client
