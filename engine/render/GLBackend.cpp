/*
 * Draws batches of 2D triangles through OpenGL and keeps linked programs on disk, so a later run
 * can skip the shader compiler. Create needs a current GL context; it links the two common
 * programs, uploads the font atlas and makes the buffers. In a frame, UploadFrame fills the shared
 * buffers and DrawBatch draws ranges of them, changing only what differs from state_. Code here
 * that changes GL state must update state_ or reset it, or a later batch would skip a call it
 * needs. Positions arrive counted from the top-left and are turned into GL's bottom-up rows.
 */
#include "engine/render/GLBackend.h"

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#include <GLES3/gl3.h>  // program binaries, used when the context is 3.0 or later
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/UserData.h"
#include "engine/render/BakedFont.h"

namespace tb {
namespace {

// Every program takes the same vertex layout at the same attribute slots,
// so switching programs leaves the vertex arrays as they are.
constexpr GLuint kPos = 0, kUv = 1, kColor = 2, kEdge = 3;

// Declares neither a_uv nor a_edge. Link still binds those names, which GL allows for attributes a
// shader lacks, so a_color stays at slot 2 and the vertex layout is shared with the textured
// programs.
const char* kSolidVertex = R"(
attribute vec2 a_pos;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

const char* kSolidFragment = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Shared by the text, image and any-kind programs, so its varyings must match the names and types
// in all three fragment shaders.
const char* kTexturedVertex = R"(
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

// The atlas holds a distance field: the edge sits at v_edge.x, smoothed over
// v_edge.y either side.
const char* kTextFragment = R"(
precision mediump float;
uniform sampler2D u_atlas;
varying vec2 v_uv;
varying vec4 v_color;
varying vec2 v_edge;
void main() {
    float d = texture2D(u_atlas, v_uv).a;
    float a = smoothstep(v_edge.x - v_edge.y, v_edge.x + v_edge.y, d);
    gl_FragColor = vec4(v_color.rgb, v_color.a * a);
}
)";

// u_atlas is whatever texture is bound to unit 0, not necessarily the font atlas. The vertex
// colour multiplies the texture, so white shows it unchanged.
const char* kImageFragment = R"(
precision mediump float;
uniform sampler2D u_atlas;
varying vec2 v_uv;
varying vec4 v_color;
varying vec2 v_edge;
void main() {
    gl_FragColor = texture2D(u_atlas, v_uv) * v_color;
}
)";

// Any drawing: shapes sample the atlas's solid corner, images (a negative
// edge) show their own colours.
const char* kAnyFragment = R"(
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

// Returns 0 on failure with the shader object already deleted, so the caller has nothing to free.
// The log is cut to fit the 1024-byte buffer.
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

// Linked programs kept between runs: a software GL spends milliseconds (and
// megabytes of compiler) on every program at start, a stored binary loads
// at once. A binary this GL refuses (another driver, a damaged file) is
// linked from source again and stored anew.
struct ProgramStore {
    std::filesystem::path dir;  // empty: nothing kept
    // checked is set after the first query, so usable and gl are worked out once;
    // GLBackend::Create resets the whole struct, which makes the next link ask again.
    bool checked = false, usable = false;
    std::string gl;  // vendor, renderer and version: a binary is only good for the same GL
};

ProgramStore& programStore() {
    static ProgramStore store;
    return store;
}

#ifndef __EMSCRIPTEN__
// Answers whether programs can be kept, and fills gl as a side effect. That text goes into the
// file name, so this must run before storedPath.
bool storeUsable() {
    ProgramStore& s = programStore();
    if (s.dir.empty()) return false;
    if (!s.checked) {
        s.checked = true;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        GLint formats = 0;
        // The prefix is ten characters long, so version[10] is the major version digit: "OpenGL ES
        // 3.2" gives '3'. Any other version string leaves formats at 0 and the store unused.
        if (version && std::string_view(version).starts_with("OpenGL ES ") && version[10] >= '3') {
            glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
            // Clears an error the query may have raised, so that a later check does not blame its
            // own calls for it.
            glGetError();
        }
        s.usable = formats > 0;
        for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
            const char* text = reinterpret_cast<const char*>(glGetString(name));
            s.gl += std::string(text ? text : "") + "\n";
        }
    }
    return s.usable;
}

// Named by what makes the program: the GL, both sources and the attribute slots.
std::filesystem::path storedPath(const char* vertex, const char* fragment,
                                 std::initializer_list<const char*> attributes) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto add = [&h](std::string_view part) {
        for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
        // Without a mark between parts, moving text from the end of one part to the start of the
        // next would give the same hash. 0xFF does not occur in UTF-8 text.
        h = (h ^ 0xFFu) * 1099511628211ull;  // ends the part
    };
    // Filled by storeUsable, which both callers run first. A driver update changes this text and
    // so leads to a different file name.
    add(programStore().gl);
    add(vertex);
    add(fragment);
    for (const char* name : attributes) add(name);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
    return programStore().dir / name;
}

// Starts each stored file. The eight characters are followed by the four-byte binary format and
// then the program binary itself.
constexpr std::string_view kStoredMagic = "TBGLPRG1";

// Returns 0 whenever no usable binary is found, which LinkProgram takes as the signal to compile
// from source; no error text is set here.
unsigned loadStored(const char* vertex, const char* fragment, std::initializer_list<const char*> attributes) {
    if (!storeUsable()) return 0;
    const auto bytes = ReadFile(storedPath(vertex, fragment, attributes));
    // 8 + 4 = 12 bytes, so a file of 12 bytes or fewer holds no program and is turned down before
    // the GL sees it.
    const std::size_t head = kStoredMagic.size() + sizeof(std::uint32_t);
    if (!bytes || bytes->size() <= head || !bytes->starts_with(kStoredMagic)) return 0;
    std::uint32_t format = 0;
    // Copied byte by byte because the format sits inside a character buffer, with no promise of
    // alignment for a 32-bit read.
    std::copy_n(bytes->data() + kStoredMagic.size(), sizeof format, reinterpret_cast<char*>(&format));
    GLuint p = glCreateProgram();
    glProgramBinary(p, GLenum(format), bytes->data() + head, GLsizei(bytes->size() - head));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // glGetError comes first in the condition so that it runs even when the link status is bad. It
    // takes the error off the GL; left there, it would make the final check in Create fail
    // although the source link worked.
    if (glGetError() != GL_NO_ERROR || !ok) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Saves a freshly linked program for loadStored. Each failure simply returns or logs, since the
// program in hand works without being stored.
void store(unsigned program, const char* vertex, const char* fragment, std::initializer_list<const char*> attributes) {
    if (!storeUsable()) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> binary(static_cast<std::size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    // The driver reports the bytes it really wrote, and only that many go into the file, not the
    // whole buffer.
    glGetProgramBinary(program, length, &written, &format, binary.data());
    if (glGetError() != GL_NO_ERROR || written <= 0) return;
    std::string bytes(kStoredMagic);
    const std::uint32_t f = format;
    bytes.append(reinterpret_cast<const char*>(&f), sizeof f);
    bytes.append(binary.data(), static_cast<std::size_t>(written));
    // Taking an error code keeps a folder that cannot be made from throwing.
    std::error_code ec;
    std::filesystem::create_directories(programStore().dir, ec);
    const std::filesystem::path path = storedPath(vertex, fragment, attributes);
    RemoveStaleTemporaries(path);
    // A program lost to a power cut is linked again: the GL refuses a
    // damaged binary and the magic catches an empty file.
    if (!WriteFileAtomic(path, bytes, WriteSync::Cache)) {
        // Static, so the warning appears once per process, even if several programs fail to be
        // stored or another backend is created.
        static bool logged = false;
        if (!logged) log::Warning("renderer: cannot keep linked programs in " + programStore().dir.string());
        logged = true;
    }
}
#else
// In a browser build nothing is stored: returning 0 sends LinkProgram to the source path every
// time.
unsigned loadStored(const char*, const char*, std::initializer_list<const char*>) { return 0; }
void store(unsigned, const char*, const char*, std::initializer_list<const char*>) {}
#endif

// Mesa builds the compiler's built-in library (milliseconds, megabytes) on
// the first compile after a release: the start's programs share one build,
// and it is let go once the first frame is drawn.
struct Compiler {
    // Counts the backends that currently hold the compiler. While it is above zero,
    // releaseCompiler does nothing.
    int holds = 0;
    bool used = false;  // a source link since the last release
};

Compiler& compiler() {
    static Compiler c;
    return c;
}

// Called after each source link and when a hold ends; whichever comes last does the release.
// Clearing used avoids releasing again when nothing has been compiled since.
void releaseCompiler() {
    Compiler& c = compiler();
    if (c.holds > 0 || !c.used) return;
    c.used = false;
    glReleaseShaderCompiler();
}

void setSampler(unsigned p) {
    // The sampler never changes: set once, not looked up per draw.
    GLint atlas = glGetUniformLocation(p, "u_atlas");
    // The solid program has no u_atlas, so its location is -1 and it is left alone. For the
    // others, glUniform1i writes to the current program, which is why the program is made current
    // first.
    if (atlas >= 0) {
        glUseProgram(p);
        glUniform1i(atlas, 0);
    }
}

}  // namespace

// Tries the stored binary first, then compiles, links and stores the result. The caller owns the
// returned program.
unsigned LinkProgram(const char* vertex, const char* fragment, std::initializer_list<const char*> attributes,
                     std::string* error) {
    // A stored program already carries its attribute slots, so none of the binding below is needed
    // for it.
    if (unsigned stored = loadStored(vertex, fragment, attributes)) return stored;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    GLuint slot = 0;
    // Slots take effect at the next link, so they must be bound before glLinkProgram. The position
    // in the list is the slot number.
    for (const char* name : attributes) glBindAttribLocation(p, slot++, name);
#ifndef __EMSCRIPTEN__
    // Also has to precede the link: it asks the driver to keep a binary that store can fetch
    // afterwards.
    if (storeUsable()) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(p);
    // Still attached, the shaders are only marked for deletion here and go away together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) *error = "shader program does not link";
        glDeleteProgram(p);
        return 0;
    }
    store(p, vertex, fragment, attributes);
    // The compiler's built-in library (megabytes on Mesa) is not needed
    // again once the programs are kept: let it go until the next source link.
    compiler().used = true;
    releaseCompiler();
    return p;
}

namespace {

// Adds this renderer's fixed attribute list and sampler setting to LinkProgram. The order of the
// names must follow the slot constants, as the assertion says.
unsigned Link(const char* vertex, const char* fragment, std::string* error) {
    static_assert(kPos == 0 && kUv == 1 && kColor == 2 && kEdge == 3, "bound in slot order");
    const unsigned p = LinkProgram(vertex, fragment, {"a_pos", "a_uv", "a_color", "a_edge"}, error);
    if (p) setSampler(p);
    return p;
}

// Alpha has its own factors: drawing 0.25 over a destination of 1 gives 0.25 + 1 * 0.75 = 1, while
// colours blend as usual by source alpha.
void SetBlend(bool on) {
    if (!on) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Keeps destination alpha at 1 so the page behind a browser canvas never shows through.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// Returns null with error set on failure. An early return destroys b, whose destructor frees what
// was made so far and gives up the compiler hold.
std::unique_ptr<GLBackend> GLBackend::Create(const BakedFont& font, std::string* error,
                                             std::filesystem::path programDir) {
    if (!glGetString(GL_VERSION)) {
        if (error) *error = "no current GL context";
        return nullptr;
    }
    // Must come before the first link: it drops the answers gathered for an earlier context and
    // folder.
    programStore() = {};
    programStore().dir = std::move(programDir);
    std::unique_ptr<GLBackend> b(new GLBackend());
    // Flat shapes and text are in nearly every frame; the others are linked
    // when first needed, which keeps them out of the start.
    b->holdCompiler(true);
    if (!b->ProgramFor(kSolid, error) || !b->ProgramFor(kText, error)) return nullptr;

    glGenTextures(1, &b->texture_);
    glBindTexture(GL_TEXTURE_2D, b->texture_);
    // Atlas rows are one byte per pixel and tightly packed. With the default alignment of 4, a
    // width of 510 would be read as if each row took 512 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A single-channel alpha texture, which is why the text shaders read the distance from .a.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, font.width, font.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, font.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenBuffers(1, &b->frameVbo_);
    glGenBuffers(1, &b->frameIbo_);
    glGenBuffers(1, &b->scratchVbo_);
    glGenBuffers(1, &b->scratchIbo_);
    // GL holds an error until it is read, so one check here covers all the setup calls above.
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "GL setup failed";
        return nullptr;
    }
    return b;
}

// The early return keeps the shared count balanced: the destructor can let go again after
// UploadFrame already has, without subtracting twice.
void GLBackend::holdCompiler(bool hold) {
    if (hold == holdingCompiler_) return;
    holdingCompiler_ = hold;
    compiler().holds += hold ? 1 : -1;
    if (!hold) releaseCompiler();
}

// The GL context has to be current here, because the objects are deleted through it.
GLBackend::~GLBackend() {
    holdCompiler(false);
    for (unsigned buffer : {frameVbo_, frameIbo_, scratchVbo_, scratchIbo_})
        if (buffer) glDeleteBuffers(1, &buffer);
    if (texture_) glDeleteTextures(1, &texture_);
    if (offscreen_) glDeleteFramebuffers(1, &offscreen_);
    // This also frees the offscreen texture, which is stored in images_ under its own id; deleting
    // offscreenTexture_ as well would free it twice.
    for (auto& [id, tex] : images_) glDeleteTextures(1, &tex);
    for (unsigned p : programs_)
        if (p) glDeleteProgram(p);
}

// Leaves the scissor test off and recorded as known, so a following batch without a clip needs no
// scissor call when there are no bars.
void GLBackend::Clear(glm::ivec2 fb, Color c) {
    ForgetState();
    // Without a call to Place, the surface is taken to be exactly the frame.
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
        // glClear ignores the viewport but obeys the scissor box, so the box keeps the frame
        // colour off the bars. Rows count from the bottom: a surface 1000 high, origin 10 and
        // frame 960 give 1000 - 10 - 960 = 30.
        glScissor(origin_.x, surface_.y - origin_.y - fb.y, fb.x, fb.y);
    }
    glViewport(origin_.x, surface_.y - origin_.y - fb.y, fb.x, fb.y);
    // The colour's own alpha is ignored; the blend factors in SetBlend rely on the destination
    // starting at 1.
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    state_.scissor = false;
    state_.scissorKnown = true;
}

namespace {
// The lowered frame's colours sit among the images, under an id CreateTexture never hands out.
constexpr uint32_t kOffscreenImage = 0xFFFFFFFFu;
}  // namespace

// Storage is made again only when the size changes; otherwise the existing target is just bound.
// After one failure it stays refused for this backend's lifetime.
bool GLBackend::BeginOffscreen(glm::ivec2 size) {
    if (offscreenFailed_) return false;
    if (size != offscreenSize_) {
        if (!offscreen_) glGenFramebuffers(1, &offscreen_);
        auto [it, fresh] = images_.try_emplace(kOffscreenImage, 0u);
        if (fresh) glGenTextures(1, &it->second);
        offscreenTexture_ = it->second;
        glBindTexture(GL_TEXTURE_2D, offscreenTexture_);
        // Records the bind made above, so a batch does not assume its earlier texture is still in
        // place.
        state_.texture = offscreenTexture_;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenTexture_, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Back to the window's framebuffer, so the caller can draw the frame there at full
            // size.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            offscreenFailed_ = true;
            log::Error("renderer: no target for a lowered render resolution; drawing at full size");
            return false;
        }
        // Recorded only after the completeness check, so an unfinished target is not mistaken for
        // a ready one.
        offscreenSize_ = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen_);
    target_ = offscreen_;
    return true;
}

// The window must be bound before the copy, since the target's texture cannot be read while it is
// also being drawn to.
void GLBackend::PresentOffscreen(glm::ivec2 fb) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target_ = 0;
    ForgetState();
    if (surface_.x <= 0 || surface_.y <= 0) surface_ = fb;
    glDisable(GL_SCISSOR_TEST);
    // Only the bars need clearing: the copy covers the whole frame.
    if (surface_ != fb || origin_ != glm::ivec2(0)) {
        glViewport(0, 0, surface_.x, surface_.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(origin_.x, surface_.y - origin_.y - fb.y, fb.x, fb.y);
    // The target's first row is its bottom, as the frame's.
    const uint32_t white = 0xFFFFFFFFu;
    // Corners at -1 and 1 fill the viewport set above. The edge of -1 takes the image branch of
    // kAnyFragment, and white leaves the target's colours unchanged.
    const RenderVertex quad[4] = {{-1, -1, 0, 0, white, -1, 0},
                                  {1, -1, 1, 0, white, -1, 0},
                                  {-1, 1, 0, 1, white, -1, 0},
                                  {1, 1, 1, 1, white, -1, 0}};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    // An opaque copy: blending it over the cleared frame would only cost time.
    Draw(quad, 4, idx, 6, glm::vec4(0.0f, 0.0f, -1.0f, -1.0f), fb, kOffscreenImage, false);
}

void GLBackend::Scissor(glm::vec4 clip, glm::ivec2 fb) {
    // The frame may sit in a larger surface (bars around it): boxes are
    // placed in the surface, and nothing spills onto the bars.
    const int surfaceHeight = surface_.y > 0 ? surface_.y : fb.y;
    const bool bars = (surface_.x > 0 && surface_ != fb) || origin_ != glm::ivec2(0);
    // Starts as the whole frame, which is the box used when there are bars but no clip.
    int box[4] = {origin_.x, surfaceHeight - origin_.y - fb.y, fb.x, fb.y};
    if (clip.z >= 0.0f) {
        // GL counts rows from the bottom.
        int x = int(std::floor(clip.x)), w = std::max(0, int(std::ceil(clip.x + clip.z)) - x);
        // Rounded outwards so partly covered rows stay visible: y 10.5 with height 20 gives top 10
        // and h = 31 - 10 = 21. In a 960-pixel surface with origin 0, the GL box then starts at
        // row 960 - 10 - 21 = 929.
        int top = int(std::floor(clip.y)), h = std::max(0, int(std::ceil(clip.y + clip.w)) - top);
        box[0] = origin_.x + x;
        box[1] = surfaceHeight - origin_.y - top - h;
        box[2] = w;
        box[3] = h;
    } else if (!bars) {
        // Without a clip or bars no box is needed, and when the test is known to be off the GL
        // call is skipped too.
        if (state_.scissorKnown && !state_.scissor) return;
        glDisable(GL_SCISSOR_TEST);
        state_.scissor = false;
        state_.scissorKnown = true;
        return;
    }
    // The test and the box are compared separately, so two batches with different clips cost one
    // glScissor and no enable.
    if (!state_.scissorKnown || !state_.scissor) glEnable(GL_SCISSOR_TEST);
    if (!state_.scissorKnown || !state_.scissor || !std::equal(box, box + 4, state_.scissorBox))
        glScissor(box[0], box[1], box[2], box[3]);
    std::copy(box, box + 4, state_.scissorBox);
    state_.scissor = true;
    state_.scissorKnown = true;
}

// The pointers start at the batch's first vertex, which lets its 16-bit indices count from 0
// wherever it lies in the buffer. They refer to the array buffer bound at the time, so the caller
// binds that first.
void GLBackend::Attributes(size_t firstVertex) {
    const GLsizei stride = sizeof(RenderVertex);
    const size_t base = firstVertex * sizeof(RenderVertex);
    auto attrib = [&](GLuint loc, int n, GLenum type, GLboolean norm, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, type, norm, stride, reinterpret_cast<const void*>(base + offset));
    };
    attrib(kPos, 2, GL_FLOAT, GL_FALSE, offsetof(RenderVertex, x));
    attrib(kUv, 2, GL_FLOAT, GL_FALSE, offsetof(RenderVertex, u));
    // Four bytes, normalised, so 255 reaches the shader as 1.0.
    attrib(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(RenderVertex, color));
    attrib(kEdge, 2, GL_FLOAT, GL_FALSE, offsetof(RenderVertex, edge));
}

unsigned GLBackend::ProgramFor(int program, std::string* error) {
    // A failed link is remembered as well, so a broken program is not compiled again for each
    // batch.
    if (programs_[program] || linkFailed_[program]) return programs_[program];
    // Rows follow the order of the Program enum, which indexes this table.
    static const char* const sources[kPrograms][2] = {{kSolidVertex, kSolidFragment},
                                                      {kTexturedVertex, kTextFragment},
                                                      {kTexturedVertex, kImageFragment},
                                                      {kTexturedVertex, kAnyFragment}};
    std::string why;
    programs_[program] = Link(sources[program][0], sources[program][1], &why);
    if (!programs_[program]) {
        linkFailed_[program] = true;
        if (error) *error = why;
        static bool logged = false;
        if (!logged && !error) log::Error("renderer: " + why);
        logged = true;
    }
    state_.program = -1;  // linking made it current
    return programs_[program];
}

// Both id 0 and an id without a texture fall back to the atlas.
unsigned GLBackend::TextureFor(uint32_t id) const {
    auto image = id ? images_.find(id) : images_.end();
    return image != images_.end() ? image->second : texture_;
}

// Replaces the contents of both buffers, so batches from an earlier upload can no longer be drawn.
void GLBackend::UploadFrame(const RenderVertex* v, size_t nv, const uint16_t* idx, size_t ni) {
    // The first frame is drawn by now: its release does not delay it.
    if (holdingCompiler_ && ++framesUploaded_ > 1) holdCompiler(false);
    glBindBuffer(GL_ARRAY_BUFFER, frameVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nv * sizeof(RenderVertex)), v, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, frameIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ni * sizeof(uint16_t)), idx, GL_STREAM_DRAW);
    state_.arrayBuffer = frameVbo_;
    // No batch starts at SIZE_MAX, so the next one is sure to set its vertex pointers again.
    state_.firstVertex = SIZE_MAX;
}

// Needs the data from UploadFrame. A batch whose program does not link is skipped, and the rest of
// the frame still draws.
void GLBackend::DrawBatch(const Batch& b, glm::ivec2 fb) {
    if (b.indexCount == 0) return;
    Scissor(b.clip, fb);
    const int program = b.shading == Shading::Solid ? kSolid : b.shading == Shading::Text ? kText : kImage;
    if (state_.program != program) {
        const unsigned p = ProgramFor(program);
        if (!p) return;
        glUseProgram(p);
        state_.program = program;
    }
    // The cached value is -1 when unknown, which equals neither 0 nor 1 and so forces the first
    // call.
    if (state_.blend != int(b.blend)) {
        SetBlend(b.blend);
        state_.blend = int(b.blend);
    }
    // Solid batches read no texture, so the current binding is left for the next batch that does.
    if (b.shading != Shading::Solid) {
        const unsigned tex = b.shading == Shading::Image ? TextureFor(b.texture) : texture_;
        if (state_.texture != tex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex);
            state_.texture = tex;
        }
    }
    // arrayBuffer stands for both frame buffers: vertices and indices are always bound as a pair
    // here.
    if (state_.arrayBuffer != frameVbo_) {
        glBindBuffer(GL_ARRAY_BUFFER, frameVbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, frameIbo_);
        state_.arrayBuffer = frameVbo_;
        state_.firstVertex = SIZE_MAX;
    }
    if (state_.firstVertex != b.firstVertex) {
        Attributes(b.firstVertex);
        state_.firstVertex = b.firstVertex;
    }
    // The last argument is a byte offset into the bound index buffer: firstIndex 6 means byte 12.
    glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(b.firstIndex * sizeof(uint16_t)));
}

// Uses its own scratch buffers and sets everything without consulting the cache, so it can come
// between batches of a frame.
void GLBackend::Draw(const RenderVertex* v, size_t nv, const uint16_t* idx, size_t ni, glm::vec4 clip,
                     glm::ivec2 fb, uint32_t texture, bool blend) {
    const unsigned program = ProgramFor(kAny);
    if (!program) return;
    // Makes Scissor issue its calls even if the cached box looks the same.
    state_.scissorKnown = false;
    Scissor(clip, fb);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(texture));
    SetBlend(blend);
    glBindBuffer(GL_ARRAY_BUFFER, scratchVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nv * sizeof(RenderVertex)), v, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scratchIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ni * sizeof(uint16_t)), idx, GL_STREAM_DRAW);
    Attributes(0);
    glDrawElements(GL_TRIANGLES, GLsizei(ni), GL_UNSIGNED_SHORT, nullptr);
    // The buffers, pointers, program and texture are no longer those of the frame, so the next
    // batch has to set them again.
    ForgetState();
}

void GLBackend::Finish() { glFinish(); }

// A known id keeps its GL texture and gets new storage, so its size may change. When the result is
// false the id remains in images_ and DeleteTexture can still free it.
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
    state_.texture = tex;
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
    // GL may hand out the same texture number again; a stale entry would make a new texture look
    // already bound.
    if (state_.texture == it->second) state_.texture = 0;
    glDeleteTextures(1, &it->second);
    images_.erase(it);
}

// Reads from the framebuffer that is currently bound, waiting for its drawing to finish.
std::vector<unsigned char> GLBackend::ReadPixels(glm::ivec2 size) {
    std::vector<unsigned char> buf(size_t(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    std::vector<unsigned char> out(buf.size());
    const size_t row = size_t(size.x) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: for a 2 by 2 image, output
    // row 0 comes from byte 8 of the 16.
    for (int y = 0; y < size.y; ++y)
        std::copy_n(&buf[size_t(size.y - 1 - y) * row], row, &out[size_t(y) * row]);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

}  // namespace tb
