// The program's end after it has drawn: a script that takes a screenshot leaves no thread of the
// OpenGL driver behind when the program returns, so the process exits with nothing of the driver
// still running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"

namespace hv::app {
namespace {

namespace fs = std::filesystem;

// Threads of this process whose name starts with "llvmpipe" (Mesa names its rasteriser threads so).
int rasteriserThreads() {
    int n = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind("llvmpipe", 0) == 0) ++n;
    }
    return n;
}

TEST(ProgramExit, AScriptThatTookAScreenshotEndsTheDriversThreads) {
    const fs::path dir = fs::temp_directory_path() / ("halvicor-exit-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path png = dir / "frame.png";
    const fs::path script = dir / "shot.hcs";
    std::ofstream(script) << "load battlefield_Stage2\nframes 3\nshot \"" << png.string() << "\" 320x180\n";
    const std::vector<std::string> args = {"--headless", "--assets", HALVICOR_SOURCE_DIR "/assets",
                                           "--script", script.string()};
    std::istringstream in;
    std::ostringstream out, err;
    const int status = runProgram(args, in, out, err);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("wrote"), std::string::npos) << out.str();
    EXPECT_GT(fs::file_size(png), 0u);
    EXPECT_EQ(rasteriserThreads(), 0) << "the program returned with the rasteriser's threads running";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace hv::app
