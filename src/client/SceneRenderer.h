// Draws a SceneView with OpenGL 3.3 core: one instanced draw per primitive mesh, depth-tested,
// lit by a sun and a sky light.
#pragma once

#include <epoxy/gl.h>

#include <string>

#include "client/GlProgram.h"
#include "client/MeshLibrary.h"
#include "client/SceneView.h"

namespace hv::client {

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool init(std::string& error);
    void draw(const CameraView& camera, const InstanceBatches& batches);

    const MeshLibrary& meshes() const { return meshes_; }
    int drawCalls() const { return drawCalls_; }

private:
    GlProgram program_;
    GlProgram cutProgram_;  // cuts off what lies below the ground
    MeshLibrary meshes_;
    GLuint vao_ = 0, meshBuffer_ = 0, instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    GLint clipBelow_ = -1;
    GLint viewProjection_ = -1;
    GLint cutViewProjection_ = -1;
    int drawCalls_ = 0;
};

}  // namespace hv::client
