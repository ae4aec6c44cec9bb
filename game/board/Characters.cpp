/*
 * Animates, dresses and kills off the figures on the board, and dresses the menu hero. Clip
 * requests go through setAnim, which keeps one pending coroutine per object and ends in playClip,
 * where the clip reaches the animator. The hero and the menu figure read the same Equipment source
 * and show or hide named children of their sockets, so scene object names must match the saved
 * names. Death runs in order: the ragdoll is switched on, the body is pushed, then sounds go out
 * through CharacterHooks. SkillsGun runs its own coroutines for flying objects, and these keep
 * their progress in public fields.
 */
#include "game/board/Characters.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "app/SaveGame.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/board/LoadMapController.h"
#include "game/board/Looks.h"
#include "game/board/MapLayout.h"
#include "game/meta/ScaleBump.h"
#include "game/data/ObjectTemplateList.h"

namespace tb {

namespace {

void SetActive(Transform* t, bool active) {
    if (t) t->gameObject()->SetActive(active);
}

// The default for a missing key is an empty string, so missing and empty values alike leave the
// defaults of Equipment in place: "Null", "Default", "Default" and "Blue".
Equipment SavedEquipment() {
    Equipment e;
    auto read = [](keyDataSave key, std::string& out) {
        std::string v = SaveGame::getValueNode(key, "");
        if (!v.empty()) out = std::move(v);
    };
    read(keyDataSave::WeaponChoose, e.weapon);
    read(keyDataSave::HeadChoose, e.head);
    read(keyDataSave::CostumeChoose, e.costume);
    read(keyDataSave::SkinChoose, e.skin);
    return e;
}

// A function-local static is built on first use, so a reader can be installed at any point of
// start-up without depending on the order in which globals are initialised.
std::function<Equipment()>& equipmentReader() {
    static std::function<Equipment()> reader;
    return reader;
}

}  // namespace

// --- hooks -------------------------------------------------------------------------

void CharacterHooks::Sound(const std::string& key) {
    if (onSound) onSound(key);
    else log::Info("sound " + key + " (no sound controller)");
}

// Clears the three callbacks held by CharacterHooks. The equipment reader is stored separately and
// stays installed.
void CharacterHooks::Reset() {
    onSound = nullptr;
    levelDataStart = nullptr;
    levelDataCurrent = nullptr;
}

// --- AnimScript ----------------------------------------------------------------------

void AnimScript::setAnim(std::string nameAnimation, bool loop, float delay, float crossFadeTime,
                         bool isNextAnim, std::string nextAnimation, bool loopNextAnimation,
                         float crossFadeTimeNextAnim) {
    try {
        // The older request is stopped before the new one starts, so a delayed clip or a queued
        // follow-up from an earlier call cannot cut in later.
        if (pending_) StopCoroutine(pending_);
        pending_ = {};
        pending_ = StartCoroutine(delaySetAnim(std::move(nameAnimation), loop, delay, crossFadeTime,
                                               isNextAnim, std::move(nextAnimation),
                                               loopNextAnimation, crossFadeTimeNextAnim));
    } catch (const std::exception& e) {
        log::Error(std::string("objectDataChangeFloor ") + e.what());
    }
}

// Searches the cached table, not the animator, so with an unfilled table every name gives -1.
// Callers must test for a positive length before waiting on it.
float AnimScript::getDurationClipByName(const std::string& animationKey) const {
    for (const auto& c : animationClipDurationList)
        if (c.name == animationKey) return c.length;
    return -1.0f;
}

AnimClipDuration AnimScript::getClipByName(const std::string& animationKey) const {
    for (const auto& c : animationClipDurationList)
        if (c.name == animationKey) return c;
    return AnimClipDuration{"", -1.0f, {}, nullptr};
}

// An entry with the right name but no events is passed over and the search goes on, so a later
// duplicate of that name can still supply the time.
float AnimScript::getDurationFirstEventClipByName(const std::string& animationKey) const {
    for (const auto& c : animationClipDurationList)
        if (c.name == animationKey && !c.events.empty()) return c.events.front().time;
    return -1.0f;
}

// Shares the search of getEventClipByName, so the times come in table order and then in each
// clip's own event order. They are not sorted, and no match gives an empty list.
std::vector<float> AnimScript::getDurationEventClipByName(const std::string& animationKey,
                                                          eventAnimationKey key) const {
    std::vector<float> out;
    for (const auto& e : getEventClipByName(animationKey, key)) out.push_back(e.time);
    return out;
}

// An event matches when its function name equals the text of the key, so the names stored in the
// clips and the ToString of eventAnimationKey must agree exactly.
std::vector<AnimationEvent> AnimScript::getEventClipByName(const std::string& animationKey,
                                                           eventAnimationKey key) const {
    const std::string fn = ToString(key);
    std::vector<AnimationEvent> out;
    for (const auto& c : animationClipDurationList)
        if (c.name == animationKey)
            for (const auto& e : c.events)
                if (e.functionName == fn) out.push_back(e);
    return out;
}

std::vector<std::string> AnimScript::getListSameAnim(const std::string& defaultAnim) const {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, which makes it a prefix test. With the
    // table Hit1, Idle, Hit2, Hit1 and the prefix "Hit" the result is Hit1, Hit2. An empty prefix
    // matches every clip.
    for (const auto& c : animationClipDurationList)
        if (c.name.rfind(defaultAnim, 0) == 0 && std::find(out.begin(), out.end(), c.name) == out.end())
            out.push_back(c.name);
    return out;
}

void AnimScript::Awake() {
    if (!anim) anim = gameObject()->GetComponent<Animator>();
    if (!anim) anim = gameObject()->GetComponentInChildren<Animator>(true);
}

void AnimScript::Start() { loadAnimClipDuration(); }

void AnimScript::loadAnimClipDuration() {
    // The flag is set only once an animator with a controller is there, so a call made too early
    // does nothing and a later one can still fill the table. After that, repeated calls cannot add
    // the clips twice.
    if (clipsLoaded_ || !anim || !anim->controller) return;
    clipsLoaded_ = true;
    for (const auto& clip : anim->controller->clips)
        if (clip) animationClipDurationList.push_back({clip->name, clip->length, clip->events, clip});
}

// Disabling drops any clip still waiting to play, and enabling again does not bring it back.
// Whoever re-enables the object has to ask for a clip again, as PlayerUICharacter::OnEnable does.
// The handle is cleared so that setAnim does not try to stop a routine that is already gone.
void AnimScript::OnDisable() {
    Tweens::KillAll(gameObject());
    Tweens::KillAll(&transform());
    StopAllCoroutines();
    pending_ = {};
}

void AnimScript::OnDestroy() { OnDisable(); }

void AnimScript::playClip(const std::string& name, bool loop, float crossFadeTime) {
    if (!anim) return;
    if (anim->controller)
        if (auto clip = anim->controller->Find(name)) {
            // The wrap mode belongs to the shared clip.
            if (loop && clip->wrapMode == WrapMode::Once) clip->wrapMode = WrapMode::Loop;
            // Only Once and Loop are swapped for each other; any other wrap mode is left as it is.
            // The change is seen by every object that plays the same clip.
            if (!loop && clip->wrapMode == WrapMode::Loop) clip->wrapMode = WrapMode::Once;
        }
    anim->CrossFade(name, crossFadeTime, -1, 0);
}

// The name is recorded after playClip whether or not an animator or a matching clip was found, so
// it tells what was last requested here.
void AnimScript::play(const std::string& name, bool loop, float crossFadeTime) {
    playClip(name, loop, crossFadeTime);
    animCurrentStatus = name;
}

Routine AnimScript::delaySetAnim(std::string nameAnimation, bool loop, float delay,
                                 float crossFadeTime, bool isNextAnim, std::string nextAnimation,
                                 bool loopNextAnimation, float crossFadeTimeNextAnim) {
    // The wait comes even when delay is 0, so the clip does not start inside the setAnim call. If
    // setAnim is called several times before the routine resumes, only the last request plays.
    co_await NextFrame{};
    if (delay > 0) co_await WaitSeconds{delay};
    play(nameAnimation, loop, crossFadeTime);
    if (isNextAnim) {
        const float length = getDurationClipByName(nameAnimation);
        // The follow-up is timed from the start of the first clip. With a delay of 0.5 and a
        // length of 1.2 it starts about 1.7 seconds after the first wait. If the clip is not in
        // the table the length is -1 and the follow-up replaces it at once.
        if (length > 0) co_await WaitSeconds{length};
        play(nextAnimation, loopNextAnimation, crossFadeTimeNextAnim);
    }
    pending_ = {};
}

// Plays a clip without changing how it wraps (idles keep looping).
static bool ClipLoops(const AnimScript& s, const std::string& name) {
    // Tells whether the shared clip loops at present. Passing the answer to setAnim as its loop
    // argument keeps playClip from changing the wrap mode. A missing animator, controller or clip
    // counts as not looping.
    if (!s.anim || !s.anim->controller) return false;
    auto clip = s.anim->controller->Find(name);
    return clip && clip->wrapMode == WrapMode::Loop;
}

// --- NumberValue ---------------------------------------------------------------------

void NumberValue::renderValueNumber() {
    // The walk starts at the label's own object and climbs to the root, so the component may sit
    // on the character itself or anywhere below it. The result decides how LabelText formats the
    // number.
    bool onCharacter = false;
    for (Transform* t = &transform(); t && !onCharacter; t = t->parent()) {
        auto* g = t->gameObject();
        onCharacter = g->GetComponent<PlayerCharacterController>() || g->GetComponent<EnemyCharacterScript>();
    }
    // The old text is kept for comparison. The first render finds it empty and so does not swell,
    // and neither does a repeated render with the same text.
    const std::string before = valueText;
    valueText = LabelText(onCharacter, valueNumber, prefixChar);
    // A power that changes in play swells for a moment, so the eye catches it.
    if (!before.empty() && before != valueText && numberPos) ScaleBump::Play(numberPos.get(), 0.3f, 0.3f);
}

glm::vec2 NumberValue::bubbleSize() const {
    const glm::vec2 text = Renderer::MeasureText(valueText, kTextSize);
    return {std::max(text.x + 0.26f, 0.72f), 0.54f};
}

// --- Ragdoll -------------------------------------------------------------------------

void RagdollHelper::setRagdoll(bool on) {
    // Bodies and colliders are switched one way and animators the other, because a running
    // animator would go on posing the limbs that physics is moving. Passing false reverses all
    // three.
    isRagdoll = on;
    for (Rigidbody* b : gameObject()->GetComponentsInChildren<Rigidbody>(true)) {
        b->isKinematic = !on;
        if (on) {
            // Limbs pivot on their joints: a little spin each makes the body go limp.
            b->velocity = {0, 0};
            b->angularVelocity = Random::Range(-260.0f, 260.0f);
        }
    }
    for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(true)) c->SetEnabled(on);
    // The animator may sit on the character above the model.
    for (Animator* a : gameObject()->GetComponentsInChildren<Animator>(true)) a->SetEnabled(!on);
    // The walk goes on to the root and does not stop at the first animator, so each ancestor
    // carrying one is switched as well.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* a = t->gameObject()->GetComponent<Animator>()) a->SetEnabled(!on);
}

// --- equipment -------------------------------------------------------------------------

void EquipmentSlots::setWeapons(int weaponsId) {
    // The id is turned into its enum name and compared with the children of every socket. Matches
    // are shown and all other children hidden, so anything else parented to a socket is switched
    // off too. Several sockets may each add an entry to weaponsActive, and no match leaves it
    // empty.
    weaponsActive.clear();
    const std::string name = ToString(static_cast<WeaponsId>(weaponsId));
    for (auto& socket : weaponsPos) {
        if (!socket) continue;
        for (Transform* c : socket->children()) {
            const bool on = c->gameObject()->name() == name;
            c->gameObject()->SetActive(on);
            if (on) weaponsActive.emplace_back(c->gameObject());
        }
    }
}

// Uses the same matching by name as setWeapons, on a single holder. The list is cleared before the
// null check, so a figure without a head holder ends with no active head items.
void EquipmentSlots::setHead(const std::string& headChoose) {
    headActive.clear();
    if (!headPos) return;
    for (Transform* c : headPos->children()) {
        const bool on = c->gameObject()->name() == headChoose;
        c->gameObject()->SetActive(on);
        if (on) headActive.emplace_back(c->gameObject());
    }
}

void EquipmentSlots::setCostume(const std::string& costumeChoose, const std::string& headChoose) {
    costumeActive.clear();
    for (size_t i = 0; i < costumePos.size(); ++i) {
        if (!costumePos[i]) continue;
        for (Transform* c : costumePos[i]->children()) {
            bool on = c->gameObject()->name() == costumeChoose;
            // The index refers to the position in costumePos, and null holders are skipped without
            // shifting it. With a head other than "Default", a match under holder 0 is hidden and
            // left out of costumeActive, while matches under holders 1 and up are still shown.
            if (on && i == 0 && headChoose != "Default") on = false;
            c->gameObject()->SetActive(on);
            if (on) costumeActive.emplace_back(c->gameObject());
        }
    }
}

bool ApplySkin(Transform& root, const std::string& skinId, bool skipValueText, glm::vec4* colorOut) {
    // The last listed material of that name wins.
    const ObjectTemplateList* reg = ObjectTemplateList::instance.get();
    // The list only decides whether the name is allowed; without a list the names of SkinId do.
    // The material itself comes from MaterialLibrary in both cases, and it must be found there
    // too.
    bool listed = false;
    if (reg) {
        for (const auto& n : reg->colorCharacterMaterial)
            if (n == skinId) listed = true;
    } else {
        listed = FromText<SkinId>(skinId).has_value();
    }
    const Material* chosen = listed ? MaterialLibrary::Find(skinId) : nullptr;
    // Returning here leaves the renderers and colorOut untouched, so callers must check the result
    // before using the colour.
    if (!chosen) return false;
    if (colorOut) *colorOut = chosen->color;
    for (MeshRenderer* r : root.gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        const bool skinned = dynamic_cast<SkinnedMeshRenderer*>(r) != nullptr;
        // Only a plain mesh can be left out this way; a skinned mesh named "ValueText" would still
        // be painted.
        if (!skinned && skipValueText && r->gameObject()->name() == "ValueText") continue;
        std::vector<Material> next = r->sharedMaterials;
        // The slots are changed in a copy of the list, which is then stored back whole. Each skin
        // slot receives its own copy of the chosen material, and the other slots keep theirs.
        for (auto& m : next)
            if (IsSkinSlot(m)) m = *chosen;
        r->sharedMaterials = std::move(next);
    }
    return true;
}

// --- hero ------------------------------------------------------------------------------

void PlayerCharacterController::SetEquipmentReader(std::function<Equipment()> reader) {
    // The reader is shared by the board hero and the menu figure. Installing an empty function
    // goes back to the saved choices.
    equipmentReader() = std::move(reader);
}

// Nothing is cached, so each call sees the current choices, and the setters that need them ask
// again instead of relying on an earlier read.
Equipment PlayerCharacterController::ReadEquipment() {
    return equipmentReader() ? equipmentReader()() : SavedEquipment();
}

void PlayerCharacterController::Awake() {
    AnimScript::Awake();
    if (!numberValueScript) numberValueScript = gameObject()->GetComponent<NumberValue>();
}

// Only records the skin name. Painting and equipping are left to resetSkinCharacter.
void PlayerCharacterController::Start() {
    AnimScript::Start();
    skinChoose = ReadEquipment().skin;
}

// Builds a temporary helper whose references point at the hero's real sockets, so showing and
// hiding acts on the scene. The helper's active lists start empty and vanish with it, which is why
// each setter copies its own list back.
EquipmentSlots PlayerCharacterController::slots() {
    EquipmentSlots s;
    s.weaponsPos = weaponsPos;
    s.headPos = headPos;
    s.costumePos = costumePos;
    return s;
}

void PlayerCharacterController::setWeapons() {
    auto s = slots();
    s.setWeapons(weaponsId);
    weaponsActive = s.weaponsActive;
}

void PlayerCharacterController::setHead() {
    auto s = slots();
    s.setHead(ReadEquipment().head);
    headActive = s.headActive;
}

void PlayerCharacterController::setCostume() {
    auto s = slots();
    const Equipment e = ReadEquipment();
    // The head choice is passed along because it decides whether the costume's own headgear shows.
    // A change of head therefore needs setCostume as well as setHead.
    s.setCostume(e.costume, e.head);
    costumeActive = s.costumeActive;
}

void PlayerCharacterController::setSkin(const std::string& skinId) {
    glm::vec4 color;
    // The number mesh is left out of the painting, and the label takes the skin's colour through
    // textColor instead. The colour has no value unless ApplySkin succeeds, so the early return
    // must come before it is read.
    if (!ApplySkin(transform(), skinId, true, &color)) return;
    if (numberValueScript) numberValueScript->textColor = color;
}

void PlayerCharacterController::resetSkinCharacter() {
    const Equipment e = ReadEquipment();
    skinChoose = e.skin;
    const auto weapon = FromText<WeaponsId>(e.weapon);
    if (!weapon) log::Error("resetSkinCharacter saved weapon '" + e.weapon + "' is not a weapon");
    // An unreadable weapon name falls back to WeaponsId::Null. The field must be set before
    // setWeapons and before the idle name is built, since both read it; a weapon named "Sword"
    // would ask for the clip "Sword_Idle".
    weaponsId = static_cast<int>(weapon.value_or(WeaponsId::Null));
    setWeapons();
    setCostume();
    setHead();
    setAnim(ToString(static_cast<WeaponsId>(weaponsId)) + "_Idle", true, 0, 0);
    setSkin(skinChoose);
}

void PlayerCharacterController::dead(glm::vec3 force) {
    // Makes death happen once, so a second hit adds no further push, sound or dropped weapon.
    if (isDead) return;
    isDead = true;
    LoadMapController* board = LoadMapController::instance.get();
    if (board) board->resetCharacterJoint(model.get());
    transform().SetPosition(transform().position() + glm::vec3(0, 0, -5));
    if (numberValueScript) SetActive(numberValueScript->numberPos.get(), false);
    RagdollHelper* ragdoll = ragdollHelper.get();
    if (!ragdoll) ragdoll = gameObject()->GetComponentInChildren<RagdollHelper>(true);
    if (ragdoll) ragdoll->setRagdoll(true);
    // The push has to follow setRagdoll, which frees the bodies and sets their velocities to zero.
    // Given earlier, it would be lost on any body that setRagdoll handles.
    if (rootRigidbody) rootRigidbody->AddImpulse(force);
    Transform* draft = board ? board->draftPos.get() : nullptr;
    // Only weapons listed by the last setWeapons are let go. They move under the board's draft
    // holder, or to no parent when there is none, so they no longer follow the hero.
    for (auto& w : weaponsActive) {
        if (!w) continue;
        if (draft) w->transform().SetParent(draft, true);
        else w->transform().SetParent(nullptr, true);
        auto* body = w->GetComponent<Rigidbody>();
        if (!body) body = w->AddComponent<Rigidbody>();
        body->isKinematic = false;
        const float r = Random::Range(-2.0f, 0.0f);
        const glm::vec3 p = w->transform().position();
        const float up = static_cast<float>(Random::Range(3, 5));
        // The sideways push acts above the weapon, so it turns the weapon as well as moving it.
        // With r = -1 and up = 3 the turning part is 0*0 - 3*(-1) = 3, which is counter-clockwise
        // if the weapon's position is its centre of mass.
        body->AddImpulseAtPosition({r, 0.0f}, {p.x, p.y + up});
    }
    CharacterHooks::Sound("StickDie");
    LevelDataScriptable* start = CharacterHooks::levelDataStart ? CharacterHooks::levelDataStart() : nullptr;
    LevelDataScriptable* current =
        CharacterHooks::levelDataCurrent ? CharacterHooks::levelDataCurrent() : nullptr;
    // The goal is read from the level as it began, while the objects are looked up in the level as
    // it is now. If either hook is unset or returns null, this whole step is skipped.
    if (start && current && start->typeLevelTargetWin == TypeLevelTargetWin::SaveGirl && board) {
        int crying = 0;
        for (auto& tower : current->towerDatas) {
            // Only the two towers the board marks as interactive are searched, so girls in other
            // towers do not react.
            if (tower.towerId != board->towerInteractive_1 && tower.towerId != board->towerInteractive_2) continue;
            for (auto& floor : tower.floorDatas)
                for (auto& rec : floor.floorPosDatas) {
                    if (rec.posDataObject.objectType != ObjectType::SaveGirl || !rec.posDataObject.objectTransform)
                        continue;
                    if (auto* girl = rec.posDataObject.objectTransform->gameObject()->GetComponent<AnimScript>()) {
                        girl->setAnim("Crying", false, 0, 0);
                        ++crying;
                    }
                }
        }
        // The sound is asked for once however many girls were found, and not at all when none
        // could play the clip.
        if (crying > 0) CharacterHooks::Sound("GirlLose");
    }
}

// --- enemy ---------------------------------------------------------------------------------

void EnemyCharacterScript::Awake() {
    AnimScript::Awake();
    if (!numberValueScript) numberValueScript = gameObject()->GetComponent<NumberValue>();
}

void EnemyCharacterScript::Start() {
    AnimScript::Start();
    const std::string idle = ToString(static_cast<EnemyCharacterId>(enemyCharacterId)) + "_Idle";
    // Enemies start their own idle clip, unlike the hero, who waits for resetSkinCharacter.
    // ClipLoops passes on the clip's present wrap mode so that it stays unchanged.
    setAnim(idle, ClipLoops(*this, idle), 0, 0);
}

static void SetLayerRecursively(GameObject* g, int layer) {
    // A layer belongs to a single object, so the whole subtree has to be visited for every part of
    // the model to change.
    g->SetLayer(layer);
    for (Transform* c : g->transform().children()) SetLayerRecursively(c->gameObject(), layer);
}

void EnemyCharacterScript::dead(glm::vec3 force) {
    if (isDead) return;
    isDead = true;
    if (isBoss) SetLayerRecursively(gameObject(), 14);
    // Both kinds move by -5 in z, but a boss is raised by 1.5 and an ordinary enemy by just 0.05.
    // This happens before the ragdoll takes over, so the limbs are freed at the new place.
    transform().SetPosition(transform().position() + (isBoss ? glm::vec3(0, 1.5f, -5) : glm::vec3(0, 0.05f, -5)));
    // The knocked-out boss is lifted clear of its floor and flung away: a
    // shadow left on its lifted root would hang in the air where it stood.
    if (isBoss)
        if (Transform* shadow = transform().Find("Shadow")) shadow->gameObject()->SetActive(false);
    if (LoadMapController::instance) LoadMapController::instance->resetCharacterJoint(model.get());
    if (numberValueScript) SetActive(numberValueScript->numberPos.get(), false);
    RagdollHelper* ragdoll = ragdollHelper.get();
    if (!ragdoll) ragdoll = gameObject()->GetComponentInChildren<RagdollHelper>(true);
    if (ragdoll) ragdoll->setRagdoll(true);
    if (rootRigidbody) rootRigidbody->AddImpulse(force);
    CharacterHooks::Sound("EnemiesDie");
}

// --- menu hero -------------------------------------------------------------------------------

EquipmentSlots PlayerUICharacter::slots() {
    EquipmentSlots s;
    s.weaponsPos = weaponsPos;
    s.headPos = headPos;
    s.costumePos = costumePos;
    return s;
}

void PlayerUICharacter::OnEnable() {
    if (!eventEnable.empty()) InvokeAll(eventEnable);
    // OnDisable cancels pending clips, so the last chosen one is requested again here. Before
    // resetSkinCharacter or other code has set a name, no clip is asked for.
    if (anim && !defaultAnimOnEnable.empty())
        setAnim(defaultAnimOnEnable, ClipLoops(*this, defaultAnimOnEnable), 0, 0);
}

void PlayerUICharacter::setWeapons() {
    auto s = slots();
    s.setWeapons(weaponsId);
    weaponsActive = s.weaponsActive;
}

void PlayerUICharacter::setHead() {
    auto s = slots();
    s.setHead(PlayerCharacterController::ReadEquipment().head);
    headActive = s.headActive;
}

void PlayerUICharacter::setCostume() {
    auto s = slots();
    const Equipment e = PlayerCharacterController::ReadEquipment();
    s.setCostume(e.costume, e.head);
    costumeActive = s.costumeActive;
}

// Takes any skin name, so a skin can be shown without being saved. The number mesh is not left out
// here, and no colour is passed back because this figure has no NumberValue.
void PlayerUICharacter::setSkin(const std::string& skinId) { ApplySkin(transform(), skinId, false, nullptr); }

void PlayerUICharacter::setSkin() { setSkin(PlayerCharacterController::ReadEquipment().skin); }

void PlayerUICharacter::resetSkinCharacter() {
    // Without a SaveGame instance the figure keeps its present look, even when an equipment reader
    // is installed.
    if (!SaveGame::instance) return;
    const Equipment e = PlayerCharacterController::ReadEquipment();
    const auto weapon = FromText<WeaponsId>(e.weapon);
    weaponsId = static_cast<int>(weapon.value_or(WeaponsId::Null));
    setWeapons();
    setCostume();
    setHead();
    // The name is stored as well as played, so that OnEnable can repeat it each time the panel is
    // shown again.
    defaultAnimOnEnable = pose.empty() ? ToString(static_cast<WeaponsId>(weaponsId)) + "_Idle" : pose;
    setAnim(defaultAnimOnEnable, true, 0, 0);
    setSkin(e.skin);
}

// --- items -----------------------------------------------------------------------------------

void BuffItemScript::Awake() {
    AnimScript::Awake();
    if (!numberValueScript) numberValueScript = gameObject()->GetComponent<NumberValue>();
}

void ObstacleObjectScript::Awake() {
    AnimScript::Awake();
    if (!numberValueScript) numberValueScript = gameObject()->GetComponent<NumberValue>();
}

bool ScriptEvent::OnMessage(std::string_view name, const MessageArg&) {
    // The comma runs the handler and then yields true, which marks the message as handled. Unknown
    // names fall through to false.
    if (name == "eventCall") return eventCall(), true;
    if (name == "eventDamageCall") return eventDamageCall(), true;
    if (name == "eventEndDamage") return eventEndDamage(), true;
    return false;
}

// --- SkillsGun -------------------------------------------------------------------------------

static void Invoke(const std::function<void()>& e, const char* what) {
    // Exceptions from a callback are logged and stopped here, so the calling routine still goes on
    // to destroy its target and clear its handle.
    if (!e) return;
    try {
        e();
    } catch (const std::exception& ex) {
        log::Error(std::string(what) + " " + ex.what());
    } catch (...) {
        log::Error(std::string(what) + " failed");
    }
}

void SkillsGun::Jump(Transform* target, glm::vec3 destination, float maxOffset, float time, int type,
                     std::function<void()> e, float delayTime, bool isDontDestroy) {
    // A running jump is stopped where it is: its callback is not called and its target is neither
    // moved to the destination nor destroyed. Jump and Throw have separate handles, so one of each
    // can run together.
    if (jump_) {
        StopCoroutine(jump_);
        jump_ = {};
        JumpProgress = 0;
    }
    jump_ = StartCoroutine(jumpRoutine(target, destination, maxOffset, time, type, std::move(e), delayTime,
                                       isDontDestroy));
}

Routine SkillsGun::jumpRoutine(Ref<Transform> target, glm::vec3 destination, float maxOffset, float time, int type,
                               std::function<void()> e, float delayTime, bool isDontDestroy) {
    if (delayTime > 0) co_await WaitSeconds{delayTime};
    if (!target) co_return;
    // The start point is read after the delay, so the arc begins wherever the target is by then.
    const glm::vec3 start = target->position();
    // Keeps the division below valid when time is zero or negative; the motion then ends almost at
    // once.
    const float duration = time > 0 ? time : 1e-3f;
    while (JumpProgress <= 1.0f) {
        // The speed grows from 1 to 2 times 1/duration as progress goes from 0 to 1. Counted from
        // 0, the arc takes about 2*(1 - ln 2) = 0.61 of duration, so time is not the exact flight
        // time.
        JumpProgress += Time::deltaTime() * (std::sqrt(std::max(0.0f, JumpProgress)) + 1.0f) / duration;
        const float p = std::clamp(JumpProgress, 0.0f, 1.0f);
        // The height is 0 at both ends and equals maxOffset at progress 0.5. The last step can
        // pass 1, where the sine turns negative, and the lower limit of 0 keeps the target from
        // bending to the other side.
        const float h = std::max(0.0f, maxOffset * std::sin(glm::pi<float>() * JumpProgress));
        glm::vec3 pos = start + (destination - start) * p;
        // A non-zero type bends the path sideways: to the right when flying left, otherwise to the
        // left. Type 0 bends it vertically, below the straight line when the destination is lower
        // and above it otherwise.
        if (type != 0) pos.x += start.x > destination.x ? h : -h;
        else pos.y += start.y > destination.y ? -h : h;
        const glm::vec3 previous = target->position();
        target->SetPosition(pos);
        const glm::vec2 back(previous.x - pos.x, previous.y - pos.y);
        if (glm::length(back) > 1e-6f) {
            // The vector points back along the path, and adding 90 degrees turns the object's up
            // side towards its motion. Flying straight up gives atan2(-1, 0) = -90, so the angle
            // is 0; flying right gives 180 + 90 = 270. A step too short to have a direction keeps
            // the old angle.
            const float angle = glm::degrees(std::atan2(back.y, back.x));
            glm::vec3 euler = target->eulerAngles();
            target->SetEulerAngles({euler.x, euler.y, angle + 90.0f});
        }
        co_await NextFrame{};
        // The target may have been destroyed while the routine was waiting. It then ends without
        // calling the callback.
        if (!target) co_return;
    }
    target->SetPosition(destination);
    // The callback runs while the target still exists and sits at its destination. It may destroy
    // the target itself, so the target is tested again afterwards.
    Invoke(e, "SkillsGun.Jump");
    if (!isDontDestroy && target) Destroy(target->gameObject());
    jump_ = {};
}

void SkillsGun::Throw(Transform* target, glm::vec3 destination, float maxOffset, float time,
                      std::function<void()> e) {
    if (throw_) {
        StopCoroutine(throw_);
        throw_ = {};
        ThrowProgress = 0;
    }
    throw_ = StartCoroutine(throwRoutine(target, destination, maxOffset, time, std::move(e)));
}

Routine SkillsGun::throwRoutine(Ref<Transform> target, glm::vec3 destination, float maxOffset, float time,
                                std::function<void()> e) {
    if (!target) co_return;
    const glm::vec3 start = target->position();
    // The original scale is kept because every frame scales from it; multiplying the current scale
    // would let the growth pile up.
    const glm::vec3 scale = target->localScale();
    const float duration = time > 0 ? time : 1e-3f;
    while (ThrowProgress <= 1.0f) {
        const float dt = Time::deltaTime();
        // The pace rises from 1 to 1.25 in the first half, drops back to 1 at the middle, then
        // rises to about 1.7. Counted from 0, the throw takes about 0.81 of duration.
        if (ThrowProgress <= 0.5f) ThrowProgress += dt * (ThrowProgress * ThrowProgress + 1.0f) / duration;
        else ThrowProgress += dt * (std::sqrt(ThrowProgress - 0.5f) + 1.0f) / duration;
        const float p = std::clamp(ThrowProgress, 0.0f, 1.0f);
        target->SetPosition(start + (destination - start) * p);
        // The size grows evenly to 1 + maxOffset halfway and shrinks back. With maxOffset = 2 the
        // factor is 2 at p = 0.25, 3 at 0.5, 2 at 0.75 and 1 at the end.
        const float k = p <= 0.5f ? 1.0f + 2.0f * maxOffset * p : 1.0f + maxOffset - 2.0f * maxOffset * (p - 0.5f);
        target->SetLocalScale(scale * k);
        co_await NextFrame{};
        if (!target) co_return;
    }
    // The loop may end with a factor slightly off 1, so scale and position are set exactly before
    // the callback sees the target. Unlike a jump, a finished throw has no option to keep its
    // target.
    target->SetLocalScale(scale);
    target->SetPosition(destination);
    Invoke(e, "SkillsGun.Throw");
    if (target) Destroy(target->gameObject());
    throw_ = {};
}

}  // namespace tb
