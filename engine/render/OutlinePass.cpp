/*
 * Draws a coloured rim around a group of already recorded drawings. Run redraws them into a small
 * texture, with red for the silhouette and green for what stands in front, blurs red across into a
 * second texture and down into a third, then lays blur minus silhouette over the frame in the
 * group's colour. Create builds the programs and object names, while Resize gives the textures
 * storage at the first Run and when the size changes. GL is called directly as well as through
 * GLBackend, so the backend must forget its remembered state before its next batch.
 */
#include "engine/render/OutlinePass.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GLBackend.h"

namespace tb {
namespace {

const char* kQuadVertex = R"(
attribute vec2 a_pos;
varying vec2 v_uv;
void main() {
    v_uv = a_pos * 0.5 + 0.5;
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

// Nine taps of a Gaussian along one direction; only the silhouette channel.
const char* kBlurFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform vec2 u_step;
varying vec2 v_uv;
float at(float k) {
    return texture2D(u_tex, v_uv + u_step * k).r + texture2D(u_tex, v_uv - u_step * k).r;
}
void main() {
    float r = texture2D(u_tex, v_uv).r * 0.2270270;
    r += at(1.0) * 0.1945946 + at(2.0) * 0.1216216 + at(3.0) * 0.0540541 + at(4.0) * 0.0162162;
    gl_FragColor = vec4(r, 0.0, 0.0, r);
}
)";

// The blur's rim outside the silhouette, dimmed where something stands in front.
const char* kCompositeFragment = R"(
precision mediump float;
uniform sampler2D u_blur;
uniform sampler2D u_shape;
uniform vec4 u_color;
uniform float u_occluded;
varying vec2 v_uv;
void main() {
    vec4 shape = texture2D(u_shape, v_uv);
    float rim = clamp((texture2D(u_blur, v_uv).r - shape.r) * 4.0, 0.0, 1.0);
    rim *= mix(1.0, u_occluded, shape.g);
    gl_FragColor = vec4(u_color.rgb, u_color.a * rim);
}
)";

unsigned Link(const char* fragment, std::string* error) {
    const unsigned p = LinkProgram(kQuadVertex, fragment, {"a_pos"}, error);
    if (!p && error->empty()) *error = "outline program does not link";
    return p;
}

// Replaces a packed colour by a marker, rgb, that is either fully opaque or fully transparent.
// With a cutoff of 26, an alpha of 20 becomes 0 and an alpha of 200 becomes 255. The extra test
// for a > 0 keeps invisible vertices out even when the cutoff is 0.
uint32_t Recolour(uint32_t rgba, uint32_t rgb, uint32_t cutoff) {
    uint32_t a = (rgba >> 24) & 0xFF;
    return rgb | (a >= cutoff && a > 0 ? 0xFF000000u : 0u);
}

}  // namespace

// Needs a current GL context. The composite program is linked after the blur program and only if
// that worked, so a zero compositeProgram_ covers both failures, and the destructor then frees
// what was made. The textures have no storage yet; Resize adds it.
std::unique_ptr<OutlinePass> OutlinePass::Create() {
    std::string error;
    std::unique_ptr<OutlinePass> p(new OutlinePass());
    p->blurProgram_ = Link(kBlurFragment, &error);
    if (p->blurProgram_) p->compositeProgram_ = Link(kCompositeFragment, &error);
    if (!p->compositeProgram_) {
        static bool logged = false;
        if (!logged) log::Error("outline: " + error);
        logged = true;
        return nullptr;
    }
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenBuffers(1, &p->quad_);
    glBindBuffer(GL_ARRAY_BUFFER, p->quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glGenTextures(3, p->textures_);
    glGenFramebuffers(3, p->framebuffers_);
    return p;
}

OutlinePass::~OutlinePass() {
    if (framebuffers_[0]) glDeleteFramebuffers(3, framebuffers_);
    if (textures_[0]) glDeleteTextures(3, textures_);
    if (quad_) glDeleteBuffers(1, &quad_);
    if (blurProgram_) glDeleteProgram(blurProgram_);
    if (compositeProgram_) glDeleteProgram(compositeProgram_);
}

// Does nothing when the size is unchanged, so the bindings are then left as they were. On failure
// size_ goes back to zero, which makes the next call try again instead of taking half-made targets
// for finished ones. Either way out of the loop binds frameTarget again.
bool OutlinePass::Resize(glm::ivec2 size, unsigned frameTarget) {
    if (size == size_) return true;
    size_ = size;
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[i], 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, frameTarget);
            size_ = {0, 0};
            static bool logged = false;
            if (!logged) log::Error("outline: the small targets cannot be drawn into");
            logged = true;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameTarget);
    return true;
}

// Draws the four corners as a strip over the current viewport and scissor box. The caller sets
// uniforms, textures and target first. Switching off the other vertex attributes matters because
// one left enabled by an earlier draw would still be fetched from its old buffer.
void OutlinePass::Quad(unsigned program) {
    // Only the quad's position feeds these programs.
    for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
}

// Lays one group's outline over the frame. group.id must lie between 1 and the number of groups in
// settings, and vertices and indices are the whole recorded arrays that the group's ranges point
// into. fb is the size actually drawn, which is smaller than the framebuffer when the render
// resolution is lowered.
void OutlinePass::Run(GLBackend& gl, glm::ivec2 fb, const OutlineSettings& settings, const OutlinePlan::Group& group,
                      const RenderVertex* vertices, const uint32_t* indices) {
    const OutlineGroupStyle& style = settings.groups[size_t(group.id - 1)];
    const int offset = std::max(1, settings.offset);
    // Rounds up so the last pixels are covered: 1081 lines at offset 4 give 271, not 270.
    const glm::ivec2 small = glm::max(glm::ivec2(1), (fb + offset - 1) / offset);
    if (!Resize(small, gl.target())) return;
    const glm::vec2 toSmall = glm::vec2(small) / glm::vec2(fb);
    const uint32_t cutoff = uint32_t(std::clamp(settings.alphaCutoff, 0.0f, 1.0f) * 255.0f + 0.5f);

    // Silhouette (red) and the drawings in front of it (green), batched
    // while their clip and texture stay the same.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[0]);
    glViewport(0, 0, small.x, small.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    auto drawAll = [&](const std::vector<OutlineDrawing>& drawings, uint32_t rgb) {
        size_t i = 0;
        while (i < drawings.size()) {
            scratchVertices_.clear();
            scratchIndices_.clear();
            const glm::vec4 clip = drawings[i].clip;
            const uint32_t texture = drawings[i].texture;
            for (; i < drawings.size() && drawings[i].clip == clip && drawings[i].texture == texture; ++i) {
                const OutlineDrawing& d = drawings[i];
                // Indices are 16-bit, so a batch is cut before it outgrows them; the outer loop
                // then goes on from the same drawing with empty buffers.
                if (scratchVertices_.size() + d.vertexCount > 65535) break;
                uint32_t base = uint32_t(scratchVertices_.size());
                for (uint32_t v = 0; v < d.vertexCount; ++v) {
                    RenderVertex rv = vertices[d.firstVertex + v];
                    rv.color = Recolour(rv.color, rgb, cutoff);
                    scratchVertices_.push_back(rv);
                }
                for (uint32_t k = 0; k < d.indexCount; ++k)
                    scratchIndices_.push_back(uint16_t(base + indices[d.firstIndex + k]));
            }
            // Clip boxes are in frame pixels: from 1920 to 480 wide, x 400 and width 200 become
            // 100 and 50. A negative width means no clip and is kept.
            glm::vec4 smallClip = clip.z >= 0.0f ? glm::vec4(clip.x * toSmall.x, clip.y * toSmall.y, clip.z * toSmall.x,
                                                             clip.w * toSmall.y)
                                                 : clip;
            if (!scratchIndices_.empty())
                gl.Draw(scratchVertices_.data(), scratchVertices_.size(), scratchIndices_.data(), scratchIndices_.size(),
                        smallClip, small, texture);
            else if (i < drawings.size() && drawings[i].vertexCount > 65535)
                ++i;  // too big for one draw; the renderer drops those too
        }
    };
    // Only the silhouette's box, grown by the blur's reach, is blurred and laid over the frame.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const OutlineDrawing& d : group.marked)
        for (uint32_t v = 0; v < d.vertexCount; ++v) {
            const RenderVertex& rv = vertices[d.firstVertex + v];
            lo = glm::min(lo, glm::vec2(rv.x, rv.y));
            hi = glm::max(hi, glm::vec2(rv.x, rv.y));
        }
    const float step = std::max(0.0f, style.blurSize) * (float(fb.y) / 1080.0f) / float(offset);
    // At 1080 lines with offset 4, a blurSize of 1 gives a step of 0.25 small texels and a reach
    // of 4. Too small a reach would cut the rim off at a straight edge.
    const float reach = 8.0f * step + 2.0f;  // two blurs of four steps, and a texel of filtering
    const glm::ivec2 boxLo = glm::clamp(glm::ivec2(glm::floor((lo * 0.5f + 0.5f) * glm::vec2(small) - reach)),
                                        glm::ivec2(0), small);
    const glm::ivec2 boxHi = glm::clamp(glm::ivec2(glm::ceil((hi * 0.5f + 0.5f) * glm::vec2(small) + reach)),
                                        glm::ivec2(0), small);
    if (boxHi.x <= boxLo.x || boxHi.y <= boxLo.y) {
        // All of it off screen: the rest of the frame draws where it did,
        // not into the small target.
        const glm::ivec2 surface = gl.surface().x > 0 ? gl.surface() : fb, origin = gl.origin();
        glBindFramebuffer(GL_FRAMEBUFFER, gl.target());
        glViewport(origin.x, surface.y - origin.y - fb.y, fb.x, fb.y);
        return;
    }
    auto scissorSmall = [&] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(boxLo.x, boxLo.y, boxHi.x - boxLo.x, boxHi.y - boxLo.y);
    };

    // The small target has no bars around it.
    const glm::ivec2 surface = gl.surface().x > 0 ? gl.surface() : fb, origin = gl.origin();
    gl.Place(small, glm::ivec2(0));
    drawAll(group.marked, 0x000000FFu);
    // Occluders write green alone, so the red silhouette under them survives. The mask is opened
    // again before the clears below, since glClear obeys it.
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    drawAll(group.occluders, 0x0000FF00u);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Place(surface, origin);

    // Blur across, then down; the targets start clear so nothing of an
    // earlier frame is read past the box.
    glDisable(GL_SCISSOR_TEST);
    for (int i = 1; i < 3; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    scissorSmall();
    // The blur writes its result as alpha too, so with blending on it would be weakened by its own
    // value.
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(blurProgram_);
    glUniform1i(glGetUniformLocation(blurProgram_, "u_tex"), 0);
    GLint stepAt = glGetUniformLocation(blurProgram_, "u_step");
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[1]);
    glBindTexture(GL_TEXTURE_2D, textures_[0]);
    glUniform2f(stepAt, step / float(small.x), 0.0f);
    Quad(blurProgram_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[2]);
    glBindTexture(GL_TEXTURE_2D, textures_[1]);
    glUniform2f(stepAt, 0.0f, step / float(small.y));
    Quad(blurProgram_);

    // The rim over the frame, where the frame sits in the surface.
    glBindFramebuffer(GL_FRAMEBUFFER, gl.target());
    // origin counts from the top of the surface and GL from the bottom. A frame 1080 high with
    // origin.y 100 in a surface 1200 high starts at 1200 - 100 - 1080 = 20.
    const glm::ivec2 at(origin.x, surface.y - origin.y - fb.y);
    glViewport(at.x, at.y, fb.x, fb.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(at.x + boxLo.x * offset, at.y + boxLo.y * offset, (boxHi.x - boxLo.x) * offset,
              (boxHi.y - boxLo.y) * offset);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque frame stays opaque: a rim of alpha a leaves a +
    // 1 * (1 - a) = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(compositeProgram_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures_[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures_[2]);
    glUniform1i(glGetUniformLocation(compositeProgram_, "u_blur"), 0);
    glUniform1i(glGetUniformLocation(compositeProgram_, "u_shape"), 1);
    glUniform4f(glGetUniformLocation(compositeProgram_, "u_color"), style.color.r, style.color.g, style.color.b,
                style.color.a);
    glUniform1f(glGetUniformLocation(compositeProgram_, "u_occluded"), std::clamp(style.occludedOpacity, 0.0f, 1.0f));
    Quad(compositeProgram_);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace tb
