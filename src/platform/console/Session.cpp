/*
 * Keeps a list of named worlds, creates them on demand and steps them together. current, use and
 * stepFrames can each bring a device into being; device, differingOption and worlds only look.
 * Devices are never removed before the session ends, so the current index stays valid once set.
 */
#include "platform/console/Session.h"

#include <cstdlib>
#include <system_error>

namespace hv::console {

Session::Session(const Registry& registry, WorldConfig base, bool freshDataFolders, WorldFactory factory)
    : registry_(registry), base_(std::move(base)), fresh_(freshDataFolders), factory_(std::move(factory)) {}

Session::~Session() {
    std::vector<std::filesystem::path> folders;
    // The paths are copied out first because clearing the devices destroys the entries that hold
    // them.
    for (auto& d : devices_)
        if (!d.ownedFolder.empty()) folders.push_back(d.ownedFolder);
    devices_.clear();  // worlds go before their folders
    for (auto& f : folders) {
        std::error_code ec;
        std::filesystem::remove_all(f, ec);
    }
}

std::filesystem::path Session::makeTempFolder(const std::string& device) {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string pattern = (tmp / (base_.product.folderName + "-" + device + "-XXXXXX")).string();
    // mkdtemp overwrites the X's in place and creates the folder, so it needs a writable,
    // null-terminated buffer. An empty path means it failed.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return std::filesystem::path(buf.data());
}

void Session::create(const std::string& name, WorldConfig cfg, bool fresh) {
    Device d;
    d.name = name;
    cfg.deviceName = name;
    if (fresh) {
        d.ownedFolder = makeTempFolder(name);
        cfg.dataDir = d.ownedFolder;
    }
    d.world = factory_ ? factory_(cfg) : std::make_unique<World>(registry_, cfg);
    // The vector may move its entries as it grows, but each world sits behind a unique_ptr, so
    // World references already given out stay valid. A Device pointer from find does not.
    devices_.push_back(std::move(d));
}

Session::Device* Session::find(std::string_view name) {
    for (auto& d : devices_)
        if (d.name == name) return &d;
    return nullptr;
}

World* Session::device(std::string_view name) {
    Device* d = find(name);
    return d ? d->world.get() : nullptr;
}

World& Session::current() {
    if (devices_.empty()) return use(kFirstDevice, std::nullopt, {}, {});
    return *devices_[current_].world;
}

World& Session::use(const std::string& name, std::optional<uint64_t> seed, const std::string& lang,
                    const std::filesystem::path& dataDir) {
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].name == name) {
            // For an existing device the options are ignored; differingOption tells a caller
            // whether they disagree.
            current_ = i;
            return *devices_[i].world;
        }
    WorldConfig cfg = base_;
    // The first device keeps the data folder the session was given; the others get their own.
    if (name != kFirstDevice || !dataDir.empty()) cfg.dataDir = dataDir;
    // The seed is optional rather than zero-means-unset, so 0 can be asked for.
    if (seed) cfg.seed = *seed;
    if (!lang.empty()) cfg.systemLanguage = lang;
    create(name, cfg, cfg.dataDir.empty() && (fresh_ || name != kFirstDevice));
    current_ = devices_.size() - 1;
    return *devices_[current_].world;
}

std::string Session::differingOption(std::string_view name, std::optional<uint64_t> seed,
                                     const std::string& lang, const std::filesystem::path& dataDir) {
    Device* d = find(name);
    if (!d) return {};
    const WorldConfig& cfg = d->world->config();
    if (seed && *seed != cfg.seed) return "seed=" + std::to_string(cfg.seed);
    if (!lang.empty() && lang != cfg.systemLanguage) return "lang=" + cfg.systemLanguage;
    if (!dataDir.empty()) {
        std::error_code ec;
        // Compares what the paths refer to, not their spelling, so a relative and an absolute path
        // to one folder match. A path that cannot be examined counts as different.
        if (!std::filesystem::equivalent(dataDir, cfg.dataDir, ec) || ec)
            return "datadir=" + cfg.dataDir.string();
    }
    return {};
}

std::vector<World*> Session::worlds() {
    std::vector<World*> out;
    for (auto& d : devices_)
        out.push_back(d.world.get());
    return out;
}

// Frames are the outer loop: with A and B and n = 2 the ticks run A, B, A, B. hasQuit is asked
// before each tick, so a device that quits midway stops there while the others go on.
void Session::stepFrames(int64_t n) {
    current();
    const float dt = 1.0f / fps_;
    for (int64_t f = 0; f < n; ++f)
        for (auto& d : devices_)
            if (!d.world->hasQuit()) d.world->tick(dt);
}

}  // namespace hv::console
