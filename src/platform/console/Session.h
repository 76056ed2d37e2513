// The devices a console or scenario script drives: named worlds stepped in lockstep at a fixed
// frame rate. The first device is "A".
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

    // `base` holds the assets folder, language and seed every device starts from, and the data
    // folder of device A (a fresh temporary folder when empty and `freshDataFolders` is set).
    Session(const Registry& registry, WorldConfig base, bool freshDataFolders, WorldFactory factory = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    World& current() { return *devices_[current_].world; }
    World* device(std::string_view name);
    // Switches to the device, creating it with these options when it does not exist yet.
    World& use(const std::string& name, std::optional<uint64_t> seed, const std::string& lang,
               const std::filesystem::path& dataDir);
    std::vector<World*> worlds();

    float fps() const { return fps_; }
    void setFps(float f) { fps_ = f; }
    // Advances every device that has not quit by `n` frames of 1/fps seconds, in lockstep.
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

    const Registry& registry_;
    WorldConfig base_;
    bool fresh_;
    WorldFactory factory_;
    std::vector<Device> devices_;
    size_t current_ = 0;
    float fps_ = 60;
};

}  // namespace hv::console
