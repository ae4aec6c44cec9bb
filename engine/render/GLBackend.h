#pragma once
// The GL side of the renderer: one atlas texture, a program per kind of
// drawing and the frame's vertex and index buffers, uploaded once a frame.
// Only the renderer uses it.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Color.h"
#include "engine/render/Renderer.h"

namespace tb {

struct BakedFont;

// What a drawing's fragments need. A software rasteriser pays for every
// texture read and blend on every pixel, so flat shapes get a program that
// does neither.
enum class Shading : uint8_t {
    Solid,  // flat colours only (shapes)
    Text,   // distance field of the atlas, edges smoothed
    Image,  // a texture's own colours
};

// Compiles and links a program with its attributes bound to slots 0, 1, ...
// in order; a program linked in an earlier run is loaded from the folder
// given to GLBackend::Create instead. 0, and error set, when it fails.
unsigned LinkProgram(const char* vertex, const char* fragment, std::initializer_list<const char*> attributes,
                     std::string* error);

class GLBackend {
public:
    // programDir: where linked programs are kept between runs (empty: none).
    static std::unique_ptr<GLBackend> Create(const BakedFont& font, std::string* error,
                                             std::filesystem::path programDir = {});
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

    // A frame drawn at a lower resolution: BeginOffscreen binds a target of
    // that size (false, logged once, when the GL cannot make one; the frame
    // is then drawn as usual); PresentOffscreen binds the window again,
    // clears the bars around the frame and copies the target over the frame.
    bool BeginOffscreen(glm::ivec2 size);
    void PresentOffscreen(glm::ivec2 framebuffer);
    // The framebuffer drawings go to: 0 is the window's.
    unsigned target() const { return target_; }

    // The frame's drawings: every batch's vertices and indices, uploaded at
    // once; then each batch is drawn from its range. Indices count from the
    // batch's first vertex.
    void UploadFrame(const RenderVertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount);
    struct Batch {
        Shading shading = Shading::Solid;
        bool blend = true;       // false: every fragment is opaque
        size_t firstVertex = 0;  // in the uploaded frame
        size_t firstIndex = 0;
        size_t indexCount = 0;
        glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f};  // pixels from the top-left, negative width for none
        uint32_t texture = 0;                      // Image: an id given to UploadTexture
    };
    void DrawBatch(const Batch& batch, glm::ivec2 framebuffer);

    // One drawing of any kind from its own vertices (the outline pass's
    // silhouettes). Leaves the frame's buffers as they were.
    // clip: pixels from the top-left, negative width for none.
    // texture: 0 for the atlas, else an id given to UploadTexture.
    // blend false: the drawing replaces what it covers.
    void Draw(const RenderVertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
              glm::vec4 clip, glm::ivec2 framebuffer, uint32_t texture = 0, bool blend = true);
    // Another user of the GL changed its state: the next batch sets it all again.
    void ForgetState() { state_ = {}; }

    bool UploadTexture(uint32_t id, int width, int height, const unsigned char* rgba);
    void DeleteTexture(uint32_t id);
    // Waits until the GL has drawn everything asked of it.
    void Finish();
    // Top row first, RGBA, alpha forced opaque.
    std::vector<unsigned char> ReadPixels(glm::ivec2 size);

private:
    GLBackend() = default;
    void Scissor(glm::vec4 clip, glm::ivec2 framebuffer);
    void Attributes(size_t firstVertex);
    unsigned TextureFor(uint32_t id) const;
    // Links a program on first use; 0 when it does not link (logged once
    // unless error is given).
    unsigned ProgramFor(int program, std::string* error = nullptr);
    // Keeps the shader compiler from being released between links (from
    // the start until the second frame); false lets it go.
    void holdCompiler(bool hold);
    bool holdingCompiler_ = false;
    int framesUploaded_ = 0;

    // Any: the edge attribute chooses (outline silhouettes mix every kind).
    enum Program { kSolid, kText, kImage, kAny, kPrograms };
    unsigned programs_[kPrograms] = {0, 0, 0, 0};
    bool linkFailed_[kPrograms] = {false, false, false, false};
    unsigned texture_ = 0;
    unsigned frameVbo_ = 0, frameIbo_ = 0, scratchVbo_ = 0, scratchIbo_ = 0;
    unsigned offscreen_ = 0, offscreenTexture_ = 0, target_ = 0;
    glm::ivec2 offscreenSize_{0, 0};
    bool offscreenFailed_ = false;
    glm::ivec2 surface_{0, 0}, origin_{0, 0};
    std::unordered_map<uint32_t, unsigned> images_;

    // What the GL holds now, so a batch changes only what differs.
    struct State {
        int program = -1;
        int blend = -1;
        unsigned texture = 0;
        bool scissor = false, scissorKnown = false;
        int scissorBox[4] = {0, 0, 0, 0};
        unsigned arrayBuffer = 0;
        size_t firstVertex = SIZE_MAX;
    } state_;
};

}  // namespace tb
