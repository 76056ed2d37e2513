// One frame of a device: the battlefield from its camera, the marks over it, then the screens.
// Owns the GL resources; needs a current OpenGL 3.3 core context.
#pragma once

#include <memory>
#include <string>

#include "client/Painter2D.h"
#include "client/SceneRenderer.h"
#include "client/SceneView.h"
#include "client/TextCache.h"
#include "client/TextShaper.h"
#include "client/UiLayout.h"
#include "client/UiRenderer.h"
#include "client/UiState.h"

namespace hv {
class World;
}

namespace hv::client {

struct FrameStats {
    size_t instances = 0;
    size_t triangles = 0;
    int drawCalls = 0;
    SceneStats scene;
};

class FrameRenderer {
public:
    bool init(std::string& error);
    // Into the bound framebuffer, `width` x `height` pixels.
    void render(const World& world, int width, int height, const UiState& state, float uiScale = 1);
    const FrameStats& stats() const { return stats_; }
    SceneOptions& sceneOptions() { return options_; }
    TextShaper& shaper() { return shaper_; }
    TextCache& textCache() { return *text_; }

private:
    void drawMarks(const SceneView& view, const UiLayout& layout, float uiScale);

    TextShaper shaper_;
    std::unique_ptr<TextCache> text_;
    SceneView view_;
    SceneRenderer scene_;
    Painter2D painter_;
    UiRenderer ui_;
    SceneOptions options_;
    FrameStats stats_;
};

}  // namespace hv::client
