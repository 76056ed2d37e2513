// The devices a console or scenario script drives: named worlds stepped in lockstep at a fixed
// frame rate. No device exists until one is asked for: a `device` line creates its device with its
// options, and anything that needs a device before that gets "A" with the defaults.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/World.h"

namespace hv {
class Registry;
}

namespace hv::console {

class Session {
public:
    // Builds a world for a device and plugs in its systems (physics, services...).
    using WorldFactory = std::function<std::unique_ptr<World>(WorldConfig)>;

    static constexpr const char* kFirstDevice = "A";

    // `base` holds the assets folder, language and seed every device starts from, and the data
    // folder of device A (a fresh temporary folder when empty and `freshDataFolders` is set).
    Session(const Registry& registry, WorldConfig base, bool freshDataFolders, WorldFactory factory = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The current device; creates "A" with the defaults when there is no device yet.
    World& current();
    World* device(std::string_view name);
    // Switches to the device, creating it with these options when it does not exist yet.
    World& use(const std::string& name, std::optional<uint64_t> seed, const std::string& lang,
               const std::filesystem::path& dataDir);
    // Empty when the existing device `name` was made with these options (those given); else names
    // the first that differs, as "seed=1".
    std::string differingOption(std::string_view name, std::optional<uint64_t> seed, const std::string& lang,
                                const std::filesystem::path& dataDir);
    // The devices made so far (none before the first is asked for).
    std::vector<World*> worlds();

    float fps() const { return fps_; }
    void setFps(float f) { fps_ = f; }
    // Advances every device that has not quit by `n` frames of 1/fps seconds, in lockstep (the first
    // device is made first when there is none, so there is a clock to read).
    void stepFrames(int64_t n);

    const Registry& registry() const { return registry_; }

private:
    struct Device {
        std::string name;
        std::unique_ptr<World> world;
        std::filesystem::path ownedFolder;  // temporary folder made for it, removed at the end
    };
    std::filesystem::path makeTempFolder(const std::string& device);
    void create(const std::string& name, WorldConfig cfg, bool fresh);
    Device* find(std::string_view name);

    const Registry& registry_;
    WorldConfig base_;
    bool fresh_;
    WorldFactory factory_;
    std::vector<Device> devices_;
    size_t current_ = 0;
    float fps_ = 60;
};

}  // namespace hv::console
