/*
 * Loads animation controllers from JSON, caches them by name and plays their clips on a tree of
 * transforms. AnimationLibrary::Get fetches the text and reads everything but the bone tracks,
 * which stay as a range of the shared text until AnimatorController::Find first returns the clip.
 * A fast scanner tries each read, and the document parser takes over whatever it refuses and
 * supplies the error message. Animator::CrossFade puts a clip on a layer, Update advances time and
 * fires events, and applyPose then samples the tracks into the bones. Clips are shared between
 * animators, and so are the last samples kept in their tracks.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/FastJson.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tb {
namespace {

// Process-wide state behind AnimationLibrary. With a loader set, Get asks it for the text and does
// not touch the content folder.
struct LibraryState {
    std::map<std::string, std::shared_ptr<AnimatorController>> controllers;
    std::function<std::optional<std::string>(const std::string&)> loader;
};
LibraryState& lib() {
    static LibraryState s;
    return s;
}

// Gives nullopt just when the file can't be opened. An empty file gives an empty text, which the
// JSON reading then refuses.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A channel hint for keys that all hold one value.
constexpr std::uint32_t kSameValue = ~std::uint32_t{0};

// The value at t between the first key at or after t and the one before it.
// `at` (0: none) is where the last search ended; in keys in time order
// nothing before it can be that first key once the key before it is earlier
// than t, so the search may start there and still find the same key.
glm::vec3 sample(const std::vector<VectorKey>& keys, float t, std::uint32_t& at) {
    // Keys must not be empty, since front() is read at once; applyPose skips empty channels for
    // this reason. Times outside the keys hold the first or last value instead of extrapolating.
    if (at == kSameValue || keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    size_t i = 1;
    if (at > 1 && at < keys.size() && keys[at - 1].time < t) i = at;
    for (; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            // A hint of 0 is left at 0, so keys out of time order are searched from the start on
            // each call. Otherwise the index found here becomes the next starting point.
            if (at) at = static_cast<std::uint32_t>(i);
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            // With keys at 0 s and 2 s holding 10 and 20, t = 0.5 gives s = 0.25 and the value
            // 12.5. The test on the gap keeps a zero length from being divided by.
            float s = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
            return a.value + (b.value - a.value) * s;
        }
    return keys.back().value;
}

// sample() through the track's last sample, which one time gives to the bit.
inline glm::vec3 sampleShared(const std::vector<VectorKey>& keys, BoneTrack::Sampled& last, float t, std::uint32_t& at) {
    // This sample is kept in the track itself, so several animators showing one clip at the same
    // time search its keys once. Constant channels return before it, as their front key is already
    // the answer.
    if (at == kSameValue) return keys.front().value;
    // The times are compared as bits: 0 and negative zero count as different, and nothing is
    // reused on a merely close time.
    if (last.valid && std::memcmp(&last.time, &t, sizeof t) == 0) return last.value;
    last.value = sample(keys, t, at);
    last.time = t;
    last.valid = true;
    return last.value;
}

// 1 where a search may start from the last key found, 0 where keys are out
// of time order (clips built in code need not sort them), kSameValue where
// every key holds the same value: a + (a - a) * s is a again, to the bit,
// unless a part of it is a negative zero.
std::uint32_t hintFor(const std::vector<VectorKey>& keys) {
    if (keys.empty()) return 1;
    const glm::vec3 first = keys.front().value;
    // Values that would break the shortcut are kept out: infinity minus itself is NaN, and -0 +
    // (-0 - -0) * s comes out as +0, whose bits differ from the key's.
    const auto plain = [](float v) { return std::isfinite(v) && !(v == 0.0f && std::signbit(v)); };
    const auto same = [&](const VectorKey& k) { return std::memcmp(&k.value, &first, sizeof first) == 0; };
    if (plain(first.x) && plain(first.y) && plain(first.z) && std::all_of(keys.begin(), keys.end(), same))
        return kSameValue;
    float latest = -std::numeric_limits<float>::infinity();
    for (const VectorKey& k : keys) {
        // Equal neighbouring times still count as ordered; one step backwards is enough to give up
        // the hint for the whole channel.
        if (k.time < latest) return 0;
        if (k.time > latest) latest = k.time;
    }
    return 1;
}

// A number a float holds: beyond that a key would put the bone at infinity.
bool isFloat(const nlohmann::json& v) {
    // The comparison is made in double, before narrowing: 1e39 is a valid JSON number but would
    // turn into infinity as a float.
    return v.is_number() && std::fabs(v.get<double>()) <= std::numeric_limits<float>::max();
}

// Expects a list of [time, [x, y, z]] entries. On false, out may already hold the keys before the
// bad one, so callers must discard it.
bool readKeys(const nlohmann::json& j, std::vector<VectorKey>& out) {
    if (!j.is_array()) return false;
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !isFloat(k[0]) || !k[1].is_array() || k[1].size() != 3) return false;
        for (auto& v : k[1])
            if (!isFloat(v)) return false;
        out.push_back({k[0].get<float>(), {k[1][0].get<float>(), k[1][1].get<float>(), k[1][2].get<float>()}});
    }
    // Stability matters for two keys at one time, which make a jump. With A then B both at 1 s in
    // mid-track, t = 1 still gives A and anything later starts from B; swapping them would reverse
    // the jump.
    std::stable_sort(out.begin(), out.end(), [](const VectorKey& a, const VectorKey& b) { return a.time < b.time; });
    return true;
}

// Reads a controller straight from its text into clips, without a document
// in between. It takes only what the document path takes the same way: on
// anything else (a repeated member, a value of another kind, a broken rule,
// bad JSON) it gives up and the document path reads the text or says why not.
class QuickController : fast_json::detail::Scanner {
public:
    // Without a shared text deferred_ stays null, which makes readClip read the tracks on the spot
    // instead of skipping them.
    explicit QuickController(std::string_view text) : Scanner(text.data(), text.data() + text.size()) {}
    // Leaves the tracks in `text`, which the clips then hold.
    QuickController(const std::shared_ptr<const std::string>& text, std::string controller)
        : Scanner(text->data(), text->data() + text->size()), deferred_(text), controller_(std::move(controller)) {}

    // Tracks alone, as left in the text by a deferred read.
    bool readTracksOnly(AnimationClip& clip) {
        // Anything but white space after the closing brace is a failure, so a wrongly cut range
        // can't pass as good tracks.
        if (!readTracks(clip)) return false;
        skipSpace();
        return atEnd();
    }

    // Unknown members are stepped over, but "clips" must be there exactly once. On false, out may
    // hold some clips already, so the callers drop the object and start again.
    bool read(AnimatorController& out) {
        skipBom();
        bool clips = false;
        if (!members(1, [&](const std::string& key) {
                if (key != "clips") return skipValue(1, kMaxDepth);
                if (clips) return false;
                clips = true;
                return items([&] {
                    auto clip = std::make_shared<AnimationClip>();
                    // The list's size before the push is this clip's position. It is kept with the
                    // unread tracks so that ReadTracks can find the same clip again in a full
                    // document read.
                    if (!readClip(*clip, out.clips.size())) return false;
                    out.clips.push_back(std::move(clip));
                    return true;
                });
            }))
            return false;
        skipSpace();
        return clips && atEnd();
    }

private:
    using Number = fast_json::detail::Number;
    static constexpr int kMaxDepth = json_limits::kMaxDepth;
    std::shared_ptr<const std::string> deferred_;
    std::string controller_;

    template <class F>
    bool members(int depth, F&& member) {
        return Scanner::members(depth, kMaxDepth, std::forward<F>(member));
    }
    bool num(Number& n) { return numberValue(n); }

    static bool isFloat(const Number& n) { return std::fabs(n.as<double>()) <= std::numeric_limits<float>::max(); }

    // Depths as the document reader counts them: document 1, clips 2, clip 3,
    // events and tracks 4, an event and a bone 5.
    bool readClip(AnimationClip& clip, std::size_t index) {
        // One bit per known key, so that a repeat can be noticed and a missing one tested for.
        // Name is 1 and length is 2, the two that a clip must have; a clip with just these ends
        // with seen = 3.
        unsigned seen = 0;
        Number length;
        std::vector<AnimationEvent> events;
        const bool ok = members(3, [&](const std::string& key) {
            if (key == "name") return once(seen, 1) && peek() == '"' && string(clip.name);
            if (key == "length") return once(seen, 2) && num(length);
            if (key == "loop") {
                if (!once(seen, 4)) return false;
                if (literal("true", 4)) clip.wrapMode = WrapMode::Loop;
                else return literal("false", 5);
                return true;
            }
            if (key == "events") return once(seen, 8) && items([&] { return readEvent(events); });
            if (key == "tracks") return once(seen, 16) && (deferred_ ? skipTracks(clip, index) : readTracks(clip));
            return skipValue(3, kMaxDepth);
        });
        if (!ok || !(seen & 1) || !(seen & 2)) return false;
        // Written as a negated comparison so that NaN would fail too. The same limits apply in
        // controller_read::Document; both must change together, or the two paths would accept
        // different clips.
        if (!(length.as<double>() > 0) || length.as<double>() > 1e6) return false;
        clip.length = length.as<float>();
        // Event times are checked after the whole object is read, because "events" may stand
        // before "length". The small margin lets an event written at the clip's end survive
        // rounding: with length 2, a time of 2.00005 passes.
        for (const auto& e : events)
            if (e.time < 0 || e.time > clip.length + 1e-4f) return false;
        clip.events = std::move(events);
        return true;
    }

    bool readEvent(std::vector<AnimationEvent>& events) {
        unsigned seen = 0;
        AnimationEvent e;
        Number time;
        const bool ok = members(5, [&](const std::string& key) {
            if (key == "function") return once(seen, 1) && peek() == '"' && string(e.functionName);
            if (key == "time") return once(seen, 2) && num(time);
            if (key == "parameter") return once(seen, 4) && peek() == '"' && string(e.stringParameter);
            return skipValue(5, kMaxDepth);
        });
        if (!ok || !(seen & 1) || !(seen & 2)) return false;
        e.time = time.as<float>();
        events.push_back(std::move(e));
        return true;
    }

    bool readTracks(AnimationClip& clip) {
        return members(4, [&](const std::string& bone) {
            BoneTrack t;
            unsigned seen = 0;
            const bool ok = members(5, [&](const std::string& key) {
                if (key == "position") return once(seen, 1) && readKeys(t.position);
                if (key == "rotation") return once(seen, 2) && readKeys(t.rotation);
                if (key == "scale") return once(seen, 4) && readKeys(t.scale);
                return skipValue(5, kMaxDepth);
            });
            // emplace refuses a bone that is already there, which turns a repeated bone name into
            // a failure and leaves the decision to the document path.
            return ok && clip.tracks.emplace(bone, std::move(t)).second;
        });
    }

    enum class Skip : unsigned char { Other, Quote, Open, Close };
    // Bytes not set here stay Other, since that enumerator is zero. The lookup classifies each
    // byte with one table read.
    static constexpr std::array<Skip, 256> kSkip = [] {
        std::array<Skip, 256> t{};
        t['"'] = Skip::Quote;
        t['{'] = t['['] = Skip::Open;
        t['}'] = t[']'] = Skip::Close;
        return t;
    }();

    // Past the tracks without reading them: brackets counted, texts stepped
    // over. What is inside is read, and judged, when the clip is first used.
    bool skipTracks(AnimationClip& clip, std::size_t index) {
        if (peek() != '{') return false;
        const char* const begin = p_;
        const char* p = p_;
        // Both kinds of bracket share one counter, so this finds the end of the object without
        // proving that the kinds match. A mismatch inside shows up when the range is parsed.
        int depth = 0;
        while (p < end_) {
            const Skip kind = kSkip[static_cast<unsigned char>(*p++)];
            if (kind == Skip::Other) continue;
            // Brackets inside a text must not count. A backslash steps over two bytes, so the
            // quote in "a\"b" does not end the text early.
            if (kind == Skip::Quote) {
                while (p < end_ && *p != '"') p += *p == '\\' && p + 1 < end_ ? 2 : 1;
                if (p == end_) return false;
                ++p;
            } else if (kind == Skip::Open) {
                if (++depth > kMaxDepth) return false;
            } else if (--depth == 0) {
                p_ = p;
                const char* base = deferred_->data();
                // The range is stored as offsets, from the opening brace to one past the closing
                // one, together with a share of the text that keeps those bytes alive after
                // loading.
                clip.unreadTracks = {deferred_, static_cast<std::size_t>(begin - base),
                                     static_cast<std::size_t>(p_ - base), controller_, index};
                return true;
            }
        }
        return false;
    }

    // Must take the same keys, with the same float limit and the same stable sort, as the
    // document's readKeys above; otherwise a clip would move differently depending on the path
    // that read it.
    bool readKeys(std::vector<VectorKey>& out) {
        const bool ok = items([&] {
            Number t, v[3];
            if (!take('[') || !num(t) || !take(',') || !take('[') || !num(v[0]) || !take(',') || !num(v[1]) ||
                !take(',') || !num(v[2]) || !take(']') || !take(']'))
                return false;
            if (!isFloat(t) || !isFloat(v[0]) || !isFloat(v[1]) || !isFloat(v[2])) return false;
            out.push_back({t.as<float>(), {v[0].as<float>(), v[1].as<float>(), v[2].as<float>()}});
            return true;
        });
        std::stable_sort(out.begin(), out.end(), [](const VectorKey& a, const VectorKey& b) { return a.time < b.time; });
        return ok;
    }
};

}  // namespace

// The first clip of that name wins. Looking a clip up is what triggers the reading of its tracks,
// so clips that are not asked for cost no key parsing; code that walks the clips list directly
// sees tracks still unread.
std::shared_ptr<AnimationClip> AnimatorController::Find(std::string_view clip) const {
    for (auto& c : clips)
        if (c->name == clip) {
            c->ReadTracks();
            return c;
        }
    return nullptr;
}

void AnimationClip::ReadTracks() {
    if (!unreadTracks.text) return;
    // The range is moved out and reset before any parsing, so this runs at most once per deferred
    // read, even when it fails. The local copy also owns the text that the view below points into.
    const UnreadTracks unread = std::move(unreadTracks);
    unreadTracks = {};
    const std::string_view text(unread.text->data() + unread.begin, unread.end - unread.begin);
    if (QuickController(text).readTracksOnly(*this)) return;
    // Not read straight: the whole controller through the document says
    // what these tracks are, as it would have at load, or what is wrong.
    tracks.clear();
    std::string error;
    const auto whole = controller_read::Document(unread.controller, *unread.text, &error);
    // The clip is chosen by position, because names may repeat within a controller. The full read
    // covers all clips, so an error in another one also leaves this clip without tracks.
    if (whole && unread.clip < whole->clips.size()) {
        tracks = whole->clips[unread.clip]->tracks;
        return;
    }
    log::Error(error + " (clip " + name + " plays without its tracks)");
}

bool controller_read::Direct(std::string_view text, AnimatorController& out) {
    return text.size() <= json_limits::kMaxBytes && QuickController(text).read(out);
}

// out.name has to be set before the call: it is copied into each deferred clip and names the
// controller if a later read of the tracks fails.
bool controller_read::Deferred(const std::shared_ptr<const std::string>& text, AnimatorController& out) {
    return text && text->size() <= json_limits::kMaxBytes && QuickController(text, out.name).read(out);
}

std::optional<AnimatorController> AnimatorController::FromJsonDeferred(const std::string& name,
                                                                       std::shared_ptr<const std::string> text,
                                                                       std::string* error) {
    // The quick attempt has its own object, so clips read before it gave up don't reach the
    // result.
    AnimatorController quick;
    quick.name = name;
    if (controller_read::Deferred(text, quick)) return quick;
    // A null text is passed on as an empty one, which is not a JSON object and so comes back as an
    // ordinary error.
    return controller_read::Document(name, text ? *text : std::string(), error);
}

std::optional<AnimatorController> AnimatorController::FromJson(const std::string& name, const std::string& text,
                                                               std::string* error) {
    AnimatorController quick;
    quick.name = name;
    if (controller_read::Direct(text, quick)) return quick;
    return controller_read::Document(name, text, error);
}

// The slower path, which decides what is valid and says why something is not. It fails as a whole
// on the first bad clip, and error may be null when the caller doesn't need the reason.
std::optional<AnimatorController> controller_read::Document(const std::string& name, const std::string& text,
                                                             std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AnimatorController> {
        if (error) *error = "animator " + name + ": " + why;
        return std::nullopt;
    };
    nlohmann::json j;
    if (!fast_json::ParseWithinLimits(text, j, json_limits::kMaxBytes, json_limits::kMaxDepth)) {
        // Separates the two ways the quick parse can fail. A broken limit is reported as such;
        // otherwise the text is parsed again without exceptions, and bad JSON gives a discarded
        // value that the next test catches.
        if (std::string limit = json_limits::Check(text); !limit.empty()) return fail("refused: " + limit);
        j = nlohmann::json::parse(text, nullptr, false);
    }
    if (j.is_discarded() || !j.is_object() || !j.contains("clips") || !j["clips"].is_array())
        return fail("expected an object with a \"clips\" list");
    AnimatorController c;
    c.name = name;
    for (auto& jc : j["clips"]) {
        if (!jc.is_object() || !jc.contains("name") || !jc["name"].is_string()) return fail("a clip without a name");
        auto clip = std::make_shared<AnimationClip>();
        clip->name = jc["name"].get<std::string>();
        const std::string where = "clip " + clip->name + ": ";
        if (!jc.contains("length") || !jc["length"].is_number() || !(jc["length"].get<double>() > 0) ||
            jc["length"].get<double>() > 1e6)
            return fail(where + "length must be a positive number of seconds");
        clip->length = jc["length"].get<float>();
        if (jc.contains("loop") && !jc["loop"].is_boolean()) return fail(where + "loop must be true or false");
        clip->wrapMode = jc.value("loop", false) ? WrapMode::Loop : WrapMode::Once;
        if (jc.contains("events")) {
            if (!jc["events"].is_array()) return fail(where + "events must be a list");
            for (auto& e : jc["events"]) {
                if (!e.is_object() || !e.contains("function") || !e["function"].is_string() || !e.contains("time") ||
                    !e["time"].is_number())
                    return fail(where + "an event needs function and time");
                if (e.contains("parameter") && !e["parameter"].is_string())
                    return fail(where + "an event parameter must be a text");
                AnimationEvent ev{e["function"].get<std::string>(), e["time"].get<float>(), e.value("parameter", "")};
                if (ev.time < 0 || ev.time > clip->length + 1e-4f) return fail(where + "event time outside the clip");
                clip->events.push_back(ev);
            }
        }
        if (jc.contains("tracks")) {
            if (!jc["tracks"].is_object()) return fail(where + "tracks must be an object of bones");
            for (auto& [bone, jt] : jc["tracks"].items()) {
                BoneTrack t;
                for (const char* field : {"position", "rotation", "scale"}) {
                    if (!jt.contains(field)) continue;
                    // The first letter picks the list: p for position, r for rotation, and what
                    // remains is scale. A new field in the loop needs its own case here.
                    auto& keys = field[0] == 'p' ? t.position : field[0] == 'r' ? t.rotation : t.scale;
                    if (!readKeys(jt[field], keys)) return fail(where + "bad " + field + " keys of bone " + bone);
                }
                clip->tracks[bone] = std::move(t);
            }
        }
        c.clips.push_back(std::move(clip));
    }
    return c;
}

// A controller is cached on success only, so a missing or bad one is looked up and logged again at
// the next request. Callers asking for the same name share one object, its clips and their tracks.
std::shared_ptr<AnimatorController> AnimationLibrary::Get(const std::string& name) {
    auto& s = lib();
    auto it = s.controllers.find(name);
    if (it != s.controllers.end()) return it->second;
    std::optional<std::string> text =
        s.loader ? s.loader(name) : readFile("content/anim/" + name + ".json");
    if (!text) {
        log::Error("animator " + name + ": no such controller");
        return nullptr;
    }
    std::string error;
    auto c = AnimatorController::FromJsonDeferred(name, std::make_shared<const std::string>(std::move(*text)), &error);
    if (!c) {
        log::Error(error);
        return nullptr;
    }
    auto shared = std::make_shared<AnimatorController>(std::move(*c));
    s.controllers[name] = shared;
    return shared;
}

void AnimationLibrary::SetLoader(std::function<std::optional<std::string>(const std::string&)> loader) {
    lib().loader = std::move(loader);
    // Cached controllers came from the earlier source, so they are dropped and read anew through
    // the new loader. Those already handed out live on through their shared pointers.
    lib().controllers.clear();
}
void AnimationLibrary::Clear() { lib().controllers.clear(); }

// --- Animator -----------------------------------------------------------------

bool Animator::HasState(std::string_view state) const { return controller && controller->Find(state); }

// The transition is a share of the new clip's length: 0.25 with a clip of 2 s fades over 0.5 s. A
// negative layer means layer 0, and the list grows to hold a higher one.
void Animator::CrossFade(std::string_view state, float normalizedTransition, int layer, float normalizedTime) {
    auto clip = controller ? controller->Find(state) : nullptr;
    if (!clip) return;  // an unknown state plays nothing new
    size_t index = layer < 0 ? 0 : static_cast<size_t>(layer);
    if (index >= layers_.size()) layers_.resize(index + 1);
    Layer& l = layers_[index];
    // One outgoing clip is kept per layer. Starting a new fade during another drops the oldest
    // clip, and the blend continues from the one that was coming in.
    l.previous = l.current;
    l.current = StatePlay{clip, std::clamp(normalizedTime, 0.0f, 1.0f) * clip->length};
    l.fadeLength = std::max(0.0f, normalizedTransition) * clip->length;
    l.fade = 0;
    l.name = clip->name;
    // Posing now avoids waiting for the next Update. With no fade length the new clip shows
    // immediately; at the start of a fade its weight is 0.
    applyPose();
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, bool loop) {
    auto clip = controller ? controller->Find(state) : nullptr;
    if (!clip) return;
    // Seconds become the share that CrossFade expects and are multiplied back there: 0.3 s on a
    // clip of 1.5 s is passed as 0.2.
    CrossFade(state, clip->length > 0 ? seconds / clip->length : 0, layer, 0);
    Layer& l = layers_[static_cast<size_t>(std::max(0, layer))];
    // Set after CrossFade, which replaces the whole current play state and would wipe an override
    // made earlier.
    l.current.hasOverride = true;
    l.current.loopOverride = loop;
}

// The name stays after a clip that doesn't loop has ended. The reference points into the layer, so
// copy the text if a CrossFade may follow: it can rewrite the name or move the layers.
const std::string& Animator::currentState(int layer) const {
    static const std::string none;
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return none;
    return layers_[static_cast<size_t>(layer)].name;
}

// Looping clips are wrapped by Update, so this gives the place within the current lap and not a
// count of laps.
float Animator::normalizedTime(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0;
    auto& s = layers_[static_cast<size_t>(layer)].current;
    return s.clip ? s.time / s.clip->length : 0;
}

// Needs a clip in s, which the callers check first. The override from CrossFadeInFixedTime goes
// before the clip's own mode.
bool Animator::loops(const StatePlay& s) const {
    return s.hasOverride ? s.loopOverride : s.clip->wrapMode == WrapMode::Loop;
}

bool Animator::isPlaying(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return false;
    auto& s = layers_[static_cast<size_t>(layer)].current;
    return s.clip && (loops(s) || s.time < s.clip->length);
}

// The range leaves out from and includes to, so an event on a frame border fires once: at 0.2 s it
// belongs to the step from 0.1 to 0.2 and not to the one from 0.2 to 0.3.
void Animator::fireEvents(const StatePlay& s, float from, float to) {
    for (auto& e : s.clip->events) {
        if (e.time > from && e.time <= to) {
            ++eventsFired_;
            MessageArg arg;
            arg.text = e.stringParameter;
            gameObject()->SendMessage(e.functionName, arg);
        }
    }
}

// Time, events, wrapping and fade are brought up to date for all layers before the pose is applied
// once at the end. The outgoing clip keeps moving during a fade but fires no events.
void Animator::Update() {
    const float dt = Time::deltaTime() * speed;
    for (auto& l : layers_) {
        for (StatePlay* s : {&l.current, &l.previous}) {
            if (!s->clip) continue;
            float before = s->time;
            s->time += dt;
            // Asked each time: an event's handler may have started another clip.
            const auto events = [&] { return s == &l.current && !s->clip->events.empty(); };
            if (events()) {
                // The normal range starts after its lower bound and would miss an event at exactly
                // 0. Starting from -1 includes it on the first step of a clip.
                if (before == 0 && s->time > 0) fireEvents(*s, -1.0f, 0.0f);  // events at the very start
                fireEvents(*s, before, std::min(s->time, s->clip->length));
            }
            if (s->time >= s->clip->length) {
                if (loops(*s)) {
                    // Example for a clip of 1 s at 0.9 with a step of 0.3: the events up to 1.0
                    // fire above, the time wraps from 1.2 to 0.2, and then those from 0 to 0.2
                    // fire.
                    s->time = std::fmod(s->time, s->clip->length);
                    if (events()) fireEvents(*s, -1.0f, s->time);
                } else {
                    // Resting exactly on the length makes isPlaying false, and later steps get an
                    // empty range from length to length, so the last event doesn't fire again.
                    s->time = s->clip->length;
                }
            }
        }
        if (l.previous.clip) {
            l.fade += dt;
            // Clearing the outgoing play lets its clip go and makes applyPose take the path
            // without blending.
            if (l.fade >= l.fadeLength) l.previous = StatePlay{};
        }
    }
    applyPose();
}

// A search that finds nothing is remembered as well, as null, so a missing bone costs one walk of
// the tree and not one per lookup.
Transform* Animator::bone(const std::string& name) {
    auto it = bones_.find(name);
    if (it != bones_.end()) return it->second.get();
    // Depth-first search by name under the animator's object.
    std::vector<Transform*> stack{&transform()};
    Transform* found = nullptr;
    while (!stack.empty() && !found) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject()->name() == name) found = t;
        // Children are pushed in reverse so that the first child is popped first. With repeated
        // names, the first match in hierarchy order wins; the animator's own object is tried
        // before any child.
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
    }
    bones_[name] = found;
    return found;
}

// Links a clip's tracks to transforms once and reuses the result. The number of tracks is part of
// the match, so a clip whose tracks were added or removed is linked anew. The returned reference
// holds until the next call that adds or erases an entry.
Animator::ClipBones& Animator::findBones(const std::shared_ptr<AnimationClip>& clip) {
    for (std::size_t i = 0; i < clipBones_.size(); ++i)
        if (clipBones_[i].clip == clip && clipBones_[i].tracks == clip->tracks.size()) {
            lastBones_ = i;
            return clipBones_[i];
        }
    // Removes the outdated entry for this clip, whose pointers were made for its former set of
    // tracks.
    std::erase_if(clipBones_, [&](const ClipBones& c) { return c.clip == clip; });
    lastBones_ = clipBones_.size();
    ClipBones c{clip, clip->tracks.size(), {}, nullptr, 0};
    for (auto& [name, track] : clip->tracks) {
        Ref<Transform> t = bone(name);
        if (!t) continue;  // found never: it stays missing
        // Pointers to the track and its name are stored, not copies. The entry's shared pointer to
        // the clip keeps them from outliving it.
        c.bones.push_back({&track, &name, std::move(t),
                           KeyHints{hintFor(track.position), hintFor(track.rotation), hintFor(track.scale)}});
    }
    clipBones_.push_back(std::move(c));
    return clipBones_.back();
}

// Pairs each bone with the outgoing clip's track of the same name, and returns at once while the
// pair of clips stays the same. A bone that the outgoing clip lacks gets a null partner, which
// sends applyPose to the current pose instead.
void Animator::fadeFrom(ClipBones& bones, const std::shared_ptr<AnimationClip>& from) {
    if (bones.from == from && bones.fromTracks == from->tracks.size()) return;
    bones.from = from;
    bones.fromTracks = from->tracks.size();
    for (ClipBones::Track& t : bones.bones) {
        auto it = from->tracks.find(*t.name);
        t.from = it != from->tracks.end() ? &it->second : nullptr;
        if (t.from) t.fromAt = {hintFor(t.from->position), hintFor(t.from->rotation), hintFor(t.from->scale)};
    }
}

// Layers are written in order, so where two of them drive the same channel of a bone, the later
// one builds on or replaces the earlier result. The weight is the finished part of the fade: 0.1 s
// of 0.4 s gives 0.25.
void Animator::applyPose() {
    for (auto& l : layers_) {
        if (!l.current.clip) continue;
        float w = (l.previous.clip && l.fadeLength > 0) ? std::clamp(l.fade / l.fadeLength, 0.0f, 1.0f) : 1.0f;
        ClipBones& bones = bonesOf(l.current.clip);
        const float now = l.current.time;
        if (!(w < 1.0f)) {
            // No fade: each channel's sample as it stands.
            for (ClipBones::Track& b : bones.bones) {
                Transform* t = b.bone.get();
                if (!t) continue;
                const BoneTrack& k = *b.keys;
                // A channel without keys leaves the transform's value untouched, so a clip may
                // drive rotation alone.
                if (!k.position.empty()) t->SetLocalPosition(sampleShared(k.position, k.sampled[0], now, b.at[0]));
                if (!k.rotation.empty())
                    t->SetLocalEulerAngles(sampleShared(k.rotation, k.sampled[1], now, b.at[1]));
                if (!k.scale.empty()) t->SetLocalScale(sampleShared(k.scale, k.sampled[2], now, b.at[2]));
            }
            continue;
        }
        // A weight below 1 arises only with an outgoing clip present, so the pointer is set here.
        fadeFrom(bones, l.previous.clip);
        const float then = l.previous.time;
        for (ClipBones::Track& b : bones.bones) {
            Transform* t = b.bone.get();
            if (!t) continue;
            const BoneTrack& k = *b.keys;
            // Into the faded-from clip's value where it has one, else from the pose as it stands.
            auto blend = [&](int c, const std::vector<VectorKey>& keys, const std::vector<VectorKey>* old, glm::vec3 pose) {
                // At weight 0.25, an old value of 10 and a new one of 20 give 12.5. Each clip is
                // sampled at its own time.
                glm::vec3 v = sampleShared(keys, k.sampled[c], now, b.at[c]);
                if (old && !old->empty()) return sampleShared(*old, b.from->sampled[c], then, b.fromAt[c]) * (1 - w) + v * w;
                // The pose already holds the last call's blend, so this closes in faster than a
                // straight line: from 0 towards 8, weights 0.25 and then 0.5 give 2 and then 5,
                // not 4.
                return pose * (1 - w) + v * w;
            };
            const BoneTrack* from = b.from;
            if (!k.position.empty())
                t->SetLocalPosition(blend(0, k.position, from ? &from->position : nullptr, t->localPosition()));
            if (!k.rotation.empty())
                t->SetLocalEulerAngles(blend(1, k.rotation, from ? &from->rotation : nullptr, t->localEulerAngles()));
            if (!k.scale.empty()) t->SetLocalScale(blend(2, k.scale, from ? &from->scale : nullptr, t->localScale()));
        }
    }
}

}  // namespace tb
