/*
 * Chooses between the normal and the lowered screen layout and shows, hides or moves the scene's
 * objects to match. checkResolution measures the screen and sets isPlusFHD, which
 * usesLoweredLayout combines with the platform and the configuration. setupUIConfig and
 * setFHD_Plus act on that answer, so checkResolution has to run before them. Start does the first
 * layout and Update repeats it when the screen size changes.
 */
#include "game/meta/SetupUIPlatform.h"

#include "app/SaveGame.h"
#include "app/StaticVar.h"
#include "config/LiveConfiguration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/meta/MainCamera.h"

namespace tb {
namespace {

// Objects already in the wanted state are left alone, so laying out again does not switch them a
// second time. Empty references are skipped.
void SetAll(const std::vector<Ref<GameObject>>& list, bool on) {
    for (const auto& g : list)
        if (GameObject* go = g.get(); go && go->activeSelf() != on) go->SetActive(on);
}

// A list too short for index i is accepted and nothing happens.
void SetItem(const std::vector<Ref<GameObject>>& list, std::size_t i, bool on) {
    if (i < list.size())
        if (GameObject* go = list[i].get(); go && go->activeSelf() != on) go->SetActive(on);
}

bool IsIOS() { return StaticVar::GetPlatform() == PlatformType::IOS; }

const ConfigureIntegration* Config() {
    LiveConfiguration* live = LiveConfiguration::Current();
    return live ? live->configureIntegration() : nullptr;
}

bool ConfigReady() {
    LiveConfiguration* live = LiveConfiguration::Current();
    return live && live->isInitConfig();
}

bool DownUIConfigured() {
    const ConfigureIntegration* c = Config();
    return c && c->changeUIConfig.isDownUI_Ios;
}

}  // namespace

// A 1080 x 2340 screen gives 2340 / (1080 / 9) = 19.5. A width of 0 would divide by zero, so it
// counts as 16:9.
float SetupUIPlatform::Aspect(glm::ivec2 s) { return s.x > 0 ? float(s.y) / (float(s.x) / 9.0f) : 16.0f; }

void SetupUIPlatform::Awake() {
    // The first one to wake stays the instance, and OnDestroy clears it only for that one.
    if (!instance) instance = this;
    if (Transform* board = mapPos.get()) {
        // The authored place is kept because setFHD_Plus always sets the board relative to it;
        // adding to the current position would raise the board further at each layout.
        boardHome_ = board->localPosition();
        haveBoardHome_ = true;
    }
}

void SetupUIPlatform::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void SetupUIPlatform::Start() {
    checkResolution();
    // A configuration that is not ready gets a short wait before the layout is applied.
    if (ConfigReady())
        setupUIConfig();
    else
        StartCoroutine(DelayedSetup());
}

Routine SetupUIPlatform::DelayedSetup() {
    co_await WaitSeconds{0.15f};
    setupUIConfig();
}

void SetupUIPlatform::Update() {
    // A new shape (window resized, phone turned, page resized) lays out again.
    if (Screen::size() == laidOutFor_) return;
    checkResolution();
    // Until the first setup only the win panel and isPlusFHD follow a new shape. After it,
    // setFHD_Plus is called here as well, because setupUIConfig calls it only for the lowered
    // layout and the board must also come back down.
    if (configApplied_) {
        setupUIConfig();
        setFHD_Plus();
    }
}

void SetupUIPlatform::checkResolution() {
    laidOutFor_ = Screen::size();
    const float x = Aspect(laidOutFor_);
    const bool tall = x >= 18.0f;
    SetItem(crossAdsWinPanel, 0, !tall);
    SetItem(crossAdsWinPanel, 1, tall);
    // This limit is higher than the one for the win panel: at 18.2 the tall panel shows but the
    // layout stays normal.
    isPlusFHD = IsIOS() && x > 18.4f;
}

bool SetupUIPlatform::usesLoweredLayout() const { return isPlusFHD && IsIOS() && DownUIConfigured(); }

void SetupUIPlatform::setupUIConfig() {
    configApplied_ = true;
    if (usesLoweredLayout()) {
        SetAll(uiListTopPos, false);
        SetAll(uiListDownPos, true);
        setFHD_Plus();
    } else {
        SetAll(uiListTopPos, true);
        SetAll(uiListDownPos, false);
        SetAll(bottomIngameFHD_Plus, false);
    }
}

void SetupUIPlatform::setFHD_Plus() {
    const bool tutorialDone = SaveGame::checkDoneTutorial();
    const bool lowered = usesLoweredLayout();
    if (Transform* board = mapPos.get(); board && haveBoardHome_)
        board->SetLocalPosition(boardHome_ + glm::vec3(0.0f, lowered ? loweredBoardRise : 0.0f, 0.0f));
    // The in-level buttons stay hidden during the tutorial.
    if (lowered) {
        SetAll(buttonIngameFHD, false);
        if (tutorialDone) SetAll(bottomIngameFHD_Plus, true);
    } else {
        SetAll(bottomIngameFHD_Plus, false);
        if (tutorialDone) SetAll(buttonIngameFHD, true);
    }
}

void SetupUIPlatform::DescribeForReport(ReportFields& out) const {
    // Uses the size last laid out, so the report matches what is on screen even if the window has
    // just changed.
    out.Number("aspect", Aspect(laidOutFor_));
    out.Bool("isPlusFHD", isPlusFHD);
    out.Bool("lowered", usesLoweredLayout());
    out.Int("crossAdsPanel", Aspect(laidOutFor_) >= 18.0f ? 1 : 0);
}

}  // namespace tb
