// The OpenGL driver's end: the software rasteriser's threads are joined when the last context is
// gone and video is ended, so nothing of the driver runs while the program exits (the leak
// checker stops every thread at exit and must not meet the driver's). The client's tests end
// video once, after the last test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ClientTestWorld.h"
#include "client/GlContext.h"
#include "client/OffscreenRenderer.h"

namespace hv::client {
namespace {

// Threads of this process whose name starts with "llvmpipe" (Mesa names its rasteriser threads so).
int rasteriserThreads() {
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind("llvmpipe", 0) == 0) ++n;
    }
    return n;
}

class EndVideoAfterTheLastTest : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_TRUE(endVideo()) << "an OpenGL context is still open after the last test";
        EXPECT_EQ(rasteriserThreads(), 0) << "the rasteriser's threads outlive the end of video";
    }
};

[[maybe_unused]] ::testing::Environment* const kEndVideo =
    ::testing::AddGlobalTestEnvironment(new EndVideoAfterTheLastTest);

TEST(EndVideo, WaitsForTheLastContextThenJoinsTheRasterisersThreads) {
    std::string error;
    auto renderer = OffscreenRenderer::create(error);
    ASSERT_TRUE(renderer) << "no offscreen OpenGL 3.3: " << error;
    ASSERT_GT(rasteriserThreads(), 0) << "the rasteriser's threads are not found by name";
    EXPECT_FALSE(endVideo()) << "video ended under an open context";
    renderer.reset();
    EXPECT_TRUE(endVideo());
    EXPECT_EQ(rasteriserThreads(), 0);
    // Video starts again after its end, and draws.
    renderer = OffscreenRenderer::create(error);
    ASSERT_TRUE(renderer) << error;
    test::ClientTestWorld device("end-video");
    const RgbaImage img = renderer->capture(*device.world, 32, 32);
    ASSERT_EQ(img.pixels.size(), 32u * 32u * 4u);
    EXPECT_GT(img.pixels[0] + img.pixels[1] + img.pixels[2], 0) << "the frame is black";
    renderer.reset();
    EXPECT_TRUE(endVideo());
    EXPECT_EQ(rasteriserThreads(), 0);
}

}  // namespace
}  // namespace hv::client
