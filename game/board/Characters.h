#pragma once
// Everything animated on the board and the hero figures of the menus: the
// clip cache and play routine every animated object shares, the hero, the
// enemies, the menu hero, power-ups and traps, the power label, the arc and
// throw motion, and the receiver of animation events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/anim/Animation.h"
#include "engine/content/Operations.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/data/LevelData.h"
#include "game/data/StaticKeyEnum.h"

namespace tb {

class Transform;
class Rigidbody;
struct Action;

// One entry of the clip table.
struct AnimClipDuration {
    std::string name;
    float length = -1.0f;
    std::vector<AnimationEvent> events;
    std::shared_ptr<AnimationClip> clip;
};

// Plays named clips; a newer play cancels a pending one.
class AnimScript : public Behaviour {
public:
    Ref<Animator> anim;  // its own, else the first found among its children
    std::vector<AnimClipDuration> animationClipDurationList;
    // The last clip handed to the animator.
    std::string animCurrentStatus;

    void setAnim(std::string nameAnimation, bool loop, float delay, float crossFadeTime,
                 bool isNextAnim = false, std::string nextAnimation = {},
                 bool loopNextAnimation = false, float crossFadeTimeNextAnim = 0.0f);

    // Length of the first clip of that exact name, or -1.
    float getDurationClipByName(const std::string& animationKey) const;
    // The first entry of that name, or ("", -1, no events, no clip).
    AnimClipDuration getClipByName(const std::string& animationKey) const;
    // Time of the first event of the first clip of that name that has events, or -1.
    float getDurationFirstEventClipByName(const std::string& animationKey) const;
    // Times of every event with that function over every clip of that name.
    std::vector<float> getDurationEventClipByName(const std::string& animationKey, eventAnimationKey key) const;
    std::vector<AnimationEvent> getEventClipByName(const std::string& animationKey, eventAnimationKey key) const;
    // Names of the clips beginning with defaultAnim, once each, in table order.
    std::vector<std::string> getListSameAnim(const std::string& defaultAnim) const;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Fills the clip table from the animator, once.
    void loadAnimClipDuration();

protected:
    // Where the clip reaches the animator.
    virtual void playClip(const std::string& name, bool loop, float crossFadeTime);

private:
    Routine delaySetAnim(std::string nameAnimation, bool loop, float delay, float crossFadeTime,
                         bool isNextAnim, std::string nextAnimation, bool loopNextAnimation,
                         float crossFadeTimeNextAnim);
    void play(const std::string& name, bool loop, float crossFadeTime);
    RoutineHandle pending_;
    bool clipsLoaded_ = false;
};

// The power number shown over a character or item.
class NumberValue : public Behaviour {
public:
    int valueNumber = 0;
    Ref<Transform> numberPos;  // carries the label; hidden when its owner dies
    std::string valueText;     // the text shown
    std::string prefixChar;    // operator sign of an item
    // Colour of the number's text (the hero's follows its skin).
    glm::vec4 textColor{1.0f, 1.0f, 1.0f, 1.0f};

    void Start() override { renderValueNumber(); }
    void renderValueNumber();
    // The bubble drawn around the text, in world units (centred on numberPos).
    glm::vec2 bubbleSize() const;
    // Moves the label clear of a neighbour's or the interface (LabelStacking.h).
    glm::vec2 offset{0.0f};
    static constexpr float kTextSize = 0.44f;
};

// Turns a character's limbs into free bodies and its animator off.
class RagdollHelper : public Behaviour {
public:
    bool isRagdoll = false;
    // Limbs follow the animation until the ragdoll takes over.
    void Awake() override { setRagdoll(false); }
    void setRagdoll(bool on);
};

// The calls characters make into the rest of the game. Each is installed by
// its owner (sound controller, session, UI controller); one that is missing
// is logged and skipped.
struct CharacterHooks {
    static inline std::function<void(const std::string&)> onSound;
    // The level as it began and as it is now (the session's copies).
    static inline std::function<LevelDataScriptable*()> levelDataStart;
    static inline std::function<LevelDataScriptable*()> levelDataCurrent;
    static void Sound(const std::string& key);
    static void Reset();
};

// The player's saved choices (save document): weapon, head, costume, colour.
struct Equipment {
    std::string weapon = "Null";
    std::string head = "Default";
    std::string costume = "Default";
    std::string skin = "Blue";
};

// Equipment operations shared by the board hero and the menu figure.
struct EquipmentSlots {
    std::vector<Ref<Transform>> weaponsPos;
    Ref<Transform> headPos;
    std::vector<Ref<Transform>> costumePos;
    std::vector<Ref<GameObject>> weaponsActive, headActive, costumeActive;

    void setWeapons(int weaponsId);
    void setHead(const std::string& headChoose);
    // The first costume holder carries the costume's headgear, which gives
    // way to a chosen head item.
    void setCostume(const std::string& costumeChoose, const std::string& headChoose);
};

// Paints every skin slot below root with the material named skinId.
// Returns false (nothing changed) when no such material is listed.
bool ApplySkin(Transform& root, const std::string& skinId, bool skipValueText, glm::vec4* colorOut);

class PlayerCharacterController : public AnimScript {
public:
    using Equipment = tb::Equipment;
    Ref<NumberValue> numberValueScript;
    int weaponsId = 0;
    bool isDead = false;
    Ref<Transform> modelPos, borderPos, damagePos;
    std::vector<Ref<Transform>> weaponsPos;
    Ref<GameObject> model;
    Ref<Transform> floorCurrent;  // the floor object the hero stands on
    Ref<RagdollHelper> ragdollHelper;
    Ref<Rigidbody> rootRigidbody;
    Ref<Transform> headPos;
    std::vector<Ref<Transform>> costumePos;
    std::vector<Ref<GameObject>> weaponsActive, headActive, costumeActive;
    std::string skinChoose = "Blue";

    // Where the saved choices come from (the save store when unset).
    static void SetEquipmentReader(std::function<Equipment()> reader);
    static Equipment ReadEquipment();

    void Awake() override;
    void Start() override;

    void setWeapons();
    void setHead();
    void setCostume();
    void setSkin(const std::string& skinId);
    // Equips the saved weapon, head, costume and colour and plays the idle clip.
    void resetSkinCharacter();
    void dead(glm::vec3 force);

private:
    EquipmentSlots slots();
};

class EnemyCharacterScript : public AnimScript {
public:
    Ref<NumberValue> numberValueScript;
    int enemyCharacterId = 0;
    bool isDead = false;
    Ref<Transform> modelPos, borderPos, damagePos;
    Ref<GameObject> model;
    Ref<RagdollHelper> ragdollHelper;
    Ref<Rigidbody> rootRigidbody;
    bool isBoss = false;

    void Awake() override;
    void Start() override;
    void dead(glm::vec3 force);
};

class PlayerUICharacter : public AnimScript {
public:
    std::string defaultAnimOnEnable;
    // A clip played after dressing instead of the weapon's idle (the lose
    // panel's hero hangs its head); empty for the idle.
    std::string pose;
    int weaponsId = 0;
    Ref<Transform> modelPos;
    std::vector<Ref<Transform>> weaponsPos;
    Ref<Transform> headPos;
    std::vector<Ref<Transform>> costumePos;
    Ref<GameObject> model;
    std::vector<Action> eventEnable;
    std::vector<Ref<GameObject>> weaponsActive, headActive, costumeActive;

    void OnEnable() override;
    void setWeapons();
    void setHead();
    void setCostume();
    void setSkin(const std::string& skinId);
    void setSkin();
    void resetSkinCharacter();

private:
    EquipmentSlots slots();
};

class BuffItemScript : public AnimScript {
public:
    Ref<NumberValue> numberValueScript;
    int buffItemId = 0;
    int weaponsId = 0;
    Ref<Transform> modelPos, borderPos;
    Ref<GameObject> model;
    void Awake() override;
};

class ObstacleObjectScript : public AnimScript {
public:
    Ref<NumberValue> numberValueScript;
    int obstacleObjectId = 0;
    Ref<Transform> modelPos, borderPos;
    Ref<GameObject> model;
    void Awake() override;
};

// Receives the clips' events; the board reads event times from the clip
// table instead, so they do nothing.
class ScriptEvent : public Behaviour {
public:
    void eventCall() {}
    void eventDamageCall() {}
    void eventEndDamage() {}
    bool OnMessage(std::string_view name, const MessageArg& arg) override;
};

// Moves an object along an arc (jump) or a growing-and-shrinking line (throw).
class SkillsGun : public Behaviour {
public:
    float JumpProgress = 0.0f;
    float ThrowProgress = 0.0f;

    void Jump(Transform* target, glm::vec3 destination, float maxOffset, float time, int type,
              std::function<void()> e, float delayTime, bool isDontDestroy);
    void Throw(Transform* target, glm::vec3 destination, float maxOffset, float time, std::function<void()> e);

private:
    Routine jumpRoutine(Ref<Transform> target, glm::vec3 destination, float maxOffset, float time, int type,
                        std::function<void()> e, float delayTime, bool isDontDestroy);
    Routine throwRoutine(Ref<Transform> target, glm::vec3 destination, float maxOffset, float time,
                         std::function<void()> e);
    RoutineHandle jump_, throw_;
};

}  // namespace tb
