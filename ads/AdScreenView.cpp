// Drawing of the ad screen and the banner strip with the UI toolkit: a
// full-screen canvas above the game with the network's colours, a title, a
// spinning and pulsing emblem, the countdown, a progress bar, the close
// button once the ad can be skipped, and a strip at the bottom for banners.
// Nodes keep fixed names so scripts and tests read them by path
// ("AdScreen/Overlay/Close").
#include <cmath>
#include <string>

#include "ads/AdScreen.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Ui.h"

namespace tb {

namespace {

struct Look {
    Color background, accent, ink;
    const char* tagline;
};

Look LookOf(const std::string& network) {
    if (network == "IronSource")
        return {Color::Hex("#2B1747"), Color::Hex("#E07000"), Color::Hex("#FFF7E8"), "Play it free today"};
    return {Color::Hex("#0B2545"), Color::Hex("#1E9BD7"), Color::Hex("#FFFFFF"), "The tower fighting hit"};
}

const char* KindText(SupportedAdTypes t) {
    switch (t) {
        case SupportedAdTypes::Rewarded: return "Rewarded video";
        case SupportedAdTypes::AppOpen: return "Sponsored";
        default: return "Advertisement";
    }
}

GameObject* Node(const char* name, Transform* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size,
                 glm::vec2 position = {0, 0}) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->sizeDelta = size;
    rt->anchoredPosition = position;
    return go;
}

Image* AddImage(GameObject* go, Color c, float corner = 0, bool raycast = false) {
    auto* img = go->AddComponent<Image>();
    img->color = c;
    img->cornerRadius = corner;
    img->raycastTarget = raycast;
    return img;
}

Text* AddText(GameObject* go, const std::string& text, float size, Color c, float outline = 0) {
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->outline = outline;
    t->outlineColor = Color::Hex("#232838");
    return t;
}

}  // namespace

struct AdScreen::View {
    GameObject* overlay = nullptr;
    Image* background = nullptr;
    Image* header = nullptr;
    Text* kind = nullptr;
    Text* title = nullptr;
    Text* tagline = nullptr;
    GameObject* visual = nullptr;
    Image* emblem = nullptr;
    Image* emblemCore = nullptr;
    Image* countdownBubble = nullptr;
    Text* countdown = nullptr;
    Image* progress = nullptr;
    Text* hint = nullptr;
    GameObject* close = nullptr;
    GameObject* banner = nullptr;
    Image* bannerImage = nullptr;
    Text* bannerText = nullptr;
};

void AdScreen::BuildView() {
    if (view_) return;
    view_ = new View();
    View& v = *view_;
    GameObject* root = gameObject();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 5000;  // above every game canvas
    root->AddComponent<RectTransform>();
    Transform* rootT = &root->transform();

    // The overlay takes every press so nothing under the ad can be touched.
    v.overlay = Node("Overlay", rootT, {0, 0}, {1, 1}, {0, 0});
    v.background = AddImage(v.overlay, Color::Hex("#0B2545"), 0, true);
    Transform* o = &v.overlay->transform();

    GameObject* header = Node("Header", o, {0, 1}, {1, 1}, {0, 220}, {0, -110});
    v.header = AddImage(header, Color::Hex("#1E9BD7"));
    v.kind = AddText(Node("Kind", &header->transform(), {0, 0}, {1, 1}, {-80, 0}), "Advertisement", 54,
                     colors::White, 0.06f);

    v.title = AddText(Node("Title", o, {0.5f, 0.5f}, {0.5f, 0.5f}, {980, 140}, {0, 470}), "", 80, colors::White, 0.08f);
    v.tagline = AddText(Node("Tagline", o, {0.5f, 0.5f}, {0.5f, 0.5f}, {980, 90}, {0, 375}), "", 52,
                        Color::Hex("#FFD84D"));

    v.visual = Node("Visual", o, {0.5f, 0.5f}, {0.5f, 0.5f}, {520, 520}, {0, -20});
    v.emblem = AddImage(v.visual, Color::Hex("#1E9BD7"), 120);
    // A sibling, so the mark beats without turning with the emblem.
    GameObject* core = Node("Core", o, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {0, -20});
    v.emblemCore = AddImage(core, Color::Hex("#FFD84D"), 150);
    AddText(Node("Mark", &core->transform(), {0, 0}, {1, 1}, {0, 0}), "TB", 120, Color::Hex("#232838"));

    GameObject* bubble = Node("Countdown", o, {1, 1}, {1, 1}, {150, 150}, {-110, -330});
    v.countdownBubble = AddImage(bubble, Color::Hex("#232838"), 75);
    v.countdown = AddText(Node("Seconds", &bubble->transform(), {0, 0}, {1, 1}, {0, 0}), "", 64, colors::White);

    GameObject* bar = Node("Progress", o, {0.5f, 0}, {0.5f, 0}, {900, 36}, {0, 380});
    AddImage(bar, Color::Hex("#FFFFFF").WithAlpha(0.25f), 18);
    GameObject* fill = Node("Fill", &bar->transform(), {0, 0}, {1, 1}, {0, 0});
    v.progress = AddImage(fill, Color::Hex("#FFD84D"), 18);
    v.progress->fillMethod = Image::FillMethod::Horizontal;
    v.progress->fillAmount = 0;
    v.hint = AddText(Node("Hint", o, {0.5f, 0}, {0.5f, 0}, {980, 90}, {0, 470}), "", 46, colors::White);

    v.close = Node("Close", o, {0, 1}, {0, 1}, {140, 140}, {110, -330});
    AddImage(v.close, colors::White, 70, true);
    AddText(Node("X", &v.close->transform(), {0, 0}, {1, 1}, {0, 0}), "X", 72, Color::Hex("#232838"));
    Ref<AdScreen> self(this);
    v.close->AddComponent<Button>()->AddListener([self] {
        if (auto* s = self.get()) s->PressClose();
    });

    v.banner = Node("Banner", rootT, {0, 0}, {1, 0}, {0, 170}, {0, 85});
    v.bannerImage = AddImage(v.banner, Color::Hex("#1E9BD7"), 0, true);
    v.bannerText = AddText(Node("Text", &v.banner->transform(), {0, 0}, {1, 1}, {-60, 0}), "", 46, colors::White, 0.05f);

    v.overlay->SetActive(false);
    v.banner->SetActive(false);
}

void AdScreen::DestroyView() {
    delete view_;  // the nodes belong to the scene
    view_ = nullptr;
}

void AdScreen::RefreshView() {
    if (!view_ || !view_->overlay) return;
    View& v = *view_;
    if (v.overlay->activeSelf() != showing_) v.overlay->SetActive(showing_);
    if (showing_) {
        Look look = LookOf(current_.network);
        v.background->color = look.background;
        v.header->color = look.accent;
        v.emblem->color = look.accent;
        v.kind->text = std::string(KindText(current_.type)) + "  |  " + current_.network;
        v.title->text = "TOWER BRAWL HEROES";
        v.tagline->text = look.tagline;
        v.title->color = look.ink;
        // A slow spin and a beat on the emblem.
        v.visual->transform().SetLocalEulerAngles({0, 0, std::fmod(elapsed_ * 40.0f, 360.0f)});
        float beat = 1.0f + 0.06f * std::sin(elapsed_ * 6.0f);
        v.emblemCore->transform().SetLocalScale({beat, beat, 1});
        int left = countdown();
        v.countdown->text = left > 0 ? std::to_string(left) : "0";
        v.progress->fillAmount = current_.length > 0 ? std::min(1.0f, elapsed_ / current_.length) : 1.0f;
        if (current_.type == SupportedAdTypes::Rewarded)
            v.hint->text = watchedToEnd() ? "Reward earned!" : "Watch to the end to earn your reward";
        else
            v.hint->text = canClose() ? "You can close this ad" : "";
    }
    bool closeVisible = showing_ && canClose();
    if (v.close->activeSelf() != closeVisible) v.close->SetActive(closeVisible);
    if (v.banner->activeSelf() != bannerVisible_) v.banner->SetActive(bannerVisible_);
    if (bannerVisible_) {
        Look look = LookOf(bannerNetwork_);
        v.bannerImage->color = look.accent;
        v.bannerText->text = "Ad  |  " + bannerNetwork_ + "  |  Build the tallest tower!";
    }
}

}  // namespace tb
