/*
 * Limits the fill amount and registers the image's properties with their setters, so writes by
 * name are limited too.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/reflect/Registry.h"

namespace hv {

void Image::setFillAmount(float f) {
    // std::clamp would let NaN through.
    fillAmount_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

void Image::reflect(ClassBuilder<Image>& c) {
    c.property("sprite", &Image::sprite, &Image::setSprite)
        .property("color", &Image::color, &Image::setColor)
        .property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
}

}  // namespace hv
