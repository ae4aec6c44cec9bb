#include "tests/analytics/AnalyticsFixture.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/StaticVar.h"
#include "engine/platform/WebRequest.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tb::test {
namespace {

using RemoteFetch = AnalyticsFixture;

std::map<std::string, std::string> AllSections(std::map<std::string, std::string> overrides) {
    std::map<std::string, std::string> values;
    for (const auto& name : ConfigSectionNames()) values[name] = "{}";
    for (auto& [k, v] : overrides) values[k] = v;
    return values;
}

std::map<std::string, std::string> StoredSections() {
    std::map<std::string, std::string> out;
    for (const auto& name : ConfigSectionNames()) out[name] = PreferenceStore::Get().GetString(name);
    return out;
}

TEST(RemoteFetchNames, ParametersAreNamedByTheSectionEnumerationInOrder) {
    EXPECT_EQ(ConfigSectionNames(), StaticVar::EnumToList<remoteConfigKey>());
}

TEST_F(RemoteFetch, AllEmptyValuesGiveThreeFetchesAndStoreNothing) {
    CreateBridges();
    Engine::Get().Tick();  // Start seeds the stored texts
    const auto seeded = StoredSections();
    for (const auto& [name, text] : seeded) EXPECT_FALSE(text.empty()) << name;
    TickUntilReady();
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(firebase->fetchCount, 3);
    EXPECT_EQ(StoredSections(), seeded);
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
    EXPECT_TRUE(Has("analytics", "init_firebase_success"));
    EXPECT_TRUE(log::Contains("isInitFirebase  + RemoteConfig configured and ready!"));
}

TEST_F(RemoteFetch, ChangedSectionIsAppliedAfterTheSecondFetch) {
    script = {Answer({{"AdsSettingConfig", R"({"timeDelayInter":99})"}})};
    CreateBridges();
    TickUntilReady();
    // Fetch 1 answers and is activated; nothing is read from it yet.
    TickUntil([this] { return fetches == 2; });
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
    // Fetch 2 answers: the values activated after fetch 1 are applied.
    TickUntil([this] { return fetches == 3; });  // a pass with empty sections asks once more
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 99);
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.levelShowInter, 3);
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), R"({"timeDelayInter":99})");
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(fetches, 3);
}

TEST_F(RemoteFetch, CompleteServerValuesNeedOnlyTwoFetches) {
    script = {Answer(AllSections({{"IngameConfig", R"({"levelMaxFreeRewardWin":6})"},
                                  {"CrossAdsConfig", R"({"crossAdsDomain":"https://promo.test"})"}}))};
    int restarts = 0;
    LiveConfiguration::SetCrossAdsRestart([&restarts] { ++restarts; });
    CreateBridges();
    TickUntilReady();
    Engine::Get().TickSeconds(1);
    LiveConfiguration::SetCrossAdsRestart({});
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(live->configureIntegration()->ingameConfig.levelMaxFreeRewardWin, 6);
    EXPECT_EQ(PreferenceStore::Get().GetString(kCrossAdsDomainKey), "https://promo.test");
    EXPECT_EQ(restarts, 1);
}

TEST_F(RemoteFetch, FailedFirstFetchStopsTheSequence) {
    script = {Failure("offline"), Answer({{"AdsSettingConfig", R"({"timeDelayInter":99})"}})};
    CreateBridges();
    TickUntilReady();
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
    EXPECT_EQ(RemoteConfigService::DefaultInstance().lastFetchStatus(), LastFetchStatus::Failure);
    EXPECT_TRUE(log::Contains("offline"));
    // The service is still ready for events.
    EXPECT_TRUE(Has("analytics", "init_firebase_success"));
}

TEST_F(RemoteFetch, MalformedValuesNeverChangeTheConfiguration) {
    script = {Answer(AllSections({{"AdsSettingConfig", "42"}, {"IngameConfig", "{oops"}}))};
    CreateBridges();
    Engine::Get().Tick();
    const std::string seededIngame = PreferenceStore::Get().GetString("IngameConfig");
    TickUntilReady();
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(fetches, 2);
    // JSON that is not an object is stored as received and changes nothing.
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), "42");
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
    // Text that is not JSON at all keeps the last good stored text.
    EXPECT_EQ(PreferenceStore::Get().GetString("IngameConfig"), seededIngame);
    EXPECT_TRUE(log::Contains("IngameConfig"));
}

TEST_F(RemoteFetch, WithoutBootConfigurationValuesAreOnlyStored) {
    LiveConfiguration::SetCurrent(nullptr);
    script = {Answer({{"AdsSettingConfig", R"({"timeDelayInter":99})"}})};
    CreateBridges();
    TickUntilReady();
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), R"({"timeDelayInter":99})");
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
}

// Real HTTP against a loopback server.
class RemoteFetchHttp : public AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { WebRequests::Poll(); });
    }
    void TearDown() override {
        WebRequests::CancelAll();
        Engine::Get().RemoveHook(hook);
        AnalyticsFixture::TearDown();
    }
    void UseServer(const std::string& url, double timeout = 5) {
        RemoteConfigService::DefaultInstance().SetTransport(MakeHttpRemoteConfigTransport(url, timeout));
    }
    // Frames at the headless step, with real time passing for the transfers.
    int TickRealtime(const std::function<bool()>& done, double seconds) {
        int frames = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            Engine::Get().Tick();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }
    int hook = 0;
};

TEST_F(RemoteFetchHttp, ServedSectionsAreFetchedAppliedAndStored) {
    const nlohmann::json body = {{"AdsSettingConfig", R"({"timeDelayInter":45,"isEnableInter":false})"},
                                 {"BaseSettingConfig", ""}};
    LoopbackHttpServer server([&](const HttpRequest&) { return HttpResponse(200, body.dump()); });
    UseServer(server.Url("/config"));
    CreateBridges();
    TickRealtime([&] { return server.RequestCount() >= 3 && !WebRequests::Busy(); }, 10);
    Engine::Get().TickFrames(5);
    EXPECT_EQ(server.RequestCount(), 3u);
    const auto requests = server.Requests();
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/config");
    EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 45);
    EXPECT_FALSE(live->configureIntegration()->adsSettingConfig.isEnableInter);
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), R"({"timeDelayInter":45,"isEnableInter":false})");
}

TEST_F(RemoteFetchHttp, ServerErrorsCountAsFailedFetches) {
    for (int status : {500, 404}) {
        SCOPED_TRACE(status);
        LoopbackHttpServer server([&](const HttpRequest&) { return HttpResponse(status, "{}"); });
        UseServer(server.Url("/"));
        RemoteConfigService& remote = RemoteConfigService::DefaultInstance();
        bool done = false;
        FetchTask seen;
        remote.FetchAsync(0, [&](const FetchTask& t) {
            seen = t;
            done = true;
        });
        TickRealtime([&] { return done; }, 5);
        ASSERT_TRUE(done);
        EXPECT_TRUE(seen.IsFaulted);
        EXPECT_EQ(remote.lastFetchStatus(), LastFetchStatus::Failure);
        EXPECT_NE(remote.lastFetchFailureReason().find(std::to_string(status)), std::string::npos);
    }
}

TEST_F(RemoteFetchHttp, SilentServerTimesOutWhileFramesGoOn) {
    LoopbackHttpServer server([](const HttpRequest&) {
        HttpResponse r;
        r.neverAnswer = true;
        return r;
    });
    UseServer(server.Url("/"), 0.5);
    CreateBridges();
    TickUntilReady();
    const long before = Time::frameCount();
    const int frames = TickRealtime([] { return RemoteConfigService::DefaultInstance().lastFetchStatus() == LastFetchStatus::Failure; }, 5);
    EXPECT_EQ(RemoteConfigService::DefaultInstance().lastFetchStatus(), LastFetchStatus::Failure);
    EXPECT_GT(frames, 20);  // the wait spread over many frames
    EXPECT_EQ(Time::frameCount() - before, frames);
    Engine::Get().TickFrames(10);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(firebase->fetchCount, 1);
}

TEST_F(RemoteFetchHttp, NoAddressFailsAtOnceAndTheGameRunsOnStoredTexts) {
    UseServer("");
    PreferenceStore::Get().SetString("AdsSettingConfig", R"({"timeDelayInter":61})");
    live->initConfig();
    CreateBridges();
    TickUntilReady();
    Engine::Get().TickFrames(3);
    EXPECT_EQ(RemoteConfigService::DefaultInstance().lastFetchStatus(), LastFetchStatus::Failure);
    EXPECT_EQ(RemoteConfigService::DefaultInstance().fetchRequests(), 1);
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 61);
    EXPECT_TRUE(Has("analytics", "init_firebase_success"));
}

}  // namespace
}  // namespace tb::test
