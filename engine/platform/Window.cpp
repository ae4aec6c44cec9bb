#include "engine/platform/Window.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"
#include "engine/platform/Input.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#include <emscripten/html5.h>
#endif

namespace tb {
namespace {

int g_windows = 0;

Window* owner(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

void onError(int code, const char* text) { log::Warning("GLFW error " + std::to_string(code) + ": " + text); }

void onMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    Input::FeedPointer(action == GLFW_PRESS, owner(w)->toFramebuffer(x, y));
}

void onCursor(GLFWwindow* w, double x, double y) { Input::FeedPointerMove(owner(w)->toFramebuffer(x, y)); }

void onKey(GLFWwindow*, int key, int, int action, int) {
    if (action != GLFW_RELEASE) return;
    std::string name = KeyName(key);
    if (!name.empty()) Input::FeedKeyUp(name);
}

// A window taller than the screen's work area (a 768-pixel laptop) loses
// its floors and banner below the edge: shrink it, keeping its shape, with
// room left for the title bar.
#ifdef __EMSCRIPTEN__
std::optional<glm::ivec2> canvasPixels();
#endif

glm::ivec2 fitToScreen(glm::ivec2 size) {
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas: a window made at its size needs no new
    // drawing buffer on the first frame.
    return canvasPixels().value_or(size);
#else
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor || size.x <= 0 || size.y <= 0) return size;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    glfwGetMonitorWorkarea(monitor, &ax, &ay, &aw, &ah);
    if (aw <= 0 || ah <= 0) return size;
    if (size.x <= aw && size.y <= ah) return size;
    const double scale = std::min(double(aw) / size.x, double(ah) / size.y) * 0.92;
    return {std::max(1, int(size.x * scale)), std::max(1, int(size.y * scale))};
#endif
}

#ifndef __EMSCRIPTEN__
// Sizes arrive with the window system's events: asking for them instead is a
// round trip to the display server, several times a frame.
void onFramebufferSize(GLFWwindow* w, int width, int height) { owner(w)->handleFramebufferSize({width, height}); }
void onWindowSize(GLFWwindow* w, int width, int height) { owner(w)->handleWindowSize({width, height}); }
#endif

void onIconify(GLFWwindow* w, int iconified) { owner(w)->handlePause(iconified == GLFW_TRUE); }
void onFocusChange(GLFWwindow* w, int focused) { owner(w)->handleFocus(focused == GLFW_TRUE); }

#ifdef __EMSCRIPTEN__
// Canvas pixels per CSS pixel: the page sizes the canvas, the drawing
// buffer follows it (fitCanvas), and touches come in CSS pixels.
glm::vec2 canvasScale(Window* win) {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS || cssW <= 0 || cssH <= 0)
        return {1.0f, 1.0f};
    glm::ivec2 fb = win->framebufferSize();
    return {float(fb.x / cssW), float(fb.y / cssH)};
}

// The drawing buffer matches the canvas's size on the page (up to two
// pixels per CSS pixel), so the picture is neither stretched nor blurred.
// Nothing while the canvas has no size on the page. (web/index.html makes
// the same sum to size the canvas before the game starts.)
std::optional<glm::ivec2> canvasPixels() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS || cssW < 1 || cssH < 1)
        return std::nullopt;
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 2.0);
    const int pw = int(std::lround(cssW * ratio));
    int ph = int(std::lround(cssH * ratio));
    // The browser's GLFW takes a window size equal to the screen's as a
    // request for full screen; a pixel less is not.
    if (pw == EM_ASM_INT({ return screen.width; }) && ph == EM_ASM_INT({ return screen.height; })) --ph;
    return glm::ivec2(pw, ph);
}

void fitCanvas(GLFWwindow* w) {
    const auto pixels = canvasPixels();
    if (!pixels) return;
    int ww = 0, wh = 0;
    glfwGetWindowSize(w, &ww, &wh);
    if (ww == pixels->x && wh == pixels->y) return;
    glfwSetWindowSize(w, pixels->x, pixels->y);
}

// The browser's GLFW does not report touches; the first touch is the pointer.
long g_touchId = -1;
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    Window* win = static_cast<Window*>(user);
    const glm::vec2 scale = canvasScale(win);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        glm::vec2 p = glm::vec2(float(t.targetX), float(t.targetY)) * scale;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && g_touchId < 0) {
            g_touchId = t.identifier;
            Input::FeedPointer(true, p);
        } else if (t.identifier == g_touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                Input::FeedPointerMove(p);
            } else {
                Input::FeedPointer(false, p);
                g_touchId = -1;
            }
        }
    }
    return EM_TRUE;
}
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<Window*>(user)->handlePause(e->hidden != 0);
    return EM_FALSE;
}
#endif

#ifndef __EMSCRIPTEN__
// The game takes keys, never typed text, so the X input method GLFW opens
// needs no compose table: reading the locale's (thousands of lines) took
// about 15 ms of the time before the window showed. Only GLFW's start
// reads the setting; it is put back right after, so a browser the game
// opens keeps the user's own.
constexpr const char* kComposeFile = "XCOMPOSEFILE";
bool g_composeSkipped = false;
std::optional<std::string> g_userCompose;

void restoreComposeTable() {
    if (!g_composeSkipped) return;
    g_composeSkipped = false;
    // Both in place: safe beside a thread reading the environment.
    if (g_userCompose)
        setenv(kComposeFile, g_userCompose->c_str(), 1);
    else
        unsetenv(kComposeFile);
}

// GL_RENDERER of the current context, through GLFW so this needs no GL library.
std::string RendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto get = reinterpret_cast<GetString>(glfwGetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}
#endif

}  // namespace

void Window::PrepareEnvironment() {
#ifndef __EMSCRIPTEN__
    if (g_composeSkipped) return;
    g_composeSkipped = true;
    const char* given = std::getenv(kComposeFile);
    g_userCompose = given ? std::optional<std::string>(given) : std::nullopt;
    setenv(kComposeFile, "/dev/null", 1);
#endif
}

bool Window::IsSoftwareRenderer(const std::string& renderer) {
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}

std::unique_ptr<Window> Window::Create(const WindowConfig& config, std::string* error) {
#ifndef __EMSCRIPTEN__
    if (!GlfwLibrary().Open(error)) {
        restoreComposeTable();
        return nullptr;
    }
#endif
    glfwSetErrorCallback(onError);
#ifndef __EMSCRIPTEN__
    if (g_windows == 0) PrepareEnvironment();
#endif
    const bool started = g_windows > 0 || glfwInit() == GLFW_TRUE;
#ifndef __EMSCRIPTEN__
    restoreComposeTable();
#endif
    if (!started) {
        if (error) *error = "cannot initialise GLFW (no display?)";
        return nullptr;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
    const glm::ivec2 size =
        config.fitScreen ? fitToScreen({config.width, config.height}) : glm::ivec2(config.width, config.height);
#ifdef __EMSCRIPTEN__
    glfwWindowHint(GLFW_SAMPLES, config.samples);
    GLFWwindow* w = glfwCreateWindow(size.x, size.y, config.title.c_str(), nullptr, nullptr);
#else
    // The game draws in painter's order and clips with the scissor: a depth
    // and stencil buffer would only take memory (4 bytes a pixel on a
    // software GL). Without them llvmpipe also takes its 8-bit path for
    // plain draws, which rounds some blends one unit apart from before.
    // (The page makes the browser's context, web/index.html.)
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    // Multisampling is chosen by the GL: a software rasteriser pays for
    // every sample (an empty frame costs about twice as much), so it is only
    // asked of a GPU. The first window stays hidden until that is known.
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* w = glfwCreateWindow(size.x, size.y, config.title.c_str(), nullptr, nullptr);
    if (w && config.samples > 0) {
        glfwMakeContextCurrent(w);
        const std::string renderer = RendererName();
        if (IsSoftwareRenderer(renderer)) {
            log::Info("GL renderer " + renderer + ": multisampling off");
        } else {
            glfwWindowHint(GLFW_SAMPLES, config.samples);
            glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
            if (GLFWwindow* multisampled = glfwCreateWindow(size.x, size.y, config.title.c_str(), nullptr, nullptr)) {
                glfwMakeContextCurrent(nullptr);
                glfwDestroyWindow(w);
                w = multisampled;
            }
        }
    }
    if (w) glfwShowWindow(w);
#endif
    if (!w) {
        if (g_windows == 0) glfwTerminate();
        if (error) *error = "cannot create an OpenGL ES 2 window";
        return nullptr;
    }
    ++g_windows;
    std::unique_ptr<Window> win(new Window());
    win->window_ = w;
    glfwSetWindowUserPointer(w, win.get());
    glfwMakeContextCurrent(w);
    glfwSwapInterval(config.vsync ? 1 : 0);
    glfwSetMouseButtonCallback(w, onMouseButton);
    glfwSetCursorPosCallback(w, onCursor);
    glfwSetKeyCallback(w, onKey);
    glfwSetWindowIconifyCallback(w, onIconify);
    glfwSetWindowFocusCallback(w, onFocusChange);
#ifndef __EMSCRIPTEN__
    int fw = 0, fh = 0, ww = 0, wh = 0;
    glfwGetFramebufferSize(w, &fw, &fh);
    glfwGetWindowSize(w, &ww, &wh);
    win->handleFramebufferSize({fw, fh});
    win->handleWindowSize({ww, wh});
    glfwSetFramebufferSizeCallback(w, onFramebufferSize);
    glfwSetWindowSizeCallback(w, onWindowSize);
#endif
#ifdef __EMSCRIPTEN__
    emscripten_set_touchstart_callback("#canvas", win.get(), EM_TRUE, onTouch);
    emscripten_set_touchmove_callback("#canvas", win.get(), EM_TRUE, onTouch);
    emscripten_set_touchend_callback("#canvas", win.get(), EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback("#canvas", win.get(), EM_TRUE, onTouch);
    emscripten_set_visibilitychange_callback(win.get(), EM_FALSE, onVisibility);
#endif
    return win;
}

Window::~Window() {
    if (!window_) return;
    glfwDestroyWindow(window_);
    if (--g_windows == 0) glfwTerminate();
}

bool Window::shouldClose() const { return glfwWindowShouldClose(window_) == GLFW_TRUE; }
void Window::RequestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
void Window::PollEvents() {
    glfwPollEvents();
#ifdef __EMSCRIPTEN__
    fitCanvas(window_);
#endif
}
void Window::SwapBuffers() { glfwSwapBuffers(window_); }

glm::ivec2 Window::framebufferSize() const {
#ifdef __EMSCRIPTEN__
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return {w, h};
#else
    return framebuffer_;
#endif
}

glm::ivec2 Window::windowSize() const {
#ifdef __EMSCRIPTEN__
    int w = 0, h = 0;
    glfwGetWindowSize(window_, &w, &h);
    return {w, h};
#else
    return size_;
#endif
}

glm::vec2 Window::toFramebuffer(double x, double y) const {
    glm::ivec2 ws = windowSize();
    glm::ivec2 fb = framebufferSize();
    float sx = ws.x > 0 ? float(fb.x) / float(ws.x) : 1.0f;
    float sy = ws.y > 0 ? float(fb.y) / float(ws.y) : 1.0f;
    const glm::vec2 origin(Letterbox(fb).origin);
    return glm::vec2(float(x) * sx, float(y) * sy) - origin;
}

void Window::handlePause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (onPause) onPause(paused);
}

void Window::handleFocus(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (onFocus) onFocus(focused);
}

std::string KeyName(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return std::string(1, char('A' + (key - GLFW_KEY_A)));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return std::string(1, char('0' + (key - GLFW_KEY_0)));
    switch (key) {
        case GLFW_KEY_SPACE: return "Space";
        case GLFW_KEY_ESCAPE: return "Escape";
        case GLFW_KEY_ENTER: return "Enter";
        case GLFW_KEY_BACKSPACE: return "Backspace";
        case GLFW_KEY_TAB: return "Tab";
        case GLFW_KEY_LEFT: return "Left";
        case GLFW_KEY_RIGHT: return "Right";
        case GLFW_KEY_UP: return "Up";
        case GLFW_KEY_DOWN: return "Down";
        default: return {};
    }
}

}  // namespace tb
