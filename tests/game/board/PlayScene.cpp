/*
 * Sets up a playable board in code, so tests can drag the hero about and watch what follows. The
 * level helpers make records, which Build clones and hands to the board and the session; pointer
 * input is then fed in world coordinates and the engine ticked frame by frame. Calls that would
 * leave the board, such as sounds, effects, coins and events, go to hooks that record them for
 * later queries. Engine, input, hooks and instance pointers are global, so only one scene may
 * exist at a time, and its constructor and destructor both reset them. Queries about floors need a
 * finished Build.
 */
#include "PlayScene.h"

#include <map>

#include "app/SaveGame.h"
#include "engine/anim/Animation.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiContent.h"
#include "game/board/BoardCalls.h"
#include "game/board/BoardContent.h"
#include "game/board/Props.h"
#include "game/session/SessionContent.h"

namespace tb {

namespace level {

namespace {
// Fields not set here keep their defaults. The helpers below add only the id or sign that their
// kind needs.
FloorPosData Rec(ObjectType type, int value, FloorPosType pos) {
    FloorPosData r;
    r.posType = pos;
    r.posDataObject.objectType = type;
    r.posDataObject.value = value;
    return r;
}
}  // namespace

FloorPosData Hero(int power) { return Rec(ObjectType::PlayerCharacter, power, FloorPosType::PosLeft); }
FloorPosData Enemy(int power, FloorPosType pos, EnemyCharacterId id) {
    auto r = Rec(ObjectType::EnemyCharacter, power, pos);
    r.posDataObject.enemyCharacterId = id;
    return r;
}
// The item id is fixed, so two buffs differ only in value, sign and position.
FloorPosData Buff(int value, const std::string& sign, FloorPosType pos) {
    auto r = Rec(ObjectType::BuffItem, value, pos);
    r.posDataObject.prefixChar = sign;
    r.posDataObject.buffItemId = BuffItemId::Health;
    return r;
}
// The reward flag changes only the object type; weapon id, value and sign are stored in the same
// way.
FloorPosData Weapon(WeaponsId w, int value, const std::string& sign, FloorPosType pos, bool reward) {
    auto r = Rec(reward ? ObjectType::WeaponsItemReward : ObjectType::WeaponsItem, value, pos);
    r.posDataObject.prefixChar = sign;
    r.posDataObject.weaponsId = w;
    return r;
}
FloorPosData Trap(int damage, FloorPosType pos) {
    auto r = Rec(ObjectType::ObstacleObject, damage, pos);
    r.posDataObject.obstacleObjectId = ObstacleObjectId::Trap;
    return r;
}
FloorPosData CaptiveGirl(FloorPosType pos) { return Rec(ObjectType::SaveGirl, 0, pos); }
FloorPosData Chest(FloorPosType pos) { return Rec(ObjectType::Treasure, 0, pos); }
FloorPosData Chests(FloorPosType pos) { return Rec(ObjectType::TreasureBonus, 0, pos); }
FloorPosData Dancers(FloorPosType pos) { return Rec(ObjectType::SeduceGirls, 0, pos); }
// The boss takes the centre position and carries a size of 2, the one record here that sets a
// size.
FloorPosData Boss(int power) {
    auto r = Rec(ObjectType::GIANT_BOSS, power, FloorPosType::PosCenter);
    r.posDataObject.enemyCharacterId = EnemyCharacterId::A_Boss;
    r.posDataObject.sizeObject = 2.0f;
    return r;
}
FloorPosData Ad(FloorPosType pos) { return Rec(ObjectType::GadsmeVideoObject, 0, pos); }

// The floor id is left for Level to assign, since a floor does not know its place in the tower.
FloorData Floor(std::vector<FloorPosData> records, bool shown) {
    FloorData f;
    f.isShowStart = shown;
    f.floorPosDatas = std::move(records);
    return f;
}

// Ids follow position: the first tower is 0 and its lowest floor is 0. The towers are taken by
// value, so their floor lists can be moved out without touching the caller's data.
LevelDataScriptable Level(TypeLevelTargetWin target, std::vector<std::vector<FloorData>> towers) {
    LevelDataScriptable l;
    l.name = "fixture";
    l.typeLevelTargetWin = target;
    for (std::size_t t = 0; t < towers.size(); ++t) {
        TowerData td;
        td.towerId = static_cast<int>(t);
        td.floorDatas = std::move(towers[t]);
        // Runs after the move, on the tower's own list, because towers[t] has been moved from by
        // then.
        for (std::size_t f = 0; f < td.floorDatas.size(); ++f) td.floorDatas[f].floorId = static_cast<int>(f);
        l.towerDatas.push_back(std::move(td));
    }
    return l;
}

}  // namespace level

namespace {

constexpr float kTowerSpacing = 3.5f;
// There are nodes for 6 towers of 8 floors, so a level for this scene has to fit within that.
constexpr int kTowers = 6, kSlots = 8;

// The position is local to the parent. New objects start active, so only the inactive case needs a
// call.
GameObject* Node(const std::string& name, Transform* parent, glm::vec3 pos = {0, 0, 0}, bool active = true) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform().SetLocalPosition(pos);
    if (!active) g->SetActive(false);
    return g;
}

// A clip has just a name, a length and its events, which is enough for code that waits for a clip
// to end or for an event to fire.
std::shared_ptr<AnimationClip> Clip(const std::string& name, float length,
                                    std::vector<AnimationEvent> events = {}) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    c->events = std::move(events);
    return c;
}

// The two events of an attack: a blow at kBlowTime and the closing one at kFinalTime. Their texts
// match node names made by HitPoints.
std::vector<AnimationEvent> Blows() {
    return {{"eventDamageCall", kBlowTime, "Top"}, {"eventEndDamage", kFinalTime, "Middle"}};
}

// Built once and then shared by each scene in the process, so a test must not change the clips or
// it would affect later ones.
std::shared_ptr<AnimatorController> HeroClips() {
    static std::shared_ptr<AnimatorController> c;
    if (c) return c;
    c = std::make_shared<AnimatorController>();
    c->name = "Hero";
    // Clip names are the weapon name plus a suffix, such as "Axe_Attack". The list matches the
    // weapon nodes under the hand in MakeTemplate.
    for (const char* w : {"Null", "Axe", "Sword", "Hammer"}) {
        c->clips.push_back(Clip(std::string(w) + "_Attack", kAttackLength, Blows()));
        c->clips.push_back(Clip(std::string(w) + "_Idle", 1.0f));
    }
    for (const char* n : {"StartLanding", "EndLanding", "Dash", "Get", "Hit_Top", "Hit_Middle", "Hit_Bottom",
                          "Run", "StartTranform"})
        c->clips.push_back(Clip(n, 0.3f));
    c->clips.push_back(Clip("Win_A", 1.0f));
    c->clips.push_back(Clip("OpenChest", 0.6f));
    c->clips.push_back(Clip("Charge", 0.5f));
    c->clips.push_back(Clip("RagePower", 0.5f));
    return c;
}

std::shared_ptr<AnimatorController> EnemyClips(const std::string& id) {
    static std::map<std::string, std::shared_ptr<AnimatorController>> cache;
    // The first request inserts an empty entry and fills it through this reference, so the
    // controller is cached without a second lookup. Later requests return it as it is.
    auto& c = cache[id];
    if (c) return c;
    c = std::make_shared<AnimatorController>();
    c->name = id;
    c->clips.push_back(Clip(id + "_Attack", kAttackLength, Blows()));
    c->clips.push_back(Clip(id + "_Idle", 1.0f));
    c->clips.push_back(Clip(id + "_Hit", 0.2f));
    c->clips.push_back(Clip(id + "_Win", 1.0f));
    return c;
}

void AddAnimator(GameObject* g, std::shared_ptr<AnimatorController> clips) {
    g->AddComponent<Animator>()->controller = std::move(clips);
}

// Appended as the last child, so callers add it after the children they need at fixed indices.
NumberValue* Label(GameObject* g) {
    auto* label = g->AddComponent<NumberValue>();
    label->numberPos = &Node("Label", &g->transform(), {0, 1.5f, 0})->transform();
    return label;
}

// The points lie 1.4, 1.1 and 0.8 above the root, as the holder itself is raised by 0.8.
Transform* HitPoints(Transform* root) {
    Transform* d = &Node("Damage", root, {0, 0.8f, 0})->transform();
    Node("Top", d, {0, 0.6f, 0});
    Node("Middle", d, {0, 0.3f, 0});
    Node("Bottom", d, {0, 0, 0});
    return d;
}

// Builds the node structure of each template kind in code, by name.
GameObject* MakeTemplate(const ObjectTemplate& t, Transform* parent) {
    // Only the name is used here; templates listed in shippedTemplates do not reach this function.
    // Child order matters, since board code addresses several of these nodes by index.
    const std::string& n = t.name;
    GameObject* g = Node(n, parent);
    Transform* root = &g->transform();
    auto starts = [&](const char* p) { return n.rfind(p, 0) == 0; };
    if (n == "Floor") {
        Transform* hl = &Node("Highlight", root)->transform();
        // Both highlights start switched off, so one that is active later was turned on by play.
        Node("Available", hl, {}, false);
        Node("Hovered", hl, {}, false);
        Transform* sprite = &Node("Sprite", root)->transform();
        Node("Middle", sprite);
        Node("Top", sprite);
        Transform* pos = &Node("Positions", root, {0, 0.1f, 0})->transform();
        const float xs[] = {-0.6f, 0.0f, 0.5f, 1.0f};
        for (int i = 0; i < 4; ++i) Node(ToString(static_cast<FloorPosType>(i)), pos, {xs[i], 0, 0});
    } else if (n == "Tower_1_Floor") {
        Transform* pieces = &Node("Pieces", root)->transform();
        // Four pieces spread evenly about the middle, at x = -0.6, -0.2, 0.2 and 0.6.
        for (int i = 0; i < 4; ++i) Node("Piece_" + std::to_string(i), pieces, {0.4f * i - 0.6f, 0.5f, 0});
    } else if (n == "TowerBossDestroy") {
        Node("Tower", root);
    } else if (n == "PlayerCharacter") {
        AddAnimator(g, HeroClips());
        Transform* model = &Node("Model", root)->transform();
        Node("Body", model);
        Node("Head", model);
        Transform* socket = &Node("Hand", model)->transform();
        // One node per weapon, in the same order as the clip names of the hero.
        for (const char* w : {"Null", "Axe", "Sword", "Hammer"}) Node(w, socket);
        Transform* tf = &Node("Transformation", model)->transform();
        // The figure and the four stages below start hidden, while their holders are active.
        Node("Figure", tf, {}, false)->AddComponent<SkeletonAnimation>();
        Transform* fx = &Node("Effects", tf)->transform();
        for (int i = 0; i < 4; ++i) Node("Stage_" + std::to_string(i), fx, {}, false);
        auto* hero = g->AddComponent<PlayerCharacterController>();
        hero->numberValueScript = Label(g);
        hero->modelPos = model;
        hero->model = model->gameObject();
        hero->damagePos = HitPoints(root);
        hero->weaponsPos = {socket};
    } else if (starts("EnemyCharacter_")) {
        // Cuts off the prefix, so "EnemyCharacter_Huggy" gives "Huggy" and the clip
        // "Huggy_Attack".
        const std::string id = n.substr(std::string("EnemyCharacter_").size());
        AddAnimator(g, EnemyClips(id));
        auto* enemy = g->AddComponent<EnemyCharacterScript>();
        Transform* model = &Node("Model", root)->transform();
        Node("Body", model);
        Node("Head", &Node("Hips", model, {0.2f, 1.0f, 0})->transform(), {0, 0.5f, 0});
        Node("Ring", &Node("Shadow", root)->transform());
        // Border children 0, 1 and 2 are right, top and left; the anchors are told apart by this
        // order.
        Transform* border = &Node("Border", root)->transform();
        Node("Right", border, {0.5f, 0, 0});
        Node("Top", border, {0, 1, 0});
        Node("Left", border, {-0.4f, 0, 0});
        enemy->borderPos = border;
        enemy->modelPos = model;
        enemy->model = model->gameObject();
        enemy->damagePos = HitPoints(root);
        enemy->numberValueScript = Label(g);
    } else if (starts("WeaponItem_")) {
        Node("Model", root);
        Node("Shadow", root);
        Node("RewardBadge", root);
        Label(g);
    } else if (starts("BuffItem_") || starts("ObstacleObject_")) {
        Label(g);
    } else if (starts("GirlBonus_") || n == "TreasureBonus") {
        for (int i = 0; i < 3; ++i) Node("Member_" + std::to_string(i), root)->AddComponent<AnimScript>();
        // The third member is inactive, so effects meant only for visible members can be told
        // apart.
        root->GetChild(2)->gameObject()->SetActive(false);
    } else if (starts("GirlSave_") || n == "Treasure") {
        g->AddComponent<AnimScript>();
    } else if (starts("Gadsme")) {
        // The tag marks placements for code that looks them up by tag rather than by name.
        g->SetTag("GadsmeAds");
    }
    return g;
}

// A tower set as the scene holds it: decoration, towers, off-board holder,
// ground edge.
Transform* TowerSet(const std::string& name) {
    // The set is shifted by 2, so tower 1 stands at x = 2 + 3.5 = 5.5 in the world. Child order is
    // fixed: decoration, towers, off-board holder, ground edge.
    Transform* s = &Node(name, nullptr, {2, 0, 0})->transform();
    Node("Decor", s);
    Transform* towers = &Node("Towers", s)->transform();
    for (int t = 0; t < kTowers; ++t) {
        Transform* tower = &Node("Tower_" + std::to_string(t), towers, {kTowerSpacing * t, 0, 0})->transform();
        for (int f = 0; f < kSlots; ++f) Node("Slot_" + std::to_string(f), tower, {0, 2.0f * f, 0});
    }
    Node("Draft", s, {0, -50, 0});
    Node("Far", &Node("GroundBorder", s)->transform());
    return s;
}

// Panels from the session prefabs, with texts on the nodes the board fills.
GameObject* Panel(const char* prefab) {
    // A prefab that fails to load is logged and gives an empty hidden node, so the caller gets a
    // usable pointer either way and the log tells what went wrong.
    std::string error;
    GameObject* g = Instantiate(prefab, nullptr, &error);
    if (!g) {
        log::Error(std::string("play scene: ") + prefab + ": " + error);
        g = Node(prefab, nullptr, {}, false);
    }
    return g;
}

// Registers once per process, counting on hooks to outlast Engine::Reset. A second registration
// would start the input frame twice per tick, which could drop a press before the board has seen
// it.
void InstallInputHook() {
    static bool done = false;
    if (done) return;
    done = true;
    Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { Input::BeginFrame(); });
}

}  // namespace

PlayScene::PlayScene() {
    // The resets come first: nodes, input and hooks left by an earlier scene must be gone before
    // new ones are made.
    Engine::Get().Reset();
    Input::Reset();
    InstallInputHook();
    BoardCalls::Reset();
    CharacterHooks::Reset();
    PropHooks::Reset();
    // From here on the log holds only messages of this scene.
    log::Clear();
    RegisterUiContent();
    // The memory store has to be in place before the defaults are written, so that they go there
    // and not to a store installed earlier.
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    SaveGame::defaultKey();
    SaveGame::setKey(0, "IsDoneTutorial");  // no tutorial hints unless a test asks for them
    // Empty equipment instead of the saved one, so the hero's look does not depend on the save.
    PlayerCharacterController::SetEquipmentReader([] { return PlayerCharacterController::Equipment{}; });
    Physics::SetGravity({0, -9.81f, 0});
    RegisterSessionContent();  // the session's panel prefabs name its types and operations
    RegisterBoardComponents();  // for templates built from their shipped prefabs

    auto reg = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
    if (!reg.ok()) log::Error("play scene: no template list");
    // Assigns only the data part; templates is of a type derived from it.
    static_cast<ObjectTemplateListData&>(templates) = reg.templates;

    cameraFollow = &Node("CameraFollow", nullptr)->transform();
    cameraFollow->gameObject()->AddComponent<CameraFollow>();
    // The camera is a child of the follow node, so it moves with that node and keeps its offset of
    // (9, 7, -10).
    GameObject* camObj = Node("Main Camera", cameraFollow, {9, 7, -10});
    camObj->SetTag("MainCamera");
    camera = camObj->AddComponent<CameraComponent>();
    camera->orthographicSize = 16.0f;

    joy = Node("Joystick", nullptr)->AddComponent<JoystickNumberController>();
    JoystickNumberController::instance = joy;
    map = Node("Map", nullptr)->AddComponent<LoadMapController>();
    // Board code reaches the map and the drag input through these static pointers, so they must be
    // set before anything is built.
    LoadMapController::instance = map;
    map->mapTowerClassic = TowerSet("MapTowerClassic");
    map->mapTowerCastle = TowerSet("MapTowerCastle");
    map->templates = &templates;
    // The choice is made at each call, so a test may add names to shippedTemplates after
    // construction, as long as it does so before Build. A shipped prefab that fails to load is
    // logged and gives null.
    map->instantiate = [this](const ObjectTemplate& t, Transform* parent) -> GameObject* {
        if (!shippedTemplates.count(t.name)) return MakeTemplate(t, parent);
        std::string error;
        GameObject* g = Instantiate(t.prefab, parent, &error);
        if (!g) log::Error("play scene: " + t.prefab + ": " + error);
        return g;
    };
    map->readAdSwitches = [] { return InGameAdSwitches{}; };
    map->curveScaleCamera = AnimationCurve::Linear();

    session = Node("Gameplay", nullptr)->AddComponent<GameplayController>();
    // Set before the first tick, so the session does not start a level of its own next to the one
    // a test builds.
    session->startSession = false;  // the board's state only
    GameplayController::instance = session;
    session->cameraInGame = camera;
    GameObject* canvas = Node("Canvas", nullptr);
    session->ingamePanel = Node("IngamePanel", &canvas->transform());
    {
        // coin counter: child 2, 1, 0, 0, 1
        Transform* p = &session->ingamePanel->transform();
        // The first two children only take up places, so that the bar becomes child 2. From there
        // the path runs over counters (1), row (0) and box (0) to the coin text (1).
        Node("Top", p);
        Node("Level", p);
        Transform* bar = &Node("Bar", p)->transform();
        Node("Left", bar);
        Transform* c = &Node("Counters", bar)->transform();
        Node("Coin", &Node("Box", &Node("Row", c)->transform())->transform());
        Node("CoinText", c->GetChild(0)->GetChild(0));
    }
    session->winPanel = Panel("prefabs/session/WinPanel");
    session->losePanel = Panel("prefabs/session/LosePanel");
    // Hidden here whatever the prefab says, because winShown and loseShown read just this flag.
    session->winPanel->SetActive(false);
    session->losePanel->SetActive(false);
    // Goes through the addresses of the session's hint fields, giving each a hidden node of its
    // own that play can switch on.
    for (auto* hint : {&session->hintLv1_0, &session->hintLv1_1, &session->hintLv2_0, &session->hintLv3_0,
                       &session->hintLv3_1})
        *hint = Node("Hint", &canvas->transform(), {}, false);
    // Comes after the hook resets at the top, which would otherwise wipe these hooks again.
    installCalls();
}

PlayScene::~PlayScene() {
    // Several hooks capture this scene, so they are dropped before it goes away. A call arriving
    // later would use a dead object.
    BoardCalls::Reset();
    CharacterHooks::Reset();
    PropHooks::Reset();
    PlayerCharacterController::SetEquipmentReader(nullptr);
    Physics::SetGravity({0, -9.81f, 0});
    Engine::Get().Reset();
    Input::Reset();
}

// Hooks either record what they were given, return a fixed answer or do nothing. Those that return
// a member, such as freeRewardBelow, read it when called, so a test can set it at any time before.
void PlayScene::installCalls() {
    BoardCalls::onSoundHook = [this](keySound s) { sounds.push_back(s); };
    BoardCalls::onMusicHook = [](keyMusic) {};
    BoardCalls::offMusicHook = [](keyMusic) {};
    BoardCalls::onVibrateHook = [](int) {};
    BoardCalls::setNotRaycastItemHook = [this](bool on) { blocker = on; };
    // Answers no, so play does not wait for an ad panel.
    BoardCalls::isLoadingAdsPanelHook = [] { return false; };
    BoardCalls::setNotiAdsHook = [this] { effects.push_back("NotiAds"); };
    BoardCalls::setDiamondHook = [] {};
    BoardCalls::showRatePanelHook = [] {};
    // Records the flight and pays the coins at once, so the balance is right without waiting for
    // an animation.
    BoardCalls::coinFlyEffectHook = [this](const CoinFlight& f) {
        flights.push_back(f);
        SaveGame::changeCoin(f.coin, f.source);
    };
    // Only the name is kept; the position is dropped.
    BoardCalls::setEffectHook = [this](const std::string& name, glm::vec3) { effects.push_back(name); };
    // An empty handle stands for a wheel that is not spinning, and no routine is started.
    BoardCalls::spinWinPanelHook = [](GameObject*, GameObject*, GameObject*, int) { return RoutineHandle{}; };
    BoardCalls::checkShowInterIngameHook = [] { return false; };
    BoardCalls::checkRewardedAdHook = [] { return false; };
    BoardCalls::logEventHook = [this](const std::string& name, const std::vector<Parameter>& p) {
        events_.emplace_back(name, p);
    };
    BoardCalls::userPropertyLevelupHook = [](int, float) {};
    BoardCalls::levelMaxFreeRewardWinHook = [this] { return freeRewardBelow; };
    BoardCalls::checkNetworkHook = [] { return true; };
    BoardCalls::setBootLevelHook = [this](int l) { bootLevel = l; };
    CharacterHooks::onSound = [this](const std::string& key) {
        // Characters report sounds as text. A text that matches no known sound is left out, so a
        // misspelt key shows up as a missing count.
        if (auto k = StaticVar::FromText<keySound>(key)) sounds.push_back(*k);
    };
}

// The session and the board get the same two copies, so what one changes in the current level the
// other sees. The asset itself is only cloned and can be built again.
void PlayScene::Build(const LevelDataScriptable& asset) {
    start = std::make_shared<LevelDataScriptable>(asset.Clone("LevelDataStart"));
    current = std::make_shared<LevelDataScriptable>(start->Clone("LevelDataCurrent"));
    session->levelDataStart = start;
    session->levelDataCurrent = current;
    map->instantiateMap(start, current);
    // Enough frames for the build routine to finish; floor queries are of no use before that.
    Engine::Get().TickFrames(5);
    session->ingamePanel->SetActive(true);
    // Control is handed over here, because the session routine that would do so is not started.
    joy->isJoystick = true;
}

// Feeds the pointer first and ticks after, so the frame sees the press. The point is projected by
// the camera as it stands now, which matters while the camera is moving.
void PlayScene::Press(glm::vec3 world) {
    Input::FeedPointer(true, camera->WorldToScreen(world));
    Engine::Get().Tick();
}

void PlayScene::Move(glm::vec3 world) {
    Input::FeedPointerMove(camera->WorldToScreen(world));
    Engine::Get().Tick();
}

void PlayScene::Release(glm::vec3 world) {
    Input::FeedPointer(false, camera->WorldToScreen(world));
    Engine::Get().Tick();
}

// One unit above the floor's origin, half of the 2 units between slots, so the point is inside the
// floor and not on its edge. A floor that is not built gives a far point that hits nothing. The
// address must lie within the level.
glm::vec3 PlayScene::FloorPoint(FloorAddress a) {
    Transform* f = floorObject(a);
    return f ? f->position() + glm::vec3(0, 1, 0) : glm::vec3(-100);
}

// Needs a hero that stands on a floor. Both ends are worked out before the press, so they stay
// fixed if the drag moves something.
void PlayScene::DragHero(FloorAddress a) {
    const glm::vec3 from = hero()->floorCurrent->position() + glm::vec3(0, 1, 0);
    const glm::vec3 to = FloorPoint(a);
    Press(from);
    // Four moves of a quarter each, the last one on the target. From x = 2 to x = 9 the pointer
    // passes 3.75, 5.5, 7.25 and 9, so it crosses the floors between as a real drag would.
    for (int i = 1; i <= 4; ++i) Move(from + (to - from) * (i / 4.0f));
    Release(to);
}

// The limit is in game time, not wall time. A frame is ticked before each check, so control still
// held from before the action gets at least one frame to be taken away.
bool PlayScene::WaitForControl(double limit) {
    const double until = Time::time() + limit;
    while (Time::time() < until) {
        Engine::Get().Tick();
        if (joy->isJoystick) return true;
    }
    // Reached when time is up, or at once for a limit of zero, and then reports the present state.
    return joy->isJoystick;
}

void PlayScene::Run(double seconds) { Engine::Get().TickSeconds(seconds); }

// Null until a build has handed a hero to the drag input.
PlayerCharacterController* PlayScene::hero() const { return joy->playerCharacterController.get(); }

// -1 means no hero or no label, which keeps it apart from a power of 0.
int PlayScene::heroPower() const {
    auto* h = hero();
    return h && h->numberValueScript ? h->numberValueScript->valueNumber : -1;
}

// Follows the hero's current floor, not the record it was built from, so it changes as the hero
// moves.
FloorAddress PlayScene::heroFloor() const {
    auto* h = hero();
    return h ? LoadMapController::getFloorByTransform(h->floorCurrent.get()) : FloorAddress{};
}

Transform* PlayScene::floorObject(FloorAddress a) const { return floorData(a).floorTransform.get(); }

// Neither index is checked, and the level must have been built. The reference ends with the next
// Build, which replaces the current copy.
const FloorData& PlayScene::floorData(FloorAddress a) const { return current->towerDatas[a.tower].floorDatas[a.floor]; }

// Counts the floors in the data, hidden ones included.
int PlayScene::towerFloors(int tower) const { return static_cast<int>(current->towerDatas[tower].floorDatas.size()); }

// Reads the panel's own flag, so it does not matter whether a parent is active.
bool PlayScene::winShown() const { return session->winPanel && session->winPanel->activeSelf(); }
bool PlayScene::loseShown() const { return session->losePanel && session->losePanel->activeSelf(); }

// Counts since the scene was made, over board calls and character sounds alike, as both hooks add
// to the same list.
int PlayScene::count(keySound s) const {
    int n = 0;
    for (auto k : sounds) n += k == s ? 1 : 0;
    return n;
}

// Compares the event name exactly and ignores its parameters.
bool PlayScene::logged(const std::string& name) const {
    for (const auto& e : events_)
        if (e.first == name) return true;
    return false;
}

}  // namespace tb
