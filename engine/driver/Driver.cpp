/*
 * Plays a JSON script of steps against the engine and builds a JSON report of the outcome.
 * RunScript checks and parses the text, seeds the random numbers, boots the game, then looks up a
 * handler by name for each step. Handlers advance frames and fail through a Run object, whose
 * collected results go into the report. Step handlers, report sections and the input and camera
 * functions sit in one process-wide state that outlives a run, so they are registered before the
 * steps that need them.
 */
#include "engine/driver/Driver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/driver/Describe.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {

using Json = nlohmann::ordered_json;

namespace {

// Thrown by Run::Fail and caught in RunScript. It does not derive from std::exception, so a
// handler that catches those for its own purposes does not swallow a step failure by accident.
struct StepFailure {
    std::string message;
};

// Steps are a map because they are looked up by name; sections are a vector because the report
// prints them in the order they were added. The four functions may be empty, and their users test
// them before calling.
struct DriverState {
    std::map<std::string, StepHandler> steps;
    std::vector<std::pair<std::string, ReportSection>> sections;
    std::function<void(PointerPhase, glm::vec2)> pointer;
    std::function<void(const std::string&)> keyUp;
    std::function<std::optional<glm::vec2>(const glm::vec3&)> worldToScreen;
    std::function<std::optional<glm::vec2>(GameObject&)> nodePoint;
    int stepIndex = -1;  // the step running now
};

void installBuiltinSteps(DriverState& s);

// Built on the first call, so registration also works from static initialisers. The built-in steps
// go in first and receive the state as a parameter: calling state() from inside its own
// initialisation would re-enter it.
DriverState& state() {
    static DriverState s = [] {
        DriverState d;
        installBuiltinSteps(d);
        return d;
    }();
    return s;
}

// Names that buildReport writes itself. AddReportSection refuses them, apart from "events", so
// that the report has no duplicate member. A new member in buildReport needs its name here as
// well.
const char* const kBuiltinMembers[] = {"events", "prefs", "log", "nodes", "snapshots", "frames", "time",
                                       "unscaledTime", "seed", "steps", "error", "wall"};

nlohmann::json sectionValue(const std::string& name, const ReportSection& fn);

// Prefers the registered name, then the demangled C++ name, then the raw one. typeid on the
// reference gives the type of the actual component, not of the base class.
std::string typeNameOf(const Component& c) {
    std::string n = ComponentRegistry::NameOf(typeid(c));
    if (!n.empty()) return n;
    const char* raw = typeid(c).name();
#if defined(__GNUG__)
    int status = 0;
    char* dem = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && dem) {
        n = dem;
        // __cxa_demangle allocates its result with malloc, so it is released with free once n
        // holds a copy.
        std::free(dem);
        // "tb::Text" becomes "Text", while names from other namespaces stay complete.
        if (n.rfind("tb::", 0) == 0) n = n.substr(4);
        return n;
    }
#endif
    return raw;
}

Json vec(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Writes one component's description into JSON objects owned by Dump, so it must not outlive them.
// Dump passes a new fields object for each component but the same text value for the whole node.
class JsonReportFields final : public ReportFields {
public:
    JsonReportFields(Json& fields, Json& text) : fields_(fields), text_(text) {}
    void Text(std::string_view t) override {
        // Null marks "no text yet": the first component that reports a text wins and later ones
        // are ignored.
        if (text_.is_null()) text_ = std::string(t);
    }
    void Bool(std::string_view n, bool v) override { fields_[std::string(n)] = v; }
    void Int(std::string_view n, long long v) override { fields_[std::string(n)] = v; }
    void Number(std::string_view n, double v) override {
        // JSON has no infinity or NaN, so these are written as strings such as "inf" instead of
        // being lost as null.
        fields_[std::string(n)] = std::isfinite(v) ? Json(v) : Json(std::to_string(v));
    }
    void String(std::string_view n, std::string_view v) override { fields_[std::string(n)] = std::string(v); }
    void Vector(std::string_view n, const float* values, int count) override {
        Json a = Json::array();
        for (int i = 0; i < count; ++i) a.push_back(values[i]);
        fields_[std::string(n)] = a;
    }

private:
    Json& fields_;
    Json& text_;
};

// Root name, then child names; "#n" steps to child n ("Canvas/WinPanel/#3/#2").
GameObject* findNode(const std::string& path) {
    // Paths without '#' are left to the engine's own lookup; the walk below exists for the index
    // steps.
    if (path.find('#') == std::string::npos) return Engine::Get().FindPath(path);
    auto slash = path.find('/');
    // Without a slash, substr takes the whole path and start lands at its end, so the loop does
    // not run.
    GameObject* cur = Engine::Get().FindPath(path.substr(0, slash));
    std::size_t start = slash == std::string::npos ? path.size() : slash + 1;
    while (cur && start < path.size()) {
        auto next = path.find('/', start);
        std::string part = path.substr(start, next == std::string::npos ? std::string::npos : next - start);
        start = next == std::string::npos ? path.size() : next + 1;
        // Doubled or trailing slashes produce empty parts, which are skipped.
        if (part.empty()) continue;
        Transform* t = nullptr;
        if (part[0] == '#') {
            int index = -1;
            try {
                std::size_t used = 0;
                index = std::stoi(part.substr(1), &used);
                // used counts the digits after the '#', so the sum equals the part's size when all
                // of it was a number. For "#3a" used is 1 and the size is 3, and the part is
                // refused.
                if (used + 1 != part.size()) index = -1;
            } catch (const std::exception&) {
                index = -1;
            }
            t = index >= 0 ? cur->transform().GetChild(index) : nullptr;
            // A child waiting to be destroyed counts as absent, so a script cannot act on it.
            if (t && t->gameObject()->destroyPending()) t = nullptr;
        } else {
            t = cur->transform().Find(part);
        }
        cur = t ? t->gameObject() : nullptr;
    }
    return cur;
}

// The context handed to step handlers, and the store for what they collect. RunScript creates one
// for each script, so nodes, snapshots and timings start empty.
class Run final : public StepContext {
public:
    Json nodes = Json::array();
    double bootSeconds = 0;
    double stepSeconds = 0;
    double sceneSeconds = 0, scenesAtStart = 0;
    // Stays empty until the boot has succeeded; finish then knows whether there is any step time
    // to measure.
    std::optional<std::chrono::steady_clock::time_point> stepsStart;
    Json snapshots = Json::array();

    void RunFrames(int frames) override {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick();
    }
    void RunSeconds(double seconds) override {
        // The negated comparison also refuses NaN. The upper bound keeps the frame count below
        // well inside an int.
        if (!(seconds >= 0) || seconds > 24 * 3600) Fail("seconds must be from 0 to 86400");
        // Rounds up to whole frames. The small subtraction absorbs floating-point error: at 1/60 s
        // per frame, 0.5 s stays 30 frames even if the division gives 30.0000001, while 0.51 s
        // gives 31.
        RunFrames(static_cast<int>(std::ceil(seconds / Engine::kHeadlessStep - 1e-6)));
    }
    void Pointer(PointerPhase phase, glm::vec2 screen) override {
        auto& s = state();
        if (!s.pointer) Fail("no pointer input is installed");
        // One frame follows each pointer event, so a press and its release reach the game in
        // different frames.
        s.pointer(phase, screen);
        RunFrames(1);
    }
    void KeyUp(const std::string& key) override {
        auto& s = state();
        if (!s.keyUp) Fail("no key input is installed");
        s.keyUp(key);
        RunFrames(1);
    }
    glm::vec2 WorldToScreen(const glm::vec3& world) override {
        auto& s = state();
        std::optional<glm::vec2> p;
        if (s.worldToScreen) p = s.worldToScreen(world);
        // Covers both a missing converter and one that returned nothing. Fail throws, so the
        // dereference below is reached with a value.
        if (!p) Fail("no main camera to convert world points (give \"screen\": true for screen points)");
        return *p;
    }
    glm::vec2 NodeScreenPoint(GameObject& node) override {
        auto& s = state();
        // The installed locator may know better where a node appears on screen; if there is none
        // or it gives no answer, the node's world position is converted.
        if (s.nodePoint)
            if (auto p = s.nodePoint(node)) return *p;
        return WorldToScreen(node.transform().position());
    }
    GameObject& Node(const std::string& path) override {
        GameObject* go = findNode(path);
        if (!go) Fail("no node at '" + path + "'");
        return *go;
    }
    // Appends the node's present state to the report's "nodes" list. A missing node fails the step
    // before anything is added.
    void Dump(const std::string& path) override {
        GameObject& go = Node(path);
        Json e = Json::object();
        e["path"] = path;
        e["frame"] = Time::frameCount();
        e["time"] = Time::time();
        e["active"] = go.activeInHierarchy();
        e["activeSelf"] = go.activeSelf();
        e["position"] = vec(go.transform().position());
        e["localPosition"] = vec(go.transform().localPosition());
        e["scale"] = vec(go.transform().localScale());
        e["childCount"] = go.transform().childCount();
        Json text;  // null unless a component shows one
        Json names = Json::array();
        Json fields = Json::object();
        for (const auto& c : go.components()) {
            // The transform is left out because its values are already written above; components
            // waiting for destruction are left out too.
            if (c->destroyPending() || dynamic_cast<const Transform*>(c.get())) continue;
            std::string type = typeNameOf(*c);
            names.push_back(type);
            if (auto* d = dynamic_cast<const DescribedInReport*>(c.get())) {
                Json f = Json::object();
                JsonReportFields out(f, text);
                d->DescribeForReport(out);
                // A component that described no fields still appears in "components" but gets no
                // entry here.
                if (!f.empty()) fields[type] = f;
            }
        }
        e["text"] = text;
        e["components"] = names;
        e["fields"] = fields;
        nodes.push_back(std::move(e));
    }
    // Does not return. Code after a Fail call relies on that, for example when it dereferences a
    // pointer it has just tested.
    void Fail(const std::string& message) override { throw StepFailure{message}; }
};

// A step value: [x, y] (world units, or pixels with "screen": true) or a
// scene path (the node's screen point).
glm::vec2 pointOf(JsonFields& step, const std::string& name, StepContext& ctx) {
    bool screen = false;
    step.get("screen", screen);
    if (step.isText(name)) {
        // The test is for presence, so even "screen": false next to a scene path is an error.
        if (step.has("screen")) ctx.Fail("\"screen\" applies to coordinates, not to a scene path");
        std::string path;
        step.get(name, path);
        GameObject& node = ctx.Node(path);
        // An inactive node fails the step here, rather than the script pressing on the empty place
        // where it would be.
        if (!node.activeInHierarchy()) ctx.Fail("node '" + path + "' is inactive");
        return ctx.NodeScreenPoint(node);
    }
    glm::vec3 p;
    step.get(name, p);
    return screen ? glm::vec2(p.x, p.y) : ctx.WorldToScreen(p);
}

// The name that selects a handler is also the member holding its value: {"wait": 1.5} picks "wait"
// and reads 1.5 from it. A handler has to read all members it supports through step, because
// RunScript rejects whatever is left unread.
void installBuiltinSteps(DriverState& s) {
    s.steps["wait"] = [](JsonFields& step, StepContext& ctx) {
        double seconds = 0;
        step.get("wait", seconds);
        ctx.RunSeconds(seconds);
    };
    s.steps["frames"] = [](JsonFields& step, StepContext& ctx) {
        int frames = 0;
        step.get("frames", frames);
        if (frames < 0 || frames > 10'000'000) ctx.Fail("frames must be from 0 to 10000000");
        ctx.RunFrames(frames);
    };
    // Builds the handlers for press, move and release, which differ in name and phase. Both are
    // captured by value, as the handler lives on after this function returns.
    auto pointer = [](const char* name, PointerPhase phase) {
        return [name = std::string(name), phase](JsonFields& step, StepContext& ctx) {
            ctx.Pointer(phase, pointOf(step, name, ctx));
        };
    };
    s.steps["press"] = pointer("press", PointerPhase::Press);
    s.steps["move"] = pointer("move", PointerPhase::Move);
    s.steps["release"] = pointer("release", PointerPhase::Release);
    s.steps["tap"] = [](JsonFields& step, StepContext& ctx) {
        if (!step.isText("tap")) ctx.Fail("\"tap\" takes a scene path");
        // The point is worked out once, so the release lands where the press did even if the node
        // moves during the frame between them.
        glm::vec2 p = pointOf(step, "tap", ctx);
        ctx.Pointer(PointerPhase::Press, p);
        ctx.Pointer(PointerPhase::Release, p);
    };
    s.steps["key"] = [](JsonFields& step, StepContext& ctx) {
        std::string key;
        step.get("key", key);
        if (key.empty()) ctx.Fail("\"key\" needs a key name");
        ctx.KeyUp(key);
    };
    s.steps["timeScale"] = [](JsonFields& step, StepContext& ctx) {
        float scale = 1;
        step.get("timeScale", scale);
        if (!(scale >= 0) || scale > 100) ctx.Fail("timeScale must be from 0 to 100");
        Time::SetTimeScale(scale);
    };
    // A report member as it stands now ({"snapshot": "board"}), kept in order
    // in "snapshots" with its frame and time.
    s.steps["snapshot"] = [](JsonFields& step, StepContext& ctx) {
        std::string name;
        if (!step.isText("snapshot")) ctx.Fail("\"snapshot\" takes the name of a report member");
        step.get("snapshot", name);
        for (const auto& [n, fn] : state().sections)
            if (n == name) {
                // The cast relies on the context being the Run that RunScript passes to handlers.
                // The value is computed now, so later frames do not change it.
                static_cast<Run&>(ctx).snapshots.push_back(
                    {{"name", name}, {"frame", Time::frameCount()}, {"time", Time::time()}, {"value", sectionValue(n, fn)}});
                return;
            }
        ctx.Fail("no report member '" + name + "'");
    };
    // Accepts one path or a list. Paths are dumped in order, and if one is missing the step fails
    // with the earlier entries still in the report.
    s.steps["dump"] = [](JsonFields& step, StepContext& ctx) {
        std::vector<std::string> paths;
        if (step.isText("dump")) {
            paths.emplace_back();
            step.get("dump", paths.back());
        } else {
            step.get("dump", paths);
        }
        for (const auto& p : paths) ctx.Dump(p);
    };
}

// A section that throws a standard exception yields null and a log line, so one broken section
// does not cost the rest of the report.
nlohmann::json sectionValue(const std::string& name, const ReportSection& fn) {
    try {
        return fn();
    } catch (const std::exception& e) {
        log::Error("driver: report section '" + name + "' failed: " + e.what());
        return nullptr;
    }
}

// The report as one pretty dump of an object with these members would print
// it, member by member: each value is dumped once, as its maker built it.
class ReportText {
public:
    ReportText() { text_ = "{\n"; }
    template <class J>
    void Member(const std::string& name, const J& value) {
        // The text starts as two characters, "{\n"; anything longer means a member came before and
        // needs a comma.
        if (text_.size() > 2) text_ += ",\n";
        text_ += "  ";
        text_ += Json(name).dump();
        text_ += ": ";
        // Printed straight into the report one level deeper than a value on
        // its own. Invalid UTF-8 from game texts must not lose the whole report.
        nlohmann::detail::serializer<J> out(nlohmann::detail::output_adapter<char>(text_), ' ',
                                            nlohmann::detail::error_handler_t::replace);
        // The arguments are pretty printing, no ASCII escaping, an indent step of 2 and a current
        // indent of 2, so nested lines start at 4 spaces. This serializer is in the library's
        // detail namespace, so check it when upgrading the library.
        out.dump(value, true, false, 2, 2);
    }
    // Moves the text out, so it can be called once per object.
    std::string Finish() { return std::move(text_) + "\n}\n"; }

private:
    std::string text_;
};

// Used for failed runs as well as successful ones, so its fixed members are present either way.
// "events" comes first wherever its section was added, and is an empty array when there is none.
std::string buildReport(Run& run, std::uint64_t seed, int stepsRun, const std::string& error) {
    auto& s = state();
    ReportText r;
    const ReportSection* events = nullptr;
    for (const auto& [name, fn] : s.sections)
        if (name == "events") events = &fn;
    if (events) r.Member("events", sectionValue("events", *events));
    else r.Member("events", Json::array());
    Json prefs = Json::object();
    for (const auto& [key, value] : PreferenceStore::Get().All()) {
        // Preference values are taken as an integer or a string. Another kind would need its own
        // branch, since std::get throws on a mismatch.
        if (const auto* i = std::get_if<int32_t>(&value))
            prefs[key] = *i;
        else
            prefs[key] = std::get<std::string>(value);
    }
    r.Member("prefs", prefs);
    Json lines = Json::array();
    for (const auto& l : log::Lines()) lines.push_back({{"level", log::LevelName(l.level)}, {"text", l.text}});
    r.Member("log", lines);
    r.Member("nodes", run.nodes);
    r.Member("snapshots", run.snapshots);
    r.Member("frames", Json(Time::frameCount()));
    r.Member("time", Json(Time::time()));
    r.Member("unscaledTime", Json(Time::unscaledTime()));
    r.Member("seed", Json(seed));
    r.Member("steps", Json(stepsRun));
    // Null on success, so a reader can test the value without checking whether the member exists.
    r.Member("error", error.empty() ? Json() : Json(error));
    // Wall seconds of the boot and of the steps, for speed benchmarks.
    // "scenes": of the steps' seconds, those spent building scenes.
    r.Member("wall", Json{{"boot", run.bootSeconds}, {"steps", run.stepSeconds}, {"scenes", run.sceneSeconds}});
    for (const auto& [name, fn] : s.sections)
        if (name != "events") r.Member(name, sectionValue(name, fn));
    return r.Finish();
}

// Lets a script carry notes at its top level, as in {"// why": "...", "steps": []}.
bool isNote(const std::string& key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

}  // namespace

// Replaces an existing step of that name. Names share one space with the members of steps:
// registering "screen" would make {"press": [1, 2], "screen": true} count as two steps and fail.
void Driver::RegisterStep(const std::string& name, StepHandler handler) { state().steps[name] = std::move(handler); }

// An unknown name gives the same "null" as a section that failed.
std::string Driver::SectionText(const std::string& name) {
    for (const auto& [n, fn] : state().sections)
        if (n == name) return sectionValue(n, fn).dump(-1, ' ', false, Json::error_handler_t::replace);
    return "null";
}

// Counts from 0, while error texts count from 1. It is -1 until a first script reaches its steps,
// and keeps the last index after a run ends.
int Driver::CurrentStep() { return state().stepIndex; }

std::optional<glm::vec2> Driver::WorldToScreen(const glm::vec3& world) {
    auto& s = state();
    return s.worldToScreen ? s.worldToScreen(world) : std::nullopt;
}

// Finds the same point as Run::NodeScreenPoint but returns nothing instead of throwing, so it can
// be used outside a step.
std::optional<glm::vec2> Driver::ScreenPointOf(const std::string& path) {
    GameObject* go = findNode(path);
    if (!go) return std::nullopt;
    auto& s = state();
    if (s.nodePoint)
        if (auto p = s.nodePoint(*go)) return p;
    return WorldToScreen(go->transform().position());
}

void Driver::AddReportSection(const std::string& name, ReportSection value) {
    for (const char* b : kBuiltinMembers)
        if (name == b && name != "events") {
            log::Error("driver: report member '" + name + "' is the driver's own");
            return;
        }
    auto& sections = state().sections;
    // Adding a name again swaps the function in place, so the section keeps its position in the
    // report.
    for (auto& [n, fn] : sections)
        if (n == name) {
            fn = std::move(value);
            return;
        }
    sections.emplace_back(name, std::move(value));
}

void Driver::RemoveReportSection(const std::string& name) {
    auto& sections = state().sections;
    for (auto it = sections.begin(); it != sections.end(); ++it)
        if (it->first == name) {
            // Names are unique in the list, so the search can stop here; the erased iterator must
            // not be advanced anyway.
            sections.erase(it);
            return;
        }
}

void Driver::SetPointerSink(std::function<void(PointerPhase, glm::vec2)> sink) { state().pointer = std::move(sink); }
void Driver::SetKeySink(std::function<void(const std::string&)> sink) { state().keyUp = std::move(sink); }
void Driver::SetWorldToScreen(std::function<std::optional<glm::vec2>(const glm::vec3&)> convert) {
    state().worldToScreen = std::move(convert);
}
void Driver::SetNodeScreenPoint(std::function<std::optional<glm::vec2>(GameObject&)> locate) {
    state().nodePoint = std::move(locate);
}
// Drops the installed functions and whatever they captured. Registered steps and report sections
// stay.
void Driver::ResetSeams() {
    auto& s = state();
    s.pointer = nullptr;
    s.keyUp = nullptr;
    s.worldToScreen = nullptr;
    s.nodePoint = nullptr;
}

DriverResult Driver::RunScript(std::string_view scriptText, std::optional<std::uint64_t> seedOverride,
                               const std::function<bool()>& boot) {
    DriverResult result;
    Run run;
    std::uint64_t seed = 0;
    // Builds the result for each return below. It captures by reference, so the report shows the
    // seed and step count as they stand at that moment; a script refused before its seed is read
    // reports 0.
    auto finish = [&](int code, std::string error) {
        result.exitCode = code;
        result.error = std::move(error);
        if (run.stepsStart) {
            run.stepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *run.stepsStart).count();
            run.sceneSeconds = SceneManager::buildSeconds() - run.scenesAtStart;
        }
        result.report = buildReport(run, seed, result.stepsRun, result.error);
        return result;
    };

    Json script;
    if (std::string limit = json_limits::Check(scriptText); !limit.empty())
        return finish(kExitUsage, "script is refused: " + limit);
    try {
        script = Json::parse(scriptText);
    } catch (const Json::exception& e) {
        // Parse errors, and numbers out of range such as 1e999.
        return finish(kExitUsage, std::string("script is not valid JSON: ") + e.what());
    }
    if (!script.is_object()) return finish(kExitUsage, "script must be an object with \"seed\" and \"steps\"");
    for (auto it = script.begin(); it != script.end(); ++it)
        if (it.key() != "seed" && it.key() != "steps" && !isNote(it.key()))
            return finish(kExitUsage, "script: unknown member '" + it.key() + "'");
    if (script.contains("seed")) {
        // Refuses negative numbers and fractions, and also 7.0, which parses as floating point.
        if (!script["seed"].is_number_unsigned()) return finish(kExitUsage, "script: \"seed\" must be a whole number");
        seed = script["seed"].get<std::uint64_t>();
    }
    // The override comes after the check, so a malformed seed in the script is an error even when
    // it would not be used.
    if (seedOverride) seed = *seedOverride;
    if (!script.contains("steps") || !script["steps"].is_array())
        return finish(kExitUsage, "script: \"steps\" must be an array");

    // Seeded before the boot so that random draws made while starting up repeat as well.
    Random::Seed(seed);
    using Clock = std::chrono::steady_clock;
    const auto bootStart = Clock::now();
    // An empty boot function means there is nothing to start. A standard exception counts as a
    // failed boot.
    if (boot) {
        bool ok = false;
        try {
            ok = boot();
        } catch (const std::exception& e) {
            log::Error(std::string("boot failed: ") + e.what());
        }
        if (!ok) return finish(kExitBootFailed, "the game did not start (see the log)");
    }
    const auto stepsStart = Clock::now();
    run.bootSeconds = std::chrono::duration<double>(stepsStart - bootStart).count();
    run.stepsStart = stepsStart;
    // buildSeconds is a running total, so finish subtracts this starting value to get the share
    // spent during the steps.
    run.scenesAtStart = SceneManager::buildSeconds();

    const Json& steps = script["steps"];
    auto& s = state();
    s.stepIndex = -1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Json& step = steps[i];
        s.stepIndex = static_cast<int>(i);
        std::string at = "step " + std::to_string(i + 1);
        if (!step.is_object()) return finish(kExitStepFailed, at + ": a step must be an object");
        std::vector<std::string> kinds;
        for (auto it = step.begin(); it != step.end(); ++it)
            if (s.steps.count(it.key())) kinds.push_back(it.key());
        // Exactly one member must name a known step. Steps are checked as they are reached, so a
        // mistake in step 5 shows after steps 1 to 4 have run.
        if (kinds.size() != 1) {
            std::string shown = step.dump(-1, ' ', false, Json::error_handler_t::replace);
            return finish(kExitStepFailed, at + ": " +
                                               (kinds.empty() ? "no known step in " + shown
                                                              : "more than one step in " + shown + " (" + kinds[0] +
                                                                    ", " + kinds[1] + ")"));
        }
        at += " (" + kinds[0] + ")";
        // A copy, so a handler that registers its own name again does not destroy the function
        // being executed.
        StepHandler handler = s.steps[kinds[0]];
        try {
            JsonFields fields(&step);
            handler(fields, run);
            // What is unread is known after the handler has run, so a misspelt extra member fails
            // the step once its effects have happened.
            auto left = fields.unread();
            if (!left.empty()) return finish(kExitStepFailed, at + ": unknown member '" + left.front() + "'");
        } catch (const StepFailure& f) {
            return finish(kExitStepFailed, at + ": " + f.message);
        } catch (const std::exception& e) {
            return finish(kExitStepFailed, at + ": " + e.what());
        }
        // Counts completed steps: a failure in step 3 leaves 2.
        result.stepsRun = static_cast<int>(i + 1);
    }
    return finish(kExitOk, "");
}

// Writes a report even when the script cannot be read, and returns the process exit code.
int Driver::RunFiles(const std::string& scriptPath, const std::string& reportPath,
                     std::optional<std::uint64_t> seedOverride, const std::function<bool()>& boot) {
    DriverResult result;
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        // The report still says why nothing ran.
        Run run;
        result.exitCode = kExitUsage;
        result.error = "cannot read script " + scriptPath;
        result.report = buildReport(run, seedOverride.value_or(0), 0, result.error);
    } else {
        std::ostringstream ss;
        ss << in.rdbuf();
        result = RunScript(ss.str(), seedOverride, boot);
    }
    int code = result.exitCode;
    if (!result.error.empty()) std::fprintf(stderr, "towerbrawl: %s\n", result.error.c_str());
    std::ofstream out(reportPath, std::ios::binary | std::ios::trunc);
    out << result.report;
    // Closing flushes the buffer, so a write error at the very end, such as a full disk, shows in
    // the test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "towerbrawl: cannot write report %s\n", reportPath.c_str());
        // An earlier failure keeps its own code, as it says more than the unwritten report.
        return code == kExitOk ? kExitReportFailed : code;
    }
    return code;
}

}  // namespace tb
