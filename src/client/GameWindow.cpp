/*
 * Runs the game in a window: each frame drains the SDL events, passes the movement axes to the
 * on-screen joystick, advances the world, updates the sound and draws. Keyboard, gamepad and
 * pointer input ends in the same two places, the joystick's axes and presses of on-screen
 * controls, so the game sees one kind of input. Text editing, focus, hover and drag live in one UI
 * state that the event handlers change and the renderer reads. Settings are loaded when the window
 * opens and saved when it is destroyed.
 */
#include "client/GameWindow.h"

#include <algorithm>
#include <cmath>

#include "client/UiActions.h"
#include "client/UiRenderer.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"

namespace hv::client {

namespace {

// Used twice: a stick below this length does not steer, and an axis below it does not count as the
// player turning to the gamepad.
constexpr float kStickDeadZone = 0.2f;

// Moves are held states with a press and a release; action() treats the others as single presses.
bool isMove(Action a) {
    return a == Action::MoveUp || a == Action::MoveDown || a == Action::MoveLeft || a == Action::MoveRight;
}

// A tagged object wins even if it carries no Joystick, in which case the result is null. The
// search by type runs only when nothing has the tag.
Joystick* joystickOf(World& w) {
    if (GameObject* o = w.findWithTag(Joystick::kTag)) return o->getComponent<Joystick>();
    return w.findObjectOfType<Joystick>();
}

// The end of the last whole UTF-8 character before `at`.
size_t previousChar(const std::string& s, size_t at) {
    if (at == 0) return 0;
    --at;
    // Bytes of the form 10xxxxxx continue a character, so the walk goes on to its first byte. With
    // a one-byte letter followed by a two-byte one, offset 3 steps to 2, then to 1.
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// The mirror of previousChar: passes the first byte, then its continuation bytes, and stops at the
// end of the string.
size_t nextChar(const std::string& s, size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

}  // namespace

// Gamepads are closed before their subsystem is shut down. The settings are saved only if a
// context was made, so a failed opening does not overwrite the file.
GameWindow::~GameWindow() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    std::string error;
    if (context_ && !settings_.save(options_.configDir / "window.json", error))
        world_.log().warning("the window settings were not saved: " + error);
}

// Returns null with `error` set when the context or the renderer cannot be made. Problems with
// settings, bindings or sound are only logged, and the window opens without them.
std::unique_ptr<GameWindow> GameWindow::open(World& world, const GameWindowOptions& options,
                                             std::string& error) {
    std::unique_ptr<GameWindow> w(new GameWindow(world));
    w->options_ = options;
    std::string notice;
    w->settings_ = WindowSettings::load(options.configDir / "window.json", notice);
    if (!notice.empty()) world.log().warning(notice);
    LoadedBindings b = loadBindings(options.configDir / "bindings.json");
    if (!b.notice.empty()) world.log().warning(b.notice);
    w->map_ = std::move(b.map);

    GlContextOptions o;
    o.title = options.title;
    o.width = w->settings_.width;
    o.height = w->settings_.height;
    o.fullscreen = w->settings_.fullscreen;
    w->context_ = GlContext::create(o, error);
    if (!w->context_) return nullptr;
    // When vsync is refused the setting is turned off, which makes frame() pace itself by the
    // frame cap instead.
    if (!w->context_->setVsync(w->settings_.vsync)) w->settings_.vsync = false;
    if (!w->renderer_.init(error)) return nullptr;
    SDL_SetWindowMinimumSize(w->context_->window(), 640, 360);
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    std::string soundError;
    w->sound_ = SoundOutput::open(options.sound, soundError);
    if (!w->sound_) world.log().warning("no sound: " + soundError);
    // SDL may start with text input on; it is wanted only while a field has the focus.
    SDL_StopTextInput();
    // The first frame measures its time from here, so the loading above is not counted as game
    // time.
    w->lastCounter_ = SDL_GetPerformanceCounter();
    return w;
}

void GameWindow::toggleFullscreen() {
    settings_.fullscreen = !settings_.fullscreen;
    // The desktop kind of fullscreen keeps the display's own mode and stretches the window over
    // it.
    SDL_SetWindowFullscreen(context_->window(), settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Moves are only recorded in the held set, which applyAxes turns into axes later in the frame.
// Another action presses the control at its bound path on the way down; its release does nothing,
// nor does an empty path or one that finds no object.
void GameWindow::action(Action a, bool down) {
    if (isMove(a)) {
        if (down)
            held_.insert(a);
        else
            held_.erase(a);
        return;
    }
    if (!down) return;
    const std::string& path = map_.binding(a).press;
    if (path.empty()) return;
    if (GameObject* o = findPath(world_, path)) pressControl(*o);
}

void GameWindow::key(const SDL_KeyboardEvent& k, bool down) {
    lastDevice_ = InputDevice::Keyboard;
    const SDL_Keycode code = k.keysym.sym;
    // Tested before the focus, so fullscreen can be switched while typing and Enter with Alt does
    // not commit the edit.
    if (down &&
        (code == SDLK_F11 || ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)))) {
        toggleFullscreen();
        return;
    }
    // A focused field takes the keys, so typing a letter does not also trigger the action bound to
    // it.
    if (!ui_.focused.isNull()) {
        if (down) editKey(code);
        return;
    }
    // Repeats are dropped here but not above, so holding Backspace goes on deleting while a held
    // action key presses its control once.
    if (down && k.repeat) return;
    Action a;
    if (map_.actionForKey(SDL_GetKeyName(code), a)) action(a, down);
}

// Caret and selection start are byte offsets into the edited text and must stand on character
// boundaries. They are equal when nothing is selected, which is why each move sets both.
void GameWindow::editKey(SDL_Keycode code) {
    std::string& t = ui_.editText;
    switch (code) {
        case SDLK_BACKSPACE:
            // A selection is deleted as a whole, and it may run either way from the caret. Without
            // one, the whole character before the caret goes, not just its last byte.
            if (ui_.selectionStart != ui_.caret) {
                const size_t a = std::min(ui_.selectionStart, ui_.caret),
                             b = std::max(ui_.selectionStart, ui_.caret);
                t.erase(a, b - a);
                ui_.caret = a;
            } else if (ui_.caret > 0) {
                const size_t p = previousChar(t, ui_.caret);
                t.erase(p, ui_.caret - p);
                ui_.caret = p;
            }
            ui_.selectionStart = ui_.caret;
            break;
        case SDLK_LEFT:
            ui_.caret = ui_.selectionStart = previousChar(t, ui_.caret);
            break;
        case SDLK_RIGHT:
            ui_.caret = ui_.selectionStart = nextChar(t, ui_.caret);
            break;
        case SDLK_HOME:
            ui_.caret = ui_.selectionStart = 0;
            break;
        case SDLK_END:
            ui_.caret = ui_.selectionStart = t.size();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            commitEdit();
            break;
        // Leaves the field without handing over the edited text, so the component keeps what it
        // had.
        case SDLK_ESCAPE:
            ui_.focused = {};
            ui_.composition.clear();
            SDL_StopTextInput();
            break;
        default:
            break;
    }
}

// Hands the edited text to the field and ends the editing. If the object has gone or has no
// InputField, the text is dropped but the focus is still cleared.
void GameWindow::commitEdit() {
    if (auto* o = dynamic_cast<GameObject*>(world_.resolve(ui_.focused)))
        if (auto* in = o->getComponent<InputField>()) in->playerType(ui_.editText);
    ui_.focused = {};
    ui_.composition.clear();
    SDL_StopTextInput();
}

// The phase is 0 for a move, 1 for a press and 2 for a release. Hover is refreshed in each of them
// before the phase is looked at.
void GameWindow::pointer(Vec2 p, int phase) {
    lastDevice_ = InputDevice::Keyboard;
    int w = 1, h = 1;
    context_->drawableSize(w, h);
    int ww = 1, wh = 1;
    SDL_GetWindowSize(context_->window(), &ww, &wh);
    // Events come in window points; drawing is in pixels.
    p = {p.x * static_cast<float>(w) / static_cast<float>(std::max(1, ww)),
         p.y * static_cast<float>(h) / static_cast<float>(std::max(1, wh))};
    const UiLayout layout = UiLayout::fit(w, h, settings_.uiScale);
    auto* hit = const_cast<GameObject*>(controlAt(world_, layout, p));
    ui_.hovered = hit ? hit->id() : ObjectId{};
    // Turns the pointer's place into stick axes: the offset from the centre over half the shorter
    // side, with y turned to point up. On a 200 by 200 pixel stick, 50 pixels right of the centre
    // gives 0.5; beyond the rim the length is cut to 1 and the direction kept.
    auto dragTo = [&](GameObject& o) {
        if (auto* rt = o.getComponent<RectTransform>()) {
            const ScreenRect r = layout.toScreen(rt->placedRect());
            const float rad = std::max(1.0f, std::min(r.w, r.h) * 0.5f);
            Vec2 d{(p.x - (r.x + r.w * 0.5f)) / rad, -(p.y - (r.y + r.h * 0.5f)) / rad};
            const float len = d.length();
            if (len > 1) d = d * (1 / len);
            dragAxes_ = d;
        }
    };
    // The drag follows the joystick it began on, even when the pointer has left it.
    if (phase == 0) {
        if (auto* o = dynamic_cast<GameObject*>(world_.resolve(ui_.joystickDrag))) dragTo(*o);
        return;
    }
    if (phase == 1) {
        ui_.pressed = ui_.hovered;
        // Pressing elsewhere commits the open edit first, before the state is filled for another
        // field.
        if (!ui_.focused.isNull() && ui_.focused != ui_.hovered) commitEdit();
        if (hit && hit->getComponent<Joystick>()) {
            ui_.joystickDrag = hit->id();
            dragTo(*hit);
        } else if (hit && hit->getComponent<InputField>()) {
            auto* in = hit->getComponent<InputField>();
            if (in->acceptsPlayer()) {
                ui_.focused = hit->id();
                ui_.editText = in->text();
                ui_.caret = ui_.selectionStart = ui_.editText.size();
                ui_.selectionStart = 0;  // a click selects the whole text, as typing replaces it
                ui_.composition.clear();
                if (auto* rt = hit->getComponent<RectTransform>()) {
                    const ScreenRect r = layout.toScreen(rt->placedRect());
                    SDL_Rect ime{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                                 static_cast<int>(r.h)};
                    SDL_SetTextInputRect(&ime);
                }
                SDL_StartTextInput();
            }
        } else if (hit) {
            if (auto* s = hit->getComponent<Slider>(); s)
                if (auto* rt = hit->getComponent<RectTransform>()) {
                    const ScreenRect r = layout.toScreen(rt->placedRect());
                    // The press places the value by its share of the width: a quarter of the way
                    // along a slider from 0 to 10 gives 2.5. The width is held to at least 1 to
                    // avoid dividing by zero.
                    const float f = std::clamp((p.x - r.x) / std::max(1.0f, r.w), 0.0f, 1.0f);
                    s->playerSet(s->minValue() + f * (s->maxValue() - s->minValue()));
                }
        }
        return;
    }
    // Released: a click reaches the control it began on, if the pointer is still over it.
    if (!ui_.joystickDrag.isNull()) {
        // Clearing the drag lets applyAxes fall back to the gamepad or the keys, or to rest if
        // neither is in use.
        ui_.joystickDrag = {};
        dragAxes_ = {};
    }
    if (hit && ui_.pressed == hit->id()) pressControl(*hit);
    ui_.pressed = {};
}

void GameWindow::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
            if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN)
                minimised_ = false;
            // The size is remembered only while windowed, so fullscreen does not replace the size
            // to return to.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !settings_.fullscreen) {
                settings_.width = e.window.data1;
                settings_.height = e.window.data2;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            if (!ui_.focused.isNull()) {
                // Typed text replaces the selection, which is cut out first so that the caret
                // stands at the gap.
                if (ui_.selectionStart != ui_.caret) {
                    const size_t a = std::min(ui_.selectionStart, ui_.caret),
                                 b = std::max(ui_.selectionStart, ui_.caret);
                    ui_.editText.erase(a, b - a);
                    ui_.caret = a;
                }
                const std::string t = e.text.text;
                ui_.editText.insert(ui_.caret, t);
                // The caret moves by bytes, not characters, to stay just after the inserted text.
                ui_.caret += t.size();
                ui_.selectionStart = ui_.caret;
                ui_.composition.clear();
            }
            break;
        case SDL_TEXTEDITING:
            // Text still being composed is kept apart from the edited text until a text input
            // event delivers the result.
            if (!ui_.focused.isNull()) ui_.composition = e.edit.text;
            break;
        case SDL_MOUSEMOTION:
            pointer({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}, 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                pointer({static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                        e.type == SDL_MOUSEBUTTONDOWN ? 1 : 2);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                // The added event carries a device index but the removed event an instance id, so
                // the pads are stored under the instance id to be found again.
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                world_.log().info(std::string("gamepad connected: ") + SDL_GameControllerName(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                // A pad pulled out with its stick tilted would otherwise go on steering.
                padAxes_ = {};
                world_.log().info("gamepad disconnected");
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            lastDevice_ = InputDevice::Gamepad;
            Action a;
            const char* name =
                SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
            if (name && map_.actionForButton(name, a)) action(a, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // The raw range reaches -32768, which divides to slightly less than -1, hence the
            // clamp.
            const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) padAxes_.x = v;
            // SDL counts down as positive; the game's axes count up as positive.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) padAxes_.y = -v;
            // Small drift of a resting stick must not switch the prompts to the gamepad.
            if (std::fabs(v) > kStickDeadZone) lastDevice_ = InputDevice::Gamepad;
            break;
        }
        default:
            break;
    }
}

void GameWindow::refreshPrompts() {
    // When the device changes, and twice a second for controls that came or went.
    const uint64_t frame = world_.time().frameCount;
    // After a refresh at frame 100 the list stands until frame 130. A frame number below the
    // stored one means the count has gone back, and refreshes at once.
    if (promptDevice_ == lastDevice_ && frame < promptFrame_ + 30 && frame >= promptFrame_) return;
    promptDevice_ = lastDevice_;
    promptFrame_ = frame;
    ui_.prompts.clear();
    for (size_t i = 0; i < kActionCount; ++i) {
        const auto a = static_cast<Action>(i);
        const std::string& path = map_.binding(a).press;
        if (path.empty()) continue;
        // Actions whose control is not in the world now get no prompt.
        if (GameObject* o = findPath(world_, path))
            ui_.prompts.emplace_back(o->id(), map_.prompt(a, lastDevice_));
    }
}

// Later sources override earlier ones: keys, then a gamepad stick beyond the dead zone, then a
// pointer drag.
void GameWindow::applyAxes() {
    Vec2 axes = map_.axesFromKeys(held_);
    if (padAxes_.length() > kStickDeadZone) axes = padAxes_;
    if (!ui_.joystickDrag.isNull()) axes = dragAxes_;
    // The joystick is told of changes only, so a steady input does not set it again each frame.
    if (axes == lastAxes_) return;
    lastAxes_ = axes;
    if (Joystick* j = joystickOf(world_)) j->setAxes(axes.x, axes.y);
}

// Returns false once the window is closed or the world has quit, without another tick. Input is
// handled before the tick, so it takes effect in the same frame.
bool GameWindow::frame(float seconds) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
    if (closed_ || world_.hasQuit()) return false;
    applyAxes();
    refreshPrompts();
    const uint64_t now = SDL_GetPerformanceCounter();
    const float real =
        static_cast<float>(now - lastCounter_) / static_cast<float>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    // A negative argument means measured time, held to a quarter of a second so that a long stall
    // does not become one huge step. Other values are used as given.
    world_.tick(seconds >= 0 ? seconds : std::clamp(real, 0.0f, 0.25f));
    if (sound_) sound_->update(world_);
    // The world and the sound have already advanced, so the game goes on while minimised; just the
    // drawing is skipped.
    if (minimised_) {
        SDL_Delay(50);  // nothing is drawn while minimised
        return true;
    }
    int w = 1, h = 1;
    context_->drawableSize(w, h);
    // The caret shows for half a second and hides for the next.
    ui_.caretVisible = (SDL_GetTicks() / 500) % 2 == 0;
    renderer_.render(world_, w, h, ui_, settings_.uiScale);
    context_->swap();
    if (!settings_.vsync) {
        const float spent = static_cast<float>(SDL_GetPerformanceCounter() - now) /
                            static_cast<float>(SDL_GetPerformanceFrequency());
        // The cap counts as at least 30. At 60 the budget is 16.7 ms, so a frame that took 10 ms
        // sleeps for 6, the fraction being cut off.
        const float budget = 1.0f / static_cast<float>(std::max(30, settings_.frameCap));
        if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000));
    }
    return true;
}

void GameWindow::run() {
    while (frame()) {
    }
    // When the window was closed by the player, the world has not quit yet and is told to here.
    if (!world_.hasQuit()) world_.quit();
}

}  // namespace hv::client
