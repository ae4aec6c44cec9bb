#include "engine/anim/Animation.h"

#include <algorithm>
#include <array>
#include <cmath>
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

struct LibraryState {
    std::map<std::string, std::shared_ptr<AnimatorController>> controllers;
    std::function<std::optional<std::string>(const std::string&)> loader;
};
LibraryState& lib() {
    static LibraryState s;
    return s;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

glm::vec3 sample(const std::vector<VectorKey>& keys, float t) {
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float s = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
            return a.value + (b.value - a.value) * s;
        }
    return keys.back().value;
}

// A number a float holds: beyond that a key would put the bone at infinity.
bool isFloat(const nlohmann::json& v) {
    return v.is_number() && std::fabs(v.get<double>()) <= std::numeric_limits<float>::max();
}

bool readKeys(const nlohmann::json& j, std::vector<VectorKey>& out) {
    if (!j.is_array()) return false;
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !isFloat(k[0]) || !k[1].is_array() || k[1].size() != 3) return false;
        for (auto& v : k[1])
            if (!isFloat(v)) return false;
        out.push_back({k[0].get<float>(), {k[1][0].get<float>(), k[1][1].get<float>(), k[1][2].get<float>()}});
    }
    std::stable_sort(out.begin(), out.end(), [](const VectorKey& a, const VectorKey& b) { return a.time < b.time; });
    return true;
}

// Reads a controller straight from its text into clips, without a document
// in between. It takes only what the document path takes the same way: on
// anything else (a repeated member, a value of another kind, a broken rule,
// bad JSON) it gives up and the document path reads the text or says why not.
class QuickController : fast_json::detail::Scanner {
public:
    explicit QuickController(std::string_view text) : Scanner(text.data(), text.data() + text.size()) {}
    // Leaves the tracks in `text`, which the clips then hold.
    QuickController(const std::shared_ptr<const std::string>& text, std::string controller)
        : Scanner(text->data(), text->data() + text->size()), deferred_(text), controller_(std::move(controller)) {}

    // Tracks alone, as left in the text by a deferred read.
    bool readTracksOnly(AnimationClip& clip) {
        if (!readTracks(clip)) return false;
        skipSpace();
        return atEnd();
    }

    bool read(AnimatorController& out) {
        skipBom();
        bool clips = false;
        if (!members(1, [&](const std::string& key) {
                if (key != "clips") return skipValue(1, kMaxDepth);
                if (clips) return false;
                clips = true;
                return items([&] {
                    auto clip = std::make_shared<AnimationClip>();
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
        if (!(length.as<double>() > 0) || length.as<double>() > 1e6) return false;
        clip.length = length.as<float>();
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
            return ok && clip.tracks.emplace(bone, std::move(t)).second;
        });
    }

    enum class Skip : unsigned char { Other, Quote, Open, Close };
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
        int depth = 0;
        while (p < end_) {
            const Skip kind = kSkip[static_cast<unsigned char>(*p++)];
            if (kind == Skip::Other) continue;
            if (kind == Skip::Quote) {
                while (p < end_ && *p != '"') p += *p == '\\' && p + 1 < end_ ? 2 : 1;
                if (p == end_) return false;
                ++p;
            } else if (kind == Skip::Open) {
                if (++depth > kMaxDepth) return false;
            } else if (--depth == 0) {
                p_ = p;
                const char* base = deferred_->data();
                clip.unreadTracks = {deferred_, static_cast<std::size_t>(begin - base),
                                     static_cast<std::size_t>(p_ - base), controller_, index};
                return true;
            }
        }
        return false;
    }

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
    const UnreadTracks unread = std::move(unreadTracks);
    unreadTracks = {};
    const std::string_view text(unread.text->data() + unread.begin, unread.end - unread.begin);
    if (QuickController(text).readTracksOnly(*this)) return;
    // Not read straight: the whole controller through the document says
    // what these tracks are, as it would have at load, or what is wrong.
    tracks.clear();
    std::string error;
    const auto whole = controller_read::Document(unread.controller, *unread.text, &error);
    if (whole && unread.clip < whole->clips.size()) {
        tracks = whole->clips[unread.clip]->tracks;
        return;
    }
    log::Error(error + " (clip " + name + " plays without its tracks)");
}

bool controller_read::Direct(std::string_view text, AnimatorController& out) {
    return text.size() <= json_limits::kMaxBytes && QuickController(text).read(out);
}

bool controller_read::Deferred(const std::shared_ptr<const std::string>& text, AnimatorController& out) {
    return text && text->size() <= json_limits::kMaxBytes && QuickController(text, out.name).read(out);
}

std::optional<AnimatorController> AnimatorController::FromJsonDeferred(const std::string& name,
                                                                       std::shared_ptr<const std::string> text,
                                                                       std::string* error) {
    AnimatorController quick;
    quick.name = name;
    if (controller_read::Deferred(text, quick)) return quick;
    return controller_read::Document(name, text ? *text : std::string(), error);
}

std::optional<AnimatorController> AnimatorController::FromJson(const std::string& name, const std::string& text,
                                                               std::string* error) {
    AnimatorController quick;
    quick.name = name;
    if (controller_read::Direct(text, quick)) return quick;
    return controller_read::Document(name, text, error);
}

std::optional<AnimatorController> controller_read::Document(const std::string& name, const std::string& text,
                                                             std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AnimatorController> {
        if (error) *error = "animator " + name + ": " + why;
        return std::nullopt;
    };
    nlohmann::json j;
    if (!fast_json::ParseWithinLimits(text, j, json_limits::kMaxBytes, json_limits::kMaxDepth)) {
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
    lib().controllers.clear();
}
void AnimationLibrary::Clear() { lib().controllers.clear(); }

// --- Animator -----------------------------------------------------------------

bool Animator::HasState(std::string_view state) const { return controller && controller->Find(state); }

void Animator::CrossFade(std::string_view state, float normalizedTransition, int layer, float normalizedTime) {
    auto clip = controller ? controller->Find(state) : nullptr;
    if (!clip) return;  // an unknown state plays nothing new
    size_t index = layer < 0 ? 0 : static_cast<size_t>(layer);
    if (index >= layers_.size()) layers_.resize(index + 1);
    Layer& l = layers_[index];
    l.previous = l.current;
    l.current = StatePlay{clip, std::clamp(normalizedTime, 0.0f, 1.0f) * clip->length};
    l.fadeLength = std::max(0.0f, normalizedTransition) * clip->length;
    l.fade = 0;
    l.name = clip->name;
    applyPose();
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, bool loop) {
    auto clip = controller ? controller->Find(state) : nullptr;
    if (!clip) return;
    CrossFade(state, clip->length > 0 ? seconds / clip->length : 0, layer, 0);
    Layer& l = layers_[static_cast<size_t>(std::max(0, layer))];
    l.current.hasOverride = true;
    l.current.loopOverride = loop;
}

const std::string& Animator::currentState(int layer) const {
    static const std::string none;
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return none;
    return layers_[static_cast<size_t>(layer)].name;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0;
    auto& s = layers_[static_cast<size_t>(layer)].current;
    return s.clip ? s.time / s.clip->length : 0;
}

bool Animator::loops(const StatePlay& s) const {
    return s.hasOverride ? s.loopOverride : s.clip->wrapMode == WrapMode::Loop;
}

bool Animator::isPlaying(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return false;
    auto& s = layers_[static_cast<size_t>(layer)].current;
    return s.clip && (loops(s) || s.time < s.clip->length);
}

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

void Animator::Update() {
    const float dt = Time::deltaTime() * speed;
    for (auto& l : layers_) {
        for (StatePlay* s : {&l.current, &l.previous}) {
            if (!s->clip) continue;
            float before = s->time;
            s->time += dt;
            if (s == &l.current) {
                if (before == 0 && s->time > 0) fireEvents(*s, -1.0f, 0.0f);  // events at the very start
                fireEvents(*s, before, std::min(s->time, s->clip->length));
            }
            if (s->time >= s->clip->length) {
                if (loops(*s)) {
                    s->time = std::fmod(s->time, s->clip->length);
                    if (s == &l.current) fireEvents(*s, -1.0f, s->time);
                } else {
                    s->time = s->clip->length;
                }
            }
        }
        if (l.previous.clip) {
            l.fade += dt;
            if (l.fade >= l.fadeLength) l.previous = StatePlay{};
        }
    }
    applyPose();
}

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
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
    }
    bones_[name] = found;
    return found;
}

const std::vector<Ref<Transform>>& Animator::bonesOf(const std::shared_ptr<AnimationClip>& clip) {
    for (ClipBones& c : clipBones_)
        if (c.clip == clip && c.tracks == clip->tracks.size()) return c.bones;
    std::erase_if(clipBones_, [&](const ClipBones& c) { return c.clip == clip; });
    ClipBones c{clip, clip->tracks.size(), {}};
    for (auto& [name, track] : clip->tracks) c.bones.emplace_back(bone(name));
    clipBones_.push_back(std::move(c));
    return clipBones_.back().bones;
}

void Animator::applyPose() {
    for (auto& l : layers_) {
        if (!l.current.clip) continue;
        float w = (l.previous.clip && l.fadeLength > 0) ? std::clamp(l.fade / l.fadeLength, 0.0f, 1.0f) : 1.0f;
        const std::vector<Ref<Transform>>& bones = bonesOf(l.current.clip);
        std::size_t index = 0;
        for (auto& [name, track] : l.current.clip->tracks) {
            Transform* t = bones[index++].get();
            if (!t) continue;
            const BoneTrack* prev = nullptr;
            if (w < 1.0f) {
                auto pit = l.previous.clip->tracks.find(name);
                if (pit != l.previous.clip->tracks.end()) prev = &pit->second;
            }
            auto blend = [&](const std::vector<VectorKey>& cur, const std::vector<VectorKey>* old, glm::vec3 now) {
                glm::vec3 v = sample(cur, l.current.time);
                if (old && !old->empty()) v = sample(*old, l.previous.time) * (1 - w) + v * w;
                else if (w < 1.0f) v = now * (1 - w) + v * w;
                return v;
            };
            if (!track.position.empty())
                t->SetLocalPosition(blend(track.position, prev ? &prev->position : nullptr, t->localPosition()));
            if (!track.rotation.empty())
                t->SetLocalEulerAngles(blend(track.rotation, prev ? &prev->rotation : nullptr, t->localEulerAngles()));
            if (!track.scale.empty())
                t->SetLocalScale(blend(track.scale, prev ? &prev->scale : nullptr, t->localScale()));
        }
    }
}

}  // namespace tb
