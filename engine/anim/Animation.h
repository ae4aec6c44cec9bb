#pragma once
// Clip animation: clips with lengths, wrap modes, events and bone tracks,
// grouped in controllers loaded from content, played by an Animator with
// cross-fades. Clips are shared by every animator of a controller, so a
// wrap-mode change holds for all of them.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

namespace tb {

enum class WrapMode { Once, Loop };

struct AnimationEvent {
    std::string functionName;
    float time = 0;  // seconds from the clip's start
    std::string stringParameter;
};

struct VectorKey {
    float time = 0;
    glm::vec3 value{0.0f};
};

struct BoneTrack {
    std::vector<VectorKey> position, rotation, scale;  // local values; empty = untouched
    // The last value sampled from each and when: the animators of one kind
    // of figure mostly play a clip in step, so the first of them samples and
    // the others read it. Keys are therefore not changed once the clip plays.
    struct Sampled {
        float time = 0;
        glm::vec3 value{0.0f};
        bool valid = false;
    };
    mutable std::array<Sampled, 3> sampled{};
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationEvent> events;
    std::map<std::string, BoneTrack> tracks;  // bone name -> keys

    // Tracks of a library controller stay in its text until the clip is
    // first looked up (AnimatorController::Find): most clips of a figure
    // never play in a run. Tracks that turn out broken are logged then and
    // the clip plays without them.
    struct UnreadTracks {
        std::shared_ptr<const std::string> text;  // the controller's
        std::size_t begin = 0, end = 0;
        std::string controller;
        std::size_t clip = 0;  // its place in the controller
    } unreadTracks;
    void ReadTracks();
};

struct AnimatorController {
    std::string name;
    std::vector<std::shared_ptr<AnimationClip>> clips;  // controller order
    std::shared_ptr<AnimationClip> Find(std::string_view clip) const;
    // Parses {"clips": [...]}; errors name the controller and the clip.
    static std::optional<AnimatorController> FromJson(const std::string& name, const std::string& text,
                                                      std::string* error);
    // The same, leaving each clip's tracks to be read when it is looked up;
    // a text the direct reader would not take apart from its tracks is read
    // (or refused) as by FromJson.
    static std::optional<AnimatorController> FromJsonDeferred(const std::string& name,
                                                              std::shared_ptr<const std::string> text,
                                                              std::string* error);
};

namespace controller_read {
// The two readers FromJson tries in turn, apart for the tests that hold them
// to each other: straight from the text into clips (false where it leaves the
// text to the other), and through a parsed document (with the messages).
bool Direct(std::string_view text, AnimatorController& out);
// Direct, with each clip's tracks left unread in `text` (out.name names them).
bool Deferred(const std::shared_ptr<const std::string>& text, AnimatorController& out);
std::optional<AnimatorController> Document(const std::string& name, const std::string& text, std::string* error);
}  // namespace controller_read

class AnimationLibrary {
public:
    // Loaded once per name and shared; null (with a log error) when missing or broken.
    static std::shared_ptr<AnimatorController> Get(const std::string& name);
    // Where controller texts come from (default: content/anim/<name>.json).
    static void SetLoader(std::function<std::optional<std::string>(const std::string&)> loader);
    static void Clear();
};

class Animator : public Behaviour {
public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1.0f;

    // Blends from the current pose into state over normalizedTransition of
    // the new state's length, starting it at normalizedTime. layer -1: any.
    void CrossFade(std::string_view state, float normalizedTransition, int layer = -1, float normalizedTime = 0);
    // The same with the blend given in seconds (the skeletal runtime's mix).
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = 0, bool loop = false);
    void Play(std::string_view state) { CrossFade(state, 0); }

    bool HasState(std::string_view state) const;
    const std::string& currentState(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    bool isPlaying(int layer = 0) const;
    // Events fired so far (tests and the driver report read them).
    int eventsFired() const { return eventsFired_; }

    void Update() override;

private:
    struct StatePlay {
        std::shared_ptr<AnimationClip> clip;
        float time = 0;
        bool loopOverride = false;  // skeletal tracks choose per play
        bool hasOverride = false;
    };
    struct Layer {
        StatePlay current, previous;
        float fade = 0, fadeLength = 0;
        std::string name;
    };
    void applyPose();
    void fireEvents(const StatePlay& s, float from, float to);
    Transform* bone(const std::string& name);
    bool loops(const StatePlay& s) const;

    std::vector<Layer> layers_{1};
    std::map<std::string, Ref<Transform>> bones_;
    // Where a channel's last sample fell: play time mostly moves on from it,
    // so the next search starts there. 0: search from the start (keys out of order).
    using KeyHints = std::array<std::uint32_t, 3>;  // position, rotation, scale
    // Each clip's tracks that found a bone, in track order, so a pose looks no
    // name up; with the same bone's track in the clip last faded from.
    struct ClipBones {
        struct Track {
            const BoneTrack* keys;
            const std::string* name;
            Ref<Transform> bone;
            KeyHints at;
            const BoneTrack* from = nullptr;
            KeyHints fromAt{};
        };
        std::shared_ptr<AnimationClip> clip;  // held, so its address is not reused while cached
        std::size_t tracks;
        std::vector<Track> bones;
        std::shared_ptr<AnimationClip> from;  // the clip `Track::from` points into
        std::size_t fromTracks = 0;
    };
    std::vector<ClipBones> clipBones_;
    std::size_t lastBones_ = 0;  // the one asked for last: most animators play one clip at a time
    ClipBones& bonesOf(const std::shared_ptr<AnimationClip>& clip) {
        if (lastBones_ < clipBones_.size()) {
            ClipBones& c = clipBones_[lastBones_];
            if (c.clip == clip && c.tracks == clip->tracks.size()) return c;
        }
        return findBones(clip);
    }
    ClipBones& findBones(const std::shared_ptr<AnimationClip>& clip);
    static void fadeFrom(ClipBones& bones, const std::shared_ptr<AnimationClip>& from);
    int eventsFired_ = 0;
};

// The skeletal figure's runtime: tracks with a mix duration, over the same clips.
class SkeletonAnimation : public Animator {
public:
    void SetAnimation(int track, std::string_view name, bool loop, float mixDuration) {
        CrossFadeInFixedTime(name, mixDuration, track, loop);
    }
};

}  // namespace tb
