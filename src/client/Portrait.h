// A model drawn flat on a screen, for the screens' pictures of things (the hero buttons' faces): a
// figure as a bust in its coat colour with its helmet in the accent colour and its weapon beside
// it, over a backdrop of the accent colour; other shapes as icons in their colour (a coin, a cut
// gem for a cone, a ball, a flag, a block).
#pragma once

#include "client/Painter2D.h"
#include "client/UiLayout.h"

namespace hv {
class Model;
}

namespace hv::client {

void drawPortrait(const Model& model, const ScreenRect& r, Painter2D& painter);

}  // namespace hv::client
