// Opens a window, shows the simulated network's interstitial, a rewarded
// video and a banner strip through the UI toolkit, saves one screenshot of
// each and checks a few pixels. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" ads_screen_shots --out DIR
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "ads/AdScreen.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"

using namespace tb;

namespace {

int gFailures = 0;

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    Color At(int x, int y) const {
        const unsigned char* p = &px[(size_t(y) * w + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
};

bool Save(Window& window, const std::string& path, Shot* shot) {
    Renderer& r = Renderer::Get();
    glm::ivec2 fb = window.framebufferSize();
    r.BeginFrame(fb, Color::Hex("#D8F1FF"));
    // A stand-in for the game under the ad: sky and ground.
    r.Rect(Draw::Screen(SortingLayer::Background), {fb.x / 2.0f, fb.y / 2.0f}, {float(fb.x), float(fb.y)},
           Fill::Linear(Color::Hex("#D8F1FF"), Color::Hex("#6EC3EE"), -90));
    r.Rect(Draw::Screen(SortingLayer::Background, 1), {fb.x / 2.0f, fb.y * 0.8f}, {float(fb.x), fb.y * 0.4f},
           Color::Hex("#6BAA4A"));
    UiSystem::Get().Render(r);
    r.EndFrame();
    std::string error;
    if (!r.SaveScreenshot(path, &error)) {
        std::fprintf(stderr, "ad screen shots: %s\n", error.c_str());
        return false;
    }
    window.SwapBuffers();
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &shot->w, &shot->h, &n, 4);
    if (!data) return false;
    shot->px.assign(data, data + size_t(shot->w) * shot->h * 4);
    stbi_image_free(data);
    std::printf("saved %s (%dx%d)\n", path.c_str(), shot->w, shot->h);
    return true;
}

void Expect(const Shot& s, const char* what, glm::vec2 at, Color want, bool equal = true, float tol = 0.08f) {
    Color got = s.At(int(at.x), int(at.y));
    float err = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
    bool ok = equal ? err <= tol : err > tol;
    std::printf("%s %-40s at (%3.0f,%3.0f): got %3d %3d %3d %s %3d %3d %3d\n", ok ? "ok  " : "FAIL", what, at.x, at.y,
                int(got.r * 255), int(got.g * 255), int(got.b * 255), equal ? "want" : "not ", int(want.r * 255),
                int(want.g * 255), int(want.b * 255));
    if (!ok) ++gFailures;
}

void Run(double seconds) {
    int frames = int(std::lround(seconds / Engine::kHeadlessStep));
    for (int i = 0; i < frames; ++i) Engine::Get().Tick();
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = ".";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    std::string error;
    auto window = Window::Create({}, &error);
    if (!window) {
        std::fprintf(stderr, "ad screen shots: %s\n", error.c_str());
        return 1;
    }
    if (!Renderer::Get().Init(Renderer::Mode::GL, &error)) {
        std::fprintf(stderr, "ad screen shots: %s\n", error.c_str());
        return 1;
    }
    window->PollEvents();
    glm::ivec2 fb = window->framebufferSize();
    const float W = float(fb.x), H = float(fb.y);
    if (fb != glm::ivec2(540, 960)) std::printf("note: framebuffer is not 540x960; probes assume it\n");

    AdScreen::SetAutoClose(false);
    AdScreen* screen = AdScreen::Instance();
    const Color maxBackground = Color::Hex("#0B2545"), maxAccent = Color::Hex("#1E9BD7");
    const Color isBackground = Color::Hex("#2B1747"), isAccent = Color::Hex("#E07000");

    bool finished = false, watched = false;
    screen->Present({"AppLovin", SupportedAdTypes::Interstitial, 5.0f, 3.0f, [&](bool w) {
                         finished = true;
                         watched = w;
                     }});
    Run(3.5);
    Shot inter;
    if (!Save(*window, out + "/ad_interstitial.png", &inter)) return 1;
    Expect(inter, "interstitial background", {40, 600}, maxBackground);
    Expect(inter, "network header", {W / 2, 20}, maxAccent);
    Expect(inter, "close button (skippable now)", {30, 165}, colors::White);
    Expect(inter, "emblem", {W / 2 - 120, H / 2 - 20}, maxAccent);
    screen->PressClose();
    if (!finished || watched) {
        std::printf("FAIL closing the interstitial early reported watched=%d finished=%d\n", watched, finished);
        ++gFailures;
    }

    finished = false;
    screen->Present({"IronSource", SupportedAdTypes::Rewarded, 15.0f, 5.0f, [&](bool w) {
                         finished = true;
                         watched = w;
                     }});
    Run(2.0);
    Shot reward;
    if (!Save(*window, out + "/ad_rewarded.png", &reward)) return 1;
    Expect(reward, "rewarded background", {40, 600}, isBackground);
    Expect(reward, "network header", {W / 2, 20}, isAccent);
    Expect(reward, "no close button before 5 s", {30, 165}, colors::White, false);
    screen->DriverAction("watch");
    if (!finished || !watched) {
        std::printf("FAIL watching the rewarded video to the end reported watched=%d\n", watched);
        ++gFailures;
    }

    screen->ShowBannerStrip("AppLovin");
    Run(0.2);
    Shot banner;
    if (!Save(*window, out + "/ad_banner.png", &banner)) return 1;
    Expect(banner, "banner strip at the bottom", {20, H - 20}, maxAccent);
    Expect(banner, "the game above the banner", {20, H / 2}, maxBackground, false);

    std::printf("%s\n", gFailures ? "ad screen shots: FAILED" : "ad screen shots: ok");
    return gFailures ? 1 : 0;
}
