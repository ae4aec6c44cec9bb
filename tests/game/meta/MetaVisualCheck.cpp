// Draws the play scene's settings panel (switches on, then off), the rate
// popup, the loading curtain and the loading-ads curtain in a real window, saves screenshots and checks pixels of them. Run
// under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" meta_visual_check --out DIR
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/SaveGame.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "game/meta/MainCamera.h"
#include "game/meta/MetaContent.h"
#include "game/meta/SoundController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionContent.h"
#include "tests/support/PixelCheck.h"

using namespace tb;

namespace {

const Color kSkyTop = Color::Hex("#6EC3EE");
const Color kSkyBottom = Color::Hex("#D8F1FF");
const Color kAmber = Color::Hex("#FFB000");
const Color kGray = Color::Hex("#9AA6BD");
const Color kInk = Color::Hex("#232838");

using test::Shot;

test::PixelChecks g_checks(0.08f);

// The colour seen through the panel's dim backdrop (ink at 70 %) over the sky.
Color Dimmed(Color c) { return Color::Lerp(c, kInk, 0.70f); }

// Draws one frame, saves it to path and reads that file back into out, so the checks see the same
// pixels as the saved screenshot. False means that saving or loading failed, and then out must not
// be used.
bool Render(Window& window, const std::string& path, Shot* out) {
    Renderer& r = Renderer::Get();
    window.PollEvents();
    glm::ivec2 fb = window.framebufferSize();
    // The screen size follows the real framebuffer before anything is drawn, so positions from
    // CanvasToScreen line up with pixels in the screenshot.
    Screen::SetSize(fb);
    r.BeginFrame(fb, kSkyBottom);
    Camera cam;
    if (MainCamera::main) cam = MainCamera::main->camera;
    r.SetCamera(cam);
    const float W = float(fb.x), H = float(fb.y);
    // The sky is painted here from two known colours, which is what makes the expected colours
    // behind see-through panels computable.
    r.Rect(Draw::Screen(SortingLayer::Background), {W / 2, H / 2}, {W, H}, Fill::Linear(kSkyBottom, kSkyTop, -90));
    UiSystem::Get().Render(r);
    r.EndFrame();
    std::string error;
    // The screenshot is taken before the buffers are swapped, because the content of the back
    // buffer is undefined afterwards.
    if (!r.SaveScreenshot(path, &error)) {
        std::fprintf(stderr, "meta visual check: %s\n", error.c_str());
        return false;
    }
    window.SwapBuffers();
    return Shot::Load(path, out);
}

// Screen centre of a node's rectangle.
glm::vec2 CentreOf(GameObject* g) {
    auto* rt = g->GetComponent<RectTransform>();
    glm::vec2 c = rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f);
    return rt->canvas()->CanvasToScreen(c);
}

// A point inside a switch's pill, away from its knob and label.
glm::vec2 PillPoint(GameObject* look, bool on) {
    auto* rt = look->GetComponent<RectTransform>();
    // The point lies 20 % across for on and 80 % across for off, each at 80 % of the height. On a
    // pill of 100 x 50 that is (20, 40) or (80, 40) from its lower corner.
    glm::vec2 local = rt->rectMin() + rt->size() * glm::vec2(on ? 0.2f : 0.8f, 0.8f);
    return rt->canvas()->CanvasToScreen(rt->CanvasPoint(local));
}

}  // namespace

// Sets up window, renderer, stores and content in that order, then walks through the screens,
// taking one screenshot for each state. A failed setup or screenshot ends the run at once, while
// failed pixel checks are counted and decide the exit status at the end.
int main(int argc, char** argv) {
    std::string dir = ".";
    // The bound leaves room for a value, so a trailing --out without one is ignored and the
    // current folder is used. If the option is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0) dir = argv[i + 1];
    std::string error;
    auto window = Window::Create({}, &error);
    if (!window) {
        std::fprintf(stderr, "meta visual check: %s\n", error.c_str());
        return 1;
    }
    Renderer& r = Renderer::Get();
    // The GL renderer needs the window's context, so the window has to exist by now.
    if (!r.Init(Renderer::Mode::GL, &error)) {
        std::fprintf(stderr, "meta visual check: %s\n", error.c_str());
        return 1;
    }
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    Audio::Init(Audio::Mode::Silent);
    RegisterGameContent();  // the play scene holds every module's nodes
    LoadResult load = LoadSceneFile("scenes/Gameplay");
    if (!load.ok()) {
        std::fprintf(stderr, "meta visual check: %s\n", load.error.c_str());
        return 1;
    }
    // The screens on their own: the session stays idle and its menu out of the way.
    if (GameplayController* g = GameplayController::instance.get()) {
        // This has to be set between loading the scene and the first tick, before the controller
        // gets a chance to start a session.
        g->startSession = false;
        if (g->menuPanel) g->menuPanel->SetActive(false);
    }
    Engine::Get().Tick();
    UIController& ui = *UIController::instance;
    ui.loadingScenePanel->SetActive(false);  // the session hides it when a level is ready
    SaveGame::setKey(1250, keySaveGame::Coin);
    SaveGame::setValueNode(keyDataSave::Diamond, 48, true);
    UIController::setCoin();
    UIController::setDiamond();

    Transform* rows = ui.settingPanel->transform().GetChild(0);
    // The key's numeric value is used directly as the child index, so the order of keySaveGame and
    // the order of the rows in the scene have to change together.
    auto row = [rows](keySaveGame k) { return rows->GetChild(int(k)); };
    ui.openPanel(ui.settingPanel.get());
    // The panel gets time to finish opening, because sample points are taken from its current
    // rectangle and would move with it.
    Engine::Get().TickSeconds(0.7);

    Shot on;
    if (!Render(*window, dir + "/settings_on.png", &on)) return 1;
    // Nothing has been saved for these keys in the fresh store, so this also checks that the three
    // settings start switched on.
    for (auto k : {keySaveGame::Sound, keySaveGame::Music, keySaveGame::Vibration}) {
        std::string what = std::string("switch on: ") + std::string(StaticVar::ToText(k));
        g_checks.Expect(on, what.c_str(), PillPoint(row(k)->GetChild(2)->gameObject(), true), kAmber, 0.1f);
    }

    // Flip all three through their buttons, as a player would.
    for (auto k : {keySaveGame::Sound, keySaveGame::Music, keySaveGame::Vibration})
        row(k)->gameObject()->GetComponent<Button>()->Click();
    Engine::Get().TickSeconds(0.5);
    Shot off;
    if (!Render(*window, dir + "/settings_off.png", &off)) return 1;
    // After the flip the look for off, child 1, is the one sampled, and its pill must be gray
    // instead of amber.
    for (auto k : {keySaveGame::Sound, keySaveGame::Music, keySaveGame::Vibration}) {
        std::string what = std::string("switch off: ") + std::string(StaticVar::ToText(k));
        g_checks.Expect(off, what.c_str(), PillPoint(row(k)->GetChild(1)->gameObject(), false), kGray, 0.1f);
    }

    ui.closePanel(ui.settingPanel.get());
    // The closing panel must be gone before the next one opens, or both would appear in the next
    // screenshot.
    Engine::Get().TickSeconds(0.6);
    ui.openPanel(ui.ratePanel.get());
    Engine::Get().TickSeconds(0.7);
    Shot rate;
    if (!Render(*window, dir + "/rate_popup.png", &rate)) return 1;
    Transform* board = ui.ratePanel->transform().GetChild(0);
    Transform* stars = board->Find("Stars");
    for (int i = 0; i < stars->childCount(); ++i) {
        std::string what = "star " + std::to_string(i + 1);
        g_checks.Expect(rate, what.c_str(), CentreOf(stars->GetChild(i)->gameObject()), kAmber, 0.1f);
    }
    glm::vec2 rateButton = CentreOf(board->Find("Rate")->gameObject());
    g_checks.Expect(rate, "rate button", rateButton + glm::vec2(-100, 0), kAmber, 0.1f);
    // The point is 20 pixels below the top of a window 960 high, so the sky there is 1 - 20/960,
    // about 98 %, of the way to its top colour before the backdrop dims it. A different window
    // height needs a different fraction.
    g_checks.Expect(rate, "dim backdrop", {20, 20}, Dimmed(Color::Lerp(kSkyBottom, kSkyTop, 1.0f - 20.0f / 960.0f)), 0.1f);

    // The loading curtain part way, then the ads curtain with a notice over it.
    ui.closePanel(ui.ratePanel.get());
    Engine::Get().TickSeconds(0.6);
    GameObject* curtain = ui.loadingScenePanel.get();
    curtain->SetActive(true);
    Transform* progress = curtain->transform().GetChild(1);
    // The bar is set by hand to 40 %, so the sample at 0.2 of its width falls in the filled part
    // and the one at 0.8 in the empty part.
    progress->GetChild(0)->gameObject()->GetComponent<Image>()->fillAmount = 0.4f;
    progress->GetChild(1)->gameObject()->GetComponent<Text>()->text = "40%";
    Shot loading;
    if (!Render(*window, dir + "/loading_scene.png", &loading)) return 1;
    auto* bar = progress->GetChild(0)->gameObject()->GetComponent<RectTransform>();
    auto barPoint = [bar](float x) {
        return bar->canvas()->CanvasToScreen(bar->CanvasPoint(bar->rectMin() + bar->size() * glm::vec2(x, 0.5f)));
    };
    g_checks.Expect(loading, "loading bar, filled part", barPoint(0.2f), kAmber, 0.1f);
    g_checks.Expect(loading, "loading bar, empty part", barPoint(0.8f), Color::Lerp(Color::Hex("#6BAA4A"), kInk, 0.6f), 0.1f);
    // The loading curtain is taken away again so that it cannot cover the ads curtain in the last
    // screenshot.
    curtain->SetActive(false);
    UIController::setLoadingAdsPanel(true);
    ui.setNoticationText("Not enough coins");
    Engine::Get().TickSeconds(0.6);
    Shot ads;
    if (!Render(*window, dir + "/loading_ads.png", &ads)) return 1;
    // Two layers of ink lie over the sky, first 70 % and then 90 %, which leaves the sky a share
    // of 0.3 x 0.1, or 3 %. Red, for example, goes from 110 to about 58 and then to about 37. With
    // so little sky left, its top colour can stand for any height.
    g_checks.Expect(ads, "notice", CentreOf(ui.noticationTextPanel.get()) + glm::vec2(-200, 0), Color::Lerp(Dimmed(kSkyTop), kInk, 0.9f), 0.12f);

    // Renderer resources are released while the window and its context still exist; the window
    // itself is destroyed when main returns.
    r.Shutdown();
    std::printf("%s: %d check(s) failed; screenshots in %s\n", g_checks.failures() ? "FAILED" : "passed", g_checks.failures(), dir.c_str());
    return g_checks.failures() ? 1 : 0;
}
