/*
 * Builds a fresh analytics world for each test and takes it down again, so that bridges, remote
 * configuration and attribution run without a network or stored preferences. SetUp puts the
 * replacements in place first and only then creates the live configuration, which depends on them.
 * A test then calls CreateBridges, ticks until the Firebase side is ready and reads what was sent
 * through Of, Names or Has. Much of this state is static, so TearDown has to undo it or the next
 * test would inherit it.
 */
#pragma once
// A scene with both analytics bridges, an in-memory store, a small
// configuration resource, a scripted remote configuration and the local
// analytics client writing to a temporary file.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "analytics/AnalyticsSink.h"
#include "analytics/AppsflyerAnalytist.h"
#include "analytics/AttributionClient.h"
#include "analytics/FirebaseAnalytist.h"
#include "analytics/RemoteConfigService.h"
#include "app/SaveGame.h"
#include "analytics/ServiceSettings.h"
#include "analytics/ServiceTasks.h"
#include "config/ConfigResource.h"
#include "config/LiveConfiguration.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"

namespace tb::test {

// Answers fetches from a script, one entry per fetch; past its end the last
// entry repeats. Answers arrive at the next frame start.
class ScriptedTransport final : public RemoteConfigTransport {
public:
    // Borrows the script and the counter from the fixture, which must outlive this transport.
    // Tests can therefore change the script or read the count after handing the transport over.
    explicit ScriptedTransport(std::deque<RemoteFetchResult>* script, int* fetches) : script_(script), fetches_(fetches) {}
    void Fetch(std::function<void(RemoteFetchResult)> done) override {
        ++*fetches_;
        // The script must hold at least one entry, since front() on an empty deque is undefined.
        // With a failure followed by an answer, the first fetch fails and later ones succeed.
        RemoteFetchResult r = script_->front();
        if (script_->size() > 1) script_->pop_front();
        // The result is captured by value, so a script changed before the next frame does not
        // alter an answer already on its way.
        ServiceTasks::After(0, [done = std::move(done), r] { done(r); });
    }

private:
    std::deque<RemoteFetchResult>* script_;
    int* fetches_;
};

inline RemoteFetchResult Answer(std::map<std::string, std::string> values) { return {true, std::move(values), {}}; }
inline RemoteFetchResult Failure(std::string why) { return {false, {}, std::move(why)}; }

constexpr const char* kTestResource =
    R"({"isEnableAds":true,"timeDelayInter":30,"levelShowInter":3,"crossAdsDomain":"",)"
    R"("userpp_resource":"100-500-1000","userpp_playtime":"60-120","userpp_viewads":"1-5","userpp_level":"5-10"})";

class AnalyticsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        log::Clear();
        ServiceTasks::Clear();
        ServiceTasks::InstallFrameHook();
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        SetResourceTextLoader([](std::string_view name) -> std::optional<std::string> {
            if (name == "ConfigureIntegrations/ConfigureIntegrationsData") return std::string(kTestResource);
            return std::nullopt;
        });
        ServiceSettings settings;
        settings.dependencyCheckSeconds = 0.2;
        ServiceSettings::Set(settings);
        AnalyticsSink::Reset();
        // The process id and the test name keep test processes running side by side out of each
        // other's directory.
        file = std::filesystem::temp_directory_path() /
               ("tb_analytics_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(file);
        AnalyticsSink::SetFilePath(file / "analytics.jsonl");
        AnalyticsSink::SetCollectorUrl("");
        RemoteConfigService::DefaultInstance().Reset();
        script = {Answer({})};
        RemoteConfigService::DefaultInstance().SetTransport(std::make_unique<ScriptedTransport>(&script, &fetches));
        AttributionClient::Install(nullptr);
        auto client = std::make_unique<AttributionClient>();
        client->start("dev-key", "app-id");
        AttributionClient::Install(std::move(client));
        // Created after the resource loader, the preference store and the transport, so that
        // initConfig reads the test's data.
        live = std::make_unique<LiveConfiguration>();
        live->initConfig();
        LiveConfiguration::SetCurrent(live.get());
    }
    void TearDown() override {
        Engine::Get().Reset();
        ServiceTasks::Clear();
        // Clears the shared pointer before the object goes, so that it never refers to a destroyed
        // configuration.
        LiveConfiguration::SetCurrent(nullptr);
        live.reset();
        // Resets the service while the script and the counter its transport points to still exist.
        RemoteConfigService::DefaultInstance().Reset();
        AttributionClient::Remove();
        AnalyticsSink::Reset();
        SetResourceTextLoader({});
        ServiceSettings::Set({});
        FirebaseAnalytist::SetDateSource({});
        SaveGame::hooks = {};
        std::filesystem::remove_all(file);
    }

    // Both bridges on one object, as the loading scene holds them.
    void CreateBridges(bool withAttribution = true) {
        GameObject* go = GameObject::Create("Analytics");
        firebase = go->AddComponent<FirebaseAnalytist>();
        // Without attribution the appsflyer pointer stays null, so such tests must not use it.
        if (withAttribution) appsflyer = go->AddComponent<AppsflyerAnalytist>();
    }
    void TickUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && !done(); ++i) Engine::Get().Tick();
        // The frame limit turns an endless wait into a failure. A fatal assertion leaves only this
        // helper, so the calling test continues unless it checks for that.
        ASSERT_TRUE(done());
    }
    void TickUntilReady() {
        TickUntil([this] { return firebase->isInitFirebase; });
    }

    // The pointers lead into the sink's own records, so use them before more is logged or the sink
    // is reset. Names copies its strings and has no such limit.
    static std::vector<const AnalyticsRecord*> Of(std::string_view service, std::string_view kind = "event") {
        std::vector<const AnalyticsRecord*> out;
        for (const auto& r : AnalyticsSink::Records())
            if (r.service == service && r.kind == kind) out.push_back(&r);
        return out;
    }
    static std::vector<std::string> Names(std::string_view service, std::string_view kind = "event") {
        std::vector<std::string> out;
        for (const auto* r : Of(service, kind)) out.push_back(r->name);
        return out;
    }
    static bool Has(std::string_view service, std::string_view name) {
        for (const auto* r : Of(service))
            if (r->name == name) return true;
        return false;
    }

    std::filesystem::path file;
    std::deque<RemoteFetchResult> script;
    int fetches = 0;
    std::unique_ptr<LiveConfiguration> live;
    FirebaseAnalytist* firebase = nullptr;
    AppsflyerAnalytist* appsflyer = nullptr;
};

}  // namespace tb::test
