/*
 * Runs the console's shot command in a real session and checks the picture it writes and the
 * arguments it turns down. The fixture builds a session, then a console on it, then installs the
 * client's commands; the tests drive these only through execute and read back the failed flag and
 * the output text. The PNG is decoded again with readPng, so size and colours are judged from the
 * file itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "app/GameTypes.h"
#include "client/ClientConsole.h"
#include "client/Png.h"
#include "game/GameTypes.h"
#include "platform/console/Console.h"

namespace hv::client {
namespace {

class ShotCommand : public ::testing::Test {
protected:
    ShotCommand() {
        cfg.assetsDir = std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets";
        cfg.echoLog = false;
        session = std::make_unique<console::Session>(game::gameRegistry(), cfg, true,
                                                     app::makeWorldFactory(game::gameRegistry()));
        console = std::make_unique<console::Console>(*session);
        installClientConsole(*console);
        // The process id in the name keeps test processes running side by side from writing the
        // same picture.
        file =
            std::filesystem::temp_directory_path() / ("halvicor-shot-" + std::to_string(::getpid()) + ".png");
    }
    // Removing a file that was never written is no error, so a test that makes no picture can end
    // here too.
    ~ShotCommand() override { std::filesystem::remove(file); }

    WorldConfig cfg;
    // Declared before the console, so it is destroyed after the console built on it.
    std::unique_ptr<console::Session> session;
    std::unique_ptr<console::Console> console;
    std::filesystem::path file;
};

TEST_F(ShotCommand, WritesTheCurrentDevicesFrameAsAPng) {
    ASSERT_FALSE(console->execute("load battlefield_Stage2", 1).failed);
    console->execute("frames 3", 2);
    const auto r = console->execute("shot \"" + file.string() + "\" 320x180", 3);
    ASSERT_FALSE(r.failed) << r.output;
    EXPECT_NE(r.output.find("320x180"), std::string::npos) << r.output;
    RgbaImage img;
    std::string error;
    ASSERT_TRUE(readPng(file, img, error)) << error;
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 180);
    // Not one flat colour: the field and the screen are in it.
    std::set<uint32_t> colours;
    // Four bytes a pixel; the fourth is left out of the colour.
    for (size_t i = 0; i < img.pixels.size(); i += 4)
        colours.insert(img.pixels[i] << 16 | img.pixels[i + 1] << 8 | img.pixels[i + 2]);
    EXPECT_GT(colours.size(), 20u);
}

TEST_F(ShotCommand, RefusesBadArguments) {
    const char* lines[] = {"shot",           "shot a.png 10x10", "shot a.png 5000x100",
                           "shot a.png big", "shot a.png 1x2x3", "shot a.png 640x360 extra"};
    for (const char* line : lines) {
        const auto r = console->execute(line, 1);
        EXPECT_TRUE(r.failed) << line;
        EXPECT_NE(r.output.find("FAIL"), std::string::npos) << line << ": " << r.output;
    }
    // The size is a valid one here, so the missing folder is what makes it fail, and the message
    // must name the path.
    const auto r = console->execute("shot \"/no/such/folder/x.png\" 64x64", 1);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.output.find("/no/such/folder/x.png"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace hv::client
