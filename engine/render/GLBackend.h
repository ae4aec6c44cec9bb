#pragma once
// The GL side of the renderer: one program, one atlas texture, one vertex
// and one index buffer. Only the renderer uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Color.h"
#include "engine/render/Renderer.h"

namespace tb {

struct BakedFont;

class GLBackend {
public:
    static std::unique_ptr<GLBackend> Create(const BakedFont& font, std::string* error);
    ~GLBackend();
    // Where the frame sits in the drawing surface (pixels from its top-left).
    void Place(glm::ivec2 surface, glm::ivec2 origin) {
        surface_ = surface;
        origin_ = origin;
    }
    glm::ivec2 surface() const { return surface_; }
    glm::ivec2 origin() const { return origin_; }
    // Clears the surface outside the frame to black and the frame to color.
    void Clear(glm::ivec2 framebuffer, Color color);
    // clip: pixels from the top-left, negative width for none.
    // texture: 0 for the atlas, else an id given to UploadTexture.
    void Draw(const RenderVertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
              glm::vec4 clip, glm::ivec2 framebuffer, uint32_t texture = 0);
    bool UploadTexture(uint32_t id, int width, int height, const unsigned char* rgba);
    void DeleteTexture(uint32_t id);
    // Waits until the GL has drawn everything asked of it.
    void Finish();
    // Top row first, RGBA, alpha forced opaque.
    std::vector<unsigned char> ReadPixels(glm::ivec2 size);

private:
    GLBackend() = default;
    unsigned program_ = 0, texture_ = 0, vbo_ = 0, ibo_ = 0;
    int aPos_ = -1, aUv_ = -1, aColor_ = -1, aEdge_ = -1;
    glm::ivec2 surface_{0, 0}, origin_{0, 0};
    std::unordered_map<uint32_t, unsigned> images_;
};

}  // namespace tb
