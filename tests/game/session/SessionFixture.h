/*
 * Resets the global engine, scene, input and save state around each test and puts recorders in
 * place of ads, analytics and connectivity. The hooks write into the fixture's members and read
 * its flags when called, so a test steers the game by changing a flag and checks it by reading the
 * counts. A test saves its starting state first, then loads the scene, then ticks the engine,
 * since the scene reads the save as it starts.
 */
#pragma once
// The shipped play scene with an in-memory store, the ads policy, analytics
// and connectivity replaced by recorders the tests steer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analytics/Parameter.h"
#include "app/AppFrame.h"
#include "app/SaveGame.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/platform/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Ui.h"
#include "game/board/BoardCalls.h"
#include "game/board/Characters.h"
#include "game/board/Props.h"
#include "game/data/ObjectTemplateList.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"
#include "game/session/SessionContent.h"

namespace tb {

struct Event {
    std::string name;
    std::vector<Parameter> params;
};

class SessionTest : public ::testing::Test {
protected:
    // Neither SetUp nor TearDown clears these recorders. The framework builds a new fixture for
    // each test, but a test that calls both itself keeps the old values.
    std::vector<Event> events;
    std::vector<std::pair<std::string, int>> earnings;  // coin earnings: source, value
    bool rewardedReady = true;
    bool interAllowed = false;
    bool online = true;
    int interShown = 0, rewardedShown = 0;

    void SetUp() override {
        Engine::Get().Reset();
        SceneManager::Reset();
        Input::Reset();
        log::Clear();
        Time::SetTimeScale(1.0f);
        // A fixed seed makes random draws repeat from run to run.
        Random::Seed(7);
        Audio::Init(Audio::Mode::Silent);
        // Installed before defaultKey, so the defaults go into memory and not into a store on
        // disk.
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        SaveGame::defaultKey();
        AppFrame::Install();
        RegisterGameContent();
        SessionCalls::Reset();
        SessionCalls::logEventHook = [this](const std::string& n, const std::vector<Parameter>& p) {
            events.push_back({n, p});
        };
        SessionCalls::checkShowInterHook = [this] { return interAllowed; };
        SessionCalls::checkRewardedAdHook = [this] { return rewardedReady; };
        // Completion runs inside the call, as if the ad ended at once; rewards are therefore
        // granted before the caller continues.
        SessionCalls::showInterHook = [this](std::function<void()> done) {
            ++interShown;
            if (done) done();
        };
        SessionCalls::showRewardedHook = [this](std::function<void()> reward) {
            ++rewardedShown;
            if (reward) reward();
        };
        SessionCalls::checkNetworkHook = [this] { return online; };
        SaveGame::hooks.logEvent = [this](eventKey k, const std::vector<SaveGame::EventParameter>& p) {
            if (k != eventKey::earn_virtual_currency) return;
            std::string source;
            int value = 0;
            // Looked up by key, so the order of parameters is free; std::get throws if a value has
            // another type.
            for (const auto& [key, v] : p) {
                if (key == "source") source = std::get<std::string>(v);
                if (key == "value") value = std::get<int>(v);
            }
            earnings.emplace_back(source, value);
        };
    }

    void TearDown() override {
        Engine::Get().Reset();
        SceneManager::Reset();
        SessionCalls::Reset();
        BoardCalls::Reset();
        CharacterHooks::Reset();
        PropHooks::Reset();
        // These hooks capture the fixture, so they must be gone before it is destroyed.
        SaveGame::hooks = {};
        GameplayController::ClearCampaignOverride();
        Time::SetTimeScale(1.0f);
        Input::Reset();
    }

    // Loads the play scene; the session starts with the first frame.
    GameplayController& Load() {
        LoadResult r = LoadSceneFile("scenes/Gameplay");
        // ASSERT cannot be used in a function that returns a reference, so a failed load is
        // reported here and execution goes on.
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(GameplayController::instance);
        return *GameplayController::instance;
    }
    GameplayController& Session() { return *GameplayController::instance; }
    void Run(double seconds) { Engine::Get().TickSeconds(seconds); }

    // Returns the first match. The pointer goes stale once another event is logged, as the vector
    // may move.
    const Event* Find(const std::string& name) const {
        for (const auto& e : events)
            if (e.name == name) return &e;
        return nullptr;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.name == name;
        return n;
    }
    // A missing object counts as hidden, so a check that something is not shown also passes when
    // it does not exist.
    static bool Shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
    static bool Shown(Transform* t) { return t && t->gameObject()->activeInHierarchy(); }
    static std::string TextOf(Transform* t) {
        auto* text = t ? t->gameObject()->GetComponent<Text>() : nullptr;
        // The placeholder keeps a missing label apart from a blank one, which some tests expect.
        return text ? text->text : "<no text>";
    }

    // A returning player at a saved level, on the home menu.
    GameplayController& ReturningPlayer(int level) {
        // The value comes first here, while setValueNode below takes the key first. Both are saved
        // before Load.
        SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
        SaveGame::setValueNode(keyDataSave::Level, level, true);
        GameplayController& g = Load();
        Run(2.0);
        return g;
    }
};

}  // namespace tb
