/*
 * Gives each test a reset engine and, once LoadGameplay has run, the shipped scene with both
 * controllers alive. SetUp replaces outside effects with recorders, so what the scene reports ends
 * up in events and opened for the test to inspect. The hooks are global and outlive the fixture,
 * which is why TearDown removes them again. The ui and sound accessors dereference the controller
 * instances and may be used only after LoadGameplay has succeeded.
 */
#pragma once
// The play scene's UI and sound controllers on a memory store, silent audio,
// captured analytics events and a captured URL opener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsHost.h"
#include "analytics/Parameter.h"
#include "app/SaveGame.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/platform/Device.h"
#include "engine/platform/PreferenceStore.h"
#include "game/meta/MainCamera.h"
#include "game/meta/MetaContent.h"
#include "game/meta/SoundController.h"
#include "game/meta/StoreLinks.h"
#include "game/meta/UIController.h"

namespace tb::test {

struct Event {
    std::string name;
    std::vector<Parameter> parameters;
};

class MetaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        SceneManager::Reset();
        log::Clear();
        Time::SetTimeScale(1.0f);
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        Audio::Init(Audio::Mode::Silent);
        Audio::HookIntoEngine();
        AdsHost::Reset();
        RegisterMetaContent();
        UIController::eventSink = [this](std::string_view name, const std::vector<Parameter>& p) {
            // The name arrives as a view, so it is copied into a string that stays valid after the
            // call.
            events.push_back({std::string(name), p});
        };
        SetProcessSpawner([this](const std::vector<std::string>& argv) {
            // The last argument of the command is kept as the link. Returning true reports success
            // although no process is started.
            opened.push_back(argv.back());
            return true;
        });
        StoreSettings::Set({"com.example.game", "https://store.example", "apps.example", "123456"});
        Screen::SetSize({1080, 1920});
        SoundController::menuPanelShowing = {};
        SaveGame::hooks = {};
    }
    void TearDown() override {
        Engine::Get().Reset();
        SceneManager::Reset();
        // The event sink and the spawner capture this fixture, so leaving them installed would
        // give later calls a dangling pointer.
        UIController::eventSink = {};
        SetProcessSpawner({});
        SetNetworkReachableOverride(std::nullopt);
        StoreSettings::Reload();
        SoundController::menuPanelShowing = {};
        SaveGame::hooks = {};
        AdsHost::Reset();
        Time::SetTimeScale(1.0f);
    }

    // The shipped play scene, woken and started.
    void LoadGameplay() {
        LoadResult r = LoadSceneFile("scenes/Gameplay");
        ASSERT_TRUE(r.ok()) << r.error;
        // Loading alone is not enough: the tick lets the nodes start before the instances are
        // checked.
        Engine::Get().Tick();
        ASSERT_TRUE(UIController::instance);
        ASSERT_TRUE(SoundController::instance);
    }
    UIController& ui() { return *UIController::instance; }
    SoundController& sound() { return *SoundController::instance; }

    AudioSource* source(std::string_view group) {
        // An unknown group gives a negative index and so a null result; a known group without
        // sources makes at(0) throw.
        int i = sound().getIndex(group);
        return i < 0 ? nullptr : sound().audioSource[std::size_t(i)].sources.at(0).get();
    }
    // Counts matching log lines since SetUp cleared the log. The blank before the unit keeps 5
    // from matching a line that says 50 ms.
    int vibrations(int ms) {
        int n = 0;
        for (const auto& line : log::Lines())
            if (line.text.find("Vibrate " + std::to_string(ms) + " ms") != std::string::npos) ++n;
        return n;
    }

    std::vector<Event> events;
    std::vector<std::string> opened;
};

}  // namespace tb::test
