// Several devices in one process, each a world with physics, navigation and the clients of one
// shared in-process service hub, stepped in lockstep.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/TestSupport.h"
#include "platform/services/Network.h"
#include "platform/services/ServiceHub.h"

namespace hv::test {

class Devices : public ::testing::Test {
protected:
    TempFolder folder;
    std::shared_ptr<ServiceHub> hub = std::make_shared<ServiceHub>(folder.path());
    std::vector<std::unique_ptr<World>> worlds;

    // A new device with its own data folder under the test's folder.
    // `product` is what the app would tell the engine about the game (languages, names).
    World& addDevice(const Registry& registry, const std::string& name, const std::filesystem::path& assets,
                     const ProductInfo& product = {}, const std::string& systemLanguage = "English",
                     const ServiceHub::RoomsWrapper& wrapRooms = {}) {
        WorldConfig c = quietConfig(name);
        c.product = product;
        c.systemLanguage = systemLanguage;
        c.assetsDir = assets;
        c.dataDir = folder.path() / name;
        std::filesystem::create_directories(c.dataDir);
        worlds.push_back(std::make_unique<World>(registry, c));
        World& w = *worlds.back();
        attachPlatformSystems(w);
        hub->attach(w, wrapRooms);
        return w;
    }
    void frames(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            for (auto& w : worlds)
                w->tick(dt);
    }
    static Network& net(World& w) { return *Network::of(w); }
    // Connects both, makes a room of two on `master` and brings `guest` in.
    void joinRoom(World& master, World& guest) {
        net(master).client().connect({"t", "r"}, "1");
        net(guest).client().connect({"t", "r"}, "1");
        frames();
        net(master).client().createRoom("battle", {2, true, true});
        frames();
        net(guest).client().joinRoom("battle");
        frames(2);
        ASSERT_TRUE(net(master).isMasterClient());
        ASSERT_TRUE(net(guest).inRoom());
    }
};

}  // namespace hv::test
