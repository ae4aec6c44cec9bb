/*
 * Collects start-up marks and per-frame timings in one static state and writes them as JSON at the
 * end. The window loop calls the Begin and End functions around the parts of a frame; EndFrame
 * takes the update time as what is left once events and drawing are subtracted, so BeginSwap has
 * to come after both. Times come from the steady clock, which changes to the system time do not
 * disturb.
 */
#include "app/FrameProfile.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

namespace tb::frameprofile {

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    double at, events, update, render, swap;  // ms since start; ms each
    double glWait;                    // part of render spent waiting for the GL to finish
    double gameTime;
    std::string scene;
    int drawCalls, vertices;
};

struct State {
    Clock::time_point start = Clock::now();
    std::string file;
    nlohmann::ordered_json marks = nlohmann::ordered_json::object();
    std::vector<Frame> frames;
    Clock::time_point frameStart, eventsStart, renderStart, swapStart, waitStart;
    double events = 0, render = 0, glWait = 0;
    RenderStats stats;
    bool inFrame = false;
};

State& state() {
    static State s;
    return s;
}

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void Start() { state().start = Clock::now(); }
bool enabled() { return !state().file.empty(); }
void Enable(const std::string& file) { state().file = file; }

void Mark(const char* name) {
    State& s = state();
    // A later mark of the same name is ignored, which EndFrame relies on.
    if (!s.marks.contains(name)) s.marks[name] = ms(s.start, Clock::now());
}

std::string MarksJson() { return state().marks.dump(); }

// Clears what the last frame gathered. A frame begun but not ended, as when the window is paused,
// is dropped here.
void BeginFrame() {
    State& s = state();
    s.frameStart = Clock::now();
    s.swapStart = {};
    s.events = 0;
    s.render = 0;
    s.glWait = 0;
    s.stats = {};
    s.inFrame = true;
}
void BeginEvents() { state().eventsStart = Clock::now(); }
void EndEvents() {
    State& s = state();
    // Added up, so several event pumps in one frame are all counted.
    s.events += ms(s.eventsStart, Clock::now());
}
void BeginRender() { state().renderStart = Clock::now(); }
void BeginGLWait() { state().waitStart = Clock::now(); }
void EndRender() {
    State& s = state();
    const Clock::time_point now = Clock::now();
    s.render += ms(s.renderStart, now);
    // A wait start older than this render belongs to an earlier frame, because BeginGLWait is
    // called only while profiling; it is then left out.
    if (s.waitStart > s.renderStart) s.glWait += ms(s.waitStart, now);
    s.stats = Renderer::Get().stats();
}
void BeginSwap() { state().swapStart = Clock::now(); }

void EndFrame() {
    State& s = state();
    if (!s.inFrame) return;
    s.inFrame = false;
    const Clock::time_point now = Clock::now();
    // Without a BeginSwap the frame ends now and its swap time is 0.
    const Clock::time_point swapStart = s.swapStart == Clock::time_point{} ? now : s.swapStart;
    const double swap = ms(swapStart, now);
    // Time up to the swap. If that is 16 ms with 1 ms of events and 5 ms of drawing, the update
    // gets 10 ms; rounding cannot push it below 0.
    const double total = ms(s.frameStart, swapStart);
    // Frames are kept only when a report is asked for: a player's run can last for hours.
    if (!s.file.empty() || s.frames.empty())
        s.frames.push_back({ms(s.start, s.frameStart), s.events, std::max(0.0, total - s.events - s.render), s.render,
                            swap, s.glWait,
                            Time::time(), SceneManager::activeSceneName(), s.stats.drawCalls, s.stats.vertices});
    // Without a report file the list stays at one frame, so this runs every frame, and Mark keeps
    // the first time.
    if (s.frames.size() == 1) Mark("firstFrame");
}

bool Write() {
    State& s = state();
    // No report was asked for, which counts as success.
    if (s.file.empty()) return true;
    nlohmann::ordered_json r;
    r["marks"] = s.marks;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r["peakRssKb"] = usage.ru_maxrss;
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const Frame& f : s.frames)
        frames.push_back({{"at", f.at}, {"events", f.events}, {"update", f.update}, {"render", f.render}, {"swap", f.swap}, {"glWait", f.glWait},
                          {"gameTime", f.gameTime}, {"scene", f.scene}, {"drawCalls", f.drawCalls},
                          {"vertices", f.vertices}});
    r["frames"] = frames;
    std::ofstream out(s.file, std::ios::binary | std::ios::trunc);
    out << r.dump(1) << "\n";
    // Closed before the check, so that an error in the final flush is noticed too.
    out.close();
    if (!out) {
        std::fprintf(stderr, "towerbrawl: cannot write profile %s\n", s.file.c_str());
        return false;
    }
    return true;
}

}  // namespace tb::frameprofile
