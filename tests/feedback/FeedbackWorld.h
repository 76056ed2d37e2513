// A world with the engine's UI and camera components and the feedback effects, stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "feedback/FeedbackTypes.h"
#include "platform/TestSupport.h"
#include "platform/camera/CameraTypes.h"
#include "platform/ui/UiTypes.h"

namespace game::test {

// Destroys its target in its per-frame step, as a unit killed during a frame would be.
class DestroyOnUpdate : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> target;
    void update() override {
        if (target) world().destroy(target.get());
    }
};

inline const hv::Registry& feedbackRegistry() {
    static const hv::Registry* r = [] {
        auto* reg = new hv::Registry();
        hv::registerUiTypes(*reg);
        hv::registerCameraTypes(*reg);
        registerFeedbackTypes(*reg);
        reg->add<DestroyOnUpdate, hv::Behaviour>("DestroyOnUpdate");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

struct FeedbackWorld : ::testing::Test {
    hv::World world{feedbackRegistry(), hv::test::quietConfig()};

    hv::GameObject* make(const char* name, hv::GameObject* parent = nullptr) {
        return world.createObject(name, parent);
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i)
            world.tick(dt);
    }
    // Whole frames of `dt` until `seconds` have passed.
    void run(float seconds, float dt = 0.02f) { frames(static_cast<int>(std::lround(seconds / dt)), dt); }
};

}  // namespace game::test
