/*
 * Records shapes, images, text and sprites as transformed vertices during a frame, then sorts,
 * batches and draws them at its end. BeginFrame empties the record; a drawing call opens a Command
 * with Begin, adds vertices and triangles, and closes it with End. EndFrame sorts the commands,
 * drops what is hidden, merges neighbours that share state into batches and hands them to the GL
 * backend, with outlines laid between batches. A camera change affects later calls alone, since
 * vertices are transformed when recorded. In headless mode drawing calls return early, while text
 * measuring and texture bookkeeping still work.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"
#include "engine/render/BakedFont.h"
#include "engine/render/GLBackend.h"
#include "engine/render/OutlinePass.h"
#include "engine/render/Sprite.h"

namespace tb {
namespace {

constexpr float kPi = 3.14159265358979f;
// Indices go to GL as 16-bit numbers; 65535 vertices use 0 to 65534 and still fit.
constexpr uint32_t kMaxVerticesPerDraw = 65535;

// One drawing as recorded between Begin and End. Its ranges point into the shared vertex and index
// arrays, its indices count from its own first vertex, and a negative clip.z means no clipping.
// Begin fills the leading fields by position, so their order here must match the list there.
struct Command {
    int layer;
    int order;
    float depth;
    uint32_t seq;
    uint32_t firstVertex, vertexCount;
    uint32_t firstIndex, indexCount;
    glm::vec4 clip;
    int outline;
    uint32_t texture = 0;  // 0: the atlas; otherwise an image made with CreateTexture
    Shading shading = Shading::Solid;
    bool opaque = true;  // every vertex fully opaque (flat shapes can skip blending)
    float pixels = 0;    // framebuffer pixels of its bounding box on screen
};

// Flat, opaque and unclipped, a rectangle over the whole frame: nothing drawn
// before it shows.
bool CoversFrame(const Command& c, const RenderVertex* v, const uint32_t* idx) {
    // Passes only a plain opaque quad that could hide what lies below: no image or text shading,
    // no transparency, no clip box and no outline group. RoundedRect without a radius records such
    // a quad, with four vertices and six indices.
    if (c.shading != Shading::Solid || !c.opaque || c.clip.z >= 0.0f || c.outline != 0 || c.vertexCount != 4 ||
        c.indexCount != 6)
        return false;
    v += c.firstVertex;
    idx += c.firstIndex;
    float lox = v[0].x, hix = v[0].x, loy = v[0].y, hiy = v[0].y;
    for (int i = 1; i < 4; ++i) {
        lox = std::min(lox, v[i].x), hix = std::max(hix, v[i].x);
        loy = std::min(loy, v[i].y), hiy = std::max(hiy, v[i].y);
    }
    if (lox > -1.0f || loy > -1.0f || hix < 1.0f || hiy < 1.0f) return false;
    // Every vertex on a corner of the box, the four corners distinct...
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        const bool right = v[i].x == hix, top = v[i].y == hiy;
        if (!(right || v[i].x == lox) || !(top || v[i].y == loy)) return false;
        // A corner's bit number is 1 for right plus 2 for top, so the mask reaches 15 only when
        // four different corners are present.
        corners |= 1 << (int(right) + 2 * int(top));
    }
    if (corners != 0xF) return false;
    // ...and the two triangles split it along a diagonal: each leaves out one
    // corner, and those two are opposite.
    auto leftOut = [&](const uint32_t* t) {
        int seen = 0;
        for (int k = 0; k < 3; ++k) {
            if (t[k] > 3) return -1;
            seen |= 1 << t[k];
        }
        if (__builtin_popcount(unsigned(seen)) != 3) return -1;
        // Gives the one vertex number the triangle does not use: 0, 1, 2 makes seen 7 and the
        // answer 3. An index above 3 or a repeated one gives -1, which fails the test.
        return __builtin_ctz(unsigned(~seen & 0xF));
    };
    const int a = leftOut(idx), b = leftOut(idx + 3);
    if (a < 0 || b < 0 || a == b) return false;
    auto cornerOf = [&](int i) { return int(v[i].x == hix) + 2 * int(v[i].y == hiy); };
    // Opposite corners differ in both bits. For triangles 0, 1, 2 and 0, 2, 3 of an upright world
    // rectangle the vertices left out are 3 and 1, on corners 0 and 3, and 0 xor 3 is 3;
    // neighbouring corners would give 1 or 2.
    return (cornerOf(a) ^ cornerOf(b)) == 3;
}

// Decodes UTF-8; malformed bytes read as '?'.
template <class F>
void ForEachCodepoint(std::string_view s, F&& f) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int cp = '?';
        int len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > s.size()) {
                len = 1;
            } else {
                // Keeps the payload bits of the lead byte. For the bytes C3 A9 the length is 2, C3
                // gives 3, and appending the six bits of A9 gives 233.
                cp = c & (0x7F >> len);
                for (int k = 1; k < len; ++k) {
                    unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        cp = '?';
                        // Skips just the bytes that fitted, so the one that broke the sequence is
                        // decoded afresh as the start of the next character.
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        f(cp);
        i += len;
    }
}

// Binary search, so the font's glyphs must be sorted by codepoint; Kern likewise needs its pairs
// sorted by first and then second. Returns null when the font lacks the character.
const BakedGlyph* FindGlyph(const BakedFont& font, int cp) {
    const BakedGlyph* end = font.glyphs + font.glyphCount;
    const BakedGlyph* g = std::lower_bound(font.glyphs, end, cp, [](const BakedGlyph& a, int c) { return a.codepoint < c; });
    if (g != end && g->codepoint == cp) return g;
    return nullptr;
}

const BakedGlyph* GlyphOrFallback(const BakedFont& font, int cp) {
    if (const BakedGlyph* g = FindGlyph(font, cp)) return g;
    return FindGlyph(font, '?');
}

float Kern(const BakedFont& font, int a, int b) {
    const BakedKern* end = font.kerns + font.kernCount;
    const BakedKern* k = std::lower_bound(font.kerns, end, std::make_pair(a, b), [](const BakedKern& x, std::pair<int, int> key) {
        return x.first < key.first || (x.first == key.first && x.second < key.second);
    });
    if (k != end && k->first == a && k->second == b) return k->amount;
    return 0.0f;
}

// Which drawings make each outline group's silhouette, which stand in front
// of it, and before which drawing (in sorted order) it is laid over the frame.
OutlinePlan PlanOutlines(const std::vector<Command>& commands, const std::vector<uint32_t>& order,
                         const OutlineSettings& settings) {
    OutlinePlan plan;
    const int groups = int(settings.groups.size());
    if (groups == 0) return plan;
    // Holds the sorted position of each group's last drawing; SIZE_MAX marks a group with no
    // drawing this frame. Index 0 stays unused because group ids start at 1.
    std::vector<size_t> last(size_t(groups) + 1, SIZE_MAX);
    for (size_t pos = 0; pos < order.size(); ++pos) {
        int g = commands[order[pos]].outline;
        if (g > 0 && g <= groups) last[size_t(g)] = pos;
    }
    auto drawing = [&](size_t pos) {
        const Command& c = commands[order[pos]];
        return OutlineDrawing{c.firstVertex, c.vertexCount, c.firstIndex, c.indexCount, c.clip, c.texture};
    };
    for (int g = 1; g <= groups; ++g) {
        if (last[size_t(g)] == SIZE_MAX) continue;
        OutlinePlan::Group group;
        group.id = g;
        const Command& lastCmd = commands[order[last[size_t(g)]]];
        group.due = order.size();
        // Collects what follows the group's last drawing on the same layer and order, and stops at
        // the first drawing beyond. If the last marked drawing is at position 2, position 3 shares
        // its layer and order, and position 4 does not, then 3 is an occluder and due is 4.
        for (size_t pos = last[size_t(g)] + 1; pos < order.size(); ++pos) {
            const Command& c = commands[order[pos]];
            if (c.layer != lastCmd.layer || c.order != lastCmd.order) {
                group.due = pos;
                break;
            }
            group.occluders.push_back(drawing(pos));
        }
        for (size_t pos = 0; pos <= last[size_t(g)]; ++pos)
            if (commands[order[pos]].outline == g) group.marked.push_back(drawing(pos));
        plan.groups.push_back(std::move(group));
    }
    return plan;
}

// Lines of codepoints and their widths in bake pixels.
struct TextLine {
    std::vector<int> cps;
    float width = 0;
};

// Adds up advances and the kerning between neighbours. The codepoints must be ones the font has,
// since the glyph is used directly; Layout stores just such codepoints.
float Width(const BakedFont& font, const std::vector<int>& cps) {
    float w = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (i > 0) w += Kern(font, cps[i - 1], cps[i]);
        w += FindGlyph(font, cps[i])->advance;
    }
    return w;
}

// Breaks lines at spaces so none is wider than maxWidth (bake pixels); a
// single word wider than that keeps a line of its own.
std::vector<TextLine> Wrap(const BakedFont& font, std::vector<TextLine> lines, float maxWidth) {
    std::vector<TextLine> out;
    for (TextLine& line : lines) {
        std::vector<std::vector<int>> words(1);
        for (int cp : line.cps) {
            if (cp == ' ') {
                words.emplace_back();
            } else {
                words.back().push_back(cp);
            }
        }
        TextLine cur;
        for (const auto& word : words) {
            std::vector<int> candidate = cur.cps;
            if (!candidate.empty()) candidate.push_back(' ');
            candidate.insert(candidate.end(), word.begin(), word.end());
            float w = Width(font, candidate);
            // The test for an empty line lets an overlong word in; without it that word would push
            // an empty line out ahead of itself.
            if (w <= maxWidth || cur.cps.empty()) {
                cur.cps = std::move(candidate);
                cur.width = w;
            } else {
                out.push_back(std::move(cur));
                cur = TextLine{word, Width(font, word)};
            }
        }
        out.push_back(std::move(cur));
    }
    return out;
}

// Turns text into lines of glyphs the font has, with kerned widths in bake pixels. There is at
// least one line, even for empty text, and callers rely on that when they compute lines.size() -
// 1. A maxWidth of zero or less means no wrapping.
std::vector<TextLine> Layout(const BakedFont& font, std::string_view text, float maxWidth = 0.0f) {
    std::vector<TextLine> lines(1);
    int prev = -1;
    ForEachCodepoint(text, [&](int cp) {
        if (cp == '\n') {
            lines.emplace_back();
            prev = -1;
            return;
        }
        if (cp == '\r') return;
        const BakedGlyph* g = GlyphOrFallback(font, cp);
        if (!g) return;
        TextLine& line = lines.back();
        if (prev >= 0) line.width += Kern(font, prev, g->codepoint);
        line.width += g->advance;
        line.cps.push_back(g->codepoint);
        prev = g->codepoint;
    });
    // Wrap joins words with a space and measures it, so wrapping needs a font that has the space
    // glyph.
    if (maxWidth > 0.0f && FindGlyph(font, ' ')) return Wrap(font, std::move(lines), maxWidth);
    return lines;
}

// Height of capitals above the baseline, from the top of 'H' without the padding around its box.
// With y0 at -34 and a padding of 4 the result is 30. A font with no 'H' gets 70 percent of its
// ascent.
float CapHeight(const BakedFont& font) {
    const BakedGlyph* h = FindGlyph(font, 'H');
    return h ? -(h->y0 + font.sdfPadding) : font.ascent * 0.7f;
}

}  // namespace

// The frame's record and the GL objects behind Renderer. A drawing runs Begin, then V, Tri or
// Stroke, then End. One command is open at a time, and the mapping fields serve that command.
struct Renderer::Impl {
    std::vector<RenderVertex> vertices;
    std::vector<uint32_t> indices;  // relative to the command's first vertex
    std::vector<Command> commands;
    uint32_t seq = 0;
    Color clear;
    std::unique_ptr<GLBackend> gl;
    std::vector<GLBackend::Batch> batches;
    std::unique_ptr<OutlinePass> outlinePass;
    TextureId nextTexture = 1;
    std::unordered_map<TextureId, glm::ivec2> textureSizes;

    // The open command's mapping from local coordinates to device coordinates.
    glm::vec2 ax{1, 0}, ay{0, 1}, origin{0, 0};
    float pixelsPerLocal = 1.0f;
    glm::ivec2 frame{1, 1};
    // Points into commands, so it is good until the next push_back there; End sets it back to
    // null.
    Command* open = nullptr;
    glm::vec2 solidUv{0, 0};

    // Sets the mapping from the draw's local coordinates to device coordinates.
    float Map(const Draw& d, const Camera& cam, glm::ivec2 fb) {
        frame = fb;
        const glm::mat4& m = d.transform;
        glm::vec2 mx(m[0][0], m[0][1]), my(m[1][0], m[1][1]), mt(m[3][0], m[3][1]);
        glm::vec2 scale;
        glm::vec2 offset;
        float depth = 0.0f;
        if (d.space == Space::World) {
            glm::vec2 half = cam.halfExtents();
            scale = {1.0f / std::max(half.x, 1e-6f), 1.0f / std::max(half.y, 1e-6f)};
            offset = -glm::vec2(cam.position.x, cam.position.y) * scale;
            depth = m[3][2];
        } else {
            // Screen space counts pixels from the top left with y down: on a 1920 by 1080 frame
            // (0, 0) maps to (-1, 1) and (1920, 1080) to (1, -1).
            scale = {2.0f / std::max(fb.x, 1), -2.0f / std::max(fb.y, 1)};
            offset = {-1.0f, 1.0f};
        }
        ax = mx * scale;
        ay = my * scale;
        origin = mt * scale + offset;
        // Device units to pixels: half the framebuffer per unit.
        glm::vec2 pxX = ax * glm::vec2(fb) * 0.5f, pxY = ay * glm::vec2(fb) * 0.5f;
        // The square root of the area scale, a mean of both directions that rotation does not
        // change. A local unit that covers 4 by 9 pixels gives 6.
        pixelsPerLocal = std::sqrt(std::abs(pxX.x * pxY.y - pxX.y * pxY.x));
        return depth;
    }

    void Begin(const Draw& d, const Camera& cam, glm::ivec2 fb) {
        float depth = Map(d, cam, fb);
        // The counts start at 0 and are filled in by End. World drawings lose their outline group
        // when the camera asks for simple rendering; screen drawings keep theirs.
        commands.push_back(
            {d.layer, d.order, depth, seq++, uint32_t(vertices.size()), 0, uint32_t(indices.size()), 0, d.clip,
             d.space == Space::World && cam.simpleRendering ? 0 : d.outline});
        open = &commands.back();
    }

    void End() {
        open->vertexCount = uint32_t(vertices.size()) - open->firstVertex;
        open->indexCount = uint32_t(indices.size()) - open->firstIndex;
        if (open->vertexCount > kMaxVerticesPerDraw) {
            log::Warning("renderer: a single drawing has too many vertices; dropped");
            vertices.resize(open->firstVertex);
            indices.resize(open->firstIndex);
            open->vertexCount = open->indexCount = 0;
        }
        if (open->indexCount == 0) {
            commands.pop_back();
        } else {
            glm::vec2 lo(1.0f), hi(-1.0f);
            for (uint32_t i = open->firstVertex; i < open->firstVertex + open->vertexCount; ++i) {
                lo = glm::min(lo, glm::vec2(vertices[i].x, vertices[i].y));
                hi = glm::max(hi, glm::vec2(vertices[i].x, vertices[i].y));
            }
            // Clips the bounding box to the frame and turns it into pixels. The frame is 2 by 2
            // device units, hence the quarter: a box over the right half of a 1920 by 1080 frame
            // spans 1 by 2 and gives 1036800. Zero makes EndFrame skip the drawing.
            const glm::vec2 span = glm::max(glm::min(hi, glm::vec2(1.0f)) - glm::max(lo, glm::vec2(-1.0f)), glm::vec2(0.0f));
            open->pixels = span.x * span.y * 0.25f * float(frame.x) * float(frame.y);
        }
        open = nullptr;
    }

    uint32_t Local() const { return uint32_t(vertices.size()) - open->firstVertex; }

    // Whether the local box lo..hi lands wholly off the frame.
    bool OffFrame(const Draw& d, const Camera& cam, glm::ivec2 fb, glm::vec2 lo, glm::vec2 hi) {
        // Overwrites the current mapping, so this must not be called while a command is open;
        // Begin maps again afterwards.
        Map(d, cam, fb);
        glm::vec2 nlo(1e30f), nhi(-1e30f);
        for (glm::vec2 p : {lo, hi, glm::vec2(lo.x, hi.y), glm::vec2(hi.x, lo.y)}) {
            const glm::vec2 n = origin + ax * p.x + ay * p.y;
            nlo = glm::min(nlo, n);
            nhi = glm::max(nhi, n);
        }
        return nhi.x <= -1.0f || nlo.x >= 1.0f || nhi.y <= -1.0f || nlo.y >= 1.0f;
    }

    uint32_t V(glm::vec2 p, uint32_t color, glm::vec2 uv, float edge, float smooth) {
        glm::vec2 n = origin + ax * p.x + ay * p.y;
        uint32_t i = Local();
        if ((color >> 24) != 0xFFu) open->opaque = false;
        vertices.push_back({n.x, n.y, uv.x, uv.y, color, edge, smooth});
        return i;
    }
    uint32_t V(glm::vec2 p, uint32_t color) { return V(p, color, solidUv, 0.5f, 0.01f); }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }

    // Number of straight steps for an arc, more for a larger radius on screen. A radius of 20
    // pixels gives 24 steps for a full circle and 6 for 90 degrees. The full count stays between
    // 12 and 96, and the result is at least 2.
    int Segments(float radius, float sweepDegrees) const {
        float px = radius * pixelsPerLocal;
        int full = std::clamp(int(px * 0.8f) + 8, 12, 96);
        return std::max(2, int(std::ceil(full * std::abs(sweepDegrees) / 360.0f)));
    }

    // Thick polyline with mitred joins (limited to 4x the half width) into
    // the open command. Centred on the points, or with inside set, lying
    // wholly on the inner side of a closed contour. Points must not repeat.
    void Stroke(std::span<const glm::vec2> pts, float width, uint32_t color, bool closed, bool inside = false) {
        const size_t n = pts.size();
        if (n < 2) return;
        closed = closed && n > 2;
        const float h = width * 0.5f;
        // Inner side of a counter-clockwise contour is its left.
        float side = 1.0f;
        if (inside) {
            float area = 0;
            for (size_t i = 0, j = n - 1; i < n; j = i++) area += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
            side = area > 0 ? 1.0f : -1.0f;
        }
        auto normal = [](glm::vec2 a, glm::vec2 b) {
            glm::vec2 d = b - a;
            float len = glm::length(d);
            if (len < 1e-9f) return glm::vec2(0, 1);
            return glm::vec2(-d.y, d.x) / len;
        };
        uint32_t first = Local();
        for (size_t i = 0; i < n; ++i) {
            glm::vec2 p = pts[i];
            bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
            glm::vec2 n0 = hasPrev ? normal(pts[(i + n - 1) % n], p) : normal(p, pts[i + 1]);
            glm::vec2 n1 = hasNext ? normal(p, pts[(i + 1) % n]) : n0;
            glm::vec2 miter = n0 + n1;
            float len = glm::length(miter);
            miter = len > 1e-4f ? miter / len : n0;
            // Lengthens the offset so the stroke keeps its width through a corner. At a right
            // angle the dot product is about 0.707 and the offset about 1.41 times h; the floor of
            // 0.25 stops sharp spikes at 4 times h.
            glm::vec2 off = miter * (h / std::max(glm::dot(miter, n0), 0.25f));
            if (inside) {
                V(p, color);
                // One edge stays on the contour and the other lies a full width inwards, hence
                // twice the half-width offset.
                V(p + 2.0f * side * off, color);
            } else {
                V(p + off, color);
                V(p - off, color);
            }
        }
        size_t segs = closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            // Each point left two vertices, so point i owns 2i and 2i + 1. The modulo joins the
            // last point to the first in a closed stroke.
            uint32_t a = first + uint32_t(2 * i), b = first + uint32_t(2 * ((i + 1) % n));
            Tri(a, a + 1, b + 1);
            Tri(a, b + 1, b);
        }
    }
};

// Colour of a fill at a point, given the shape's local bounds.
struct FillEval {
    uint32_t solid = 0;
    bool gradient = false;
    Color from, to;
    glm::vec2 dir{0, 1};
    float lo = 0, span = 1;

    // Tints both colours and, for a gradient, finds the range the box covers along the gradient's
    // direction. With an angle of 90 degrees and y from -5 to 5, lo is -5 and span 10, so At gives
    // the halfway colour at y 0.
    FillEval(const Fill& f, Color tint, glm::vec2 bmin, glm::vec2 bmax) {
        from = f.from * tint;
        to = f.to * tint;
        gradient = f.gradient && !(from == to);
        solid = from.Pack();
        if (!gradient) return;
        float a = f.angle * kPi / 180.0f;
        dir = {std::cos(a), std::sin(a)};
        float c[4] = {glm::dot(bmin, dir), glm::dot(glm::vec2(bmax.x, bmin.y), dir), glm::dot(glm::vec2(bmin.x, bmax.y), dir),
                      glm::dot(bmax, dir)};
        lo = *std::min_element(c, c + 4);
        span = std::max(*std::max_element(c, c + 4) - lo, 1e-6f);
    }
    uint32_t At(glm::vec2 p) const {
        if (!gradient) return solid;
        return Color::Lerp(from, to, std::clamp((glm::dot(p, dir) - lo) / span, 0.0f, 1.0f)).Pack();
    }
};

namespace {

// Writes the contour from the bottom right corner round, counter-clockwise where y is up. With a
// radius it has 4 * (segs + 1) points, 20 for segs 4; without one, four corners. The radius is cut
// to half the shorter side so opposite arcs cannot cross.
void RoundedContour(glm::vec2 c, glm::vec2 size, float r, int segs, std::vector<glm::vec2>& out) {
    glm::vec2 h = glm::abs(size) * 0.5f;
    r = std::clamp(r, 0.0f, std::min(h.x, h.y));
    out.clear();
    if (r <= 0.0f || segs < 1) {
        out = {c + glm::vec2(h.x, -h.y), c + h, c + glm::vec2(-h.x, h.y), c - h};
        return;
    }
    const glm::vec2 corners[4] = {{h.x - r, -h.y + r}, {h.x - r, h.y - r}, {-h.x + r, h.y - r}, {-h.x + r, -h.y + r}};
    for (int k = 0; k < 4; ++k) {
        float a0 = (-90.0f + 90.0f * k) * kPi / 180.0f;
        for (int i = 0; i <= segs; ++i) {
            float a = a0 + (kPi * 0.5f) * float(i) / float(segs);
            out.push_back(c + corners[k] + glm::vec2(std::cos(a), std::sin(a)) * r);
        }
    }
}

float SignedArea(std::span<const glm::vec2> p) {
    float a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
    return a * 0.5f;
}

// Expects a counter-clockwise triangle. A point on an edge counts as inside, so an ear that
// touches another corner of the polygon is not cut.
bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    auto cross = [](glm::vec2 o, glm::vec2 u, glm::vec2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Ear clipping of a simple polygon; emits index triples into pts.
void Triangulate(std::span<const glm::vec2> pts, std::vector<uint32_t>& tris) {
    size_t n = pts.size();
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
    // The tests below assume counter-clockwise order, so a clockwise contour is walked backwards;
    // the emitted numbers still refer to pts as given.
    if (SignedArea(pts) < 0) std::reverse(idx.begin(), idx.end());
    size_t guard = 0;
    // Each pass cuts one corner off, so five points take two passes and a last triangle, three in
    // all. The guard bounds the number of passes at n * n.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            glm::vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (cross <= 0) continue;  // reflex or degenerate
            bool inside = false;
            for (uint32_t o : idx) {
                if (o == ia || o == ib || o == ic) continue;
                if (InTriangle(pts[o], a, b, c)) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            tris.insert(tris.end(), {ia, ib, ic});
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // self-intersecting: fall back to a fan below
    }
    if (idx.size() == 3) {
        tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
    } else {
        for (size_t i = 1; i + 1 < idx.size(); ++i) tris.insert(tris.end(), {idx[0], idx[i], idx[i + 1]});
    }
}

void Bounds(std::span<const glm::vec2> pts, glm::vec2& lo, glm::vec2& hi) {
    lo = glm::vec2(1e30f);
    hi = glm::vec2(-1e30f);
    for (glm::vec2 p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

}  // namespace

Renderer& Renderer::Get() {
    static Renderer r;
    return r;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

// Starts from a shut down state, so after a failure the mode is still headless and drawing calls
// do nothing. The GL library is opened before the backend is created, since the backend needs GL
// functions from it; under Emscripten there is no library to open.
bool Renderer::Init(Mode mode, std::string* error, std::filesystem::path programDir) {
    Shutdown();
    const BakedFont& font = DefaultBakedFont();
    impl_->solidUv = {font.solidU / float(font.width), font.solidV / float(font.height)};
    if (mode == Mode::GL) {
#ifndef __EMSCRIPTEN__
        if (!GlesLibrary().Open(error)) return false;
#endif
        impl_->gl = GLBackend::Create(font, error, std::move(programDir));
        if (!impl_->gl) return false;
    }
    mode_ = mode;
    return true;
}

void Renderer::Shutdown() {
    impl_->gl.reset();
    impl_->commands.clear();
    impl_->vertices.clear();
    impl_->indices.clear();
    mode_ = Mode::Headless;
}

// Starts a new record. The size is raised to at least 1 by 1 because mapping and clip scaling
// divide by it. Sequence numbers restart, as they are compared within one frame.
void Renderer::BeginFrame(glm::ivec2 fb, Color clear) {
    framebuffer_ = glm::max(fb, glm::ivec2(1));
    camera_.SetViewport(framebuffer_);
    impl_->clear = clear;
    impl_->commands.clear();
    impl_->vertices.clear();
    impl_->indices.clear();
    impl_->seq = 0;
}

void Renderer::SetSurface(glm::ivec2 surface, glm::ivec2 origin) {
    surface_ = glm::max(surface, glm::ivec2(0));
    origin_ = glm::max(origin, glm::ivec2(0));
}

void Renderer::SetCamera(const Camera& camera) {
    camera_ = camera;
    camera_.SetViewport(framebuffer_);
}

void Renderer::EndFrame() {
    stats_ = {};
    if (mode_ == Mode::Headless) return;
    Impl& m = *impl_;
    std::vector<uint32_t> order(m.commands.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    // Layer first, then order, then depth with larger values first. The sequence number settles
    // ties: std::sort is not stable, and otherwise equal drawings must keep their call order.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Command& x = m.commands[a];
        const Command& y = m.commands[b];
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.order != y.order) return x.order < y.order;
        if (x.depth != y.depth) return x.depth > y.depth;  // far first
        return x.seq < y.seq;
    });
    outVertices_.clear();
    outIndices_.clear();
    m.batches.clear();
    // A batch ends where the 16-bit indices run out, or the clip rectangle,
    // the texture, the shading or the need to blend changes. Each outline
    // group draws once its drawings and everything on their layer and order
    // have been drawn.
    OutlinePlan outlines = PlanOutlines(m.commands, order, outline_);
    // What lies under the last cover of the whole frame is never seen: it is
    // left out, and so are outlines laid before the cover. A cover of one
    // colour becomes the clear colour instead of a full-frame fill.
    Color clear = m.clear;
    size_t start = 0;
    for (size_t pos = order.size(); pos-- > 0;) {
        const Command& c = m.commands[order[pos]];
        if (!CoversFrame(c, m.vertices.data(), m.indices.data())) continue;
        // Groups due at or before the cover would be painted over. Later groups stay, and their
        // silhouettes may even include drawings skipped here, because RunOutlines reads the
        // recorded vertices and not the batched ones.
        std::erase_if(outlines.groups, [pos](const OutlinePlan::Group& g) { return g.due <= pos; });
        start = pos;
        const RenderVertex* v = &m.vertices[c.firstVertex];
        if (v[1].color == v[0].color && v[2].color == v[0].color && v[3].color == v[0].color) {
            clear = Color::Unpack(v[0].color);
            // The clear now does this drawing's work, so it is skipped along with those below it.
            ++start;
        }
        break;
    }
    stats_.hidden = int(start);
    stats_.clear = Color(clear.r, clear.g, clear.b, 1.0f).Pack();
    struct Step {
        size_t batch;     // batches before it are drawn first
        size_t position;  // sorted position the outline groups are due at
    };
    std::vector<Step> outlineSteps;
    size_t batchVertex = 0;
    bool fresh = true;  // the next drawing starts a batch
    for (size_t pos = start; pos < order.size(); ++pos) {
        if (outlines.DueBefore(pos)) {
            // Notes where outlines interrupt the batches. With three batches made so far, batch is
            // 3 and the groups run before the fourth.
            outlineSteps.push_back({m.batches.size(), pos});
            outlines.TakeDue(pos);
            // Outlines must fall between batches, so the next visible drawing may not join the
            // previous one. The flag survives drawings skipped as off the frame.
            fresh = true;
        }
        const Command& c = m.commands[order[pos]];
        if (c.pixels <= 0.0f) {
            ++stats_.hidden;  // wholly off the frame
            continue;
        }
        const bool blend = !(c.shading == Shading::Solid && c.opaque);
        // fresh is tested first because the list of batches is empty at the start and back() would
        // not be valid.
        if (fresh || outVertices_.size() - batchVertex + c.vertexCount > kMaxVerticesPerDraw ||
            c.clip != m.batches.back().clip || c.texture != m.batches.back().texture ||
            c.shading != m.batches.back().shading || blend != m.batches.back().blend) {
            batchVertex = outVertices_.size();
            m.batches.push_back({c.shading, blend, batchVertex, outIndices_.size(), 0, c.clip, c.texture});
            fresh = false;
        }
        // Indices are rebased from the command to the batch. In a batch that began at vertex
        // 70000, a command added at 70100 gets a base of 100, which keeps the sum within 16 bits.
        uint32_t base = uint32_t(outVertices_.size() - batchVertex);
        outVertices_.insert(outVertices_.end(), m.vertices.begin() + c.firstVertex,
                            m.vertices.begin() + c.firstVertex + c.vertexCount);
        for (uint32_t k = 0; k < c.indexCount; ++k) outIndices_.push_back(uint16_t(base + m.indices[c.firstIndex + k]));
        m.batches.back().indexCount += c.indexCount;
        ++stats_.commands;
    }
    stats_.vertices = int(outVertices_.size());
    stats_.indices = int(outIndices_.size());
    stats_.drawCalls = int(m.batches.size());

    // The plan is walked again, now drawing its groups.
    for (OutlinePlan::Group& g : outlines.groups) g.done = false;
    const bool placed = surface_.x > 0 && surface_.y > 0;
    // A lowered render resolution draws the frame into a smaller target,
    // then stretches that over the frame. Clip boxes are in frame pixels.
    const glm::ivec2 drawn = DrawnSize();
    // When BeginOffscreen returns false the frame is drawn at full size instead.
    const bool lowered = m.gl && drawn != framebuffer_ && m.gl->BeginOffscreen(drawn);
    if (lowered) {
        // Drawing 960 by 540 for a 1920 by 1080 frame gives 0.5 both ways. The outline drawings
        // carry their own copies of the clip boxes and need the same scaling; a negative width
        // means no clip and is left alone.
        const glm::vec2 s = glm::vec2(drawn) / glm::vec2(framebuffer_);
        auto scaleClip = [s](glm::vec4& c) {
            if (c.z >= 0.0f) c = {c.x * s.x, c.y * s.y, c.z * s.x, c.w * s.y};
        };
        for (GLBackend::Batch& b : m.batches) scaleClip(b.clip);
        for (OutlinePlan::Group& g : outlines.groups) {
            for (OutlineDrawing& d : g.marked) scaleClip(d.clip);
            for (OutlineDrawing& d : g.occluders) scaleClip(d.clip);
        }
        m.gl->Place(drawn, glm::ivec2(0));
    } else if (m.gl) {
        m.gl->Place(placed ? surface_ : framebuffer_, placed ? origin_ : glm::ivec2(0));
    }
    const glm::ivec2 target = lowered ? drawn : framebuffer_;
    if (m.gl) {
        m.gl->Clear(target, clear);
        m.gl->UploadFrame(outVertices_.data(), outVertices_.size(), outIndices_.data(), outIndices_.size());
    }
    size_t step = 0;
    // Runs one past the last batch so that outlines noted after it are drawn too, as happens when
    // the drawings that follow them are off the frame.
    for (size_t i = 0; i <= m.batches.size(); ++i) {
        for (; step < outlineSteps.size() && outlineSteps[step].batch == i; ++step) {
            RunOutlines(outlines, outlineSteps[step].position, target);
            // The outline pass sets GL state on its own, so what the backend remembers of it no
            // longer holds.
            if (m.gl) m.gl->ForgetState();
        }
        if (i < m.batches.size() && m.gl) m.gl->DrawBatch(m.batches[i], target);
    }
    RunOutlines(outlines, order.size(), target);
    if (lowered) {
        m.gl->Place(placed ? surface_ : framebuffer_, placed ? origin_ : glm::ivec2(0));
        m.gl->PresentOffscreen(framebuffer_);
    }
}

void Renderer::SetRenderResolution(glm::ivec2 pixels) { renderResolution_ = glm::max(pixels, glm::ivec2(0)); }

glm::ivec2 Renderer::DrawnSize() const {
    if (renderResolution_.x <= 0 || renderResolution_.y <= 0) return framebuffer_;
    // Lowers but never raises: 2560 by 1440 asked for on a 1920 by 1080 frame gives 1920 by 1080.
    return glm::clamp(renderResolution_, glm::ivec2(1), framebuffer_);
}

// Draws the groups due at pos. The counters grow even without a backend. The pass is created at
// first use, and when that fails the groups are skipped while the rest of the frame goes on.
void Renderer::RunOutlines(OutlinePlan& plan, size_t pos, glm::ivec2 target) {
    Impl& m = *impl_;
    for (const OutlinePlan::Group* g : plan.TakeDue(pos)) {
        ++stats_.outlinePasses;
        stats_.outlined += int(g->marked.size());
        if (!m.gl) continue;
        if (!m.outlinePass) m.outlinePass = OutlinePass::Create();
        if (!m.outlinePass) continue;
        m.outlinePass->Run(*m.gl, target, outline_, *g, m.vertices.data(), m.indices.data());
    }
}

void Renderer::Finish() {
    if (impl_ && impl_->gl) impl_->gl->Finish();
}

// Returns 0 on failure, which is why ids start at 1. The size is recorded after the upload
// succeeds, and DrawImage accepts just ids with a recorded size. Without a backend the id and size
// are still kept, so callers work the same way.
TextureId Renderer::CreateTexture(int width, int height, const unsigned char* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return 0;
    Impl& m = *impl_;
    TextureId id = m.nextTexture++;
    if (m.gl && !m.gl->UploadTexture(id, width, height, rgba)) return 0;
    m.textureSizes[id] = {width, height};
    return id;
}

bool Renderer::UpdateTexture(TextureId id, int width, int height, const unsigned char* rgba) {
    Impl& m = *impl_;
    if (!m.textureSizes.count(id) || width <= 0 || height <= 0 || !rgba) return false;
    if (m.gl && !m.gl->UploadTexture(id, width, height, rgba)) return false;
    m.textureSizes[id] = {width, height};
    return true;
}

// Erasing the size first tells whether the id is known, so 0 or an id already destroyed does
// nothing.
void Renderer::DestroyTexture(TextureId id) {
    Impl& m = *impl_;
    if (!m.textureSizes.erase(id)) return;
    if (m.gl) m.gl->DeleteTexture(id);
}

glm::ivec2 Renderer::TextureSize(TextureId id) const {
    auto it = impl_->textureSizes.find(id);
    return it == impl_->textureSizes.end() ? glm::ivec2(0) : it->second;
}

void Renderer::DrawImage(const Draw& d, TextureId texture, glm::vec2 center, glm::vec2 size, Color tint) {
    if (mode_ == Mode::Headless || !impl_->textureSizes.count(texture)) return;
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    m.open->texture = texture;
    m.open->shading = Shading::Image;
    const uint32_t c = tint.Pack();
    const glm::vec2 h = size * 0.5f;
    // Local y is up in world space and down on screen; the image's first row is its top.
    const float top = d.space == Space::Screen ? -h.y : h.y;
    // A negative edge tells the shader to show the texture's colours.
    uint32_t a = m.V(center + glm::vec2(-h.x, top), c, {0, 0}, -1.0f, 0.0f);
    uint32_t b = m.V(center + glm::vec2(h.x, top), c, {1, 0}, -1.0f, 0.0f);
    uint32_t e = m.V(center + glm::vec2(h.x, -top), c, {1, 1}, -1.0f, 0.0f);
    uint32_t f = m.V(center + glm::vec2(-h.x, -top), c, {0, 1}, -1.0f, 0.0f);
    m.Tri(a, b, e);
    m.Tri(a, e, f);
    m.End();
}

void Renderer::Rect(const Draw& d, glm::vec2 center, glm::vec2 size, const Fill& fill) {
    RoundedRect(d, center, size, 0.0f, fill);
}

void Renderer::RoundedRect(const Draw& d, glm::vec2 center, glm::vec2 size, float radius, const Fill& fill) {
    if (mode_ == Mode::Headless) return;
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    static thread_local std::vector<glm::vec2> contour;
    float r = std::min(radius, std::min(std::abs(size.x), std::abs(size.y)) * 0.5f);
    RoundedContour(center, size, r, r > 0 ? std::clamp(m.Segments(r, 90.0f), 2, 16) : 0, contour);
    FillEval fe(fill, colors::White, center - glm::abs(size) * 0.5f, center + glm::abs(size) * 0.5f);
    // Four points mean no rounding, since a rounded contour here has at least twelve. Two
    // triangles then suffice, in the form CoversFrame recognises; a rounded one becomes a fan
    // around the centre.
    if (contour.size() == 4) {
        uint32_t a = m.V(contour[0], fe.At(contour[0])), b = m.V(contour[1], fe.At(contour[1]));
        uint32_t c = m.V(contour[2], fe.At(contour[2])), e = m.V(contour[3], fe.At(contour[3]));
        m.Tri(a, b, c);
        m.Tri(a, c, e);
    } else {
        uint32_t mid = m.V(center, fe.At(center));
        uint32_t first = m.Local();
        for (glm::vec2 p : contour) m.V(p, fe.At(p));
        uint32_t n = uint32_t(contour.size());
        for (uint32_t i = 0; i < n; ++i) m.Tri(mid, first + i, first + (i + 1) % n);
    }
    m.End();
}

// Strokes a contour inset by half the width on each side. For 100 by 50 and width 2 that is 98 by
// 48, and the stroke reaches one unit out, back to the given edge.
void Renderer::RoundedRectOutline(const Draw& d, glm::vec2 center, glm::vec2 size, float radius, float width, Color color) {
    if (mode_ == Mode::Headless) return;
    // The stroke is centred on the inset contour so it stays inside the rectangle.
    glm::vec2 inset = glm::max(glm::abs(size) - glm::vec2(width), glm::vec2(0.0f));
    std::vector<glm::vec2> contour;
    impl_->Map(d, camera_, framebuffer_);
    float px = impl_->pixelsPerLocal;
    float r = std::max(radius - width * 0.5f, 0.0f);
    RoundedContour(center, inset, r, r > 0 ? std::clamp(int(r * px * 0.8f) / 4 + 2, 2, 16) : 0, contour);
    Line(d, contour, width, color, true);
}

void Renderer::Circle(const Draw& d, glm::vec2 center, float radius, const Fill& fill) {
    Ellipse(d, center, {radius, radius}, fill);
}

void Renderer::Ellipse(const Draw& d, glm::vec2 center, glm::vec2 radii, const Fill& fill) {
    if (mode_ == Mode::Headless) return;
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    int n = m.Segments(std::max(radii.x, radii.y), 360.0f);
    FillEval fe(fill, colors::White, center - radii, center + radii);
    uint32_t mid = m.V(center, fe.At(center));
    uint32_t first = m.Local();
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * kPi * float(i) / float(n);
        glm::vec2 p = center + glm::vec2(std::cos(a) * radii.x, std::sin(a) * radii.y);
        m.V(p, fe.At(p));
    }
    for (int i = 0; i < n; ++i) m.Tri(mid, first + i, first + (i + 1) % n);
    m.End();
}

// Draws a pie slice when inner is zero and a ring segment otherwise. The sweep's sign gives the
// direction, counter-clockwise for positive values where y is up. A full turn repeats its first
// point instead of wrapping round.
void Renderer::Arc(const Draw& d, glm::vec2 center, float inner, float outer, float startDeg, float sweepDeg,
                   const Fill& fill) {
    if (mode_ == Mode::Headless) return;
    sweepDeg = std::clamp(sweepDeg, -360.0f, 360.0f);
    if (sweepDeg == 0.0f || outer <= 0.0f) return;
    inner = std::clamp(inner, 0.0f, outer);
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    int n = m.Segments(outer, sweepDeg);
    FillEval fe(fill, colors::White, center - glm::vec2(outer), center + glm::vec2(outer));
    float a0 = startDeg * kPi / 180.0f, da = sweepDeg * kPi / 180.0f / float(n);
    if (inner <= 0.0f) {
        uint32_t mid = m.V(center, fe.At(center));
        uint32_t first = m.Local();
        for (int i = 0; i <= n; ++i) {
            glm::vec2 p = center + glm::vec2(std::cos(a0 + da * i), std::sin(a0 + da * i)) * outer;
            m.V(p, fe.At(p));
        }
        for (int i = 0; i < n; ++i) m.Tri(mid, first + i, first + i + 1);
    } else {
        uint32_t first = m.Local();
        for (int i = 0; i <= n; ++i) {
            glm::vec2 dir(std::cos(a0 + da * i), std::sin(a0 + da * i));
            m.V(center + dir * inner, fe.At(center + dir * inner));
            m.V(center + dir * outer, fe.At(center + dir * outer));
        }
        for (int i = 0; i < n; ++i) {
            uint32_t k = first + 2 * i;
            m.Tri(k, k + 1, k + 3);
            m.Tri(k, k + 3, k + 2);
        }
    }
    m.End();
}

// The points must form a simple outline, in either direction. The vertices go in first and in the
// given order, so the numbers from Triangulate need just the offset first.
void Renderer::Polygon(const Draw& d, std::span<const glm::vec2> pts, const Fill& fill) {
    if (mode_ == Mode::Headless || pts.size() < 3) return;
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    glm::vec2 lo, hi;
    Bounds(pts, lo, hi);
    FillEval fe(fill, colors::White, lo, hi);
    uint32_t first = m.Local();
    for (glm::vec2 p : pts) m.V(p, fe.At(p));
    static thread_local std::vector<uint32_t> tris;
    tris.clear();
    Triangulate(pts, tris);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) m.Tri(first + tris[i], first + tris[i + 1], first + tris[i + 2]);
    m.End();
}

void Renderer::Line(const Draw& d, std::span<const glm::vec2> in, float width, Color color, bool closed) {
    if (mode_ == Mode::Headless || in.size() < 2 || width <= 0.0f) return;
    // Drop repeated points: they have no direction.
    std::vector<glm::vec2> pts;
    for (glm::vec2 p : in)
        if (pts.empty() || glm::distance(pts.back(), p) > 1e-6f) pts.push_back(p);
    if (closed && pts.size() > 2 && glm::distance(pts.front(), pts.back()) <= 1e-6f) pts.pop_back();
    if (pts.size() < 2) return;
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    m.Stroke(pts, width, color.Pack(), closed);
    m.End();
}

// Size of the laid out text in the units of size. Layout works in bake pixels, so maxWidth is
// scaled in and the result scaled back: with a font baked at 40 and size 20, a maxWidth of 100
// becomes 200.
glm::vec2 Renderer::MeasureText(std::string_view text, float size, float lineSpacing, float maxWidth) {
    const BakedFont& font = DefaultBakedFont();
    auto lines = Layout(font, text, size > 0.0f ? maxWidth * font.size / size : 0.0f);
    float w = 0;
    for (const auto& l : lines) w = std::max(w, l.width);
    float s = size / font.size;
    float advance = (font.ascent - font.descent + font.lineGap) * lineSpacing;
    float h = (font.ascent - font.descent) + advance * float(lines.size() - 1);
    return {w * s, h * s};
}

// Box of the text relative to its anchor, y down, from the top of the first line's capitals to the
// last line's descent. The placement repeats the one in Text, so a change in one must be made in
// both.
Renderer::TextInk Renderer::MeasureTextInk(std::string_view text, const TextStyle& st) {
    if (text.empty() || st.size <= 0.0f) return {};
    const BakedFont& font = DefaultBakedFont();
    const float s = st.size / font.size;
    auto lines = Layout(font, text, st.maxWidth / s);
    const float advance = (font.ascent - font.descent + font.lineGap) * st.lineSpacing;
    const float total = advance * float(lines.size() - 1);
    float baseline = 0;
    switch (st.valign) {
        case VAlign::Top: baseline = font.ascent; break;
        case VAlign::Middle: baseline = CapHeight(font) * 0.5f - total * 0.5f; break;
        case VAlign::Baseline: baseline = 0; break;
        case VAlign::Bottom: baseline = font.descent - total; break;
    }
    float w = 0;
    for (const auto& l : lines) w = std::max(w, l.width);
    float x0 = 0;
    if (st.align == HAlign::Center) x0 = -w * 0.5f;
    if (st.align == HAlign::Right) x0 = -w;
    TextInk ink;
    ink.min = glm::vec2(x0, baseline - CapHeight(font)) * s;
    ink.max = glm::vec2(x0 + w, baseline + total - font.descent) * s;
    return ink;
}

void Renderer::Text(const Draw& d, std::string_view text, glm::vec2 pos, const TextStyle& st) {
    if (mode_ == Mode::Headless || text.empty() || st.size <= 0.0f) return;
    const BakedFont& font = DefaultBakedFont();
    Impl& m = *impl_;
    m.Begin(d, camera_, framebuffer_);
    m.open->shading = Shading::Text;
    const float s = st.size / font.size;
    auto lines = Layout(font, text, st.maxWidth / s);
    const float advance = (font.ascent - font.descent + font.lineGap) * st.lineSpacing;
    const float ySign = d.space == Space::Screen ? 1.0f : -1.0f;  // text is laid out y down
    // First baseline, in layout units below the anchor.
    float total = advance * float(lines.size() - 1);
    float baseline = 0;
    switch (st.valign) {
        case VAlign::Top: baseline = font.ascent; break;
        case VAlign::Middle: baseline = CapHeight(font) * 0.5f - total * 0.5f; break;
        case VAlign::Baseline: baseline = 0; break;
        case VAlign::Bottom: baseline = font.descent - total; break;
    }
    const float screenPxPerBake = s * m.pixelsPerLocal;
    // Half a screen pixel in distance field units. With 2 screen pixels per bake pixel and 0.1
    // units per bake pixel that is 0.025; the limits hold tiny text at 0.25 and huge text at
    // 0.004.
    const float smooth = std::clamp(0.5f * font.sdfPerPixel / std::max(screenPxPerBake, 1e-3f), 0.004f, 0.25f);
    // The outline is a share of the text size: baked at 40, 0.05 becomes 2 bake pixels. It stops
    // one pixel short of the padding, as the distance field reaches no further round a glyph.
    const float outlineBake = std::clamp(st.outline * font.size, 0.0f, font.sdfPadding - 1.0f);
    const float uScale = 1.0f / float(font.width), vScale = 1.0f / float(font.height);
    auto emit = [&](uint32_t color, float edge) {
        float y = baseline;
        for (const auto& line : lines) {
            float x = 0;
            if (st.align == HAlign::Center) x = -line.width * 0.5f;
            if (st.align == HAlign::Right) x = -line.width;
            int prev = -1;
            for (int cp : line.cps) {
                const BakedGlyph* g = FindGlyph(font, cp);
                if (prev >= 0) x += Kern(font, prev, cp);
                prev = cp;
                if (g->x1 > g->x0) {
                    auto P = [&](float gx, float gy) { return pos + glm::vec2((x + gx) * s, ySign * (y + gy) * s); };
                    uint32_t a = m.V(P(g->x0, g->y0), color, {g->u0 * uScale, g->v0 * vScale}, edge, smooth);
                    m.V(P(g->x1, g->y0), color, {g->u1 * uScale, g->v0 * vScale}, edge, smooth);
                    m.V(P(g->x1, g->y1), color, {g->u1 * uScale, g->v1 * vScale}, edge, smooth);
                    m.V(P(g->x0, g->y1), color, {g->u0 * uScale, g->v1 * vScale}, edge, smooth);
                    m.Tri(a, a + 1, a + 2);
                    m.Tri(a, a + 2, a + 3);
                }
                x += g->advance;
            }
            y += advance;
        }
    };
    // A lower edge value moves the letter's border outwards: 2 bake pixels at 0.1 per pixel give
    // 0.3. The outline goes in before the fill so the fill lands on top of it.
    if (outlineBake > 0.0f && st.outlineColor.a > 0.0f) emit(st.outlineColor.Pack(), 0.5f - outlineBake * font.sdfPerPixel);
    emit(st.color.Pack(), 0.5f);
    m.End();
}

// Turns each shape into a contour, which is then stroked as a line or filled and given its inner
// outline. Sprites are laid out with y up, so screen space needs the extra flip in the transform.
void Renderer::DrawSprite(const Draw& d, const Sprite& sprite, Color tint) {
    if (mode_ == Mode::Headless) return;
    Draw local = d;
    if (d.space == Space::Screen) local.transform = d.transform * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0),
                                                                           glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
    Impl& m = *impl_;
    // Off the frame its shapes are not even built; an outlined one still is,
    // since its glow may reach in.
    if (d.outline == 0 && sprite.reachMin.x <= sprite.reachMax.x &&
        m.OffFrame(local, camera_, framebuffer_, sprite.reachMin, sprite.reachMax))
        return;
    m.Begin(local, camera_, framebuffer_);
    // All shapes of a sprite form one command so they keep their order.
    std::vector<glm::vec2> contour;
    std::vector<uint32_t> tris;
    for (const SpriteShape& sh : sprite.shapes) {
        // Shapes marked untinted still follow the tint's alpha, so the whole sprite fades
        // together.
        Color t = sh.tint ? tint : colors::White.WithAlpha(tint.a);
        contour.clear();
        glm::vec2 lo, hi;
        switch (sh.kind) {
            case SpriteShape::Kind::Rect: {
                float r = std::min(sh.radius, std::min(sh.size.x, sh.size.y) * 0.5f);
                RoundedContour(sh.center, sh.size, r, r > 0 ? std::clamp(m.Segments(r, 90.0f), 2, 16) : 0, contour);
                break;
            }
            case SpriteShape::Kind::Circle:
            case SpriteShape::Kind::Ellipse: {
                glm::vec2 radii = sh.kind == SpriteShape::Kind::Circle ? glm::vec2(sh.radius) : sh.size;
                int n = m.Segments(std::max(radii.x, radii.y), 360.0f);
                for (int i = 0; i < n; ++i) {
                    float a = 2.0f * kPi * float(i) / float(n);
                    contour.push_back(sh.center + glm::vec2(std::cos(a) * radii.x, std::sin(a) * radii.y));
                }
                break;
            }
            case SpriteShape::Kind::Arc: {
                int n = m.Segments(sh.radius, sh.sweep);
                float a0 = sh.start * kPi / 180.0f, da = sh.sweep * kPi / 180.0f / float(n);
                for (int i = 0; i <= n; ++i)
                    contour.push_back(sh.center + glm::vec2(std::cos(a0 + da * i), std::sin(a0 + da * i)) * sh.radius);
                // Walks back along the inner edge to close the contour. With no hole the inner
                // points would all sit on the centre, so one is enough.
                for (int i = n; i >= 0; --i) {
                    glm::vec2 p = sh.center + glm::vec2(std::cos(a0 + da * i), std::sin(a0 + da * i)) * sh.inner;
                    if (sh.inner > 0.0f || i == n) contour.push_back(p);
                }
                break;
            }
            case SpriteShape::Kind::Polygon:
            case SpriteShape::Kind::Line:
                contour = sh.points;
                break;
        }
        if (contour.empty()) continue;
        Bounds(contour, lo, hi);
        if (sh.kind == SpriteShape::Kind::Line) {
            std::vector<glm::vec2> pts;
            for (glm::vec2 p : contour)
                if (pts.empty() || glm::distance(pts.back(), p) > 1e-6f) pts.push_back(p);
            m.Stroke(pts, sh.width, (sh.fill.from * t).Pack(), sh.closed);
            continue;
        }
        FillEval fe(sh.fill, t, lo, hi);
        uint32_t first = m.Local();
        for (glm::vec2 p : contour) m.V(p, fe.At(p));
        tris.clear();
        if (sh.kind == SpriteShape::Kind::Arc && sh.inner > 0.0f) {
            // A ring as a strip: outer points 0..n, then inner points n..0. A
            // full ring's contour touches itself, which the ear clipper fills.
            const uint32_t n = uint32_t(contour.size() / 2 - 1);
            // Finds the inner point opposite outer point i. With n = 2 the outer points are 0 to 2
            // and the inner ones 3 to 5, so outer 0 faces 5 and outer 2 faces 3.
            auto inner = [n](uint32_t i) { return n + 1 + (n - i); };
            for (uint32_t i = 0; i < n; ++i) tris.insert(tris.end(), {i, i + 1, inner(i + 1), i, inner(i + 1), inner(i)});
        } else if (sh.kind == SpriteShape::Kind::Polygon || sh.kind == SpriteShape::Kind::Arc) {
            Triangulate(contour, tris);
        } else {
            for (uint32_t i = 1; i + 1 < contour.size(); ++i) tris.insert(tris.end(), {0u, i, i + 1});
        }
        for (size_t i = 0; i + 2 < tris.size(); i += 3) m.Tri(first + tris[i], first + tris[i + 1], first + tris[i + 2]);
        if (sh.outlineWidth > 0.0f) {
            // On the inside of the edge so the outline never grows the sprite.
            m.Stroke(contour, sh.outlineWidth, (sh.outlineColor * t).Pack(), true, true);
        }
    }
    m.End();
}

void Renderer::DrawSpriteInRect(const Draw& d, const Sprite& sprite, glm::vec2 center, glm::vec2 size, Color tint) {
    if (mode_ == Mode::Headless) return;
    glm::vec2 box = sprite.boxMax - sprite.boxMin;
    // The axes scale separately, so proportions may change. A box with no extent on an axis keeps
    // a scale of 1 there instead of dividing by zero.
    glm::vec2 scale(box.x > 0 ? size.x / box.x : 1.0f, box.y > 0 ? size.y / box.y : 1.0f);
    glm::vec2 mid = (sprite.boxMin + sprite.boxMax) * 0.5f;
    // In screen space DrawSprite flips y, so the box centre moves the other way.
    float flip = d.space == Space::Screen ? -1.0f : 1.0f;
    glm::mat4 fit(1.0f);
    fit[0][0] = scale.x;
    fit[1][1] = scale.y;
    // Scaling moves the box centre to mid * scale, so that much is taken off. A middle at 2 with
    // scale 50 lands at 100, and the shift is center.x - 100.
    fit[3][0] = center.x - mid.x * scale.x;
    fit[3][1] = center.y - flip * mid.y * scale.y;
    Draw local = d;
    local.transform = d.transform * fit;
    DrawSprite(local, sprite, tint);
}

bool Renderer::SaveScreenshot(const std::string& path, std::string* error) {
    if (mode_ != Mode::GL || !impl_->gl) {
        if (error) *error = "no framebuffer to read (renderer is not drawing)";
        return false;
    }
    // The whole surface, bars included: what the player sees.
    const glm::ivec2 size = surface_.x > 0 && surface_.y > 0 ? surface_ : framebuffer_;
    std::vector<unsigned char> rgba = impl_->gl->ReadPixels(size);
    if (!WritePng(path, size.x, size.y, rgba.data())) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tb
