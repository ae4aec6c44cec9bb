#pragma once
// The headless driver: runs a script of input steps against the game on the
// fixed-step clock and writes a JSON report (analytics events, preference
// store, log, dumped nodes, frames, time).
//
// Script: {"seed": 7, "steps": [{"wait": 1.5}, {"tap": "Canvas/Play"}, {"dump": ["Canvas/Coins"]}]}
// Every input step runs one frame after feeding its event, so the game sees
// each press and release in a frame of its own.
// A dumped node: path, frame, time, active (in hierarchy), activeSelf,
// position (world), localPosition, scale (local), childCount, text (from a
// DescribedInReport component, else null), component type names, and the
// fields each DescribedInReport component chose to show.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace tb {

class GameObject;
class JsonFields;

enum class PointerPhase { Press, Move, Release };

// What a step handler may do.
class StepContext {
public:
    virtual ~StepContext() = default;
    virtual void RunFrames(int frames) = 0;
    // Seconds on the fixed clock (unscaled: a paused game still waits).
    virtual void RunSeconds(double seconds) = 0;
    // Feeds a pointer event at a screen point and runs one frame.
    virtual void Pointer(PointerPhase phase, glm::vec2 screen) = 0;
    virtual void KeyUp(const std::string& key) = 0;
    // Main camera conversion; fails the step without a camera.
    virtual glm::vec2 WorldToScreen(const glm::vec3& world) = 0;
    // The screen point over a node: a UI node's centre, else its world position.
    virtual glm::vec2 NodeScreenPoint(GameObject& node) = 0;
    // Scene path lookup; fails the step when nothing is there.
    virtual GameObject& Node(const std::string& path) = 0;
    virtual void Dump(const std::string& path) = 0;
    [[noreturn]] virtual void Fail(const std::string& message) = 0;
};

// A step: the member named after the step holds its value; other members are
// its options. Every member must be read (unknown ones make the step malformed).
using StepHandler = std::function<void(JsonFields& step, StepContext& ctx)>;
// A report member's value now, built as the member's JSON.
using ReportSection = std::function<nlohmann::json()>;

struct DriverResult {
    int exitCode = 0;
    std::string error;   // empty on success
    std::string report;  // the JSON report text
    int stepsRun = 0;
};

class Driver {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitStepFailed = 1;  // missing node, malformed step, failing step
    static constexpr int kExitUsage = 2;       // bad options, unreadable or malformed script
    static constexpr int kExitBootFailed = 3;
    static constexpr int kExitReportFailed = 4;

    // Runs a script text. boot (may be empty) brings the game up after the
    // random generator is seeded; seedOverride wins over the script's seed.
    static DriverResult RunScript(std::string_view scriptText, std::optional<std::uint64_t> seedOverride,
                                  const std::function<bool()>& boot);
    // Reads the script file, runs it, writes the report file (also when the
    // run fails). Returns the exit code; errors go to stderr.
    static int RunFiles(const std::string& scriptPath, const std::string& reportPath,
                        std::optional<std::uint64_t> seedOverride, const std::function<bool()>& boot);

    // Game-specific steps ("dragHero", ...). Replaces a step of that name.
    static void RegisterStep(const std::string& name, StepHandler handler);
    // An extra top-level report member; value returns it. "events" is
    // filled this way by analytics (an empty list until then), one entry
    // per event in order, e.g.
    //   {"service": "analytics", "name": "level_start",
    //    "parameters": [{"name": "level", "type": "int", "value": 3}], "time": 1.5}
    // A section that throws shows as null, with an error logged.
    static void AddReportSection(const std::string& name, ReportSection value);
    static void RemoveReportSection(const std::string& name);
    // A report member's JSON text now ("null" when there is none); page
    // hooks read the live game through it.
    static std::string SectionText(const std::string& name);
    // The screen point over the node at a scene path (as the "tap" step
    // finds it); nullopt when there is no such node or no camera.
    static std::optional<glm::vec2> ScreenPointOf(const std::string& path);
    // The script's step running now, from 0 (-1 before the first).
    static int CurrentStep();
    // World to screen through the installed camera seam.
    static std::optional<glm::vec2> WorldToScreen(const glm::vec3& world);

    // Seams to the input and camera modules, installed by the app.
    static void SetPointerSink(std::function<void(PointerPhase, glm::vec2 screen)> sink);
    static void SetKeySink(std::function<void(const std::string& key)> sink);
    static void SetWorldToScreen(std::function<std::optional<glm::vec2>(const glm::vec3&)> convert);
    static void SetNodeScreenPoint(std::function<std::optional<glm::vec2>(GameObject&)> locate);
    // Drops the seams (tests).
    static void ResetSeams();
};

}  // namespace tb
