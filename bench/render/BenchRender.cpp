// Renders 2,000 shapes and 200 outlined text labels per frame and prints the
// cost per frame: on the CPU only (geometry and batching) and through GL
// (with glFinish, so the driver's work is counted too). Then the same with
// one outline group over 60 of the shapes, spread over the whole screen (the
// dearest case: the effect's box is the frame), to show what the outline
// effect adds to a frame. With --empty it draws nothing and prints what the
// window and the GL cost before the game does anything: the time to open
// the window and start the renderer, the empty frame, and the process's
// peak memory (a software GL's own share of the game's figures).
#include <GLES2/gl2.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

using namespace tb;

namespace {

bool g_empty = false;
int g_outlined = 0;  // the first shapes drawn in outline group 1

void Scene(Renderer& r, int frame) {
    if (g_empty) return;
    const Color palette[] = {Color::Hex("#0072B2"), Color::Hex("#E07000"), Color::Hex("#009E73"),
                             Color::Hex("#CC79A7"), Color::Hex("#FFB000"), Color::Hex("#232838")};
    for (int i = 0; i < 2000; ++i) {
        float x = float((i * 37) % 72) / 10.0f - 3.6f;
        float y = float((i * 53) % 128) / 10.0f - 6.4f + 0.05f * std::sin(frame * 0.1f + i);
        Color c = palette[i % 6].WithAlpha(0.85f);
        Draw d = Draw::World(SortingLayer::Default, i % 4);
        d.outline = i < g_outlined ? 1 : 0;
        switch (i % 6) {
            case 0: r.Rect(d, {x, y}, {0.4f, 0.3f}, c); break;
            case 1: r.RoundedRect(d, {x, y}, {0.5f, 0.35f}, 0.1f, Fill::Linear(c, colors::White, 90)); break;
            case 2: r.Circle(d, {x, y}, 0.2f, c); break;
            case 3: r.Arc(d, {x, y}, 0.1f, 0.22f, 0, 270, c); break;
            case 4: {
                const glm::vec2 tri[3] = {{x - 0.2f, y - 0.15f}, {x + 0.2f, y - 0.15f}, {x, y + 0.2f}};
                r.Polygon(d, tri, c);
                break;
            }
            default: r.Line(d, {x - 0.25f, y}, {x + 0.25f, y + 0.1f}, 0.06f, c); break;
        }
    }
    for (int i = 0; i < 200; ++i) {
        float x = float((i * 29) % 64) / 10.0f - 3.2f, y = float((i * 71) % 120) / 10.0f - 6.0f;
        r.Text(Draw::World(SortingLayer::Effects), std::to_string(100 + i * 7), {x, y},
               {.size = 0.4f, .color = colors::White, .outline = 0.1f, .outlineColor = Color::Hex("#232838")});
    }
}

double Run(Renderer& r, Window* window, glm::ivec2 fb, int frames, RenderStats* stats) {
    Camera cam;
    cam.orthographicSize = 6.4f;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        r.BeginFrame(fb, Color::Hex("#D8F1FF"));
        r.SetCamera(cam);
        Scene(r, f);
        r.EndFrame();
        if (window) {
            glFinish();
            window->SwapBuffers();
            window->PollEvents();
        }
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *stats = r.stats();
    return ms / frames;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 120;
    int samples = 4;  // the window's default
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--empty")
            g_empty = true;  // clear and swap only: the display's own cost
        else if (std::string(argv[i]) == "--samples" && i + 1 < argc)
            samples = std::atoi(argv[++i]);
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    const auto started = std::chrono::steady_clock::now();
    Renderer& r = Renderer::Get();
    RenderStats st;
    r.Init(Renderer::Mode::Capture);
    double cpu = Run(r, nullptr, {540, 960}, frames, &st);
    std::printf("cpu only : %.3f ms/frame (%d commands, %d vertices, %d draw calls)\n", cpu, st.commands, st.vertices,
                st.drawCalls);

    WindowConfig config;
    config.vsync = false;
    config.samples = samples;
    std::string error;
    auto window = Window::Create(config, &error);
    if (!window || !r.Init(Renderer::Mode::GL, &error)) {
        std::printf("gl       : skipped (%s)\n", error.c_str());
        return 0;
    }
    const double openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("gl       : %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    Run(r, window.get(), window->framebufferSize(), 5, &st);  // warm-up
    double gl = Run(r, window.get(), window->framebufferSize(), frames, &st);
    std::printf("gl       : %.3f ms/frame at %dx%d, %d x multisampling (%d commands, %d vertices, %d draw calls)\n", gl,
                window->framebufferSize().x, window->framebufferSize().y, samples, st.commands, st.vertices, st.drawCalls);

    if (g_empty) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("window   : open and renderer started in %.1f ms; peak memory %.1f MB\n", openMs,
                    double(usage.ru_maxrss) / 1024.0);
    }
    if (!g_empty) {
        // Rounds with and without the outline alternate, so a busy machine
        // weighs on both alike; the medians are compared.
        OutlineSettings outline;
        outline.groups = {OutlineGroupStyle{Color::Hex("#FF3DD8"), 6.0f, 0.3f}};
        std::vector<double> plain, outlined;
        RenderStats withStats;
        for (int round = 0; round < 7; ++round) {
            g_outlined = 0;
            r.SetOutline({});
            plain.push_back(Run(r, window.get(), window->framebufferSize(), std::max(1, frames / 7), &st));
            g_outlined = 60;
            r.SetOutline(outline);
            outlined.push_back(Run(r, window.get(), window->framebufferSize(), std::max(1, frames / 7), &withStats));
        }
        std::sort(plain.begin(), plain.end());
        std::sort(outlined.begin(), outlined.end());
        std::printf("outline  : %.3f ms/frame with one group of %d drawings (%d pass) against %.3f without: +%.3f ms\n",
                    outlined[3], withStats.outlined, withStats.outlinePasses, plain[3], outlined[3] - plain[3]);
    }
    r.Shutdown();
    return 0;
}
