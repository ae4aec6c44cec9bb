#pragma once
// Batched renderer of flat shapes, vector sprites and text over OpenGL ES 2
// (WebGL 1). Every call records one command; EndFrame sorts the commands by
// sorting layer, order and depth and draws them with one shader, one vertex
// buffer and one texture, in as few draw calls as the 16-bit indices allow.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Color.h"
#include "engine/render/Outline.h"

namespace tb {

class Sprite;
struct OutlinePlan;

// An RGBA image uploaded with Renderer::CreateTexture; 0 is none.
using TextureId = uint32_t;

// World space: world units, y up, seen through the camera. Screen space:
// framebuffer pixels, origin top-left, y down.
enum class Space { World, Screen };

// Higher layers draw over lower ones; the UI sits above the world.
namespace SortingLayer {
constexpr int Background = -100;
constexpr int Default = 0;
constexpr int Effects = 100;
constexpr int UI = 1000;
constexpr int Overlay = 2000;
}  // namespace SortingLayer

// Clip rectangle in framebuffer pixels (x, y of the top-left corner, width,
// height); a negative width means no clipping.
constexpr glm::vec4 kNoClip{0.0f, 0.0f, -1.0f, -1.0f};

// Where and in which order a shape is drawn. Coordinates given to the draw
// calls are local to transform. In world space the transform's z is the
// depth: smaller z is nearer and draws over larger z of the same layer and
// order.
struct Draw {
    Space space = Space::World;
    int layer = SortingLayer::Default;
    int order = 0;
    glm::mat4 transform{1.0f};
    glm::vec4 clip = kNoClip;  // shapes outside it are cut away (scrolling lists)
    int outline = 0;           // outline group (engine/render/Outline.h); 0 for none

    static Draw World(int layer = SortingLayer::Default, int order = 0) { return {Space::World, layer, order}; }
    static Draw Screen(int layer = SortingLayer::UI, int order = 0) { return {Space::Screen, layer, order}; }
    Draw& With(const glm::mat4& m) {
        transform = m;
        return *this;
    }
    Draw& Clip(glm::vec4 pixels) {
        clip = pixels;
        return *this;
    }
};

// A solid colour or a linear gradient across the shape's bounding box.
// angle is in degrees in the shape's local frame: 0 runs from -x to +x, 90
// from -y to +y ("from" at the start side).
struct Fill {
    Color from;
    Color to;
    float angle = 90.0f;
    bool gradient = false;

    Fill(Color c) : from(c), to(c) {}  // NOLINT: colours convert implicitly
    static Fill Linear(Color from, Color to, float angleDegrees) {
        Fill f(from);
        f.to = to;
        f.angle = angleDegrees;
        f.gradient = true;
        return f;
    }
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Baseline, Bottom };

struct TextStyle {
    float size = 32.0f;  // font size: pixels in screen space, units in world space
    Color color = colors::White;
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;  // Middle centres capital letters and digits
    float outline = 0.0f;            // thickness as a fraction of size, up to about 0.12
    Color outlineColor = colors::Black;
    float lineSpacing = 1.0f;
    float maxWidth = 0.0f;  // wrap at spaces to this width (same units as size); 0 never wraps
};

struct RenderStats {
    int commands = 0;
    int vertices = 0;
    int indices = 0;
    int drawCalls = 0;
    int outlinePasses = 0;  // outline groups drawn (silhouette, blur, composite each)
    int outlined = 0;       // drawings in those silhouettes
    int hidden = 0;         // drawings left out under a cover of the whole frame
    uint32_t clear = 0;     // colour the frame was cleared to (Color::Pack)
};

struct RenderVertex {
    float x, y;      // normalised device coordinates
    float u, v;      // atlas, 0..1
    uint32_t color;  // r, g, b, a bytes
    float edge;      // field value of the shape's edge (0.5 for text, shapes sample a solid texel)
    float smooth;    // half width of the edge ramp in field units
};

class Renderer {
public:
    // Headless: no GL, every call returns at once (headless runs, driver).
    // Capture: builds the geometry on the CPU without GL (tests).
    // GL: draws; the window's context must be current at Init.
    enum class Mode { Headless, Capture, GL };

    static Renderer& Get();
    // programDir (GL): a folder where linked GL programs are kept between
    // runs, so later starts skip compiling them; empty keeps none.
    bool Init(Mode mode, std::string* error = nullptr, std::filesystem::path programDir = {});
    void Shutdown();
    Mode mode() const { return mode_; }

    void BeginFrame(glm::ivec2 framebuffer, Color clear = colors::Black);
    // Camera for the world-space calls that follow; its viewport is set to
    // the frame's framebuffer.
    void SetCamera(const Camera& camera);
    const Camera& camera() const { return camera_; }
    glm::ivec2 framebuffer() const { return framebuffer_; }
    // The size frames will have, before one is begun: a headless run never
    // begins one, yet its cameras convert pointer points at this size.
    void SetFramebufferSize(glm::ivec2 fb) {
        framebuffer_ = glm::max(fb, glm::ivec2(1));
        camera_.SetViewport(framebuffer_);
    }
    // The frame fills a rect of a larger drawing surface (a landscape
    // window shows the portrait game between bars): the surface's size and
    // the rect's top-left. Kept until changed; a zero surface is the frame itself.
    void SetSurface(glm::ivec2 surface, glm::ivec2 origin);
    // Frames are drawn at this many pixels and stretched over the frame (a
    // slow device trades sharpness for speed); a zero size, or one at
    // least the frame's, draws at the frame's own size. Kept until changed.
    void SetRenderResolution(glm::ivec2 pixels);
    glm::ivec2 renderResolution() const { return renderResolution_; }
    // The pixels the next frame is drawn at.
    glm::ivec2 DrawnSize() const;
    void EndFrame();
    // Waits for the GL to finish the frame's drawing (profiling: a software
    // GL rasterises when asked to, so this makes drawing time measurable).
    void Finish();
    RenderStats stats() const { return stats_; }
    // Last frame's sorted vertices and indices (Capture mode); indices count
    // from the first vertex of their draw call.
    const std::vector<RenderVertex>& capturedVertices() const { return outVertices_; }
    const std::vector<uint16_t>& capturedIndices() const { return outIndices_; }

    void Rect(const Draw& d, glm::vec2 center, glm::vec2 size, const Fill& fill);
    void RoundedRect(const Draw& d, glm::vec2 center, glm::vec2 size, float radius, const Fill& fill);
    void RoundedRectOutline(const Draw& d, glm::vec2 center, glm::vec2 size, float radius, float width, Color color);
    void Circle(const Draw& d, glm::vec2 center, float radius, const Fill& fill);
    void Ellipse(const Draw& d, glm::vec2 center, glm::vec2 radii, const Fill& fill);
    // Ring segment; innerRadius 0 gives a pie (radial fill). Degrees, 0 along
    // +x, growing counter-clockwise in a y-up frame (clockwise on screen).
    void Arc(const Draw& d, glm::vec2 center, float innerRadius, float outerRadius, float startDegrees,
             float sweepDegrees, const Fill& fill);
    // Simple polygon, convex or not, either winding.
    void Polygon(const Draw& d, std::span<const glm::vec2> points, const Fill& fill);
    void Line(const Draw& d, std::span<const glm::vec2> points, float width, Color color, bool closed = false);
    void Line(const Draw& d, glm::vec2 a, glm::vec2 b, float width, Color color) {
        const glm::vec2 pts[2] = {a, b};
        Line(d, pts, width, color);
    }

    void Text(const Draw& d, std::string_view utf8, glm::vec2 position, const TextStyle& style);
    // Width and height of the text block at this size, in the same units.
    static glm::vec2 MeasureText(std::string_view utf8, float size, float lineSpacing = 1.0f, float maxWidth = 0.0f);
    // Where Text puts the letters relative to its position, y down: from the
    // first line's cap top to the last line's descender (layout checks).
    struct TextInk {
        glm::vec2 min{0.0f}, max{0.0f};
    };
    static TextInk MeasureTextInk(std::string_view utf8, const TextStyle& style);

    // Sprite at the transform's origin, in its own units (y up; flipped to
    // screen orientation in screen space), colours multiplied by tint.
    void DrawSprite(const Draw& d, const Sprite& sprite, Color tint = colors::White);
    // Sprite box fitted to a rectangle.
    void DrawSpriteInRect(const Draw& d, const Sprite& sprite, glm::vec2 center, glm::vec2 size,
                          Color tint = colors::White);

    // Outline groups and their looks for the frames that follow.
    void SetOutline(OutlineSettings settings) { outline_ = std::move(settings); }
    const OutlineSettings& outline() const { return outline_; }
    // Images (downloaded pictures, video frames): RGBA rows, top row first.
    // Headless and capture runs keep the size only, so layout code behaves
    // the same. 0 when the image is empty or the upload failed.
    TextureId CreateTexture(int width, int height, const unsigned char* rgba);
    bool UpdateTexture(TextureId id, int width, int height, const unsigned char* rgba);
    void DestroyTexture(TextureId id);
    glm::ivec2 TextureSize(TextureId id) const;
    // The image stretched over a rectangle, colours multiplied by tint.
    void DrawImage(const Draw& d, TextureId texture, glm::vec2 center, glm::vec2 size, Color tint = colors::White);

    // Reads the framebuffer (call after EndFrame, before swapping) and
    // writes a PNG. False with a reason when there is nothing to read.
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

    struct Impl;

private:
    Renderer();
    ~Renderer();
    Mode mode_ = Mode::Headless;
    Camera camera_;
    glm::ivec2 framebuffer_{540, 960};
    glm::ivec2 surface_{0, 0};
    glm::ivec2 origin_{0, 0};
    glm::ivec2 renderResolution_{0, 0};
    RenderStats stats_;
    OutlineSettings outline_;
    std::vector<RenderVertex> outVertices_;
    std::vector<uint16_t> outIndices_;
    std::unique_ptr<Impl> impl_;
    void RunOutlines(OutlinePlan& plan, size_t pos, glm::ivec2 target);
};

// Writes RGBA rows (top row first) to a PNG file.
bool WritePng(const std::string& path, int width, int height, const unsigned char* rgba);

}  // namespace tb
