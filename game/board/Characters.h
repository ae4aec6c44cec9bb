#pragma once
// The parts of the animated board objects the board build talks to: the
// play operation of every animated object, the power label, and the hero's
// and enemies' fields the build sets.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/Animation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/data/StaticKeyEnum.h"

namespace tb {

class Transform;
class Rigidbody;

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
    std::vector<AnimationEvent> getEventClipByName(const std::string& animationKey, eventAnimationKey key) const;
    // Names of the clips beginning with defaultAnim, once each, in table order.
    std::vector<std::string> getListSameAnim(const std::string& defaultAnim) const;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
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

    void Start() override { renderValueNumber(); }
    void renderValueNumber();
};

class PlayerCharacterController : public AnimScript {
public:
    Ref<NumberValue> numberValueScript;
    int weaponsId = 0;
    bool isDead = false;
    Ref<Transform> modelPos, borderPos, damagePos;
    std::vector<Ref<Transform>> weaponsPos;
    Ref<GameObject> model;
    Ref<Transform> floorCurrent;  // the floor object the hero stands on
    Ref<Rigidbody> rootRigidbody;
    std::vector<Ref<GameObject>> weaponsActive;
    std::string skinChoose = "Blue";

    // The player's saved choices, read from the save document unless another
    // reader is installed.
    struct Equipment {
        std::string weapon = "Null";
        std::string head = "Default";
        std::string costume = "Default";
        std::string skin = "Blue";
    };
    static void SetEquipmentReader(Equipment (*reader)());
    static Equipment ReadEquipment();

    void Awake() override;
    void Start() override;
    // Equips the saved weapon (and looks) and plays the weapon's idle clip.
    void resetSkinCharacter();
    // Shows the weapon named by weaponsId in every socket.
    void setWeapons();
    void dead(glm::vec3 force);
};

class EnemyCharacterScript : public AnimScript {
public:
    Ref<NumberValue> numberValueScript;
    int enemyCharacterId = 0;
    bool isDead = false;
    Ref<Transform> modelPos, borderPos, damagePos;
    Ref<GameObject> model;
    Ref<Rigidbody> rootRigidbody;
    bool isBoss = false;

    void Awake() override;
    void Start() override;
    void dead(glm::vec3 force);
};

}  // namespace tb
