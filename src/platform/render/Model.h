// What an object looks like: a procedural low-poly shape of a given kind and size, in a main and
// an accent colour, with an optional weapon in hand. Models are scene and template data, so the
// renderer draws what the data says and never guesses from colliders.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hv {

class Model : public Behaviour {
public:
    // The shape kinds the renderer knows. An unknown name draws as a box.
    enum class Shape { Box, Cylinder, Sphere, Cone, Figure, Arrow, Coin, Flag };

    // "box", "cylinder", "sphere", "cone", "figure" (a standing person: legs, body, head, arms),
    // "arrow", "coin", "flag".
    std::string shape = "box";
    // Width, height and depth in metres; a figure's height is its standing height.
    Vec3 size{1, 1, 1};
    // Offset of the shape's base from the object's position.
    Vec3 offset{0, 0, 0};
    Color color{0.8f, 0.8f, 0.8f, 1};
    // Trim, helmet or roof colour.
    Color accent{0.3f, 0.3f, 0.3f, 1};
    // What a figure holds: "" (nothing), "sword", "spear", "bow", "staff", "fan", "hammer".
    std::string weapon;
    // The main colour is the coat of the side the object is on now, for soldiers that either side
    // sets up from one template or that change sides; `color` is kept for a neutral one.
    bool sideCoat = false;

    Shape shapeKind() const { return parseShape(shape); }
    static Shape parseShape(std::string_view name);

    static void reflect(ClassBuilder<Model>& c);
};

}  // namespace hv
