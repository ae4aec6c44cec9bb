#include "game/board/Characters.h"

#include <algorithm>

#include "app/SaveGame.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/board/BoardCalls.h"
#include "game/board/MapLayout.h"

namespace tb {

void AnimScript::setAnim(std::string nameAnimation, bool loop, float delay, float crossFadeTime,
                         bool isNextAnim, std::string nextAnimation, bool loopNextAnimation,
                         float crossFadeTimeNextAnim) {
    try {
        if (pending_) StopCoroutine(pending_);
        pending_ = StartCoroutine(delaySetAnim(std::move(nameAnimation), loop, delay, crossFadeTime,
                                               isNextAnim, std::move(nextAnimation),
                                               loopNextAnimation, crossFadeTimeNextAnim));
    } catch (const std::exception& e) {
        log::Error(std::string("objectDataChangeFloor ") + e.what());
    }
}

float AnimScript::getDurationClipByName(const std::string& animationKey) const {
    for (const auto& c : animationClipDurationList)
        if (c.name == animationKey) return c.length;
    return -1.0f;
}

void AnimScript::Awake() {
    if (!anim) anim = gameObject()->GetComponentInChildren<Animator>(true);
}

void AnimScript::Start() { loadAnimClipDuration(); }

void AnimScript::loadAnimClipDuration() {
    if (clipsLoaded_ || !anim || !anim->controller) return;
    clipsLoaded_ = true;
    for (const auto& clip : anim->controller->clips)
        if (clip) animationClipDurationList.push_back({clip->name, clip->length, clip->events, clip});
}

std::vector<AnimationEvent> AnimScript::getEventClipByName(const std::string& animationKey,
                                                           eventAnimationKey key) const {
    std::vector<AnimationEvent> out;
    const std::string fn = ToString(key);
    for (const auto& c : animationClipDurationList)
        if (c.name == animationKey)
            for (const auto& e : c.events)
                if (e.functionName == fn) out.push_back(e);
    return out;
}

std::vector<std::string> AnimScript::getListSameAnim(const std::string& defaultAnim) const {
    std::vector<std::string> out;
    for (const auto& c : animationClipDurationList)
        if (c.name.rfind(defaultAnim, 0) == 0 &&
            std::find(out.begin(), out.end(), c.name) == out.end())
            out.push_back(c.name);
    return out;
}

void AnimScript::OnDisable() { StopAllCoroutines(); }

void AnimScript::playClip(const std::string& name, bool loop, float crossFadeTime) {
    if (!anim) return;
    if (anim->controller)
        if (auto clip = anim->controller->Find(name)) {
            // The wrap mode belongs to the shared clip.
            if (loop && clip->wrapMode == WrapMode::Once) clip->wrapMode = WrapMode::Loop;
            if (!loop && clip->wrapMode == WrapMode::Loop) clip->wrapMode = WrapMode::Once;
        }
    anim->CrossFade(name, crossFadeTime, -1, 0);
}

void AnimScript::play(const std::string& name, bool loop, float crossFadeTime) {
    playClip(name, loop, crossFadeTime);
    animCurrentStatus = name;
}

Routine AnimScript::delaySetAnim(std::string nameAnimation, bool loop, float delay,
                                 float crossFadeTime, bool isNextAnim, std::string nextAnimation,
                                 bool loopNextAnimation, float crossFadeTimeNextAnim) {
    co_await NextFrame{};
    if (delay > 0) co_await WaitSeconds{delay};
    play(nameAnimation, loop, crossFadeTime);
    if (isNextAnim) {
        const float length = getDurationClipByName(nameAnimation);
        if (length > 0) co_await WaitSeconds{length};
        play(nextAnimation, loopNextAnimation, crossFadeTimeNextAnim);
    }
    pending_ = {};
}

void NumberValue::renderValueNumber() {
    bool onCharacter = false;
    for (Transform* t = &transform(); t && !onCharacter; t = t->parent()) {
        auto* g = t->gameObject();
        onCharacter = g->GetComponent<PlayerCharacterController>() || g->GetComponent<EnemyCharacterScript>();
    }
    valueText = LabelText(onCharacter, valueNumber, prefixChar);
}

namespace {
// The saved choices; a missing entry is the starting item.
PlayerCharacterController::Equipment DefaultEquipment() {
    PlayerCharacterController::Equipment e;
    e.weapon = SaveGame::getValueNode(keyDataSave::WeaponChoose, e.weapon);
    e.head = SaveGame::getValueNode(keyDataSave::HeadChoose, e.head);
    e.costume = SaveGame::getValueNode(keyDataSave::CostumeChoose, e.costume);
    e.skin = SaveGame::getValueNode(keyDataSave::SkinChoose, e.skin);
    return e;
}
PlayerCharacterController::Equipment (*equipmentReader)() = &DefaultEquipment;
}  // namespace

void PlayerCharacterController::SetEquipmentReader(Equipment (*reader)()) {
    equipmentReader = reader ? reader : &DefaultEquipment;
}

PlayerCharacterController::Equipment PlayerCharacterController::ReadEquipment() {
    return equipmentReader();
}

void PlayerCharacterController::Awake() {
    AnimScript::Awake();
    if (!numberValueScript) numberValueScript = gameObject()->GetComponent<NumberValue>();
}

void PlayerCharacterController::Start() {
    AnimScript::Start();
    skinChoose = ReadEquipment().skin;
}

void PlayerCharacterController::resetSkinCharacter() {
    const Equipment e = ReadEquipment();
    skinChoose = e.skin;
    const auto weapon = FromText<WeaponsId>(e.weapon);
    weaponsId = static_cast<int>(weapon.value_or(WeaponsId::Null));
    setAnim(ToString(static_cast<WeaponsId>(weaponsId)) + "_Idle", true, 0, 0);
}

void EnemyCharacterScript::Awake() {
    AnimScript::Awake();
    if (!numberValueScript) numberValueScript = gameObject()->GetComponent<NumberValue>();
}

void EnemyCharacterScript::Start() {
    AnimScript::Start();
    setAnim(ToString(static_cast<EnemyCharacterId>(enemyCharacterId)) + "_Idle", false, 0, 0);
}

}  // namespace tb

namespace tb {

namespace {
void HideLabel(NumberValue* label) {
    if (label && label->numberPos) label->numberPos->gameObject()->SetActive(false);
}
}  // namespace

void PlayerCharacterController::setWeapons() {
    weaponsActive.clear();
    const std::string name = ToString(static_cast<WeaponsId>(weaponsId));
    for (auto& socket : weaponsPos) {
        if (!socket) continue;
        for (int i = 0; i < socket->childCount(); ++i) {
            GameObject* w = socket->GetChild(i)->gameObject();
            const bool on = w->name() == name;
            w->SetActive(on);
            if (on) weaponsActive.emplace_back(w);
        }
    }
}

void PlayerCharacterController::dead(glm::vec3 force) {
    if (isDead) return;
    isDead = true;
    transform().SetPosition(transform().position() + glm::vec3(0, 0, -5));
    HideLabel(numberValueScript.get());
    if (rootRigidbody) rootRigidbody->AddImpulse(force);
    BoardCalls::onSound(keySound::StickDie);
}

void EnemyCharacterScript::dead(glm::vec3 force) {
    if (isDead) return;
    isDead = true;
    transform().SetPosition(transform().position() + (isBoss ? glm::vec3(0, 1.5f, -5) : glm::vec3(0, 0.05f, -5)));
    HideLabel(numberValueScript.get());
    if (rootRigidbody) rootRigidbody->AddImpulse(force);
    BoardCalls::onSound(keySound::EnemiesDie);
}

}  // namespace tb
