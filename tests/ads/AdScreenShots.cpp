// Opens a window, shows the simulated network's interstitial, a rewarded
// video and a banner strip through the UI toolkit, saves one screenshot of
// each and checks a few pixels. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" ads_screen_shots --out DIR
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ads/AdScreen.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "tests/support/PixelCheck.h"

using namespace tb;

namespace {

// Shared by all three shots; main turns its failure count into the exit code.
test::PixelChecks gChecks(0.08f);

using test::Shot;

// Draws one frame by hand, backdrop first and UI over it, then fills shot for the pixel probes.
// False means the file could not be written or read back.
bool Save(Window& window, const std::string& path, Shot* shot) {
    Renderer& r = Renderer::Get();
    glm::ivec2 fb = window.framebufferSize();
    r.BeginFrame(fb, Color::Hex("#D8F1FF"));
    // A stand-in for the game under the ad: sky and ground.
    r.Rect(Draw::Screen(SortingLayer::Background), {fb.x / 2.0f, fb.y / 2.0f}, {float(fb.x), float(fb.y)},
           Fill::Linear(Color::Hex("#D8F1FF"), Color::Hex("#6EC3EE"), -90));
    // Centred at 0.8 of the height and 0.4 high, so it covers the lowest 40 percent: on 960
    // pixels, from 576 to 960.
    r.Rect(Draw::Screen(SortingLayer::Background, 1), {fb.x / 2.0f, fb.y * 0.8f}, {float(fb.x), fb.y * 0.4f},
           Color::Hex("#6BAA4A"));
    UiSystem::Get().Render(r);
    r.EndFrame();
    std::string error;
    // Taken before SwapBuffers, since the back buffer's content is undefined after a swap.
    if (!r.SaveScreenshot(path, &error)) {
        std::fprintf(stderr, "ad screen shots: %s\n", error.c_str());
        return false;
    }
    window.SwapBuffers();
    // Loaded from the saved file, so the probes test exactly the image that was written.
    if (!Shot::Load(path, shot)) return false;
    std::printf("saved %s (%dx%d)\n", path.c_str(), shot->w, shot->h);
    return true;
}

void Run(double seconds) {
    // Rounded and not cut off, because the division may land just under a whole number and would
    // lose a frame.
    int frames = int(std::lround(seconds / Engine::kHeadlessStep));
    for (int i = 0; i < frames; ++i) Engine::Get().Tick();
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = ".";
    // Stopping one short of argc keeps argv[i + 1] a real argument; a trailing --out without a
    // value is ignored.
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
    // Some probe points are fixed pixels and others derive from W and H. Another size is only
    // noted, and the run goes on.
    if (fb != glm::ivec2(540, 960)) std::printf("note: framebuffer is not 540x960; probes assume it\n");

    AdScreen::SetAutoClose(false);
    AdScreen* screen = AdScreen::Instance();
    const Color maxBackground = Color::Hex("#0B2545"), maxAccent = Color::Hex("#1E9BD7");
    const Color isBackground = Color::Hex("#2B1747"), isAccent = Color::Hex("#E07000");

    bool finished = false, watched = false;
    // The callback writes to locals of main by reference, which is sound because they outlive
    // every ad shown here.
    screen->Present({"AppLovin", SupportedAdTypes::Interstitial, 5.0f, 3.0f, [&](bool w) {
                         finished = true;
                         watched = w;
                     }});
    // 3.5 s lies past the 3 s after which the ad can be closed and short of its full 5 s, so the
    // close below must report it as not watched.
    Run(3.5);
    Shot inter;
    if (!Save(*window, out + "/ad_interstitial.png", &inter)) return 1;
    gChecks.Expect(inter, "interstitial background", {40, 600}, maxBackground);
    gChecks.Expect(inter, "network header", {W / 2, 20}, maxAccent);
    gChecks.Expect(inter, "close button (skippable now)", {30, 165}, colors::White);
    gChecks.Expect(inter, "emblem", {W / 2 - 120, H / 2 - 20}, maxAccent);
    screen->PressClose();
    // No frame runs between the press and this check, so the callback has to come from within
    // PressClose itself.
    if (!finished || watched) {
        std::printf("FAIL closing the interstitial early reported watched=%d finished=%d\n", watched, finished);
        gChecks.Fail();
    }

    // Cleared so that the interstitial's callback cannot satisfy the check on the rewarded video.
    finished = false;
    screen->Present({"IronSource", SupportedAdTypes::Rewarded, 15.0f, 5.0f, [&](bool w) {
                         finished = true;
                         watched = w;
                     }});
    // 2 s is well before the 5 s mark, so the spot where the interstitial had its white button
    // must not be white yet.
    Run(2.0);
    Shot reward;
    if (!Save(*window, out + "/ad_rewarded.png", &reward)) return 1;
    gChecks.Expect(reward, "rewarded background", {40, 600}, isBackground);
    gChecks.Expect(reward, "network header", {W / 2, 20}, isAccent);
    gChecks.ExpectNot(reward, "no close button before 5 s", {30, 165}, colors::White);
    screen->DriverAction("watch");
    if (!finished || !watched) {
        std::printf("FAIL watching the rewarded video to the end reported watched=%d\n", watched);
        gChecks.Fail();
    }

    screen->ShowBannerStrip("AppLovin");
    Run(0.2);
    Shot banner;
    if (!Save(*window, out + "/ad_banner.png", &banner)) return 1;
    gChecks.Expect(banner, "banner strip at the bottom", {20, H - 20}, maxAccent);
    // Halfway up the window the backdrop should show; a full-screen ad in the first ad's colours
    // would put its background here.
    gChecks.ExpectNot(banner, "the game above the banner", {20, H / 2}, maxBackground);

    std::printf("%s\n", gChecks.failures() ? "ad screen shots: FAILED" : "ad screen shots: ok");
    // Failed probes do not stop the run, so all of them are printed before the exit code tells the
    // result.
    return gChecks.failures() ? 1 : 0;
}
