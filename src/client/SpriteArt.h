// The screens' pictures, drawn from shapes so that no image file is needed. Every sprite name the
// scenes use has a drawing: framed buttons and parchment panels, the languages' flags, coins and
// gems, the rewards' and the shop items' things, medals, stage cards, locks and check marks. Their
// colours are multiplied by the image's tint, as an image file's would be. A name with no drawing
// gets a neutral framed look; the empty name is a plain rectangle of the tint (bars, fills, flashes).
#pragma once

#include <string_view>

#include "client/Painter2D.h"
#include "client/UiLayout.h"

namespace hv::client {

enum class SpriteKind {
    Plain,     // the empty name: a rectangle of the tint
    Drawn,     // a picture of its own
    Fallback,  // a name with no picture: the neutral framed look
};

SpriteKind spriteKind(std::string_view name);

// Draws the sprite `name` filling `r`; `scale` is the UI's (it sets the widths of edges). `turn` is the
// image's rotation in the plane of the screen (radians, counter-clockwise), which the pictures that
// turn (the loading circles) follow; the others are drawn upright.
void drawSprite(std::string_view name, const ScreenRect& r, Color tint, float scale, Painter2D& painter,
                float turn = 0);

}  // namespace hv::client
