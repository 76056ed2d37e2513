/*
 * Draws a frame in layers into the bound framebuffer: it clears, collects the visible world into
 * batches, draws them in 3D, then lays the marks and the screens over them with one 2D painter.
 * The collected view is kept between calls and feeds the scene, the marks and the statistics. The
 * init call must succeed before render, which uses the text cache without checking it.
 */
#include "client/FrameRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace hv::client {

// The fonts are opened first because the text cache is built on the shaper. The first failure
// stops the rest.
bool FrameRenderer::init(std::string& error) {
    if (!shaper_.open(TextShaper::defaultFonts(), error)) return false;
    text_ = std::make_unique<TextCache>(shaper_);
    return scene_.init(error) && painter_.init(error);
}

void FrameRenderer::drawMarks(const SceneView& view, const UiLayout& layout, float uiScale) {
    // Each mark is copied, so the changes below do not reach the collected view.
    for (WorldMark m : view.marks) {
        if (m.onCanvas) {
            // Placed on the canvas: as big as the screen's own texts are drawn.
            const ScreenRect at = layout.toScreen({{m.screen.x, m.screen.y}, {0, 0}});
            m.screen = {at.x, at.y};
            // Dividing here cancels the multiplication below, so s becomes exactly the layout's
            // scale.
            m.scale = layout.scale / uiScale;
        }
        const float s = m.scale * uiScale;
        if (m.kind == WorldMark::Kind::Bar) {
            const float w = 64 * s, h = 8 * s;
            const float x = m.screen.x - w * 0.5f, y = m.screen.y - h * 0.5f;
            painter_.bar(x, y, w, h, m.fraction, m.color, {0, 0, 0, 0.8f});
        } else if (m.kind == WorldMark::Kind::Heal) {
            // A cross that rises and fades as the heal's moment passes.
            const float a = std::clamp(m.fraction * 1.5f, 0.0f, 1.0f);
            const float arm = 7 * s, len = 24 * s;
            const float x = m.screen.x, y = m.screen.y;
            const Color edge{0.05f, 0.2f, 0.08f, 0.8f * a};
            // The dark edge goes first, two pixels wider on each side, so that the coloured cross
            // covers its middle.
            painter_.rect(x - len * 0.5f - 2, y - arm * 0.5f - 2, len + 4, arm + 4, edge);
            painter_.rect(x - arm * 0.5f - 2, y - len * 0.5f - 2, arm + 4, len + 4, edge);
            const Color c{m.color.r, m.color.g, m.color.b, m.color.a * a};
            painter_.rect(x - len * 0.5f, y - arm * 0.5f, len, arm, c);
            painter_.rect(x - arm * 0.5f, y - len * 0.5f, arm, len, c);
        } else if (m.text) {
            // Text never goes below 8 pixels, however small the scale. Its box is centred on the
            // mark's point.
            const int px = std::max(8, static_cast<int>(static_cast<float>(m.text->fontSize()) * s));
            UiRenderer::drawText(painter_, *text_, m.text->text(), px,
                                 {m.screen.x - 200 * s, m.screen.y - 30 * s, 400 * s, 60 * s}, m.color, false,
                                 m.text->richText());
        }
    }
}

void FrameRenderer::render(const World& world, int width, int height, const UiState& state, float uiScale) {
    glViewport(0, 0, width, height);
    glClearColor(0.52f, 0.68f, 0.86f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const CameraView cam = cameraOf(world, width, height);
    view_.collect(world, cam, options_);
    scene_.draw(cam, view_.batches);
    const UiLayout layout = UiLayout::fit(width, height, uiScale);
    painter_.begin(width, height);
    // The marks of the world go over the picture of the world and under every panel of the screen.
    drawMarks(view_, layout, layout.scale * 1080.0f / static_cast<float>(std::max(1, height)));
    ui_.draw(world, layout, state, painter_, *text_);
    painter_.end();
    text_->endFrame();
    // Read after both the scene and the painter have finished, so the draw calls of the two can be
    // added.
    stats_.instances = view_.batches.count();
    stats_.triangles = view_.batches.triangles(scene_.meshes());
    stats_.drawCalls = scene_.drawCalls() + painter_.drawCalls();
    stats_.scene = view_.stats;
}

}  // namespace hv::client
