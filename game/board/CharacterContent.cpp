// Content fields of the characters, props and the engine parts they stand
// on (animators, bodies, colliders, joints, looks).
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/JsonLimits.h"
#include "engine/physics/Physics.h"
#include "game/board/BoardContent.h"
#include "game/board/Characters.h"
#include "game/board/FigureView.h"
#include "game/board/Looks.h"
#include "game/board/Props.h"

namespace tb {

namespace {

// Reads an enum field that the file gives as a member name and stores its number, because the
// components hold their ids as plain int. When the field yields no text, out keeps the value it
// had. E must be an enum that FromText and EnumTypeName know.
template <typename E>
void EnumAsInt(Fields& f, const char* name, int& out) {
    std::string text;
    if (!f.get(name, text)) return;
    const auto member = FromText<E>(text);
    // An unknown name has to end the read here: fail must not return, since the next line
    // dereferences member without another test.
    if (!member) f.fail(name, "unknown " + std::string(EnumTypeName<E>()) + " member '" + text + "'");
    out = static_cast<int>(*member);
}

// Registers a component type under its name unless the name is already taken, so the first
// registration wins and a repeated call changes nothing. T must be spelled out by the caller,
// which lets a lambda convert to the std::function. Leaving out the loader registers a type that
// reads no fields of its own.
template <class T>
void Once(const char* type, std::function<void(T&, Fields&)> loader = {}) {
    if (!ComponentRegistry::Has(type)) ComponentRegistry::Register<T>(type, std::move(loader));
}

// Shared by Animator and SkeletonAnimation. The file names a controller and the library turns that
// name into the object; without a name the current controller stays, while a name the library
// can't supply is reported as an error.
void ReadController(Animator& a, Fields& f) {
    std::string name;
    if (f.get("controller", name)) {
        a.controller = AnimationLibrary::Get(name);
        if (!a.controller) f.fail("controller", "no animator controller '" + name + "'");
    }
    f.get("speed", a.speed);
}

// The fields common to box and circle colliders; each loader calls this first and then reads its
// own shape.
void ReadCollider(Collider& c, Fields& f) {
    f.get("isTrigger", c.isTrigger);
    f.get("offset", c.offset);
    f.get("friction", c.friction);
    f.get("bounciness", c.bounciness);
}

// Fills the look of plain and skinned mesh renderers alike. Named materials are appended in file
// order to whatever sharedMaterials already holds, and a tint then goes in front of them all.
void ReadLook(MeshRenderer& r, Fields& f) {
    f.get("sprite", r.sprite);
    f.get("order", r.sortingOrder);
    std::vector<std::string> names;
    if (f.get("materials", names)) {
        for (const auto& n : names) {
            const Material* m = MaterialLibrary::Find(n);
            if (!m) {
                // The default materials are loaded only when a name isn't found, and the lookup is
                // then tried once more. A name that still misses is an error in the content.
                MaterialLibrary::LoadDefault();
                m = MaterialLibrary::Find(n);
            }
            if (!m) f.fail("materials", "unknown material '" + n + "'");
            r.sharedMaterials.push_back(*m);
        }
    }
    glm::vec4 tint;
    // Inserting at the front makes the tint material 0 and moves the others up by one: materials A
    // and B with a tint end up as Tint, A, B.
    if (f.get("tint", tint)) r.sharedMaterials.insert(r.sharedMaterials.begin(), Material{"Tint", tint});
}

// [[time, value], ...] with slopes taken from the neighbours.
void ReadCurve(Fields& f, const char* name, AnimationCurve& out) {
    std::vector<glm::vec2> pts;
    if (!f.get(name, pts)) return;
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < pts.size(); ++i) {
        // The slope at a point runs from the point before it to the point after it; at either end
        // the point itself stands in for the missing neighbour. For (0,0), (1,1), (3,2) the slopes
        // are 1/1 = 1, 2/3 and 1/2 = 0.5.
        const glm::vec2 a = pts[i > 0 ? i - 1 : i], b = pts[i + 1 < pts.size() ? i + 1 : i];
        // The test prevents a division by zero when the times are equal, as with a single point,
        // which is its own neighbour on both sides. Times that run backwards also give a flat
        // slope.
        const float slope = b.x > a.x ? (b.y - a.y) / (b.x - a.x) : 0.0f;
        keys.push_back({pts[i].x, pts[i].y, slope, slope});
    }
    // The curve is replaced as a whole, so an empty list in the file leaves a curve without keys.
    out = AnimationCurve(std::move(keys));
}

// A template, so that any component with an anim member can use it, whatever type that member has.
template <class T>
void ReadAnim(T& c, Fields& f) {
    f.ref("anim", c.anim);
}

}  // namespace

// Reads the pairs of physics layers that must not collide and passes them to Physics. Returns
// false at the first problem and puts the reason in error, which may be null. Pairs are applied as
// they are read, so those before a bad entry stay in force even when the result is false.
bool ApplyPhysicsLayers(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "PhysicsLayers: " + why;
        return false;
    };
    auto text = LoadText("board/PhysicsLayers.json");
    if (!text) return fail("board/PhysicsLayers.json is missing");
    // The limits are checked on the raw text, before the parser builds anything from it. An empty
    // result means the text is within them.
    if (std::string limit = json_limits::Check(*text); !limit.empty()) return fail("refused: " + limit);
    // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
    // which the next test catches.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    // The order of these tests matters: j must be known to be an object holding the key before it
    // is indexed with "ignore".
    if (j.is_discarded() || !j.is_object() || !j.contains("ignore") || !j["ignore"].is_array())
        return fail("expected an object with an \"ignore\" list");
    for (auto& pair : j["ignore"]) {
        // The size is tested before the elements are touched. Only whole numbers pass, so [3, 4.0]
        // is refused.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
            return fail("every entry must be a pair of layer numbers");
        const int a = pair[0].get<int>(), b = pair[1].get<int>();
        // Both ends are included: [0, 31] is accepted, [3, 32] is not.
        if (a < 0 || a > 31 || b < 0 || b > 31) return fail("layers run from 0 to 31");
        Physics::IgnoreLayerCollision(a, b, true);
    }
    return true;
}

// Registers the loaders that fill components from content fields. Every step is guarded by Once, a
// lookup or a flag, so calling this again is harmless. A new component needs its own Once line
// here, with a loader if it has fields to read.
void RegisterCharacterComponents() {
    // A menu hero drawn inside a UI rectangle; its figure dresses itself when shown.
    Once<FigureView>("FigureView", [](FigureView& v, Fields& f) {
        f.ref("figure", v.figure);
        f.get("unitsHigh", v.unitsHigh);
        f.get("footPoint", v.footPoint);
    });
    // Makes the skin reset available as a named operation, registered only if nothing holds that
    // name yet.
    if (!Operations::Find("PlayerUICharacter", "resetSkinCharacter"))
        Operations::Register<PlayerUICharacter>("PlayerUICharacter", "resetSkinCharacter",
                                                std::function<void(PlayerUICharacter*)>([](PlayerUICharacter* c) {
                                                    // A call without a target is simply ignored.
                                                    if (c) c->resetSkinCharacter();
                                                }));
    // The flag lasts for the whole run, so later calls leave the library's loader alone. A
    // controller named "hero" is read from anim/hero.json.
    static bool loaderSet = false;
    if (!loaderSet) {
        loaderSet = true;
        // Controllers are content like any other: read them from the content folder.
        AnimationLibrary::SetLoader([](const std::string& name) { return LoadText("anim/" + name + ".json"); });
    }
    // Engine parts.
    Once<Animator>("Animator", [](Animator& a, Fields& f) { ReadController(a, f); });
    Once<SkeletonAnimation>("SkeletonAnimation", [](SkeletonAnimation& a, Fields& f) { ReadController(a, f); });
    Once<Rigidbody>("Rigidbody", [](Rigidbody& b, Fields& f) {
        f.get("mass", b.mass);
        f.get("gravityScale", b.gravityScale);
        f.get("drag", b.drag);
        f.get("angularDrag", b.angularDrag);
        f.get("isKinematic", b.isKinematic);
        f.get("freezeRotation", b.freezeRotation);
    });
    Once<BoxCollider>("BoxCollider", [](BoxCollider& c, Fields& f) {
        ReadCollider(c, f);
        f.get("size", c.size);
    });
    Once<CircleCollider>("CircleCollider", [](CircleCollider& c, Fields& f) {
        ReadCollider(c, f);
        f.get("radius", c.radius);
    });
    Once<PointJoint>("PointJoint", [](PointJoint& j, Fields& f) {
        f.ref("connectedBody", j.connectedBody);
        f.get("anchor", j.anchor);
        f.get("connectedAnchor", j.connectedAnchor);
    });
    Once<MeshRenderer>("MeshRenderer", [](MeshRenderer& r, Fields& f) { ReadLook(r, f); });
    Once<SkinnedMeshRenderer>("SkinnedMeshRenderer", [](SkinnedMeshRenderer& r, Fields& f) { ReadLook(r, f); });
    Once<ParticleEffect>("ParticleEffect", [](ParticleEffect& p, Fields& f) {
        f.get("count", p.count);
        f.get("lifetime", p.lifetime);
        f.get("speed", p.speed);
        f.get("spread", p.spread);
        f.get("direction", p.direction);
        f.get("gravity", p.gravity);
        f.get("size", p.size);
        f.get("shrink", p.shrink);
        std::vector<std::string> hex;
        if (f.get("colors", hex)) {
            // A colour list in the file replaces the effect's built-in colours instead of adding
            // to them; an effect without the list keeps its own.
            p.colors.clear();
            for (const auto& h : hex) {
                glm::vec4 c;
                if (!ParseHexColor(h, c)) f.fail("colors", "bad colour '" + h + "'");
                p.colors.push_back(c);
            }
        }
    });

    // Characters.
    Once<RagdollHelper>("RagdollHelper");
    Once<NumberValue>("NumberValue", [](NumberValue& c, Fields& f) {
        f.get("valueNumber", c.valueNumber);
        f.ref("numberPos", c.numberPos);
        f.get("prefixChar", c.prefixChar);
    });
    Once<AnimScript>("AnimScript", [](AnimScript& c, Fields& f) { ReadAnim(c, f); });
    Once<PlayerCharacterController>("PlayerCharacterController", [](PlayerCharacterController& c, Fields& f) {
        ReadAnim(c, f);
        f.ref("numberValueScript", c.numberValueScript);
        // The file holds the weapon's name, the component its number.
        EnumAsInt<WeaponsId>(f, "weaponsId", c.weaponsId);
        f.ref("modelPos", c.modelPos);
        f.ref("borderPos", c.borderPos);
        f.ref("damagePos", c.damagePos);
        f.refs("weaponsPos", c.weaponsPos);
        f.ref("model", c.model);
        f.ref("ragdollHelper", c.ragdollHelper);
        f.ref("rootRigidbody", c.rootRigidbody);
        f.ref("headPos", c.headPos);
        f.refs("costumePos", c.costumePos);
    });
    Once<EnemyCharacterScript>("EnemyCharacterScript", [](EnemyCharacterScript& c, Fields& f) {
        ReadAnim(c, f);
        f.ref("numberValueScript", c.numberValueScript);
        EnumAsInt<EnemyCharacterId>(f, "enemyCharacterId", c.enemyCharacterId);
        f.ref("modelPos", c.modelPos);
        f.ref("borderPos", c.borderPos);
        f.ref("damagePos", c.damagePos);
        f.ref("model", c.model);
        f.ref("ragdollHelper", c.ragdollHelper);
        f.ref("rootRigidbody", c.rootRigidbody);
        f.get("isBoss", c.isBoss);
    });
    Once<PlayerUICharacter>("PlayerUICharacter", [](PlayerUICharacter& c, Fields& f) {
        ReadAnim(c, f);
        f.get("defaultAnimOnEnable", c.defaultAnimOnEnable);
        f.get("pose", c.pose);
        EnumAsInt<WeaponsId>(f, "weaponsId", c.weaponsId);
        f.ref("modelPos", c.modelPos);
        f.refs("weaponsPos", c.weaponsPos);
        f.ref("headPos", c.headPos);
        f.refs("costumePos", c.costumePos);
        f.ref("model", c.model);
        f.actions("eventEnable", c.eventEnable);
    });
    Once<BuffItemScript>("BuffItemScript", [](BuffItemScript& c, Fields& f) {
        ReadAnim(c, f);
        f.ref("numberValueScript", c.numberValueScript);
        // The item kind and the weapon are read independently, and each keeps its present value if
        // the file doesn't give it.
        EnumAsInt<BuffItemId>(f, "buffItemId", c.buffItemId);
        EnumAsInt<WeaponsId>(f, "weaponsId", c.weaponsId);
        f.ref("modelPos", c.modelPos);
        f.ref("borderPos", c.borderPos);
        f.ref("model", c.model);
    });
    Once<ObstacleObjectScript>("ObstacleObjectScript", [](ObstacleObjectScript& c, Fields& f) {
        ReadAnim(c, f);
        f.ref("numberValueScript", c.numberValueScript);
        EnumAsInt<ObstacleObjectId>(f, "obstacleObjectId", c.obstacleObjectId);
        f.ref("modelPos", c.modelPos);
        f.ref("borderPos", c.borderPos);
        f.ref("model", c.model);
    });
    Once<ScriptEvent>("ScriptEvent");
    Once<SkillsGun>("SkillsGun");

    // Props.
    Once<CameraFollow>("CameraFollow", [](CameraFollow& c, Fields& f) {
        f.get("isFollow", c.isFollow);
        f.ref("targetFollowTransform", c.targetFollowTransform);
    });
    // Kept in a variable because the saw blade below reads the same fields before its own.
    auto mover = [](ElipMoveScript& c, Fields& f) {
        f.get("startProcess", c.startProcess);
        f.get("elipSize", c.elipSize);
        f.get("timeMove", c.timeMove);
        f.get("timeDelay", c.timeDelay);
        f.get("directionMoveClockwise", c.directionMoveClockwise);
        f.ref("objectMove", c.objectMove);
        ReadCurve(f, "animationCurve", c.animationCurve);
    };
    Once<ElipMoveScript>("ElipMoveScript", mover);
    // The mover is captured by copy, since the loader runs after this function has returned and a
    // reference to the local would dangle.
    Once<SawBladeMoveScript>("SawBladeMoveScript", [mover](SawBladeMoveScript& c, Fields& f) {
        mover(c, f);
        f.ref("blackHoleMove", c.blackHoleMove);
        f.ref("boxCollider", c.boxCollider);
    });
    Once<RedBoxScript>("RedBoxScript", [](RedBoxScript& c, Fields& f) {
        f.ref("numberValue", c.numberValue);
        f.get("stepDamage", c.stepDamage);
        f.get("sizeWidth", c.sizeWidth);
        f.ref("widthTransformScale", c.widthTransformScale);
        f.get("sizeLength", c.sizeLength);
        f.ref("lengthTransformScale", c.lengthTransformScale);
        f.get("damagePerStep", c.damagePerStep);
        f.get("timeDelayPerStep", c.timeDelayPerStep);
        f.ref("boxCollider", c.boxCollider);
    });
    // Registered without a loader, like the other one-argument calls here: the type can be created
    // by name but takes no fields from content.
    Once<BossBoxCollision>("BossBoxCollision");
    Once<TowerBossBoxCollision>("TowerBossBoxCollision");
    Once<PoolingScript>("PoolingScript", [](PoolingScript& c, Fields& f) {
        f.get("objectToPool", c.objectToPool);
        f.get("amountToPool", c.amountToPool);
        f.get("timedelayCreatPool", c.timedelayCreatPool);
    });
    Once<ButtonObject>("ButtonObject", [](ButtonObject& c, Fields& f) { f.actions("onClick", c.onClick); });
    Once<DragTrigger>("DragTrigger");
    Once<MovePosCityMode>("MovePosCityMode", [](MovePosCityMode& c, Fields& f) {
        f.ref("trigger", c.trigger);
        f.ref("cameraTransform", c.cameraTransform);
        f.get("offset", c.offset);
    });
    Once<RotateTrigger>("RotateTrigger", [](RotateTrigger& c, Fields& f) {
        f.ref("trigger", c.trigger);
        f.ref("dinoTransform", c.dinoTransform);
        f.get("offset", c.offset);
    });
    Once<SortPointBasketScript>("SortPointBasketScript");
}

}  // namespace tb
