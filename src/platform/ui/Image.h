// A picture on a canvas: a sprite by name, a tint colour, and how much of it is filled (bars and
// cooldown dials), from 0 to 1.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hv {

class Image : public Behaviour {
public:
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string s) { sprite_ = std::move(s); }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void setFillAmount(float f);

    static void reflect(ClassBuilder<Image>& c);

private:
    std::string sprite_;
    Color color_ = Color::white();
    float fillAmount_ = 1;
};

}  // namespace hv
