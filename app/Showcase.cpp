/*
 * Counts clicks on the button beside the component and mirrors the count in a label and a fill
 * bar. Awake subscribes Count to the button; each Count raises clicks_ and calls show, which
 * redraws both from the total. The last counter to wake is published in g_current, where the
 * browser export reads it.
 */
#include "app/Showcase.h"

#include <algorithm>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tb {
namespace {
ClickCounter* g_current = nullptr;
}  // namespace

ClickCounter* ClickCounter::current() { return g_current; }

void ClickCounter::Awake() {
    g_current = this;
    Button* button = gameObject()->GetComponent<Button>();
    if (!button) {
        log::Error("ClickCounter on '" + gameObject()->name() + "' has no Button to count");
    } else {
        // The listener outlives nothing: the button belongs to the same object.
        button->AddListener([this] { Count(); });
    }
    show();
}

void ClickCounter::OnDestroy() {
    // When another counter has woken before this one is destroyed, g_current already points to the
    // newer one, and an unconditional reset would lose it.
    if (g_current == this) g_current = nullptr;
}

void ClickCounter::Count() {
    ++clicks_;
    log::Info("showcase button clicks: " + std::to_string(clicks_));
    show();
}

void ClickCounter::show() {
    if (label) label->text = "Clicks: " + std::to_string(clicks_);
    if (bar) {
        // Awake calls show before a click is counted, so the bar's starting fill is captured here.
        // Later fills are computed from it, not accumulated: base 0.1 and step 0.25 give 0.85
        // after three clicks and 1.0, capped, after four.
        if (clicks_ == 0) base_ = bar->fillAmount;
        bar->fillAmount = std::min(1.0f, base_ + step * float(clicks_));
    }
}

void ClickCounter::DescribeForReport(ReportFields& out) const {
    if (label) out.Text(label->text);
    out.Int("clicks", clicks_);
    if (bar) out.Number("fill", bar->fillAmount);
}

void RegisterShowcaseContent() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<ClickCounter>("ClickCounter", [](ClickCounter& c, Fields& f) {
        f.ref("label", c.label);
        f.ref("bar", c.bar);
        f.get("step", c.step);
    });
#ifdef __EMSCRIPTEN__
    // The page's hooks for browser tests.
    EM_ASM({
        window.towerBrawl = window.towerBrawl || {};
        window.towerBrawl.clicks = function() { return Module._tb_showcase_clicks(); };
        window.towerBrawl.scene = function() { return UTF8ToString(Module._tb_active_scene()); };
    });
#endif
}

}  // namespace tb

#ifdef __EMSCRIPTEN__
// Clicks counted in the open showcase scene, -1 without one.
extern "C" EMSCRIPTEN_KEEPALIVE int tb_showcase_clicks() {
    const tb::ClickCounter* c = tb::ClickCounter::current();
    return c ? c->clicks() : -1;
}

// Name of the scene on screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tb_active_scene() { return tb::SceneManager::activeSceneName().c_str(); }
#endif
