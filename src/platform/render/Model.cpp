/*
 * Maps shape names from scene and template data to the shape kinds the renderer draws, and lists
 * the model's data fields for loaders.
 */
#include "platform/render/Model.h"

#include <array>
#include <utility>

#include "platform/reflect/Registry.h"

namespace hv {

Model::Shape Model::parseShape(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Shape>, 8> kNames{{
        {"box", Shape::Box},
        {"cylinder", Shape::Cylinder},
        {"sphere", Shape::Sphere},
        {"cone", Shape::Cone},
        {"figure", Shape::Figure},
        {"arrow", Shape::Arrow},
        {"coin", Shape::Coin},
        {"flag", Shape::Flag},
    }};
    // The match is exact and case-sensitive, so "Box" is found only through the fallback below.
    for (auto& [n, s] : kNames)
        if (n == name) return s;
    return Shape::Box;
}

// Each string is the key a file uses under "fields".
void Model::reflect(ClassBuilder<Model>& c) {
    c.field("shape", &Model::shape)
        .field("size", &Model::size)
        .field("offset", &Model::offset)
        .field("color", &Model::color)
        .field("accent", &Model::accent)
        .field("weapon", &Model::weapon)
        .field("sideCoat", &Model::sideCoat);
}

}  // namespace hv
