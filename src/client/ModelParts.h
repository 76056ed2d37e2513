// Turns a model into instances of the primitive meshes: its parts placed, coloured and posed. Pure
// (no OpenGL), so the renderer, the benchmark and the tests share it.
#pragma once

#include <array>
#include <vector>

#include "client/Mat4.h"
#include "client/MeshLibrary.h"
#include "platform/render/Model.h"

namespace hv::client {

// What a drawn object's side is: its own side, the other, or neither (soldiers waiting to be
// recruited). Sides differ by shape as well as colour: a round badge and ground ring for the own
// side, a pointed badge and square ring for the other.
enum class Side { Neutral, Own, Enemy };
Side sideOfLayer(int32_t layer);
Color sideColor(Side s);

// The procedural motion of a figure this frame, from its animation parameters.
struct Pose {
    float walkPhase = 0;  // radians
    float walk = 0;       // 0 standing .. 1 running
    float swing = -1;     // 0..1 through a strike, -1 when not striking
    float cast = -1;      // 0..1 through a cast, -1 when not casting
    float fall = 0;       // 0 standing .. 1 lying
    float flinch = 0;     // 1 just hit .. 0
    float spin = 0;       // radians, for coins
    // Radians about the object's up axis that turn its forward (+z) toward the camera: a far figure
    // is a flat picture facing the camera.
    float facing = 0;
};

struct InstanceData {
    float transform[16];
    float color[4];
};

// The instances of one frame, one list per primitive mesh; cleared every frame, keeping its memory.
struct InstanceBatches {
    std::array<std::vector<InstanceData>, kPrimCount> lists;
    // The field's ground: flat-topped boxes (cube mesh) whose top is at `groundTop`. They are drawn
    // first without the depth test, and everything else is cut off below that height, so nothing
    // under the ground shows and the ground's pixels cost no depth reads or writes.
    std::vector<InstanceData> ground;
    float groundTop = 0;

    void clear() {
        for (auto& l : lists)
            l.clear();
        ground.clear();
        groundTop = 0;
    }
    void add(Prim p, const Mat4& m, Color c);
    size_t count() const;
    size_t triangles(const MeshLibrary& meshes) const;
};

// How much of a model is drawn: everything; the fewer-faces meshes without the small parts (a
// figure: three flat cards, legs, coat and head, turned to the camera); or, for a figure in the
// distance, one block shaped by its side (a box for the own side, a pyramid for the other) in its
// colour.
enum class Detail { Full, Far, Distant };

// Every part of `model` at `base` (the object's world transform, scale included), in that detail.
void emitModel(const Model& model, const Mat4& base, Side side, const Pose& pose, Detail detail,
               InstanceBatches& out);

// The radius of a sphere around the model's base centre that holds all of it.
float modelBoundRadius(const Model& model);

}  // namespace hv::client
