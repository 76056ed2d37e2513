#include "client/SceneRenderer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace hv::client {

namespace {

// Faces are flat (every vertex of a triangle has the face's normal), so the light is worked out
// once per vertex and the triangle is filled with one colour: the rasteriser's per-pixel work is
// the depth test and the store, nothing else.
// Built twice: as it stands, and with CUT_BELOW defined for a field with a ground, where everything
// below the ground's top is cut off (a rasteriser may cut by what the shader writes whatever is
// enabled, so the plain program writes no distance at all).
const char* kVertexVersion = "#version 330 core\n";
const char* kVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 model;
layout(location = 6) in vec4 color;
uniform mat4 viewProjection;
#ifdef CUT_BELOW
// Everything below this height is cut off (the ground's top; far below while the ground is drawn).
uniform float clipBelow;
#endif
flat out vec4 vColor;
void main() {
    vec3 n = normalize(mat3(model) * normal);
    vec3 sun = normalize(vec3(0.45, 0.8, -0.35));
    float light = 0.38 + 0.62 * max(dot(n, sun), 0.0) + 0.12 * max(n.y, 0.0);
    vColor = vec4(color.rgb * light, color.a);
    // The point is carried through the model first: two matrix-vector products, no matrix product.
    vec4 world = model * vec4(position, 1.0);
#ifdef CUT_BELOW
    gl_ClipDistance[0] = world.y - clipBelow;
#endif
    gl_Position = viewProjection * world;
}
)";

const char* kFragment = R"(#version 330 core
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

}  // namespace

SceneRenderer::~SceneRenderer() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (meshBuffer_) glDeleteBuffers(1, &meshBuffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool SceneRenderer::init(std::string& error) {
    const std::string plain = std::string(kVertexVersion) + kVertex;
    const std::string cut = std::string(kVertexVersion) + "#define CUT_BELOW\n" + kVertex;
    if (!program_.build(plain.c_str(), kFragment, error) || !cutProgram_.build(cut.c_str(), kFragment, error))
        return false;
    viewProjection_ = program_.uniform("viewProjection");
    cutViewProjection_ = cutProgram_.uniform("viewProjection");
    clipBelow_ = cutProgram_.uniform("clipBelow");
    meshes_ = MeshLibrary::build();
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &meshBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, meshBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshes_.vertices.size() * sizeof(MeshVertex)),
                 meshes_.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &instanceBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint i = 2; i <= 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::draw(const CameraView& camera, const InstanceBatches& batches) {
    drawCalls_ = 0;
    const size_t total = batches.count();
    if (total == 0) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    if (total > instanceCapacity_) {
        instanceCapacity_ = total + total / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)),
                     nullptr, GL_STREAM_DRAW);
    } else {
        // Orphans last frame's storage so the driver need not wait for it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)),
                     nullptr, GL_STREAM_DRAW);
    }
    size_t offset = 0;
    auto drawList = [&](const std::vector<InstanceData>& list, Prim prim) {
        if (list.empty()) return;
        const size_t bytes = list.size() * sizeof(InstanceData);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                        list.data());
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(offset + offsetof(InstanceData, color)));
        const MeshRange& r = meshes_.ranges[static_cast<size_t>(prim)];
        glDrawArraysInstanced(GL_TRIANGLES, r.first, r.count, static_cast<GLsizei>(list.size()));
        ++drawCalls_;
        offset += bytes;
    };
    if (!batches.ground.empty()) {
        // The ground first, neither testing nor writing depth: a convex box with its back faces
        // culled covers no pixel twice, and only what lies below its top could be behind it.
        cutProgram_.use();
        glUniformMatrix4fv(cutViewProjection_, 1, GL_FALSE, camera.viewProjection.m.data());
        glEnable(GL_CLIP_DISTANCE0);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUniform1f(clipBelow_, -1e30f);
        drawList(batches.ground, Prim::Cube);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glUniform1f(clipBelow_, batches.groundTop);
    } else {
        program_.use();
        glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, camera.viewProjection.m.data());
    }
    for (size_t p = 0; p < kPrimCount; ++p)
        drawList(batches.lists[p], static_cast<Prim>(p));
    glDisable(GL_CLIP_DISTANCE0);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
}

}  // namespace hv::client
