// Draws the board's scene objects in the window. When the characters' looks
// are part of the build they draw every object; until then a plain sketch
// picks each node's sprite from its name so the board can be played.
#include "app/AppFrame.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/render/Sprite.h"
#include "game/board/Characters.h"
#include "game/board/LoadMapController.h"

#if __has_include("game/board/draw/LooksDraw.h")
#include "game/board/draw/LooksDraw.h"
#define TB_HAVE_LOOKS 1
#else
#define TB_HAVE_LOOKS 0
#endif

namespace tb {

namespace {

#if !TB_HAVE_LOOKS
const Color kInk = Color::Hex("#232838");

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

std::string spriteFor(GameObject* g, const std::string& look) {
    const std::string& n = g->name();
    Transform* parent = g->transform().parent();
    const std::string owner = parent ? parent->gameObject()->name() : "";
    if (startsWith(n, "Ground_")) return "ground_" + look;
    if (n == "Base") return "tower_base_" + look;
    if (startsWith(n, "Pillar")) return "castle_pillar";
    if (owner == "Sprite" && n == "Middle") return "floor_middle";
    if (owner == "Sprite" && n == "Top") return "floor_top";
    if (owner == "Highlight" && n == "Available") return "floor_available";
    if (owner == "Highlight" && n == "Hovered") return "floor_hovered";
    if (n == "RewardBadge") return "reward_badge";
    if (n != "Model" && n != "Screen" && n != "Board") return "";
    if (startsWith(owner, "WeaponItem_")) return "weapon_" + owner.substr(11);
    if (startsWith(owner, "BuffItem_")) return "buff_" + owner.substr(9);
    if (startsWith(owner, "ObstacleObject_")) return "trap_" + owner.substr(15);
    if (startsWith(owner, "EnemyCharacter_")) return "figure_enemy";
    if (owner == "PlayerCharacter") return "figure_hero";
    if (owner == "Treasure") return "treasure_chest";
    if (startsWith(owner, "Chest_")) return "bonus_chest";
    if (startsWith(owner, "Girl")) return "figure_girl";
    if (owner == "GadsmeVideoIngame") return "ad_video";
    if (owner == "GadsmeBannerIngame") return "ad_banner";
    return "";
}

Color labelColor(NumberValue* label) {
    GameObject* g = label->gameObject();
    if (g->GetComponent<PlayerCharacterController>()) return Color::Hex("#0072B2");
    if (g->GetComponent<EnemyCharacterScript>()) return Color::Hex("#E07000");
    if (startsWith(g->name(), "ObstacleObject_")) return Color::Hex("#CC79A7");
    return Color::Hex("#009E73");
}

void sketch(Renderer& r, const SpriteLibrary& lib, GameObject* g, const std::string& look) {
    if (!g->activeSelf() || g->destroyPending()) return;
    const std::string name = spriteFor(g, look);
    if (!name.empty())
        if (const Sprite* s = lib.Find(name)) {
            const bool backdrop = startsWith(name, "ground_") || startsWith(name, "tower_base") || name == "castle_pillar";
            const bool floor = startsWith(name, "floor_");
            const int order = backdrop ? -10 : floor ? (name == "floor_middle" || name == "floor_top" ? 0 : 1) : 5;
            r.DrawSprite(Draw::World(SortingLayer::Default, order).With(g->transform().localToWorld()), *s);
        }
    if (auto* label = g->GetComponent<NumberValue>(); label && label->numberPos && label->numberPos->gameObject()->activeInHierarchy()) {
        const glm::vec3 p = label->numberPos->position();
        Draw d = Draw::World(SortingLayer::Effects);
        const glm::vec2 size = Renderer::MeasureText(label->valueText, 0.44f);
        const glm::vec2 box(std::max(size.x + 0.26f, 0.72f), 0.54f);
        r.RoundedRect(d, {p.x, p.y}, box, 0.18f, labelColor(label));
        r.RoundedRectOutline(d, {p.x, p.y}, box, 0.18f, 0.05f, kInk);
        r.Text(d, label->valueText, {p.x, p.y}, {.size = 0.44f, .color = colors::White, .outline = 0.1f, .outlineColor = kInk});
    }
    for (Transform* c : g->transform().children()) sketch(r, lib, c->gameObject(), look);
}
#endif

void drawBoard(Renderer& r) {
#if TB_HAVE_LOOKS
    for (GameObject* root : Engine::Get().roots())
        if (root->activeSelf() && !root->destroyPending()) DrawLooks(r, &root->transform());
#else
    LoadMapController* map = LoadMapController::instance.get();
    if (!map || !map->gameObject()->activeInHierarchy()) return;
    const SpriteLibrary& lib = SpriteLibrary::Get();
    for (const Ref<Transform>* set : {&map->mapTowerClassic, &map->mapTowerCastle})
        if (Transform* t = set->get(); t && t->gameObject()->activeInHierarchy())
            sketch(r, lib, t->gameObject(), set == &map->mapTowerClassic ? "classic" : "castle");
#endif
}

}  // namespace

void InstallBoardLooks() {
    static bool done = false;
    if (done) return;
    done = true;
    AppFrame::AddWorldDrawer(drawBoard);
}

}  // namespace tb
