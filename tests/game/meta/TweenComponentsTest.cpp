/*
 * Runs tween, shake, billboard and outline components on prefabs built from JSON text, then
 * compares object properties with values computed for each frame. The fixture points the content
 * root at a temporary folder; each prefab is written there, loaded through the normal content path
 * and advanced with engine ticks of 1/60 s. Expected values come from small formulas, so a change
 * in wait, easing or loop timing shows up at an exact frame. The last test uses the renderer alone
 * and reads its frame statistics.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "engine/render/Renderer.h"
#include "game/meta/Outliner.h"
#include "game/meta/TweenComponents.h"
#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Builds prefabs from content text in a folder of their own, as designers
// write them: components by name with their fields.
class TweenTest : public MetaFixture {
protected:
    // The process id keeps test programs that run at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("tb_tween_" + std::to_string(::getpid()));
    fs::path previous;

    void SetUp() override {
        MetaFixture::SetUp();
        // The old root must be saved before it is replaced, since TearDown puts it back.
        previous = ContentRoot();
        fs::create_directories(root / "prefabs");
        SetContentRoot(root);
    }
    void TearDown() override {
        SetContentRoot(previous);
        // Prefabs loaded from the temporary folder must not stay cached once another content root
        // is active.
        ClearContentCache();
        fs::remove_all(root);
        MetaFixture::TearDown();
    }
    GameObject* Make(const std::string& nodeJson, std::string* error = nullptr) {
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before Instantiate reads it.
        std::ofstream(root / "prefabs/T.json") << nodeJson;
        // Every call reuses the name T, so without this an earlier prefab could be served from the
        // cache instead of the new text. Content errors come back as a null object with the reason
        // in error.
        ClearContentCache();
        return Instantiate("prefabs/T", nullptr, error);
    }
    // A node named T at (9, 9, 9) with the given components and children.
    GameObject* Node(const std::string& components, const std::string& children = "[]") {
        std::string error;
        // The position (9, 9, 9) differs from the start values used by the tweens, so a position
        // that has not been touched yet can be recognised.
        GameObject* go = Make(R"({"name": "T", "transform": {"position": [9, 9, 9]}, "components": )" + components +
                                  R"(, "children": )" + children + "}",
                              &error);
        EXPECT_TRUE(go) << error;
        return go;
    }
};

float Linear(int frame, float wait, float time) {
    return std::clamp((frame / 60.0f - wait) / time, 0.0f, 1.0f);
}

TEST_F(TweenTest, EachMemberSetsItsPropertyFrameByFrame) {
    struct Case {
        const char* what;
        const char* components;
        const char* children;
        // The property read after each frame; frame 0 is right after the object appears.
        std::function<float(GameObject*)> read;
        // Several cases treat frame 0 apart: alpha and fill have their start value at once, while
        // position, rotation and scale keep the object's own value until the first tick. The
        // waiting position stays at 9 through frame 2 (0.033 s) and reads 0.6 at frame 3, as (0.05
        // - 0.04) / 0.1 is 0.1 of the way to 6.
        std::function<float(int)> expected;
    };
    auto child = [](GameObject* g) { return g->transform().GetChild(0); };
    const Case cases[] = {
        {"alpha of the image, text and group, from valueFrom at once",
         R"([{"type": "Image"}, {"type": "Text", "text": "x"}, {"type": "CanvasGroup"},
             {"type": "TweenAlphaTo", "valueFrom": 0.2, "valueTo": 1, "tweenTime": 0.1}])",
         "[]",
         [](GameObject* g) {
             float a = g->GetComponent<Image>()->color.a;
             // One component drives all three alphas, so the text and the group are held against
             // the image inside the reader, and the table needs only one expected number.
             EXPECT_FLOAT_EQ(g->GetComponent<Text>()->color.a, a);
             EXPECT_FLOAT_EQ(g->GetComponent<CanvasGroup>()->alpha, a);
             return a;
         },
         [](int k) { return 0.2f + 0.8f * Linear(k, 0, 0.1f); }},
        {"sprite alpha down to 0",
         R"([{"type": "SpriteRenderer"}, {"type": "TweenAlphaTo", "valueFrom": 1, "valueTo": 0, "tweenTime": 0.1}])",
         "[]", [](GameObject* g) { return g->GetComponent<SpriteRenderer>()->color.a; },
         [](int k) { return 1.0f - Linear(k, 0, 0.1f); }},
        {"fill amount",
         R"([{"type": "Image", "fillMethod": "Horizontal", "fillAmount": 0.7},
             {"type": "TweenFillAmountTo", "valueFrom": 0, "tweenTime": 0.1}])",
         "[]", [](GameObject* g) { return g->GetComponent<Image>()->fillAmount; },
         [](int k) { return Linear(k, 0, 0.1f); }},
        {"local position after a wait; untouched while it waits",
         R"([{"type": "TweenPositionToNoneReset", "valueFrom": [0, 0, 0], "valueTo": [6, 3, 0],
              "waitTime": 0.04, "tweenTime": 0.1}])",
         "[]", [](GameObject* g) { return g->transform().localPosition().x; },
         [](int k) { return k < 3 ? 9.0f : 6.0f * Linear(k, 0.04f, 0.1f); }},
        {"another node's position",
         R"([{"type": "TweenRectPositionToNoneReset", "rectTransform": "./C", "valueFrom": [0, 10, 0],
              "valueTo": [0, 70, 0], "tweenTime": 0.1}])",
         R"([{"name": "C"}])",
         [child](GameObject* g) {
             // The tween sits on T but names its child C as the target, so T itself must stay
             // where it was.
             EXPECT_EQ(g->transform().localPosition(), glm::vec3(9, 9, 9));
             return child(g)->localPosition().y;
         },
         [](int k) { return k == 0 ? 0.0f : 10.0f + 60.0f * Linear(k, 0, 0.1f); }},
        {"world rotation under a turned parent",
         R"([{"type": "TweenRotationToNoneReset", "valueFrom": [0, 0, 0],
              "valueTo": [0, 0, 60], "tweenTime": 0.1}])",
         "[]",
         [](GameObject* g) { return g->transform().eulerAngles().z; },
         [](int k) { return k == 0 ? 30.0f : 60.0f * Linear(k, 0, 0.1f); }},
        {"local rotation",
         R"([{"type": "TweenLocalRotationToNoneReset", "valueFrom": [0, 0, 10], "valueTo": [0, 0, 70],
              "tweenTime": 0.1}])",
         "[]", [](GameObject* g) { return g->transform().localEulerAngles().z; },
         [](int k) { return k == 0 ? 0.0f : 10.0f + 60.0f * Linear(k, 0, 0.1f); }},
        {"scale on an eased curve",
         R"([{"type": "TweenScaleToNoneReset", "valueFrom": [1, 1, 1], "valueTo": [2, 2, 1], "tweenTime": 0.1,
              "easeType": "easeOutQuad"}])",
         "[]", [](GameObject* g) { return g->transform().localScale().x; },
         [](int k) {
             // easeOutQuad is 1 - (1 - t)², so frame 3 has t = 0.5 and a scale of 1 + 0.75 = 1.75.
             float t = Linear(k, 0, 0.1f);
             return k == 0 ? 1.0f : 1.0f + (1.0f - (1.0f - t) * (1.0f - t));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string components = c.components;
        // The rotation case hangs under a parent turned by 30 degrees.
        bool turned = std::string(c.what).find("turned") != std::string::npos;
        // Stays null except in the turned case, and so also tells the cleanup below which object
        // to destroy.
        GameObject* parent = nullptr;
        GameObject* g = nullptr;
        if (turned) {
            parent = GameObject::Create("Parent");
            parent->transform().SetLocalEulerAngles({0, 0, 30});
            std::string error;
            // Make always instantiates without a parent, so this case writes and loads the prefab
            // itself. The parent's 30 degrees show at frame 0 only; from then on the tween sets
            // the world angle, and frame 3 reads 30 because it is half of 60.
            std::ofstream(root / "prefabs/T.json") << R"({"name": "T", "components": )" + components + "}";
            ClearContentCache();
            g = Instantiate("prefabs/T", &parent->transform(), &error);
            ASSERT_TRUE(g) << error;
        } else {
            g = Node(components, c.children);
            ASSERT_TRUE(g);
        }
        // Reading comes before the tick, so k equals the number of ticks since creation. A 0.1 s
        // tween without a wait ends at frame 6, and frames 7 and 8 check that the end value holds.
        for (int k = 0; k <= 8; ++k) {
            EXPECT_NEAR(c.read(g), c.expected(k), 1e-3f) << "frame " << k;
            Engine::Get().Tick();
        }
        Destroy(parent ? parent : g);
        Engine::Get().Tick();
    }
}

TEST_F(TweenTest, LoopsPingPongAndActions) {
    // The two marks begin in opposite states, so showing one and hiding the other are both visible
    // changes.
    GameObject* marks = Make(R"({"name": "Marks", "children": [{"name": "Started", "active": false}, {"name": "Done"}]})");
    ASSERT_TRUE(marks);
    auto scaleAfter = [&](const char* loop, int frames) {
        GameObject* g = Node(std::string(R"([{"type": "TweenScaleToNoneReset", "valueFrom": [0, 0, 0],
            "valueTo": [1, 1, 1], "tweenTime": 0.1, "loopType": ")") + loop + R"("}])");
        Engine::Get().TickFrames(frames);
        // The scale is read before the object is destroyed. It runs from 0 to 1, so it equals the
        // progress of the current play.
        float s = g->transform().localScale().x;
        Destroy(g);
        return s;
    };
    struct Case {
        const char* loop;
        int frames;
        // With "loop" each play starts again at 0: 14 frames are two plays and 2 frames, giving
        // 2/6. With "pingPong" every second play runs backwards: 11 frames are one play up and 5
        // frames down, giving 1/6, and 20 frames are three plays, ending at 1, and 2 frames down,
        // giving 4/6.
        float scale;
    };
    // One play is six frames.
    for (const Case& c : {Case{"none", 3, 0.5f}, Case{"none", 9, 1.0f}, Case{"loop", 9, 0.5f}, Case{"loop", 14, 2.0f / 6},
                          Case{"pingPong", 9, 0.5f}, Case{"pingPong", 11, 1.0f / 6}, Case{"pingPong", 15, 0.5f},
                          Case{"pingPong", 20, 4.0f / 6}})
        EXPECT_NEAR(scaleAfter(c.loop, c.frames), c.scale, 1e-3f) << c.loop << " after " << c.frames << " frames";

    // Start and completion actions run once, at the end of the wait and of the tween.
    GameObject* g = Node(R"([{"type": "TweenFillAmountTo", "waitTime": 0.045, "tweenTime": 0.1,
        "onStart": [{"controller": "TweenComponentBase", "operation": "showObject", "arg": "Marks/Started"}],
        "onComplete": [{"controller": "TweenComponentBase", "operation": "hideObject", "arg": "Marks/Done"}]},
        {"type": "Image", "fillMethod": "Horizontal"}])");
    (void)g;
    Transform* started = marks->transform().Find("Started");
    Transform* done = marks->transform().Find("Done");
    ASSERT_TRUE(started && done);
    // The wait of 0.045 s is 2.7 frames, so it is still running after frame 2 and over by frame 4.
    // The tween then ends at 0.145 s, between frames 8 and 9, and the check after frame 10 finds
    // the completion action done.
    Engine::Get().TickFrames(2);
    EXPECT_FALSE(started->gameObject()->activeSelf());
    Engine::Get().TickFrames(2);
    EXPECT_TRUE(started->gameObject()->activeSelf());
    EXPECT_TRUE(done->gameObject()->activeSelf());
    Engine::Get().TickFrames(6);
    EXPECT_FALSE(done->gameObject()->activeSelf());
}

TEST_F(TweenTest, IgnoreTimescaleRunsWhileTheGameIsPaused) {
    GameObject* real = Node(R"([{"type": "TweenScaleToNoneReset", "valueFrom": [0, 0, 0], "valueTo": [2, 2, 2],
        "tweenTime": 0.1, "ignoreTimescale": true}])");
    GameObject* game = Node(R"([{"type": "TweenScaleToNoneReset", "valueFrom": [0, 0, 0], "valueTo": [2, 2, 2],
        "tweenTime": 0.1}])");
    GameObject* shake = Node(R"([{"type": "TweenShake", "shakeType": 0, "amount": [1, 0, 0], "tweenTime": 0.5}])");
    Time::SetTimeScale(0.0f);
    // Thirty frames are 0.5 s of real time, well past the 0.1 s tween, while game time does not
    // advance.
    Engine::Get().TickFrames(30);
    EXPECT_FLOAT_EQ(real->transform().localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(game->transform().localScale().x, 0.0f) << "held at its start";
    EXPECT_EQ(shake->transform().localPosition(), glm::vec3(9, 9, 9)) << "its 0.2 s wait is game time";
    Time::SetTimeScale(1.0f);
    // Three frames are 0.05 s, half of the tween, which shows that the paused stretch was not
    // counted.
    Engine::Get().TickFrames(3);
    EXPECT_NEAR(game->transform().localScale().x, 1.0f, 1e-3f) << "half-way from 0 to 2";
    EXPECT_NEAR(real->transform().localScale().x, 2.0f, 1e-3f);
}

TEST_F(TweenTest, ShakeWaitsThenShakesTheChosenPropertyAndComesBack) {
    struct Case {
        int type;
        std::function<glm::vec3(Transform&)> read;
        bool moves;
    };
    // Type 3 selects no property, so that row expects the position to stay still even after the
    // wait.
    const Case cases[] = {
        {0, [](Transform& t) { return t.localPosition(); }, true},
        {1, [](Transform& t) { return t.localEulerAngles(); }, true},
        {2, [](Transform& t) { return t.localScale(); }, true},
        {3, [](Transform& t) { return t.localPosition(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GameObject* g = Node(R"([{"type": "TweenShake", "shakeType": )" + std::to_string(c.type) +
                             R"(, "amount": [0.5, 0.5, 0.5], "tweenTime": 0.3}])");
        Transform& t = g->transform();
        glm::vec3 start = c.read(t);
        // Eleven frames are 0.183 s. The shake begins at about frame 12 and lasts 18 frames, so
        // the next 12 ticks fall inside it and the final 20 go past its end near frame 30.
        Engine::Get().TickFrames(11);  // under 0.2 s
        EXPECT_EQ(c.read(t), start);
        bool moved = false;
        for (int i = 0; i < 12; ++i) {
            Engine::Get().Tick();
            // A single frame may happen to land on the start value, so one differing frame out of
            // the twelve is enough.
            moved = moved || c.read(t) != start;
        }
        EXPECT_EQ(moved, c.moves);
        Engine::Get().TickFrames(20);
        // The comparison is exact: the start value itself has to come back, not one close to it.
        EXPECT_EQ(c.read(t), start);
        Destroy(g);
    }
}

TEST_F(TweenTest, DisablingRemovesEveryTweenOnTheObject) {
    for (bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject ? "object hidden" : "component disabled");
        // ActiveCount covers all tweens, so leftovers from elsewhere would spoil the counts below.
        Tweens::Clear();
        GameObject* g = Node(R"([{"type": "TweenPositionToNoneReset", "valueTo": [10, 0, 0], "tweenTime": 1,
            "loopType": "loop"}])");
        Tweens::Scale(g->transform(), {3, 3, 3}, 1.0f);  // a popup tween from code on the same object
        Engine::Get().TickFrames(6);
        EXPECT_EQ(Tweens::ActiveCount(), 2);
        glm::vec3 at = g->transform().localPosition();
        if (wholeObject)
            g->SetActive(false);
        else
            g->GetComponent<TweenComponentBase>()->SetEnabled(false);
        // The scale tween goes too, although the component did not start it: disabling clears by
        // object, not by owner.
        EXPECT_EQ(Tweens::ActiveCount(), 0);
        g->SetActive(true);
        // Only the disabled component is checked for standing still, because SetActive(true) does
        // not enable it again. Six frames of a running tween would have changed the position.
        if (!wholeObject) {
            Engine::Get().TickFrames(6);
            EXPECT_EQ(g->transform().localPosition(), at) << "stays where it stopped";
        }
        Destroy(g);
        Engine::Get().Tick();
    }
}

TEST_F(TweenTest, ContentErrorsAndTheBillboard) {
    std::string error;
    // A bad name in the content fails the whole prefab: Make returns null, and the message quotes
    // the unknown ease.
    EXPECT_FALSE(Make(R"({"name": "T", "components": [{"type": "TweenAlphaTo", "easeType": "wobbly"}]})", &error));
    EXPECT_NE(error.find("no ease named 'wobbly'"), std::string::npos) << error;
    EXPECT_FALSE(Make(R"({"name": "T", "components": [{"type": "TweenAlphaTo", "loopType": "twice"}]})", &error));
    EXPECT_FALSE(Make(R"({"name": "T", "components": [{"type": "PanelTween"}]})", &error)) << "the old stand-in is gone";

    GameObject* cam = Make(R"({"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
    ASSERT_TRUE(cam);
    cam->transform().SetLocalEulerAngles({0, 0, 25});
    GameObject* sign = Node(R"([{"type": "BillBoard"}])");
    // One tick is enough for the sign to take over the camera's 25 degree turn.
    Engine::Get().Tick();
    EXPECT_NEAR(sign->transform().eulerAngles().z, 25.0f, 1e-3f);
}


// Group roots: Root > Holder > Object > {Leaf (draws), Branch > {Twig (draws)}};
// the object itself draws too, but only its children and grandchildren count.
TEST_F(TweenTest, OutlinerGroupsRootsAndMarksShownObjects) {
    // Two colours but a single blur size and a single parent make lists of unequal length, which
    // the checks on group count and looks below rely on. Cell and Hover start inactive, so nothing
    // of theirs is marked at first.
    GameObject* scene = Make(R"({"name": "S", "children": [
        {"name": "Cam", "components": [{"type": "Outliner", "outlineColor": ["#FF3DD8", "#00FF00"], "blurSize": [3],
            "parent": ["S/Root"], "offset": 2}]},
        {"name": "Root", "children": [{"name": "Holder", "children": [
            {"name": "Object", "components": [{"type": "SpriteRenderer"}], "children": [
                {"name": "Leaf", "components": [{"type": "SpriteRenderer"}]},
                {"name": "Branch", "components": [{"type": "SpriteRenderer"}], "children": [
                    {"name": "Twig", "components": [{"type": "SpriteRenderer"}]}]}]},
            {"name": "Hidden", "active": false, "children": [{"name": "Leaf", "components": [{"type": "SpriteRenderer"}]}]}]}]},
        {"name": "Cell", "active": false, "components": [{"type": "Image"}, {"type": "OutlinerObject"}],
            "children": [{"name": "Icon", "components": [{"type": "Image"}, {"type": "Text", "text": "x"}]}]},
        {"name": "Hover", "active": false, "components": [{"type": "OutlinerObject", "target": "S/Cell"}]}]})");
    ASSERT_TRUE(scene);
    // Gives the group of the first drawing component on the object, or -1 if it has none. Group 0
    // means not outlined, and real groups count from 1.
    auto group = [&](const char* path) {
        Transform* t = scene->transform().Find(path);
        EXPECT_TRUE(t) << path;
        for (const auto& c : t->gameObject()->components())
            if (auto* o = dynamic_cast<OutlineTarget*>(c.get())) return o->outlineGroup;
        return -1;
    };
    Outliner& outliner = *Outliner::instance;
    EXPECT_EQ(outliner.groupCount(), 2) << "one per colour; the second has no root";
    EXPECT_EQ(group("Root/Holder/Object/Leaf"), 1);
    EXPECT_EQ(group("Root/Holder/Object/Branch/Twig"), 1);
    EXPECT_EQ(group("Root/Holder/Object/Branch"), 0) << "a child with children gives only theirs";
    EXPECT_EQ(group("Root/Holder/Object"), 0);
    EXPECT_EQ(group("Root/Holder/Hidden/Leaf"), 0) << "inactive objects are skipped";

    // Shown, the cell and everything drawn below it join the last group; hidden, they leave it.
    Transform* cell = scene->transform().Find("Cell");
    cell->gameObject()->SetActive(true);
    EXPECT_EQ(group("Cell"), 2);
    EXPECT_EQ(group("Cell/Icon"), 2);
    // Two are Leaf and Twig under the root; three are the cell's image and the icon's image and
    // text. The count also covers the icon's text, which the group helper does not reach because
    // it stops at the first drawing.
    EXPECT_EQ(outliner.outlinedCount(), 2 + 3);
    cell->gameObject()->SetActive(false);
    EXPECT_EQ(group("Cell/Icon"), 0);
    // Another object can mark the cell's drawings for it (a hover highlight).
    scene->transform().Find("Hover")->gameObject()->SetActive(true);
    EXPECT_EQ(group("Cell/Icon"), 2);

    // The renderer gets the groups' looks; switching the outliner off clears them and every mark.
    Engine::Get().Tick();
    const OutlineSettings& live = Renderer::Get().outline();
    // This must stop the test on failure, since the lines below index the second entry. Marks
    // count from 1 and this list from 0, so groups[1] is the look of group 2.
    ASSERT_EQ(live.groups.size(), 2u);
    EXPECT_EQ(live.offset, 2);
    EXPECT_EQ(live.groups[1].color, Color::Hex("#00FF00"));
    EXPECT_FLOAT_EQ(live.groups[1].blurSize, 3.0f) << "a missing entry takes the last";
    outliner.SetEnabled(false);
    // Switching off has to work at once, so no tick comes between the call and these checks.
    EXPECT_TRUE(Renderer::Get().outline().groups.empty());
    EXPECT_EQ(group("Cell/Icon"), 0);
    EXPECT_EQ(group("Root/Holder/Object/Leaf"), 0);
    outliner.SetEnabled(true);
    // Hover is the object still shown here; the cell is inactive and is marked only as its target.
    EXPECT_EQ(group("Cell/Icon"), 2) << "still shown, so marked again";
    EXPECT_EQ(group("Root/Holder/Object/Leaf"), 1);

    std::string error;
    EXPECT_FALSE(Make(R"({"name": "X", "components": [{"type": "Outliner", "outlineColor": ["pink-ish"]}]})", &error));
    EXPECT_NE(error.find("is not a colour"), std::string::npos) << error;
    Destroy(scene);
    Engine::Get().Tick();
}

// Which drawings go into a group's pass: the captured frame counts them.
TEST(OutlinePlan, AGroupIsDrawnOnceWithItsMarkedDrawings) {
    Renderer& r = Renderer::Get();
    // No fixture starts the engine here, so the test brings up the renderer in capture mode and
    // shuts it down itself.
    ASSERT_TRUE(r.Init(Renderer::Mode::Capture));
    OutlineSettings settings;
    // Two groups with default looks are enough, since only the counts matter. They make 1 and 2
    // the valid marks.
    settings.groups = {OutlineGroupStyle{}, OutlineGroupStyle{}};
    r.SetOutline(settings);
    struct Case {
        const char* what;
        std::vector<int> groups;  // one rectangle each
        int passes, outlined;
    };
    // Passes count the distinct valid groups in use, and outlined counts the marked drawings:
    // marks 1, 2, 1 need two passes for three drawings. Mark 3 has no settings entry and adds to
    // neither.
    const Case cases[] = {
        {"nothing marked", {0, 0}, 0, 0},
        {"one marked among others", {0, 1, 0}, 1, 1},
        {"two groups", {1, 2, 1}, 2, 3},
        {"a group the settings do not have", {3}, 0, 0},
    };
    for (const Case& c : cases) {
        r.BeginFrame({540, 960});
        for (int g : c.groups) {
            Draw d = Draw::World();
            d.outline = g;
            r.Rect(d, {0, 0}, {1, 1}, colors::White);
        }
        r.EndFrame();
        EXPECT_EQ(r.stats().outlinePasses, c.passes) << c.what;
        EXPECT_EQ(r.stats().outlined, c.outlined) << c.what;
        // Outline passes are counted apart from commands, so this number stays at one per
        // rectangle whatever the marks are.
        EXPECT_EQ(r.stats().commands, int(c.groups.size())) << c.what << ": every drawing still drawn";
    }
    // The renderer is shared by the whole program, so the groups are removed before other tests
    // use it.
    r.SetOutline({});
    r.Shutdown();
}

}  // namespace
}  // namespace tb::test
