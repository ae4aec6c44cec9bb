#include "engine/render/GLBackend.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/render/BakedFont.h"

namespace tb {
namespace {

const char* kVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute vec2 a_edge;
varying vec2 v_uv;
varying vec4 v_color;
varying vec2 v_edge;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_edge = a_edge;
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

// The atlas holds a distance field; shapes sample its solid corner. Images
// (a negative edge) show their own colours.
const char* kFragment = R"(
precision mediump float;
uniform sampler2D u_atlas;
varying vec2 v_uv;
varying vec4 v_color;
varying vec2 v_edge;
void main() {
    if (v_edge.x < 0.0) {
        gl_FragColor = texture2D(u_atlas, v_uv) * v_color;
        return;
    }
    float d = texture2D(u_atlas, v_uv).a;
    float a = smoothstep(v_edge.x - v_edge.y, v_edge.x + v_edge.y, d);
    gl_FragColor = vec4(v_color.rgb, v_color.a * a);
}
)";

unsigned Compile(GLenum type, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::unique_ptr<GLBackend> GLBackend::Create(const BakedFont& font, std::string* error) {
    if (!glGetString(GL_VERSION)) {
        if (error) *error = "no current GL context";
        return nullptr;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, error);
    if (!vs) return nullptr;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    std::unique_ptr<GLBackend> b(new GLBackend());
    b->program_ = glCreateProgram();
    glAttachShader(b->program_, vs);
    glAttachShader(b->program_, fs);
    glLinkProgram(b->program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(b->program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) *error = "shader program does not link";
        return nullptr;
    }
    b->aPos_ = glGetAttribLocation(b->program_, "a_pos");
    b->aUv_ = glGetAttribLocation(b->program_, "a_uv");
    b->aColor_ = glGetAttribLocation(b->program_, "a_color");
    b->aEdge_ = glGetAttribLocation(b->program_, "a_edge");
    // The atlas sampler never changes: set once, not looked up per draw.
    glUseProgram(b->program_);
    glUniform1i(glGetUniformLocation(b->program_, "u_atlas"), 0);

    glGenTextures(1, &b->texture_);
    glBindTexture(GL_TEXTURE_2D, b->texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, font.width, font.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, font.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenBuffers(1, &b->vbo_);
    glGenBuffers(1, &b->ibo_);
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "GL setup failed";
        return nullptr;
    }
    return b;
}

GLBackend::~GLBackend() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (texture_) glDeleteTextures(1, &texture_);
    for (auto& [id, tex] : images_) glDeleteTextures(1, &tex);
    if (program_) glDeleteProgram(program_);
}

void GLBackend::Clear(glm::ivec2 fb, Color c) {
    if (surface_.x <= 0 || surface_.y <= 0) surface_ = fb;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const bool bars = surface_ != fb || origin_ != glm::ivec2(0);
    if (bars) {
        glViewport(0, 0, surface_.x, surface_.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(origin_.x, surface_.y - origin_.y - fb.y, fb.x, fb.y);
    }
    glViewport(origin_.x, surface_.y - origin_.y - fb.y, fb.x, fb.y);
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void GLBackend::Draw(const RenderVertex* v, size_t nv, const uint16_t* idx, size_t ni, glm::vec4 clip,
                     glm::ivec2 fb, uint32_t texture) {
    if (clip.z >= 0.0f) {
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom.
        int x = int(std::floor(clip.x)), w = std::max(0, int(std::ceil(clip.x + clip.z)) - x);
        int top = int(std::floor(clip.y)), h = std::max(0, int(std::ceil(clip.y + clip.w)) - top);
        glScissor(origin_.x + x, surface_.y - origin_.y - top - h, w, h);
    } else if (surface_ != fb || origin_ != glm::ivec2(0)) {
        // Nothing spills onto the bars.
        glEnable(GL_SCISSOR_TEST);
        glScissor(origin_.x, surface_.y - origin_.y - fb.y, fb.x, fb.y);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    auto image = texture ? images_.find(texture) : images_.end();
    glBindTexture(GL_TEXTURE_2D, image != images_.end() ? image->second : texture_);
    glEnable(GL_BLEND);
    // Keeps destination alpha at 1 so the page behind a browser canvas never shows through.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nv * sizeof(RenderVertex)), v, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ni * sizeof(uint16_t)), idx, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(RenderVertex);
    auto attrib = [&](int loc, int n, GLenum type, GLboolean norm, size_t offset) {
        if (loc < 0) return;
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), n, type, norm, stride, reinterpret_cast<const void*>(offset));
    };
    attrib(aPos_, 2, GL_FLOAT, GL_FALSE, offsetof(RenderVertex, x));
    attrib(aUv_, 2, GL_FLOAT, GL_FALSE, offsetof(RenderVertex, u));
    attrib(aColor_, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(RenderVertex, color));
    attrib(aEdge_, 2, GL_FLOAT, GL_FALSE, offsetof(RenderVertex, edge));
    glDrawElements(GL_TRIANGLES, GLsizei(ni), GL_UNSIGNED_SHORT, nullptr);
}

void GLBackend::Finish() { glFinish(); }

bool GLBackend::UploadTexture(uint32_t id, int width, int height, const unsigned char* rgba) {
    auto it = images_.find(id);
    GLuint tex = 0;
    if (it == images_.end()) {
        glGenTextures(1, &tex);
        images_[id] = tex;
    } else {
        tex = it->second;
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Any size: WebGL 1 only allows clamping and no mipmaps for sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return glGetError() == GL_NO_ERROR;
}

void GLBackend::DeleteTexture(uint32_t id) {
    auto it = images_.find(id);
    if (it == images_.end()) return;
    glDeleteTextures(1, &it->second);
    images_.erase(it);
}

std::vector<unsigned char> GLBackend::ReadPixels(glm::ivec2 size) {
    std::vector<unsigned char> buf(size_t(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    std::vector<unsigned char> out(buf.size());
    const size_t row = size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
        std::copy_n(&buf[size_t(size.y - 1 - y) * row], row, &out[size_t(y) * row]);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

}  // namespace tb
