/*
 * Runs the remote configuration sequence of the game's start-up against a loopback HTTP server
 * with scripted answers. A test calls Serve first, because that also points the service at the new
 * server, then creates the bridges and lets RunSequence tick until no transfer or task is left.
 * The outcome is read in three places: the number of requests, the section texts in
 * PreferenceStore and the live configuration objects. Engine time moves by frames while transfers
 * need real time, so the waiting helpers advance both.
 */
#include "tests/analytics/AnalyticsFixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/StaticVar.h"
#include "engine/platform/WebRequest.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tb::test {
namespace {

// Section values are themselves JSON carried as strings, so the answer nests them:
// {"AdsSettingConfig":"{\"timeDelayInter\":99}"}.
std::string Body(const std::map<std::string, std::string>& values) { return nlohmann::json(values).dump(); }

// Gives every section at least "{}", which counts as a value, so no section is left empty to cause
// a third fetch. Overrides are written last and win.
std::map<std::string, std::string> AllSections(std::map<std::string, std::string> overrides) {
    std::map<std::string, std::string> values;
    for (const auto& name : ConfigSectionNames()) values[name] = "{}";
    for (auto& [k, v] : overrides) values[k] = v;
    return values;
}

// A snapshot of the stored texts, so a test can compare all sections before and after a run at
// once.
std::map<std::string, std::string> StoredSections() {
    std::map<std::string, std::string> out;
    for (const auto& name : ConfigSectionNames()) out[name] = PreferenceStore::Get().GetString(name);
    return out;
}

TEST(RemoteFetchNames, ParametersAreNamedByTheSectionEnumerationInOrder) {
    // The lists are compared in order, so a section added, removed or moved in one place alone
    // fails here.
    EXPECT_EQ(ConfigSectionNames(), StaticVar::EnumToList<remoteConfigKey>());
}

// The remote configuration served over HTTP from a loopback server whose
// answers follow a script, one per request (the last one repeats).
class RemoteFetch : public AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { WebRequests::Poll(); });
    }
    void TearDown() override {
        // Open requests are cancelled before the hook and the server they rely on go away.
        WebRequests::CancelAll();
        Engine::Get().RemoveHook(hook);
        // The handler uses mutex_ and answers_, which are declared after server and so are
        // destroyed before it. Stopping the server here keeps a late request from touching them.
        server.reset();
        AnalyticsFixture::TearDown();
    }
    void Serve(std::vector<HttpResponse> answers, double timeout = 5) {
        // The old server goes first because its handler reads answers_ and served_, which are
        // replaced below without the lock.
        server.reset();
        answers_ = std::move(answers);
        served_ = 0;
        server = std::make_unique<LoopbackHttpServer>([this](const HttpRequest&) {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t n = served_++;
            // With three answers, requests 0, 1 and 2 get their own and request 3 gets the last
            // again. The script must not be empty: size() - 1 would wrap around and the index
            // would fall outside the vector.
            return answers_[std::min(n, answers_.size() - 1)];
        });
        RemoteConfigService::DefaultInstance().SetTransport(MakeHttpRemoteConfigTransport(server->Url("/config"), timeout));
    }
    // Frames at the headless step while real time passes for the transfers.
    int TickRealtime(const std::function<bool()>& done, double seconds = 10) {
        int frames = 0;
        // The deadline is real time from a steady clock, so a condition that never holds ends the
        // wait. The return value is the number of frames and does not tell which of the two
        // happened, so callers check the state afterwards.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            Engine::Get().Tick();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    // Runs the start-up until the fetch sequence has settled.
    void RunSequence() {
        TickUntilReady();
        // Both have to be idle, since a finished transfer may still leave a task waiting to run.
        TickRealtime([] { return !WebRequests::Busy() && ServiceTasks::PendingCount() == 0; });
        // Anything that would start one more fetch shows up within a few frames.
        for (int i = 0; i < 10; ++i) {
            Engine::Get().Tick();
            TickRealtime([] { return !WebRequests::Busy(); });
        }
    }
    // Looks up the current configuration on each call, so it sees replaced values. It must not be
    // used after SetCurrent(nullptr); such a test reads through live instead.
    const AdsSettingConfig& Ads() const { return LiveConfiguration::Current()->configureIntegration()->adsSettingConfig; }

    std::unique_ptr<LoopbackHttpServer> server;
    int hook = 0;

private:
    // Guards the script and its position while the server's handler picks an answer.
    std::mutex mutex_;
    std::vector<HttpResponse> answers_;
    std::size_t served_ = 0;
};

TEST_F(RemoteFetch, AllEmptyValuesGiveThreeFetchesAndStoreNothing) {
    // Every value empty.
    std::map<std::string, std::string> empty;
    for (const auto& name : ConfigSectionNames()) empty[name] = "";
    Serve({HttpResponse(200, Body(empty))});
    CreateBridges();
    Engine::Get().Tick();  // the component's start seeds the stored texts
    // Taken after the seeding frame and before any answer, as the reference for "nothing stored".
    const auto seeded = StoredSections();
    for (const auto& [name, text] : seeded) EXPECT_FALSE(text.empty()) << name;
    RunSequence();
    // The two regular fetches plus one more because sections were empty. The third answer is just
    // as empty and does not lead to a fourth.
    EXPECT_EQ(server->RequestCount(), 3u);
    EXPECT_EQ(firebase->fetchCount, 3);
    EXPECT_EQ(StoredSections(), seeded);
    EXPECT_EQ(Ads().timeDelayInter, 30);
    const auto request = server->Requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/config");
    EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
    EXPECT_TRUE(Has("analytics", "init_firebase_success"));
    EXPECT_TRUE(log::Contains("isInitFirebase  + RemoteConfig configured and ready!"));
    EXPECT_TRUE(log::Contains("RemoteConfig Fetching data..."));
}

TEST_F(RemoteFetch, ChangedSectionIsAppliedAfterTheSecondFetchAndReadByTheNextDecision) {
    const std::string changed = R"({"timeDelayInter":99,"isEnableInter":false})";
    // Names a single section, so the others arrive without a value and a third fetch follows.
    HttpResponse answer(200, Body({{"AdsSettingConfig", changed}}));
    HttpResponse slow = answer;
    slow.delaySeconds = 0.3;  // long enough to look at the state in between
    Serve({answer, slow, answer});
    CreateBridges();
    TickUntilReady();
    // The second request has reached the server but its answer is held back for 0.3 s, which opens
    // the gap for the two checks below.
    TickRealtime([this] { return server->RequestCount() == 2; });
    // Fetch 1 answered and was activated; nothing of it is applied yet.
    EXPECT_EQ(Ads().timeDelayInter, 30);
    EXPECT_TRUE(Ads().isEnableAds);
    RunSequence();
    // Fetch 2 answered: the values activated after fetch 1 are applied and
    // stored; a pass with empty sections asked a third time.
    EXPECT_EQ(Ads().timeDelayInter, 99);
    EXPECT_FALSE(Ads().isEnableInter);
    // Not part of the changed text, so it keeps its former value: a section is merged field by
    // field, not replaced.
    EXPECT_EQ(Ads().levelShowInter, 3);
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), changed);
    EXPECT_EQ(server->RequestCount(), 3u);

    // The next run starts from the stored text before any fetch.
    LiveConfiguration next;
    next.initConfig();
    EXPECT_EQ(next.configureIntegration()->adsSettingConfig.timeDelayInter, 99);
}

TEST_F(RemoteFetch, CompleteServerValuesNeedOnlyTwoFetches) {
    Serve({HttpResponse(200, Body(AllSections({{"IngameConfig", R"({"levelMaxFreeRewardWin":6})"},
                                               {"CrossAdsConfig", R"({"crossAdsDomain":"https://promo.test"})"}})))});
    int restarts = 0;
    // The callback is held statically and refers to a local counter, so it is taken out again
    // below before the counter goes out of scope.
    LiveConfiguration::SetCrossAdsRestart([&restarts] { ++restarts; });
    CreateBridges();
    RunSequence();
    LiveConfiguration::SetCrossAdsRestart({});
    EXPECT_EQ(server->RequestCount(), 2u);
    EXPECT_EQ(live->configureIntegration()->ingameConfig.levelMaxFreeRewardWin, 6);
    // The domain is also stored under a key of its own, apart from the text of its section.
    EXPECT_EQ(PreferenceStore::Get().GetString(kCrossAdsDomainKey), "https://promo.test");
    // Two fetches bring the same domain, yet the restart runs once.
    EXPECT_EQ(restarts, 1);
}

TEST_F(RemoteFetch, FailedFirstFetchStopsTheSequence) {
    for (int status : {500, 404}) {
        SCOPED_TRACE(status);
        // The second status needs a fresh engine and service, or it would start with the failure
        // of the first.
        Engine::Get().Reset();
        RemoteConfigService::DefaultInstance().Reset();
        // The good second answer is a trap: a sequence that went on after the failure would show
        // up in the request count.
        Serve({HttpResponse(status, "{}"), HttpResponse(200, Body({{"AdsSettingConfig", R"({"timeDelayInter":99})"}}))});
        CreateBridges();
        RunSequence();
        EXPECT_EQ(server->RequestCount(), 1u);
        EXPECT_EQ(Ads().timeDelayInter, 30);
        EXPECT_EQ(RemoteConfigService::DefaultInstance().lastFetchStatus(), LastFetchStatus::Failure);
        EXPECT_TRUE(log::Contains("HTTP status " + std::to_string(status)));
        // The analytics service is ready all the same.
        EXPECT_TRUE(firebase->isInitFirebase);
    }
}

TEST_F(RemoteFetch, MalformedValuesNeverChangeTheConfiguration) {
    Serve({HttpResponse(200, Body(AllSections({{"AdsSettingConfig", "42"}, {"IngameConfig", "{oops"}})))});
    CreateBridges();
    Engine::Get().Tick();
    // Read after the seeding frame, so it is the last good text that the broken value must leave
    // in place.
    const std::string seededIngame = PreferenceStore::Get().GetString("IngameConfig");
    RunSequence();
    EXPECT_EQ(server->RequestCount(), 2u);
    // JSON that is not an object is stored as received and changes nothing.
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), "42");
    EXPECT_EQ(Ads().timeDelayInter, 30);
    // Text that is not JSON at all keeps the last good stored text.
    EXPECT_EQ(PreferenceStore::Get().GetString("IngameConfig"), seededIngame);
    EXPECT_TRUE(log::Contains("RemoteConfig IngameConfig is not JSON"));
    // An answer that is not an object at all is a failed fetch.
    RemoteConfigService::DefaultInstance().Reset();
    // The status is 200, so it is the shape of the body that has to make the fetch fail.
    Serve({HttpResponse(200, "[1,2]")});
    bool done = false;
    RemoteConfigService::DefaultInstance().FetchAsync(0, [&](const FetchTask& t) {
        done = true;
        EXPECT_TRUE(t.IsFaulted);
    });
    TickRealtime([&] { return done; });
    // Needed besides the check in the callback, which would go unnoticed if the callback never
    // ran, as the wait gives up on its own.
    EXPECT_TRUE(done);
}

TEST_F(RemoteFetch, WithoutBootConfigurationValuesAreOnlyStored) {
    // Without a current configuration there is nothing to apply values to; they still reach the
    // store, while the fixture's own object keeps 30.
    LiveConfiguration::SetCurrent(nullptr);
    Serve({HttpResponse(200, Body({{"AdsSettingConfig", R"({"timeDelayInter":99})"}}))});
    CreateBridges();
    RunSequence();
    EXPECT_EQ(PreferenceStore::Get().GetString("AdsSettingConfig"), R"({"timeDelayInter":99})");
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
}

TEST_F(RemoteFetch, SilentServerTimesOutWhileFramesGoOn) {
    HttpResponse silent;
    silent.neverAnswer = true;
    // Half a second of timeout lies well inside the 5 s wait below, so the failure comes from the
    // transport and not from the end of the wait.
    Serve({silent}, 0.5);
    CreateBridges();
    TickUntilReady();
    const long before = Time::frameCount();
    const int frames = TickRealtime(
        [] { return RemoteConfigService::DefaultInstance().lastFetchStatus() == LastFetchStatus::Failure; }, 5);
    EXPECT_EQ(RemoteConfigService::DefaultInstance().lastFetchStatus(), LastFetchStatus::Failure);
    // With about 1 ms of sleep per frame, half a second could hold hundreds; 20 leaves room for a
    // slow machine and still rules out a blocking call.
    EXPECT_GT(frames, 20);  // the wait was spread over many frames
    EXPECT_EQ(Time::frameCount() - before, frames);
    RunSequence();
    // A timeout ends the sequence like an error status does: no second request follows.
    EXPECT_EQ(server->RequestCount(), 1u);
    EXPECT_EQ(firebase->fetchCount, 1);
    EXPECT_EQ(Ads().timeDelayInter, 30);
}

TEST_F(RemoteFetch, NoAddressFailsAtOnceAndTheGameRunsOnStoredTexts) {
    RemoteConfigService::DefaultInstance().SetTransport(MakeHttpRemoteConfigTransport("", 5));
    // Stored before initConfig, which reads it, so 61 can be told apart from the default 30.
    PreferenceStore::Get().SetString("AdsSettingConfig", R"({"timeDelayInter":61})");
    live->initConfig();
    CreateBridges();
    TickUntilReady();
    // A few plain frames are enough, without real-time waiting, because no transfer is started.
    Engine::Get().TickFrames(3);
    EXPECT_EQ(RemoteConfigService::DefaultInstance().lastFetchStatus(), LastFetchStatus::Failure);
    // The attempt is counted although it had no address to go to, and the failure brings no second
    // one.
    EXPECT_EQ(RemoteConfigService::DefaultInstance().fetchRequests(), 1);
    EXPECT_EQ(Ads().timeDelayInter, 61);
    EXPECT_TRUE(Has("analytics", "init_firebase_success"));
}

}  // namespace
}  // namespace tb::test
