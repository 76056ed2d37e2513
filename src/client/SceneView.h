// What the battlefield looks like from the camera this frame: the camera matrices, the instances
// of every visible model (culled to the view, far ones in less detail), and the marks drawn over
// the picture (health bars, world-space texts). Reads the world; draws nothing.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "client/Mat4.h"
#include "client/ModelParts.h"
#include "platform/core/Math.h"

namespace hv {
class World;
class GameObject;
class Text;
class TypeInfo;
}  // namespace hv

namespace hv::client {

struct CameraView {
    Mat4 view;
    Mat4 projection;
    Mat4 viewProjection;
    Vec3 eye;
    float fieldOfView = 60;
    // How tall a metre one metre in front of the camera looks, in lines of a 720-line screen: the
    // angular size the detail of models is chosen by, whatever the window's size.
    float linesPerMetreAtOne = 1;
    int width = 1;
    int height = 1;
    const GameObject* followed = nullptr;  // the follow camera's target this frame, if any

    // Pixels from the top-left corner; false when the point is behind the camera.
    bool toScreen(Vec3 world, Vec2& out, float& depth) const;
};

// The camera the screen is seen through: the active follow camera, with its field of view and its
// shaking noise (a small turn of the view by the amplitude gain, at the frequency gain), or a view
// over the whole field when there is none.
CameraView cameraOf(const World& world, int width, int height);

struct WorldMark {
    enum class Kind { Bar, Text, Heal };
    Kind kind = Kind::Bar;
    // Pixels from the top-left corner; for a mark placed on the screen's canvas (a floating number
    // put at the screen point of what it tells of), canvas pixels with y up until it is drawn.
    Vec2 screen;
    bool onCanvas = false;
    float depth = 0;
    float scale = 1;     // by distance: 1 at 20 m
    float fraction = 1;  // of the bar; of a heal mark, the time left (1 .. 0)
    Color color;
    const Text* text = nullptr;
};

struct SceneOptions {
    bool cull = true;  // skip models outside the view
    bool levelOfDetail = true;
    // Models that look shorter than this (in lines of a 720-line screen) are drawn with fewer faces;
    // figures shorter than the second as one block.
    float farBelowLines = 60;
    float distantBelowLines = 28;
    float markDistance = 40;  // health bars and texts further away are not drawn
    // The field's ground drawn first without the depth test, everything else cut off at its top.
    bool groundFirst = true;
};

struct SceneStats {
    size_t models = 0;
    size_t culled = 0;
    size_t far = 0;
    size_t distant = 0;
};

class SceneView {
public:
    SceneView();
    // Reads the world into `batches` and `marks` (both cleared first; their memory is kept).
    void collect(const World& world, const CameraView& camera, const SceneOptions& options);

    InstanceBatches batches;
    std::vector<WorldMark> marks;
    SceneStats stats;

private:
    struct Motion {
        uint32_t generation = 0;
        int32_t triggersFired = 0;
        double triggerTime = -100;
        int kind = 0;  // 0 none, 1 strike, 2 cast, 3 fall
        float health = -1;
        float maxHealth = -1;
        double hitTime = -100;
        double healTime = -100;
        double fallTime = -100;
        bool fallen = false;
    };
    Pose poseOf(const GameObject& object, double now);
    void collectCanvasMark(const GameObject& object);

    // The registry's records of the classes looked for on every object: a component is found by a
    // walk of pointers rather than by casts, which compare class names (null: found by cast).
    struct Types {
        const TypeInfo* model = nullptr;
        const TypeInfo* slider = nullptr;
        const TypeInfo* text = nullptr;
        const TypeInfo* canvas = nullptr;
        const TypeInfo* animator = nullptr;
        const TypeInfo* image = nullptr;
        const TypeInfo* rect = nullptr;
    };
    Types types_;

    std::unordered_map<uint32_t, Motion> motions_;
};

}  // namespace hv::client
