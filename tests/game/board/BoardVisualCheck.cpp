// Builds a fixture level of each tower look from the shipped content, draws
// the board with the shipped sprites in a phone-sized window, saves a
// screenshot of each and checks a few of their pixels. Run under a virtual
// display:
//   xvfb-run -a -s "-screen 0 540x960x24" board_visual_check --out DIR
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/board/BoardContent.h"
#include "game/board/draw/LooksDraw.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/data/LevelFile.h"

#include "tests/support/PixelCheck.h"
using namespace tb;

namespace {

// Share of the screenshot's pixels within a small distance of colour hex.
double Share(const std::string& path, const char* hex) {
    test::Shot shot;
    if (!test::Shot::Load(path, &shot)) return -1;
    return shot.Share(Color::Hex(hex));
}

struct Shot {
    const char* level;
    const char* look;
    const char* file;
    // Colours that must show: the power bubbles of the level and the look's ground.
    std::vector<const char*> colours;
    const char* otherGround;  // the other look's ground, which must not show
};

}  // namespace

int main(int argc, char** argv) {
    std::string out = ".";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    std::string error;
    auto window = Window::Create({}, &error);
    if (!window) {
        std::fprintf(stderr, "board visual check: %s\n", error.c_str());
        return 1;
    }
    Renderer& r = Renderer::Get();
    if (!r.Init(Renderer::Mode::GL, &error)) {
        std::fprintf(stderr, "board visual check: %s\n", error.c_str());
        return 1;
    }
    SpriteLibrary& lib = SpriteLibrary::Get();
    lib.LoadDirectory(std::string(TB_SOURCE_ROOT) + "/content/sprites");
    SetContentRoot(std::string(TB_SOURCE_ROOT) + "/content");
    RegisterBoardComponents();
    auto reg = LoadObjectTemplateList(std::string(TB_SOURCE_ROOT) + "/content/board/ObjectTemplateList.json");
    if (!reg.ok()) {
        std::fprintf(stderr, "board visual check: %s\n", reg.errors[0].c_str());
        return 1;
    }

    auto* joystick = GameObject::Create("Joystick")->AddComponent<JoystickNumberController>();
    JoystickNumberController::instance = joystick;
    auto* map = GameObject::Create("Map")->AddComponent<LoadMapController>();
    map->mapTowerClassic = &Instantiate("prefabs/board/MapTowerClassic", nullptr)->transform();
    map->mapTowerCastle = &Instantiate("prefabs/board/MapTowerCastle", nullptr)->transform();
    map->templates = &reg.templates;
    map->readAdSwitches = [] { return InGameAdSwitches{}; };

    int failures = 0;
    const Shot shots[] = {
        {"classic_labels.json", "classic", "board_classic.png", {"#0072B2", "#E07000", "#009E73", "#CC79A7", "#6BAA4A"}, "#5C6478"},
        {"castle_weapons.json", "castle", "board_castle.png", {"#0072B2", "#E07000", "#009E73", "#6E7A93"}, "#4E8A35"},
    };
    for (const auto& shot : shots) {
        auto levels = LoadLevelFile(std::string(TB_SOURCE_ROOT) + "/tests/game/data/fixtures/" + shot.level,
                                    BoardLevelCheck(&reg.templates, false));
        if (!levels.ok()) {
            std::fprintf(stderr, "board visual check: %s\n", levels.errors[0].c_str());
            return 1;
        }
        auto start = std::make_shared<LevelDataScriptable>(levels.levels[0].Clone("LevelDataStart"));
        auto current = std::make_shared<LevelDataScriptable>(start->Clone("LevelDataCurrent"));
        map->instantiateMap(start, current);
        Engine::Get().TickFrames(4);
        // Show the marks a drag would show on the floors to conquer.
        for (auto& floor : current->towerDatas[1].floorDatas)
            if (Transform* f = floor.floorTransform.get()) f->GetChild(0)->GetChild(0)->gameObject()->SetActive(true);

        window->PollEvents();
        const glm::ivec2 fb = window->framebufferSize();
        Camera cam;
        cam.orthographicSize = 6.4f;
        cam.position = {1.8f, 4.6f, -10};  // the first two towers, as at the start of play
        r.BeginFrame(fb, Color::Hex("#D8F1FF"));
        r.SetCamera(cam);
        r.Rect(Draw::Screen(SortingLayer::Background), {fb.x / 2.0f, fb.y / 2.0f}, {float(fb.x), float(fb.y)},
               Fill::Linear(Color::Hex("#D8F1FF"), Color::Hex("#6EC3EE"), -90));
        DrawLooks(r, map->mapTransform.get());  // the game's own draw path
        r.EndFrame();
        const std::string path = out + "/" + shot.file;
        if (!r.SaveScreenshot(path, &error)) {
            std::fprintf(stderr, "board visual check: %s\n", error.c_str());
            return 1;
        }
        window->SwapBuffers();
        const RenderStats st = r.stats();
        std::printf("%s: %dx%d, %d commands, %d draw calls\n", path.c_str(), fb.x, fb.y, st.commands, st.drawCalls);
        for (const char* colour : shot.colours) {
            const double share = Share(path, colour);
            if (share < 0.0005) {
                std::fprintf(stderr, "board visual check: %s shows too little of %s (%.4f)\n", shot.file, colour, share);
                ++failures;
            }
        }
        if (Share(path, shot.otherGround) > 0.01) {
            std::fprintf(stderr, "board visual check: %s shows the other look's ground %s\n", shot.file, shot.otherGround);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
