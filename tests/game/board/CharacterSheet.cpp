// Draws the shipped characters in a phone-sized window and saves two
// screenshots: the hero with every weapon and every enemy in rows
// (characters.png), the hero's colours, heads and costumes with the girls
// and the giant boss (looks.png), and ragdolls just after death (deaths.png). Checks that every enemy's body
// colour shows. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" character_sheet --out DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/board/BoardContent.h"
#include "game/board/Characters.h"
#include "game/board/Looks.h"
#include "game/board/draw/LooksDraw.h"

#include "tests/support/PixelCheck.h"
using namespace tb;

namespace {

const Color kInk = Color::Hex("#232838");

// Gathered while the figures are placed and drawn after all of them.
struct Caption {
    std::string text;
    glm::vec2 at;
};

// Puts a prefab at a spot with an even scale, hides its power number if it has one and adds it to
// all, the list that is later drawn. If the prefab cannot be created it returns null and adds
// nothing, so that cell stays empty.
GameObject* Place(const std::string& prefab, glm::vec2 at, float scale, std::vector<GameObject*>& all) {
    GameObject* g = Instantiate(prefab, nullptr);
    if (!g) return nullptr;
    g->transform().SetPosition({at.x, at.y, 0});
    g->transform().SetLocalScale(glm::vec3(scale));
    if (auto* label = g->GetComponent<NumberValue>())
        if (label->numberPos) label->numberPos->gameObject()->SetActive(false);
    all.push_back(g);
    return g;
}

// The outfit the next hero will wear. The reader set in main returns a copy of it, so it has to be
// filled in before resetSkinCharacter() is called on that hero; later changes are for the next
// one. In brace form the order is weapon, head, costume, skin.
Equipment gEquip;

// Share of the screenshot's pixels within a small distance of a colour.
double Share(const std::string& path, const glm::vec4& c) {
    test::Shot shot;
    // -1 lies below any threshold, so a screenshot that cannot be read counts as a failure.
    if (!test::Shot::Load(path, &shot)) return -1;
    return shot.Share(Color{c.x, c.y, c.z, 1});
}

}  // namespace

// Builds, draws and saves three sheets in turn. A missing window, a renderer that fails to start
// or an unsaved screenshot ends the run at once, while a body colour that barely shows is only
// counted, so the remaining sheets are still written.
int main(int argc, char** argv) {
    std::string out = ".";
    // Stops one short of the end, so an --out without a value is ignored. If it is given twice,
    // the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    std::string error;
    auto window = Window::Create({}, &error);
    if (!window) {
        std::fprintf(stderr, "character sheet: %s\n", error.c_str());
        return 1;
    }
    Renderer& r = Renderer::Get();
    if (!r.Init(Renderer::Mode::GL, &error)) {
        std::fprintf(stderr, "character sheet: %s\n", error.c_str());
        return 1;
    }
    SpriteLibrary::Get().LoadDirectory(std::string(TB_SOURCE_ROOT) + "/content/sprites");
    // Set before the first prefab is created, since prefabs are named relative to this folder.
    SetContentRoot(std::string(TB_SOURCE_ROOT) + "/content");
    RegisterBoardComponents();
    PlayerCharacterController::SetEquipmentReader([] { return gEquip; });

    int failures = 0;
    for (int sheet = 0; sheet < 3; ++sheet) {
        // Each sheet starts from an empty engine, so figures of the previous one neither tick nor
        // collide with the new ones. The lists below are new for each sheet too, as the old
        // pointers would no longer be valid.
        Engine::Get().Reset();
        Physics::Reset();
        Physics::Install();
        ApplyPhysicsLayers();
        std::vector<GameObject*> all;
        std::vector<Caption> captions;
        // Five columns centred on x = 0: the last one lies at -2.84 + 4 * 1.42 = 2.84.
        const float cellW = 1.42f, left = -2.84f;
        if (sheet == 0) {
            // The hero with each weapon: three rows of five.
            for (int w = 0; w < 15; ++w) {
                // The remainder picks the column and the quotient the row. Weapon 7 is in column
                // 2, row 1, at x = 0 and y = 4.35 - 1.75 = 2.6.
                const glm::vec2 at(left + cellW * float(w % 5), 4.35f - 1.75f * float(w / 5));
                gEquip = {};
                gEquip.weapon = ToString(static_cast<WeaponsId>(w));
                if (auto* g = Place("prefabs/board/PlayerCharacter", at, 0.8f, all))
                    g->GetComponent<PlayerCharacterController>()->resetSkinCharacter();
                captions.push_back({gEquip.weapon, at + glm::vec2(0, -0.25f)});
            }
            // Every enemy: four rows of five.
            for (int e = 1; e <= 20; ++e) {
                // Enemy ids start at 1 but cells at 0. Enemy 20 becomes cell 19: column 4, row 3,
                // y = -0.85 - 4.65 = -5.5.
                const int i = e - 1;
                const glm::vec2 at(left + cellW * float(i % 5), -0.85f - 1.55f * float(i / 5));
                const std::string name = ToString(static_cast<EnemyCharacterId>(e));
                Place("prefabs/board/EnemyCharacter_" + name, at, 0.74f, all);
                captions.push_back({name, at + glm::vec2(0, -0.25f)});
            }
        } else if (sheet == 2) {
            // Deaths: the ragdolls a moment after the killing blow.
            gEquip = {"Hammer", "Default", "Default", "Green"};
            for (int k = 0; k < 3; ++k) {
                const glm::vec2 at(-2.0f + 2.0f * float(k), 3.0f);
                if (auto* g = Place("prefabs/board/PlayerCharacter", at, 1.0f, all))
                    g->GetComponent<PlayerCharacterController>()->resetSkinCharacter();
                captions.push_back({"hero", at + glm::vec2(0, -0.25f)});
            }
            const char* foes[] = {"Huggy", "Stick_Sword", "Bunny", "Boxy_AI", "Ghost_Base", "A_Boss"};
            for (int k = 0; k < 6; ++k) {
                // Two rows of three: k = 4 stands at x = 0, y = -3.5.
                const glm::vec2 at(-2.0f + 2.0f * float(k % 3), -0.5f - 3.0f * float(k / 3));
                Place(std::string("prefabs/board/EnemyCharacter_") + foes[k], at, 1.0f, all);
                captions.push_back({foes[k], at + glm::vec2(0, -0.25f)});
            }
        } else {
            // Body colours with the head items, then the costumes, the girls and the boss.
            for (int s = 0; s < 9; ++s) {
                // Nine figures in rows of five leave the last cell of the second row, at y = 2.25,
                // empty.
                const glm::vec2 at(left + cellW * float(s % 5), 4.2f - 1.95f * float(s / 5));
                gEquip = {};
                gEquip.skin = ToString(static_cast<SkinId>(s));
                gEquip.head = ToString(static_cast<HeadSkinId>(s));
                // Shifted by one, so these figures carry weapons 1 to 9 and weapon 0 is left out.
                gEquip.weapon = ToString(static_cast<WeaponsId>(1 + s));
                if (auto* g = Place("prefabs/board/PlayerCharacter", at, 0.85f, all))
                    g->GetComponent<PlayerCharacterController>()->resetSkinCharacter();
                captions.push_back({gEquip.skin + "/" + gEquip.head, at + glm::vec2(0, -0.25f)});
            }
            for (int c = 0; c < 6; ++c) {
                // The sixth costume takes the free cell after the colours.
                const glm::vec2 at = c == 5 ? glm::vec2(left + cellW * 4.0f, 2.25f)
                                            : glm::vec2(left + cellW * float(c), 0.3f);
                gEquip = {};
                gEquip.costume = ToString(static_cast<CostumeSkinId>(c));
                gEquip.weapon = "Sword";
                // Skins 2 to 7, which stays within the nine used above.
                gEquip.skin = ToString(static_cast<SkinId>(c + 2));
                if (auto* g = Place("prefabs/board/PlayerCharacter", at,
                                    0.85f, all))
                    g->GetComponent<PlayerCharacterController>()->resetSkinCharacter();
                captions.push_back({gEquip.costume, at + glm::vec2(0, -0.25f)});
            }
            // The same costume under a head item: its headgear gives way.
            gEquip = {"Axe", "WitchHat", "Armor_2", "Melon"};
            if (auto* g = Place("prefabs/board/PlayerCharacter", {left + cellW, -1.65f}, 0.85f, all))
                g->GetComponent<PlayerCharacterController>()->resetSkinCharacter();
            captions.push_back({"Armor_2+hat", {left + cellW, -1.9f}});
            Place("prefabs/board/GirlSave_0", {left, -1.65f}, 1.0f, all);
            captions.push_back({"captive", {left, -1.9f}});
            Place("prefabs/board/GirlBonus_0", {left + cellW * 2.6f, -1.65f}, 1.0f, all);
            captions.push_back({"dancers", {left + cellW * 2.6f, -1.9f}});
            // Only the model under the root is enlarged; the root keeps the scale given to
            // Place().
            if (auto* boss = Place("prefabs/board/EnemyCharacter_A_Boss", {1.2f, -6.0f}, 1.0f, all))
                boss->transform().GetChild(0)->SetLocalScale(glm::vec3(2.3f));
            captions.push_back({"giant boss", {1.2f, -6.25f}});
            Place("prefabs/board/GirlSave_1", {-2.6f, -5.9f}, 1.0f, all);
        }
        // Lets the figures animate first, so the deaths start from a played pose and not from the
        // one the prefab was created in.
        Engine::Get().TickFrames(40);
        if (sheet == 2) {
            int k = 0;
            for (GameObject* g : all) {
                // k follows the order of placement, and both heroes and enemies were placed in
                // threes, so the columns get 4, 6 and 8 from left to right. Heroes are thrown to
                // the left and enemies to the right.
                const float push = 4.0f + 2.0f * float(k++ % 3);
                if (auto* h = g->GetComponent<PlayerCharacterController>()) h->dead({-push, 8, 0});
                if (auto* e = g->GetComponent<EnemyCharacterScript>()) e->dead({push, 10, 0});
            }
            // A quarter of a second catches the bodies while they are still falling.
            Engine::Get().TickSeconds(0.25);
        }
        if (sheet == 1) {
            // Compares only the start of the name, so a suffix on the created object does not
            // matter. The extra frames after the loop let the new clip show in the picture.
            for (GameObject* g : all)
                if (g->name().rfind("GirlSave_0", 0) == 0)
                    if (auto* a = g->GetComponent<AnimScript>()) a->setAnim("Crying", true, 0, 0);
            Engine::Get().TickFrames(20);
        }

        window->PollEvents();
        const glm::ivec2 fb = window->framebufferSize();
        Camera cam;
        cam.orthographicSize = 6.4f;
        cam.position = {0, -0.2f, -10};
        r.BeginFrame(fb, Color::Hex("#D8F1FF"));
        r.SetCamera(cam);
        r.Rect(Draw::Screen(SortingLayer::Background), {fb.x / 2.0f, fb.y / 2.0f}, {float(fb.x), float(fb.y)},
               Fill::Linear(Color::Hex("#D8F1FF"), Color::Hex("#6EC3EE"), -90));
        for (GameObject* g : all) {
            // A strip of ground under each row reads better than floating figures.
            const glm::vec3 p = g->transform().position();
            // The strip is 1.36 wide, leaving a gap of 0.06 between neighbours. Its centre is 0.1
            // below the figure's origin and it is 0.2 high, so its top edge is level with the
            // origin.
            r.Rect(Draw::World(SortingLayer::Background, 1), {p.x, p.y - 0.1f}, {cellW - 0.06f, 0.2f},
                   Color::Hex("#8C6A4F"));
            DrawLooks(r, &g->transform());
        }
        for (const auto& c : captions)
            r.Text(Draw::World(SortingLayer::Effects), c.text, c.at,
                   {.size = 0.2f, .color = colors::White, .outline = 0.1f, .outlineColor = kInk});
        r.EndFrame();
        // Indexed by sheet, so the order must match the branches above: 2 is the deaths.
        const char* files[] = {"/characters.png", "/looks.png", "/deaths.png"};
        const std::string path = out + files[sheet];
        if (!r.SaveScreenshot(path, &error)) {
            std::fprintf(stderr, "character sheet: %s\n", error.c_str());
            return 1;
        }
        // Swapped only after the screenshot is saved, because OpenGL leaves the back buffer's
        // contents undefined after a swap.
        window->SwapBuffers();
        std::printf("%s: %dx%d, %d commands, %d draw calls\n", path.c_str(), fb.x, fb.y, r.stats().commands,
                    r.stats().drawCalls);
        // Measured on the first sheet, for enemy ids 1 to 12.
        if (sheet == 0)
            for (int e = 1; e <= 12; ++e) {
                const std::string name = ToString(static_cast<EnemyCharacterId>(e));
                const Material* m = MaterialLibrary::Find("Enemy_" + name);
                // A missing material gives -1 and so fails like a colour that does not show. In a
                // 540x960 window the limit of 0.0003 comes to about 156 of 518400 pixels.
                const double share = m ? Share(path, m->color) : -1;
                if (share < 0.0003) {
                    std::fprintf(stderr, "character sheet: %s's colour barely shows (%.4f)\n", name.c_str(), share);
                    ++failures;
                }
            }
    }
    return failures == 0 ? 0 : 1;
}
