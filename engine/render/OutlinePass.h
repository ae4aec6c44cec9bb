#pragma once
// The GL side of the outline effect: a silhouette of a group's drawings in a
// small target, a blur across and down, and the rim laid over the frame.
// Only the renderer uses it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"

namespace tb {

class GLBackend;

// A recorded drawing: its vertices and its indices (relative to its first vertex).
struct OutlineDrawing {
    uint32_t firstVertex, vertexCount;
    uint32_t firstIndex, indexCount;
    glm::vec4 clip;
    uint32_t texture;  // 0: the atlas
};

struct OutlinePlan {
    struct Group {
        int id = 0;
        size_t due = 0;  // laid over the frame before the drawing at this sorted position
        bool done = false;
        std::vector<OutlineDrawing> marked, occluders;
    };
    std::vector<Group> groups;

    bool DueBefore(size_t pos) const {
        for (const Group& g : groups)
            if (!g.done && g.due <= pos) return true;
        return false;
    }
    std::vector<const Group*> TakeDue(size_t pos) {
        std::vector<const Group*> out;
        for (Group& g : groups)
            if (!g.done && g.due <= pos) {
                g.done = true;
                out.push_back(&g);
            }
        return out;
    }
};

class OutlinePass {
public:
    // Null (logged once) when the GL cannot make the targets or programs.
    static std::unique_ptr<OutlinePass> Create();
    ~OutlinePass();

    void Run(GLBackend& gl, glm::ivec2 framebuffer, const OutlineSettings& settings, const OutlinePlan::Group& group,
             const RenderVertex* vertices, const uint32_t* indices);

private:
    OutlinePass() = default;
    bool Resize(glm::ivec2 size, unsigned frameTarget);  // frameTarget: bound again after
    void Quad(unsigned program);

    unsigned blurProgram_ = 0, compositeProgram_ = 0, quad_ = 0;
    unsigned textures_[3] = {0, 0, 0};  // silhouette (r) and what stands in front (g), blur across, blur down
    unsigned framebuffers_[3] = {0, 0, 0};
    glm::ivec2 size_{0, 0};
    std::vector<RenderVertex> scratchVertices_;
    std::vector<uint16_t> scratchIndices_;
};

}  // namespace tb
