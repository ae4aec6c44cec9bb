/*
 * Loads scenes and prefabs from JSON and checks the object tree, the component fields, the
 * references and the actions that come out. Small components defined here are registered under the
 * type names used in the files. They count their Awake calls, which shows whether waking came
 * after wiring and never followed a failed load. Tests read either the fixture folder or a
 * temporary one written on the spot. Engine, registries, log and content root are shared by the
 * process, so the fixture resets the engine around a test and points the root back at the fixtures
 * before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/content/Rect.h"
#include "engine/content/SceneContract.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/engine/platform/TempDir.h"
#include "tests/support/FuzzInput.h"

using namespace tb;

namespace {

// Raised by the Awake of Label, Mover and Counter. Staying at 0 after a failed load proves that
// none of them was woken.
int awakeCount = 0;

struct Label : Behaviour {
    std::string text;
    glm::vec4 color{1.0f};
    Ref<GameObject> target;
    bool awakeSawTarget = false;
    void Awake() override {
        ++awakeCount;
        // Remembers whether the reference was already set at this moment, which a check after the
        // load could no longer tell.
        awakeSawTarget = static_cast<bool>(target);
    }
    // The names asked for here are the ones a file may use. A name that is not asked for, such as
    // 'colr', makes the load fail.
    void LoadFields(Fields& f) {
        f.get("text", text);
        f.get("color", color);
        f.ref("target", target);
    }
};

enum class MoveMode { Once, Loop, PingPong };

// Brings together the field kinds that Label lacks: a number, an enum, references to components
// and a list of references.
struct Mover : Behaviour {
    float speed = 1.0f;
    MoveMode mode = MoveMode::Once;
    Ref<Transform> target;
    Ref<Label> label;
    std::vector<Ref<GameObject>> waypoints;
    void Awake() override { ++awakeCount; }
    void LoadFields(Fields& f) {
        f.get("speed", speed);
        // The table is the full set of accepted texts. 'Sideways' is not in it and is reported as
        // an unknown member.
        f.getEnum("mode", mode, {{"Once", MoveMode::Once}, {"Loop", MoveMode::Loop}, {"PingPong", MoveMode::PingPong}});
        // The file gives a path to a node, and the type of the reference decides which component
        // is taken from it. A node without that component is an error, as the label case in the
        // broken scenes shows.
        f.ref("target", target);
        f.ref("label", label);
        f.refs("waypoints", waypoints);
    }
};

// A plain component without LoadFields. Its registration passes a function that reads the fields
// from outside.
struct Clicker : Component {
    std::vector<Action> onClick;
};

struct Counter : Behaviour {
    // The registered operations go through this pointer, so a Counter has to be awake before an
    // action is invoked.
    static inline Counter* instance = nullptr;
    int count = 0;
    GameObject* selected = nullptr;
    Label* painted = nullptr;
    void Awake() override {
        ++awakeCount;
        instance = this;
    }
    void OnDestroy() override {
        // Clears the pointer just when it still names this object, so destroying an older Counter
        // does not drop a newer one.
        if (instance == this) instance = nullptr;
    }
};

class ContentTest : public ::testing::Test {
protected:
    // Runs once for the suite, because the registrations stay in place from test to test.
    static void SetUpTestSuite() {
        ComponentRegistry::Register<Label>("Label");
        ComponentRegistry::Register<Mover>("Mover");
        ComponentRegistry::Register<Clicker>("Clicker", [](Clicker& c, Fields& f) { f.actions("onClick", c.onClick); });
        ComponentRegistry::Register<Counter>("Counter");
        // The three operations cover the three forms: no argument, a node, and a component found
        // on the node that the argument names.
        Operations::Register("Counter", "Add", [] { Counter::instance->count++; });
        Operations::Register("Counter", "Select", [](GameObject* go) { Counter::instance->selected = go; });
        Operations::Register<Label>("Counter", "Paint", [](Label* l) { Counter::instance->painted = l; });
    }
    void SetUp() override {
        Engine::Get().Reset();
        log::Clear();
        // Zeroed after the reset, so that nothing done while the old scene is cleared can be
        // counted.
        awakeCount = 0;
        // Set again for each test, since some tests move the root to a temporary folder that is
        // gone afterwards.
        SetContentRoot(std::string(TB_SOURCE_ROOT) + "/tests/engine/content/fixtures");
    }
    void TearDown() override { Engine::Get().Reset(); }

    static GameObject* node(const std::string& path) {
        GameObject* go = Engine::Get().FindPath(path);
        // Records a failure and still returns null, so use it for paths that the scene must have.
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
};

TEST_F(ContentTest, SceneWithPrefabsOverridesRepeatsAndReferencesLoads) {
    LoadResult r = LoadSceneFile("scenes/Shop");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.roots.size(), 1u);

    GameObject* shop = node("Shop");
    EXPECT_EQ(shop->tag(), "Menu");
    EXPECT_EQ(shop->layer(), 5);
    EXPECT_EQ(shop->transform().localPosition(), glm::vec3(1, 2, 0));
    EXPECT_EQ(shop->transform().localScale(), glm::vec3(2, 2, 1));

    // A node described by a rect carries its layout in a RectNode component.
    auto* rect = node("Shop/Title")->GetComponent<RectNode>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->rect.anchorMin, glm::vec2(0, 1));
    EXPECT_EQ(rect->rect.anchorMax, glm::vec2(1, 1));
    EXPECT_EQ(rect->rect.pivot, glm::vec2(0.5f, 1));
    EXPECT_EQ(rect->rect.anchoredPosition, glm::vec2(0, -20));
    EXPECT_EQ(rect->rect.sizeDelta, glm::vec2(0, 80));
    auto* title = node("Shop/Title")->GetComponent<Label>();
    EXPECT_EQ(title->text, "Shop");
    // Colour channels are scaled by 255, so 128 reads as about 0.502.
    EXPECT_NEAR(title->color.y, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(title->color.w, 1.0f);

    // Repeats get their own names, and each copy's relative reference points
    // into that copy.
    Transform& cells = node("Shop/Cells")->transform();
    // Three copies from one repeated entry, followed by the separate instance named Special.
    ASSERT_EQ(cells.childCount(), 4);
    for (int i = 0; i < 3; ++i) {
        GameObject* cell = cells.GetChild(i)->gameObject();
        EXPECT_EQ(cell->name(), "Cell" + std::to_string(i));
        auto* label = cell->transform().Find("Label")->gameObject()->GetComponent<Label>();
        EXPECT_EQ(label->text, "Item");
        // Were the reference resolved once for the shared prefab, all copies would point at the
        // same Icon. Comparing with the cell's own child rules that out.
        EXPECT_EQ(label->target.get(), cell->transform().Find("Icon")->gameObject());
        EXPECT_TRUE(label->awakeSawTarget) << "Awake ran before references were wired";
        // Nested prefab inside the prefab.
        EXPECT_EQ(cell->transform().Find("Badge")->gameObject()->GetComponent<Label>()->text, "New");
        EXPECT_EQ(cell->transform().Find("Badge")->localScale(), glm::vec3(0.5f, 0.5f, 0));
    }

    // Overrides: instance members, fields by child path (others kept), a
    // nested prefab's node, an appended child.
    GameObject* special = node("Shop/Cells/Special");
    EXPECT_FALSE(special->activeSelf());
    EXPECT_EQ(special->transform().localPosition(), glm::vec3(0, -5, 0));
    auto* saleLabel = node("Shop/Cells/Special/Label")->GetComponent<Label>();
    EXPECT_EQ(saleLabel->text, "Sale");
    // The override replaced the text alone. The target written in the prefab is kept and points
    // into this instance.
    EXPECT_EQ(saleLabel->target.get(), node("Shop/Cells/Special/Icon"));
    EXPECT_FALSE(saleLabel->awoken()) << "an inactive instance wakes when activated, not at load";
    EXPECT_FALSE(node("Shop/Cells/Special/Badge")->activeSelf());
    // The same node in a plain copy is still active, so the override did not reach the prefab
    // itself.
    EXPECT_TRUE(node("Shop/Cells/Cell0/Badge")->activeSelf());
    // A child added by an instance goes behind the ones from the prefab.
    EXPECT_EQ(special->transform().GetChild(special->transform().childCount() - 1)->gameObject()->name(), "Ribbon");

    // Actions resolve to registered operations with their arguments.
    ASSERT_NE(Counter::instance, nullptr);
    auto& add = node("Shop/Cells/Cell1/Button")->GetComponent<Clicker>()->onClick;
    ASSERT_EQ(add.size(), 1u);
    // Invoked twice to show that an action can be used again and keeps no state of its own.
    add[0].Invoke();
    add[0].Invoke();
    EXPECT_EQ(Counter::instance->count, 2);
    auto& special2 = node("Shop/Cells/Special/Button")->GetComponent<Clicker>()->onClick;
    ASSERT_EQ(special2.size(), 2u);
    // Runs both actions of the list. One hands over a node, the other the Label found on its node.
    InvokeAll(special2);
    EXPECT_EQ(Counter::instance->selected, node("Shop/Title"));
    EXPECT_EQ(Counter::instance->painted, saleLabel);

    // References by scene path and relative path, lists with an empty entry,
    // enums, a behaviour loaded disabled.
    auto* mover = node("Shop/Follower")->GetComponent<Mover>();
    EXPECT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->mode, MoveMode::PingPong);
    EXPECT_FALSE(mover->enabled());
    // The field holds a Transform, so the path to Cell1 yields that node's transform and not the
    // node.
    EXPECT_EQ(mover->target.get(), &node("Shop/Cells/Cell1")->transform());
    ASSERT_EQ(mover->waypoints.size(), 3u);
    EXPECT_EQ(mover->waypoints[0].get(), node("Shop/Title"));
    EXPECT_EQ(mover->waypoints[1].get(), node("Shop/Follower/Child"));
    // The empty entry keeps its place as an unset reference. Dropping it would shift the indexes
    // of a list.
    EXPECT_FALSE(mover->waypoints[2]);
    EXPECT_FALSE(log::Contains("content load failed"));
}

struct BrokenCase {
    const char* file;
    // Pieces instead of whole messages, which leaves the wording of the JSON parser free.
    std::vector<const char*> expected;  // all must appear in the error
};

TEST_F(ContentTest, BrokenContentFailsNamingFileAndNodeAndLeavesNothing) {
    const std::vector<BrokenCase> cases = {
        {"UnknownComponent", {"scenes/broken/UnknownComponent.json: Root/Panel: unknown component type 'Lable'"}},
        {"UnknownField", {"UnknownField.json: Root/Panel/Text: component Label: unknown field 'colr'"}},
        {"BadPath", {"BadPath.json: Root/Holder: component Mover: field 'target': path 'Root/Missing'",
                     "no child 'Missing'"}},
        {"BadJson", {"scenes/broken/BadJson.json: bad JSON", "line 2"}},
        {"OverrideUnknownField",
         {"OverrideUnknownField.json: Root/Cell/Label (prefab prefabs/Cell.json): component Label: unknown field 'colr'"}},
        {"OverrideMissingChild", {"OverrideMissingChild.json: ", "override 'Nope'", "no such child in prefab prefabs/Cell.json"}},
        {"UnknownOperation", {"Root/Button: component Clicker: field 'onClick'", "no operation Counter.Launch"}},
        {"WrongComponentRef", {"Root/Holder: component Mover: field 'label': path 'Root' has no Label component"}},
        {"WrongType", {"WrongType.json: Root: component Mover: field 'speed': expected a number, found a text"}},
        {"BadEnum", {"Root: component Mover: field 'mode': unknown member 'Sideways'"}},
        {"PrefabLoop", {"PrefabLoop.json", "prefab prefabs/Loop.json includes itself"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, so that the error found in the log further down belongs to this
        // load.
        log::Clear();
        // No engine reset between cases: a failed load has to clean up by itself. Some mistakes,
        // such as a bad path, show up only once the nodes are built, and the empty root list
        // proves that these were taken down again.
        LoadResult r = LoadSceneFile(std::string("scenes/broken/") + c.file);
        ASSERT_FALSE(r.ok());
        for (const char* part : c.expected) EXPECT_NE(r.error.find(part), std::string::npos) << r.error;
        EXPECT_TRUE(log::Contains(r.error)) << "load errors are logged";
        EXPECT_TRUE(Engine::Get().roots().empty()) << "a failed load leaves nothing in the scene";
        EXPECT_EQ(awakeCount, 0) << "no Awake runs on a failed load";
    }
}

TEST_F(ContentTest, InstantiateWiresPrefabAndWakesItBeforeReturning) {
    ASSERT_TRUE(LoadSceneFile("scenes/Shop").ok());
    // The scene has woken components of its own, so the instance is measured as a difference.
    int before = awakeCount;
    GameObject* parent = node("Shop/Cells");
    std::string error;
    GameObject* cell = Instantiate("prefabs/Cell", &parent->transform(), &error);
    ASSERT_NE(cell, nullptr) << error;
    EXPECT_EQ(cell->transform().parent(), &parent->transform());
    auto* label = cell->transform().Find("Label")->gameObject()->GetComponent<Label>();
    // No engine frame has run since the call, so waking must have happened inside Instantiate.
    EXPECT_TRUE(label->awoken());
    EXPECT_TRUE(label->awakeSawTarget);
    EXPECT_EQ(label->target.get(), cell->transform().Find("Icon")->gameObject());
    EXPECT_EQ(awakeCount, before + 2);  // Label and Badge's Label

    // Failure is a null result with the reason in the error text. The name is given without its
    // extension and the message shows the file that was tried.
    EXPECT_EQ(Instantiate("prefabs/Missing", nullptr, &error), nullptr);
    EXPECT_NE(error.find("cannot read prefabs/Missing.json"), std::string::npos) << error;
}

TEST_F(ContentTest, SceneBuilderLoadsScenesByName) {
    // Connects the scene manager to the content folder. It has to come before the first load by
    // name.
    InstallContentSceneBuilder();
    EXPECT_TRUE(SceneContentExists("Shop"));
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Shop"));
    EXPECT_EQ(SceneManager::activeSceneName(), "Shop");
    // Objects remember the scene that they were loaded for.
    EXPECT_EQ(node("Shop")->scene(), "Shop");

    EXPECT_FALSE(SceneManager::LoadSceneImmediate("Nowhere"));
    EXPECT_TRUE(log::Contains("no scene 'Nowhere'"));
    // A name that climbs with .. is answered like a scene that does not exist.
    EXPECT_FALSE(SceneContentExists("../fixtures/scenes/Shop"));
}

TEST_F(ContentTest, LoadTextFindsResourcesByNameAndStaysInTheFolder) {
    auto text = LoadText("Data/TypeTargetWin");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "Kill every enemy\nSave the girl\n");
    EXPECT_EQ(LoadText("Data/Numbers").value_or(""), "{\"answer\": 42}\n");
    // The extension may be written or left out, and both ways give the same text.
    EXPECT_EQ(LoadText("Data/TypeTargetWin.txt").value_or(""), *text);
    EXPECT_FALSE(LoadText("Data/Nothing").has_value());
    // Neither a climbing path nor an absolute one gives any text.
    EXPECT_FALSE(LoadText("../content/fixtures/Data/TypeTargetWin").has_value());
    EXPECT_FALSE(LoadText("/etc/hostname").has_value());
}

TEST_F(ContentTest, ChildIndexPathsWalkTheLoadedScene) {
    ASSERT_TRUE(LoadSceneFile("scenes/Shop").ok());
    // The numbers are child indexes from zero: child 1 of Shop is Cells, child 3 of that is
    // Special, and child 2 of that is its Button.
    auto button = FindByChildPath("Shop", "1/3/2");
    ASSERT_TRUE(button) << button.error;
    EXPECT_EQ(button.node, node("Shop/Cells/Special/Button"));
    // A name found anywhere in the scene.
    auto label = FindByChildPath("Cells", "0/1");
    ASSERT_TRUE(label) << label.error;
    EXPECT_EQ(label.node, node("Shop/Cells/Cell0/Label"));

    auto tooFar = FindByChildPath("Shop", "1/9");
    EXPECT_FALSE(tooFar);
    // The message gives the part of the path that was reached and how many children are there, so
    // a wrong index can be corrected from the text alone.
    EXPECT_NE(tooFar.error.find("Shop/1 has 4 children, no child 9"), std::string::npos) << tooFar.error;
    // A step that is not a number and a start node that does not exist also give a false result
    // instead of a crash.
    EXPECT_FALSE(FindByChildPath("Shop", "1/x"));
    EXPECT_FALSE(FindByChildPath("Nobody", "0"));
}

}  // namespace

// Damaged scene and prefab files, as a hand edit or a bad merge leaves them:
// no load crashes or throws, a failed one names the file it stopped in and
// leaves nothing behind, and a prefab instance is all or nothing too.
TEST_F(ContentTest, DamagedScenesAndPrefabsFailCleanly) {
    namespace fs = std::filesystem;
    const fs::path fixtures = fs::path(TB_SOURCE_ROOT) / "tests/engine/content/fixtures";
    test::TempDir tmp;
    const fs::path root = tmp.path();
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "scenes");
    // The prefabs are copied because the loop overwrites one of them, and the fixtures must stay
    // as they are.
    fs::copy(fixtures / "prefabs", root / "prefabs");
    SetContentRoot(root);
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // Read once, undamaged. Each round starts from these texts, so damage does not pile up from
    // one round to the next.
    const std::string scene = read(fixtures / "scenes/Shop.json");
    const std::string cell = read(fixtures / "prefabs/Cell.json");

    // A fixed seed makes the rounds repeatable, and the trace below gives the round and the start
    // of the texts that failed.
    std::mt19937 rng(6060);
    int failed = 0;
    for (int i = 0; i < fuzz::Rounds(400); ++i) {
        Engine::Get().Reset();
        awakeCount = 0;
        const std::string sceneText = fuzz::MalformedJson(rng, scene);
        // About a third of the rounds damage the prefab too. In the others a fault comes from the
        // scene text alone.
        const std::string cellText = fuzz::Pick(rng, 3) == 0 ? fuzz::MalformedJson(rng, cell) : cell;
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the load reads it.
        std::ofstream(root / "scenes/Fuzz.json", std::ios::binary | std::ios::trunc) << sceneText;
        std::ofstream(root / "prefabs/Cell.json", std::ios::binary | std::ios::trunc) << cellText;
        // The file names stay the same from round to round, and without this a load could be
        // served the text of an earlier one.
        ClearContentCache();
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + sceneText.substr(0, 300) + "\ncell: " +
                     cellText.substr(0, 200));

        LoadResult r;
        ASSERT_NO_THROW(r = LoadSceneFile("scenes/Fuzz"));
        if (r.ok()) {
            // Damage can leave a valid scene. Then the roots reported must be as many as the
            // engine holds.
            EXPECT_EQ(Engine::Get().roots().size(), r.roots.size());
        } else {
            ++failed;
            // The fault may lie in the scene or in a prefab that it includes, so either file may
            // be the one named.
            EXPECT_TRUE(r.error.rfind("scenes/Fuzz.json", 0) == 0 || r.error.find("prefabs/") != std::string::npos)
                << r.error;
            EXPECT_TRUE(r.roots.empty());
            EXPECT_TRUE(Engine::Get().roots().empty()) << r.error;
            EXPECT_EQ(awakeCount, 0);
        }

        // Clears the roots of a load that succeeded, so that the check below sees nothing but what
        // the instance left.
        Engine::Get().Reset();
        std::string error;
        GameObject* instance = nullptr;
        ASSERT_NO_THROW(instance = Instantiate("prefabs/Cell", nullptr, &error));
        if (!instance) {
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(Engine::Get().roots().empty()) << error;
        }
    }
    // Guards the test itself: if the damage were too mild to break loads, the checks for failed
    // ones would hardly run.
    EXPECT_GT(failed, 100);
}

namespace {

// Content written into a fresh folder for one test.
struct ScratchContent {
    // The folder lasts as long as this object. Keep it in a named local until the last load of the
    // test is done.
    test::TempDir tmp;
    explicit ScratchContent(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, text] : files) {
            const std::filesystem::path p = tmp.path() / name;
            // Names such as prefabs/Row.json contain a folder that the fresh directory does not
            // have yet.
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << text;
        }
        SetContentRoot(tmp.path());
    }
};

// Gives a readable text instead of crashing when the node or its Label is missing, so that a
// failed comparison says which of them it was.
std::string labelText(const std::string& path) {
    GameObject* go = Engine::Get().FindPath(path);
    if (!go) return "(no " + path + ")";
    auto* label = go->GetComponent<Label>();
    return label ? label->text : "(no label)";
}

}  // namespace

// Instances share their prefab's expansion: an override reaching into one
// instance, or into one copy of a repeat, changes that one alone, and later
// instances still get the prefab as written.
TEST_F(ContentTest, OverridesChangeOnlyTheInstanceTheyAreOn) {
    // A Row expands to Item0, Item1, Item2 and Badge. First changes a field in one copy, renames
    // another and overrides the nested prefab, while Second takes the Row as it is.
    ScratchContent content({
        {"prefabs/Row.json", R"({"name": "Row", "children": [
            {"name": "Item{i}", "repeat": 3, "children": [{"name": "Label", "components": [{"type": "Label", "text": "A"}]}]},
            {"prefab": "prefabs/Badge"}]})"},
        {"prefabs/Badge.json", R"({"name": "Badge", "components": [{"type": "Label", "text": "badge"}]})"},
        {"scenes/Rows.json", R"({"roots": [
            {"prefab": "prefabs/Row", "name": "First", "overrides": {
                "Item1/Label": {"components": [{"type": "Label", "text": "B"}]},
                "Item2": {"name": "Last"},
                "Badge": {"components": [{"type": "Label", "text": "mine"}], "tag": "Marked"}}},
            {"prefab": "prefabs/Row", "name": "Second"}]})"},
    });
    LoadResult r = LoadSceneFile("scenes/Rows");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(labelText("First/Item0/Label"), "A");
    EXPECT_EQ(labelText("First/Item1/Label"), "B");
    // The override is keyed by the name from the prefab, Item2, but the loaded node answers to its
    // new name.
    EXPECT_EQ(labelText("First/Last/Label"), "A");
    EXPECT_EQ(labelText("First/Badge"), "mine");
    EXPECT_EQ(node("First/Badge")->tag(), "Marked");
    // Second is loaded after First, so a change that leaked into the shared expansion would appear
    // here.
    for (const char* path : {"Second/Item0/Label", "Second/Item1/Label", "Second/Item2/Label"})
        EXPECT_EQ(labelText(path), "A") << path;
    EXPECT_EQ(labelText("Second/Badge"), "badge");
    EXPECT_EQ(node("Second/Badge")->tag(), "Untagged");
    // Renaming leaves the node in its place among its siblings.
    EXPECT_EQ(node("First")->transform().GetChild(2)->gameObject()->name(), "Last");
    EXPECT_EQ(node("Second")->transform().GetChild(2)->gameObject()->name(), "Item2");

    // Made after the scene, from the same prefab, to show that the overrides did not stay behind
    // in anything kept from the load.
    GameObject* third = Instantiate("prefabs/Row");
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->transform().childCount(), 4);
    // Index 1 is the copy that First changed to "B".
    EXPECT_EQ(third->transform().GetChild(1)->Find("Label")->gameObject()->GetComponent<Label>()->text, "A");
    EXPECT_EQ(third->transform().GetChild(2)->gameObject()->name(), "Item2");
}

// Values read as written: repeated keys (first place, last value), escapes,
// every kind of number, and texts only the full parser reads; shapes the
// merge cannot take fail with the file and node.
TEST_F(ContentTest, FieldValuesAndShapeErrorsReadAsWritten) {
    ScratchContent content({
        {"prefabs/Cell.json", R"({"name": "Cell", "children": [{"name": "Label"}]})"},
        {"prefabs/Odd.json", R"({"name": "Odd", "transform": 5})"},
        {"prefabs/Unplaced.json", R"({"name": "Unplaced", "transform": null})"},
        {"scenes/Values.json", R"({"roots": [{"name": "Root", "children": [
            {"name": "A", "components": [{"type": "Label", "text": "first", "text": "caf\u00e9\t\"x\""}]},
            {"name": "B", "components": [{"type": "Mover", "speed": -2, "mode": "Loop"}]},
            {"name": "C", "components": [{"type": "Mover", "speed": 18446744073709551616}]},
            {"name": "D", "components": [{"type": "Mover", "speed": 1.5e2}]},
            {"prefab": "prefabs/Unplaced", "transform": {"position": [3, 4]}},
            {"name": "E", "rect": {"//": "a note", "size": [3, 4], "euler": [0, 0, 90], "anchorMax": [1, 1]}},
            {"name": "F", "transform": {"scale": [2, 3], "// why": 1}}]}]})"},
        {"scenes/ShortEuler.json", R"({"roots": [{"name": "Top", "transform": {"euler": [1]}}]})"},
        {"scenes/AnchorOnTransform.json", R"({"roots": [{"name": "Top", "transform": {"anchorMin": [0, 0]}}]})"},
        {"scenes/DeepSize.json", R"({"roots": [{"name": "Top", "rect": {"pivot": [0, 0], "size": [1, 2, 3]}}]})"},
        {"scenes/TextPivot.json", R"({"roots": [{"name": "Top", "rect": {"pivot": ["0", 0]}}]})"},
        {"scenes/MissingArg.json", R"({"roots": [{"name": "Root", "children": [{"name": "Button", "components": [
            {"type": "Clicker", "onClick": [{"controller": "Counter", "operation": "Add"},
                                            {"controller": "Counter", "operation": "Select", "arg": "Root/Gone"}]}]}]}]})"},
        {"prefabs/Holder.json", R"({"name": "Holder", "components": [{"type": "Mover", "target": "../Nowhere"}]})"},
        {"scenes/PrefabRef.json", R"({"roots": [{"name": "Top", "children": [{"name": "Spacer"}, {"prefab": "prefabs/Holder"}]}]})"},
        {"scenes/Renamed.json", R"({"roots": [{"name": "Root", "children": [
            {"prefab": "prefabs/Cell", "overrides": {"": {"name": 7}}}]}]})"},
        {"scenes/NestedRenamed.json", R"({"roots": [{"prefab": "prefabs/Cell", "name": "Top",
            "overrides": {"Label": {"name": ["x"]}}}]})"},
        {"scenes/MergeIntoNumber.json", R"({"roots": [{"prefab": "prefabs/Odd", "name": "Top",
            "transform": {"position": [1, 1]}}]})"},
    });
    LoadResult r = LoadSceneFile("scenes/Values");
    ASSERT_TRUE(r.ok()) << r.error;
    // The second of the two text keys wins. The escaped letter arrives as two bytes of UTF-8, and
    // the tab and quotes as plain characters.
    EXPECT_EQ(labelText("Root/A"), "caf\xc3\xa9\t\"x\"");
    // The repeated key did not turn into a second component.
    EXPECT_EQ(node("Root/A")->GetComponents<Label>().size(), 1u);
    EXPECT_EQ(node("Root/B")->GetComponent<Mover>()->speed, -2.0f);
    EXPECT_EQ(node("Root/B")->GetComponent<Mover>()->mode, MoveMode::Loop);
    // This is 2 to the power of 64, one more than a 64-bit integer can hold, so it has to be read
    // as a floating-point number. As a power of two it fits a float exactly, which allows the
    // strict comparison.
    EXPECT_EQ(node("Root/C")->GetComponent<Mover>()->speed, 18446744073709551616.0f);
    EXPECT_EQ(node("Root/D")->GetComponent<Mover>()->speed, 150.0f);
    // A null transform takes an instance's members as a missing one does.
    EXPECT_EQ(node("Root/Unplaced")->transform().localPosition(), glm::vec3(3, 4, 0));
    // Rect members left out keep their defaults; a missing third number is 0.
    const RectNode* e = node("Root/E")->GetComponent<RectNode>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rect.sizeDelta, glm::vec2(3, 4));
    // Not given in the file, so the anchor stays at the centre, although anchorMax was set right
    // beside it.
    EXPECT_EQ(e->rect.anchorMin, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(e->rect.anchorMax, glm::vec2(1, 1));
    EXPECT_NEAR(node("Root/E")->transform().localEulerAngles().z, 90.0f, 1e-4);
    // Two numbers leave the third at 0, not at 1. The key that starts with // is passed over as a
    // note, where another unknown name would fail the load.
    EXPECT_EQ(node("Root/F")->transform().localScale(), glm::vec3(2, 3, 0));

    // Whole messages this time, including the place. A node whose name cannot be read is shown as
    // a question mark, and a node that came from a prefab adds the prefab's file.
    const std::vector<std::pair<const char*, const char*>> broken = {
        {"scenes/Renamed", "scenes/Renamed.json: Root/?: \"name\" must be a text"},
        {"scenes/NestedRenamed", "scenes/NestedRenamed.json: Top/? (prefab prefabs/Cell.json): \"name\" must be a text"},
        {"scenes/MergeIntoNumber", "scenes/MergeIntoNumber.json: Top: \"transform\" must be an object"},
        {"scenes/ShortEuler", "scenes/ShortEuler.json: Top: transform: field 'euler': expected an array of 2 to 3 numbers"},
        {"scenes/AnchorOnTransform", "scenes/AnchorOnTransform.json: Top: transform: unknown field 'anchorMin'"},
        {"scenes/DeepSize", "scenes/DeepSize.json: Top: rect: field 'size': expected an array of 2 numbers"},
        {"scenes/TextPivot", "scenes/TextPivot.json: Top: rect: field 'pivot': expected an array of numbers"},
        // A reference is checked after the whole build, and still names where it was written.
        {"scenes/MissingArg", "scenes/MissingArg.json: Root/Button: component Clicker: field 'onClick' arg: path "
                              "'Root/Gone' finds no child 'Gone' under Root"},
        {"scenes/PrefabRef", "scenes/PrefabRef.json: Top/Holder (prefab prefabs/Holder.json): component Mover: field "
                             "'target': path '../Nowhere' finds no child 'Nowhere' under Top"},
    };
    for (const auto& [file, message] : broken) {
        // The first pass still has the good scene in the engine. Without the reset its roots would
        // fail the check for an empty engine.
        Engine::Get().Reset();
        LoadResult b = LoadSceneFile(file);
        // Comparing the full text also catches a load that wrongly succeeds, since its error would
        // not match.
        EXPECT_EQ(b.error, message);
        EXPECT_TRUE(Engine::Get().roots().empty());
    }
}
