// The flat painter's bars, drawn by the software rasteriser offscreen: one quad each must give the
// pixels of the backdrop and the fill drawn as two rectangles, in the order given among other
// shapes, and a row of them is one draw call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/GlContext.h"
#include "client/Painter2D.h"

namespace hv::client {
namespace {

constexpr int kWidth = 96, kHeight = 48;
const Color kBackdrop{0, 0, 0, 0.8f};

class PainterBars : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GlContextOptions o;
        o.offscreen = true;
        o.width = 64;
        o.height = 64;
        o.resizable = false;
        std::string error;
        context = GlContext::create(o, error).release();
        if (!context) creationError = error;
    }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(context) << "no offscreen OpenGL 3.3: " << creationError;
        context->makeCurrent();
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        std::string error;
        painter = std::make_unique<Painter2D>();
        ASSERT_TRUE(painter->init(error)) << error;
    }
    void TearDown() override {
        if (!context) return;
        painter.reset();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &color);
        glDeleteFramebuffers(1, &fbo);
    }

    // The picture of what `draw` paints over a grey ground.
    std::vector<uint8_t> paint(const std::function<void(Painter2D&)>& draw) {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        painter->begin(kWidth, kHeight);
        draw(*painter);
        painter->end();
        std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    // The largest difference of a colour channel between two pictures, and where.
    static int worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& at) {
        int w = 0;
        at = -1;
        for (size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3 && std::abs(int(a[i]) - int(b[i])) > w) {
                w = std::abs(int(a[i]) - int(b[i]));
                at = static_cast<int>(i / 4);
            }
        return w;
    }

    static GlContext* context;
    static std::string creationError;
    GLuint fbo = 0, color = 0;
    std::unique_ptr<Painter2D> painter;
};

GlContext* PainterBars::context = nullptr;
std::string PainterBars::creationError;

TEST_F(PainterBars, AQuadGivesTheBackdropAndTheFillOfTwoRectangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float x, y, w, h, fraction;
        Color fill;
        float border;
        float drawnFraction;  // what the two rectangles are drawn with
    } cases[] = {
        {"half", 10, 10, 64, 8, 0.5f, {0.25f, 0.8f, 0.3f, 1}, 1, 0.5f},
        {"empty", 10, 10, 64, 8, 0, {0.25f, 0.8f, 0.3f, 1}, 1, 0},
        {"full", 10, 10, 64, 8, 1, {0.8f, 0.2f, 0.2f, 1}, 1, 1},
        {"more than full", 10, 10, 64, 8, 1.7f, {0.8f, 0.2f, 0.2f, 1}, 1, 1},
        {"below empty", 10, 10, 64, 8, -0.3f, {0.8f, 0.2f, 0.2f, 1}, 1, 0},
        {"not a number", 10, 10, 64, 8, nan, {0.8f, 0.2f, 0.2f, 1}, 1, 0},
        {"between pixels", 10.3f, 9.25f, 40.3f, 6.6f, 0.37f, {0.25f, 0.8f, 0.3f, 1}, 1, 0.37f},
        // Pixel centres just on the edges of the fill and of the backdrop.
        {"on pixel centres", 10.5f, 9.5f, 40, 6, 0.5f, {0.25f, 0.8f, 0.3f, 1}, 1, 0.5f},
        {"on centres, no border", 10.5f, 9.5f, 40, 6, 0.25f, {0.25f, 0.8f, 0.3f, 1}, 0, 0.25f},
        {"translucent fill", 10, 10, 64, 8, 0.6f, {0.9f, 0.9f, 0.2f, 0.5f}, 1, 0.6f},
        {"wide border", 20, 12, 30, 10, 0.8f, {0.2f, 0.4f, 0.9f, 1}, 3, 0.8f},
        {"no border", 20, 12, 30, 10, 0.8f, {0.2f, 0.4f, 0.9f, 1}, 0, 0.8f},
        {"at the edge", -5, 40, 64, 10, 0.5f, {0.25f, 0.8f, 0.3f, 1}, 1, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto quad =
            paint([&](Painter2D& p) { p.bar(c.x, c.y, c.w, c.h, c.fraction, c.fill, kBackdrop, c.border); });
        const auto rects = paint([&](Painter2D& p) {
            p.rect(c.x - c.border, c.y - c.border, c.w + 2 * c.border, c.h + 2 * c.border, kBackdrop);
            p.rect(c.x, c.y, c.w * c.drawnFraction, c.h, c.fill);
        });
        int at = 0;
        // One blend of the mixed colour against two blends rounded in between: a step apart at most.
        EXPECT_LE(worst(quad, rects, at), 1)
            << "at pixel " << at % kWidth << "," << kHeight - 1 - at / kWidth;
    }
}

TEST_F(PainterBars, KeepTheirPlaceAmongOtherShapes) {
    // A bar over a panel, a label strip over the bar, and another bar over the strip.
    const Color panel{0.1f, 0.2f, 0.6f, 1}, strip{0.9f, 0.9f, 0.9f, 0.7f}, fill{0.25f, 0.8f, 0.3f, 1};
    const auto quads = paint([&](Painter2D& p) {
        p.rect(4, 4, 80, 30, panel);
        p.bar(10, 10, 60, 8, 0.5f, fill, kBackdrop);
        p.rect(30, 12, 10, 20, strip);
        p.bar(34, 20, 40, 8, 0.75f, fill, kBackdrop);
    });
    const auto rects = paint([&](Painter2D& p) {
        p.rect(4, 4, 80, 30, panel);
        p.rect(9, 9, 62, 10, kBackdrop);
        p.rect(10, 10, 30, 8, fill);
        p.rect(30, 12, 10, 20, strip);
        p.rect(33, 19, 42, 10, kBackdrop);
        p.rect(34, 20, 30, 8, fill);
    });
    int at = 0;
    EXPECT_LE(worst(quads, rects, at), 1) << "at pixel " << at % kWidth << "," << kHeight - 1 - at / kWidth;
}

TEST_F(PainterBars, ARowOfBarsIsOneDrawCall) {
    paint([](Painter2D& p) {
        for (int i = 0; i < 200; ++i)
            p.bar(static_cast<float>(i % 20) * 4, static_cast<float>(i / 20) * 4, 12, 3,
                  static_cast<float>(i % 7) / 6.0f, {0.25f, 0.8f, 0.3f, 1}, kBackdrop);
    });
    EXPECT_EQ(painter->drawCalls(), 1);
    // Bars and the rectangles they do not overlap: one call each.
    paint([](Painter2D& p) {
        for (int i = 0; i < 10; ++i) {
            p.bar(static_cast<float>(i) * 9, 2, 6, 3, 0.5f, {0.25f, 0.8f, 0.3f, 1}, kBackdrop);
            p.rect(static_cast<float>(i) * 9, 30, 6, 6, {0.9f, 0.1f, 0.1f, 1});
        }
    });
    EXPECT_EQ(painter->drawCalls(), 2);
}

}  // namespace
}  // namespace hv::client
