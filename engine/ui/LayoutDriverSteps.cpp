/*
 * Adds a driver step that watches the screen's layout over time, and two report sections. One
 * static Watch holds all the state: the step gives it a period, its Render hook samples the screen
 * on matching frames, and each sample is checked against the one before and merged into the known
 * faults. The report then turns those into JSON. Requested screenshot names wait in the same Watch
 * until the drawing side asks for their frame.
 */
#include "engine/ui/LayoutDriverSteps.h"

#include <algorithm>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/driver/Driver.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/Ui.h"

namespace tb {

namespace {

using Json = nlohmann::json;

// Each of these entries carries a whole layout, so the cap keeps that part of the report bounded.
constexpr std::size_t kWorstFrames = 8;

Json BoxJson(const ScreenBox& b) { return Json::array({b.min.x, b.min.y, b.max.x, b.max.y}); }

const char* KindName(LayoutKind k) {
    switch (k) {
        case LayoutKind::Text: return "text";
        case LayoutKind::Button: return "button";
        case LayoutKind::Label: return "label";
        case LayoutKind::Panel: return "panel";
    }
    return "?";
}

Json ItemJson(const LayoutItem& i) {
    Json j = {{"kind", KindName(i.kind)}, {"path", i.path}, {"rect", BoxJson(i.box)}, {"order", i.order}};
    if (i.kind == LayoutKind::Text || i.kind == LayoutKind::Label) {
        j["text"] = i.text;
        j["ink"] = BoxJson(i.ink);
    }
    // The button, underCover and held members are written only when set, so a reader must take a
    // missing one as unset. The clipped member is always written, as an empty array when nothing
    // cuts the item.
    if (!i.button.empty() && i.kind == LayoutKind::Text) j["button"] = i.button;
    if (i.underCover) j["underCover"] = true;
    if (i.held) j["held"] = true;
    Json clip = Json::array();
    if (i.clippedByBox) clip.push_back("box");
    if (i.clippedByScreen) clip.push_back("screen");
    if (i.clippedByMask) clip.push_back("mask");
    j["clipped"] = clip;
    return j;
}

Json LayoutJson(const ScreenLayout& l) {
    Json items = Json::array();
    for (const LayoutItem& i : l.items) items.push_back(ItemJson(i));
    return {{"screen", Json::array({l.screen.x, l.screen.y})}, {"items", items}};
}

// Faults, samples and shots build up over the whole run: starting again or stopping resets only
// the comparison with the previous look, so several layoutWatch steps add to one report.
struct Watch {
    int every = 0;
    int hook = 0;
    long samples = 0;
    bool hasPrevious = false;
    ScreenLayout previous;
    // One look at the screen, kept for a fault's worst moment.
    struct Frame {
        long frame = 0;
        double time = 0;
        int step = 0;
        std::vector<std::string> messages;
        Json layout;
    };
    struct Seen {
        LayoutFault first;
        long firstFrame = 0, looks = 0;
        float worstArea = 0;
        Frame worst;
    };
    // The text is not in the key, so a number that changes while covered stays one fault, shown
    // with its first message.
    std::map<std::string, Seen> faults;  // by kind and the items' paths
    std::map<long, std::string> shots;

    void sample() {
        // Lays the UI out before collecting, so the boxes match the UI's present state and not an
        // earlier layout pass.
        UiSystem::Get().Layout(UiSystem::Get().screen());
        ScreenLayout now = CollectScreenLayout();
        // The first look after a start has nothing to compare with, so moving items are judged in
        // it too.
        const std::vector<LayoutFault> found = CheckLayout(now, hasPrevious ? &previous : nullptr);
        ++samples;
        const long frame = Time::frameCount();
        std::vector<std::string> messages;
        for (const LayoutFault& f : found) messages.push_back(f.message);
        Json layout;  // made once, when some fault is at its worst
        for (const LayoutFault& f : found) {
            const std::string key = std::string(ToString(f.kind)) + "|" + f.hidden.path + "|" + f.over.path;
            auto [it, fresh] = faults.try_emplace(key);
            Seen& s = it->second;
            if (fresh) {
                s.first = f;
                s.firstFrame = frame;
            }
            ++s.looks;
            // Only a larger area replaces the worst moment, so the earliest of equal peaks is
            // kept: areas of 40, 90 and 90 leave the second look as the worst.
            if (f.area > s.worstArea) {
                s.worstArea = f.area;
                if (layout.is_null()) layout = LayoutJson(now);
                s.worst = {frame, Time::unscaledTime(), Driver::CurrentStep(), messages, layout};
            }
        }
        // This must come last, since it empties the layout that LayoutJson reads above.
        previous = std::move(now);
        hasPrevious = true;
    }

    void start(int n) {
        stop();
        every = n;
        // The hook is added only for a positive period, because the modulo inside it cannot take
        // zero.
        if (every > 0)
            hook = Engine::Get().AddHook(FramePhase::Render, [this](float) {
                // Counts from the engine's frame number and not from the start: a period of 6
                // begun at frame 10 looks first at frame 12.
                if (Time::frameCount() % every == 0) sample();
            });
    }
    void stop() {
        if (hook) Engine::Get().RemoveHook(hook);
        hook = 0;
        hasPrevious = false;
    }

    Json report() const {
        Json list = Json::array();
        // Holds pointers into the faults map, which stays unchanged while the report is built.
        std::vector<const Seen*> byArea;
        for (const auto& [key, s] : faults) {
            // A fault without a covering item, such as a cut, writes null for "over".
            list.push_back({{"kind", ToString(s.first.kind)},
                            {"message", s.first.message},
                            {"hidden", ItemJson(s.first.hidden)},
                            {"over", s.first.over.path.empty() ? Json(nullptr) : ItemJson(s.first.over)},
                            {"firstFrame", s.firstFrame},
                            {"looks", s.looks},
                            {"worstFrame", s.worst.frame},
                            {"worstArea", s.worstArea}});
            byArea.push_back(&s);
        }
        // The distinct faults' worst moments, the largest first, a frame once.
        std::stable_sort(byArea.begin(), byArea.end(), [](const Seen* a, const Seen* b) { return a->worstArea > b->worstArea; });
        Json frames = Json::array();
        std::vector<long> taken;
        // The cap counts distinct frames, not faults. Worst areas of 90 and 70 at frame 12 and 50
        // at frame 18 give two entries; the skipped fault is not lost, as the entry for frame 12
        // lists every message of that look.
        for (const Seen* s : byArea) {
            if (frames.size() >= kWorstFrames) break;
            if (std::find(taken.begin(), taken.end(), s->worst.frame) != taken.end()) continue;
            taken.push_back(s->worst.frame);
            frames.push_back({{"frame", s->worst.frame}, {"time", s->worst.time}, {"step", s->worst.step},
                              {"area", s->worstArea}, {"faults", s->worst.messages}, {"layout", s->worst.layout}});
        }
        return Json{{"every", every}, {"samples", samples}, {"faults", list}, {"worst", frames}};
    }
};

// The Render hook captures the Watch's address, so it has to be one object that stays in place for
// the whole run.
Watch& TheWatch() {
    static Watch w;
    return w;
}

}  // namespace

// Hands out each request once: a second call for the same frame returns nullopt. The name is
// copied before erase destroys the map's entry.
std::optional<std::string> LayoutShotDue(long frame) {
    auto& shots = TheWatch().shots;
    auto it = shots.find(frame);
    if (it == shots.end()) return std::nullopt;
    std::string file = it->second;
    shots.erase(it);
    return file;
}

void RegisterLayoutDriverSteps() {
    Driver::RegisterStep("layoutWatch", [](JsonFields& step, StepContext& ctx) {
        int every = 0;
        if (!step.get("layoutWatch", every) || every < 0) ctx.Fail("layoutWatch needs a frame count of 0 or more");
        std::vector<int> shots;
        std::string prefix;
        step.get("shots", shots);
        step.get("shotPrefix", prefix);
        if (!shots.empty() && prefix.empty()) ctx.Fail("layoutWatch: shots need a shotPrefix");
        Watch& w = TheWatch();
        // Prefix "out/a" with frame 30 gives "out/a-30.png". Asking for the same frame again
        // replaces the name, and frames asked for by earlier steps stay.
        for (int f : shots) w.shots[f] = prefix + "-" + std::to_string(f) + ".png";
        w.start(every);
    });
    Driver::AddReportSection("layoutCheck", [] { return TheWatch().report(); });
    // Collects afresh when the report is made, so it works without a layoutWatch step.
    Driver::AddReportSection("screenLayout", [] {
        UiSystem::Get().Layout(UiSystem::Get().screen());
        return LayoutJson(CollectScreenLayout());
    });
}

}  // namespace tb
