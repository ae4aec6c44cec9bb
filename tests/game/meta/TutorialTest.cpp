/*
 * Checks how tutorial progress is kept as comma-separated 0 and 1 flags under one preference key,
 * and how a tracker component turns those flags into step overlays. The first two tests put a text
 * into the store, call the tracker, and compare the step it reports or the text it leaves behind.
 * The other two advance engine time and look at which overlay objects are active. The current
 * tracker sits in a static instance, so the tests clear that pointer or destroy the old object
 * before they build a replacement.
 */
#include <string>
#include <vector>

#include "app/StaticVar.h"
#include "game/meta/Tutorial.h"
#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

std::string Join(std::vector<std::string> flags) {
    std::string s;
    for (std::size_t i = 0; i < flags.size(); ++i) s += (i ? "," : "") + flags[i];
    return s;
}
// n flags of "1" then m of "0".
std::string Flags(int ones, int zeros) {
    std::vector<std::string> f(std::size_t(ones), "1");
    // Growing the list keeps the ones and appends the zeros, so Flags(2, 3) gives "1,1,0,0,0".
    f.resize(std::size_t(ones + zeros), "0");
    return Join(f);
}

class TutorialTest : public MetaFixture {
protected:
    PreferenceStore& store() { return PreferenceStore::Get(); }
    void SetText(const std::string& text) { store().SetString("Tutorial", text); }
    std::string Text() { return store().GetString("Tutorial"); }

    // A Tutorial whose first child holds `steps` overlays, all hidden.
    Tutorial* Make(int steps = 23) {
        GameObject* go = GameObject::Create("Tutorial");
        GameObject* panel = GameObject::Create("Steps", &go->transform());
        for (int k = 0; k < steps; ++k) GameObject::Create("Step", &panel->transform())->SetActive(false);
        return go->AddComponent<Tutorial>();
    }
    // An overlay is found by its child index, which is also its step number.
    bool Shown(Tutorial* t, int k) { return t->tutorialPanel->GetChild(k)->gameObject()->activeSelf(); }
};

TEST_F(TutorialTest, CurrentStepOfStoredTexts) {
    struct Case {
        const char* what;
        std::string text;
        int current;
    };
    // The current step is the index of the first flag that does not read as 1, so five ones give
    // 5. With no open flag the answer is the flag count plus one: 62 flags give 63 and 70 give 71.
    const Case cases[] = {
        {"first launch", StaticVar::tutorialKey, 0},
        {"steps 0 to 4 done", Flags(5, 57), 5},
        {"every flag done: the count + 1", Flags(62, 0), 63},
        {"blanks around flags", " 1 , 1 ,0 ,1", 2},
        {"too short: the first missing step is next", "1,1,1", 3},
        {"too long, all done", Flags(70, 0), 71},
        {"too long, one open", Flags(30, 40), 30},
        {"an unreadable flag is not done", "1,x,1", 1},
        {"empty", "", 0},
        {"not flags at all", "{\"broken\": true}", 0},
    };
    for (const Case& c : cases) {
        SetText(c.text);
        // The argument has no effect on the result, but its type picks the overload: the int one
        // can rewrite the stored text.
        EXPECT_EQ(Tutorial::checkTutorial(std::string("ignored")), c.current) << c.what;
        EXPECT_EQ(Text(), c.text) << c.what << ": reading writes nothing";
    }
    store().DeleteKey("Tutorial");
    EXPECT_EQ(Tutorial::checkTutorial(std::string()), 0) << "no key reads as a first launch";
    EXPECT_FALSE(store().HasKey("Tutorial"));
}

TEST_F(TutorialTest, MarkingStepsKeepsEveryDoneFlag) {
    struct Case {
        const char* what;
        std::string before;
        int step;
        std::string after;
    };
    // Marking step n sets flags 0 to n and pads a short text with zeros to 62 flags, so "1,1" with
    // step 4 becomes five ones and 57 zeros.
    const Case cases[] = {
        {"first launch, step 4", StaticVar::tutorialKey, 4, Flags(5, 57)},
        {"a short text grows to the full length", "1,1", 4, Flags(5, 57)},
        {"a long text keeps its extra flags", Flags(3, 60) + ",1,1", 1, Flags(3, 60) + ",1,1"},
        {"flags after the step stay as they are", "0,x,1," + Flags(0, 59), 0, "1,x,1," + Flags(0, 59)},
        {"past the last step", Flags(0, 62), 30, Flags(31, 31)},
    };
    for (const Case& c : cases) {
        SetText(c.before);
        Tutorial* t = Make();
        t->setTutorial(c.step);
        EXPECT_EQ(Text(), c.after) << c.what;
        // The old tracker has to be gone before the next round, because a new one gives way to a
        // tracker that is still alive.
        Destroy(t->gameObject());
        Engine::Get().Tick();
    }
    SetText(StaticVar::tutorialKey);
    Tutorial::instance.reset();
    Tutorial* t = Make();
    t->setTutorial(-1);
    EXPECT_EQ(Text(), StaticVar::tutorialKey) << "no such step";
    // The int overload answers 0 or 1 for the tutorial as a whole, not a step number.
    EXPECT_EQ(Tutorial::checkTutorial(0), 0);
    // Steps count from 0, so 21 still leaves step 22 open.
    t->setTutorial(21);
    EXPECT_FALSE(SaveGame::checkDoneTutorial());
    t->setTutorial(22);
    EXPECT_TRUE(SaveGame::checkDoneTutorial()) << "the last step finishes the tutorial";
    // The value 0 stands for finished, the same value the later tests store to end the tutorial.
    EXPECT_EQ(store().GetInt("IsDoneTutorial"), 0);
    EXPECT_EQ(Tutorial::checkTutorial(7), 1) << "every step from 0 to 22 done";

    // Not all done: the whole-number check starts the tutorial over.
    SetText(Flags(10, 52));
    EXPECT_EQ(Tutorial::checkTutorial(0), 0);
    EXPECT_EQ(Text(), StaticVar::tutorialKey);
}

TEST_F(TutorialTest, OverlaysFollowTheStepsEveryFifthOfASecond) {
    Tutorial* t = Make();
    // The two ticks, 0.15 s and then 0.1 s more, land on either side of the 0.2 s delay.
    Engine::Get().TickSeconds(0.15);
    EXPECT_FALSE(Shown(t, 0)) << "the first check waits 0.2 s";
    Engine::Get().TickSeconds(0.1);
    EXPECT_TRUE(Shown(t, 0));

    t->setTutorialIsCheckFirstTime(2);  // not the current step
    EXPECT_TRUE(Shown(t, 0));
    EXPECT_EQ(Tutorial::checkTutorial(std::string()), 0);
    t->setTutorialIsCheckFirstTime(0);
    EXPECT_FALSE(Shown(t, 0));
    EXPECT_FALSE(Shown(t, 1));
    Engine::Get().TickSeconds(0.25);
    EXPECT_TRUE(Shown(t, 1)) << "the next check shows the next step";

    // The tracker ends with the key: one more check at most, then nothing.
    t->setTutorial(1);
    SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
    Engine::Get().TickSeconds(0.25);
    EXPECT_TRUE(Shown(t, 2)) << "the check already waiting still runs";
    t->setTutorial(2);
    // A full second would hold several checks, so an overlay 3 that stays hidden shows they have
    // stopped.
    Engine::Get().TickSeconds(1.0);
    EXPECT_FALSE(Shown(t, 3));
    // The returned 0 is not the step, since overlay 3 is the one that appears.
    EXPECT_EQ(t->checkTutorial(), 0) << "asked directly it still shows the current step";
    EXPECT_TRUE(Shown(t, 3));

    // A second tracker gives way.
    Ref<Tutorial> second(Make());
    Engine::Get().Tick();
    EXPECT_FALSE(second) << "its object is destroyed";
    EXPECT_EQ(Tutorial::instance.get(), t);
}

TEST_F(TutorialTest, ProgressSurvivesARelaunch) {
    Tutorial* t = Make();
    Engine::Get().TickSeconds(0.3);
    t->setTutorialIsCheckFirstTime(0);
    t->setTutorialIsCheckFirstTime(1);
    // The app goes away; the store stays.
    Engine::Get().Reset();
    // The static pointer outlives the engine reset, so it is cleared by hand to imitate a new
    // process.
    Tutorial::instance.reset();
    t = Make();
    Engine::Get().TickSeconds(0.3);
    EXPECT_FALSE(Shown(t, 0));
    EXPECT_FALSE(Shown(t, 1));
    EXPECT_TRUE(Shown(t, 2));

    // A returning player who finished the first level sees no overlay.
    SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
    Engine::Get().Reset();
    Tutorial::instance.reset();
    t = Make();
    Engine::Get().TickSeconds(1.0);
    for (int k = 0; k < 23; ++k) EXPECT_FALSE(Shown(t, k)) << k;
}

}  // namespace
}  // namespace tb::test
