#include "client/SceneRenderer.h"

#include <cstddef>

namespace hv::client {

namespace {

// Faces are flat (every vertex of a triangle has the face's normal), so the light is worked out
// once per vertex and the triangle is filled with one colour: the rasteriser's per-pixel work is
// the depth test and the store, nothing else.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 model;
layout(location = 6) in vec4 color;
uniform mat4 viewProjection;
flat out vec4 vColor;
void main() {
    vec3 n = normalize(mat3(model) * normal);
    vec3 sun = normalize(vec3(0.45, 0.8, -0.35));
    float light = 0.38 + 0.62 * max(dot(n, sun), 0.0) + 0.12 * max(n.y, 0.0);
    vColor = vec4(color.rgb * light, color.a);
    // The point is carried through the model first: two matrix-vector products, no matrix product.
    gl_Position = viewProjection * (model * vec4(position, 1.0));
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
    if (!program_.build(kVertex, kFragment, error)) return false;
    viewProjection_ = program_.uniform("viewProjection");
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
    program_.use();
    glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, camera.viewProjection.m.data());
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
    for (size_t p = 0; p < kPrimCount; ++p) {
        const auto& list = batches.lists[p];
        if (list.empty()) continue;
        const size_t bytes = list.size() * sizeof(InstanceData);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                        list.data());
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(offset + offsetof(InstanceData, color)));
        const MeshRange& r = meshes_.ranges[p];
        glDrawArraysInstanced(GL_TRIANGLES, r.first, r.count, static_cast<GLsizei>(list.size()));
        ++drawCalls_;
        offset += bytes;
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
}

}  // namespace hv::client
