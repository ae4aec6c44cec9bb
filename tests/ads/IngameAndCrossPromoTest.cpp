// In-game ad placements and cross promotion below the screens: the holder
// switches, the channel change's timing, cache names, the stored domain,
// taps that must not open anything, and the run-wide singleton.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/crosspromo/CrossPromoDisplays.h"
#include "ads/crosspromo/CrossPromoItem.h"
#include "ads/crosspromo/CrossPromoManager.h"
#include "ads/crosspromo/CrossPromoTypes.h"
#include "ads/crosspromo/ServerCommunication.h"
#include "ads/crosspromo/TarnCrossPromo.h"
#include "ads/ingame/ChangeChannelGadsme.h"
#include "ads/ingame/GADSMeController.h"
#include "ads/ingame/GadsmePlacement.h"
#include "ads/ingame/IngameAdService.h"
#include "analytics/ServiceSettings.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/Md5.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"
#include "engine/render/VideoClip.h"

namespace tb {
namespace {

using crosspromo::CrossPromoData;
using crosspromo::CrossPromoManager;
using crosspromo::TarnCrossPromo;

// Resets the process-wide state that these tests share, since statics outlive a scene.
// ServiceSettings is not among it, so a test that changes those has to put them back itself.
void FreshWorld() {
    Engine::Get().Reset();
    log::Clear();
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    // Once the manager has been destroyed, Instance() gives null, as the singleton test shows;
    // without this reset that would carry over into the next test.
    CrossPromoManager::ResetForTests();
    IngameAdService::Get().Reset();
    // A value left true by an earlier test would look like a service that has already started.
    GADSMeController::isInit = false;
    SetContentRoot(std::filesystem::path(TB_SOURCE_ROOT) / "content");
}

// The empty text exercises padding alone. The 80-character text fills one 64-byte block and leaves
// 16 bytes, so the state has to carry over into a second block.
TEST(CrossPromoNames, Md5MatchesKnownDigests) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
        // Longer than one 64-byte block.
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(Md5HexUpper(text), digest) << text;
}

TEST(CrossPromoNames, CacheNamesComeFromThePlacementAndTheAssetAddress) {
    CrossPromoData image;
    image.url_asset = "https://cdn.example/promo/castle.png";
    const std::string frameName = crosspromo::UniqueHash("default_frame", image);
    EXPECT_EQ(frameName, "default_frame_" + Md5HexUpper(image.url_asset));
    // An MD5 digest is 16 bytes, hence 32 hex digits after the placement and its underscore.
    EXPECT_EQ(frameName.size(), std::string("default_frame_").size() + 32);
    // The same asset under another placement is a file of its own.
    EXPECT_NE(crosspromo::UniqueHash("default_list", image), frameName);
    CrossPromoData video = image;
    video.type = 1;
    // Type 1 marks a video, whose cache name ends in .mp4; a picture's name has no extension.
    EXPECT_EQ(crosspromo::UniqueHash("default_frame", video), frameName + ".mp4");
    // Whatever the server sends, the name never leaves the cache folder.
    CrossPromoData hostile;
    // The address enters the name only as hex digits, so its slashes and dots cannot become path
    // parts. The unique_hash sent along must not bring any in either.
    hostile.url_asset = "../../../../etc/passwd";
    hostile.unique_hash = "../../evil";
    EXPECT_EQ(crosspromo::UniqueHash("default_frame", hostile).find('/'), std::string::npos);
}

TEST(CrossPromoAnswers, MalformedAnswersAreRefused) {
    const std::vector<std::string> bad = {"", "<html>", "[1,2]", std::string(10000, '[') + std::string(10000, ']'),
                                          R"({"success": true, "data": 7})"};
    for (const auto& text : bad) {
        // Two outcomes are accepted here: no record at all, or a record without apps, as may
        // happen when "data" is the number 7.
        auto r = crosspromo::ParseServerResponse(text);
        if (r) {
            EXPECT_TRUE(r->data.empty()) << text.substr(0, 20);
        }
    }
    EXPECT_FALSE(crosspromo::ParseServerResponse("<html>"));
    // Refused before parsing, with the shared limits' words.
    std::string error;
    EXPECT_FALSE(crosspromo::ParseServerResponse(std::string(10000, '[') + std::string(10000, ']'), &error));
    EXPECT_EQ(error, "nested deeper than 256 levels");
    // Shallow and well formed, so only its size can refuse it: 9u << 20 is 9437184 characters,
    // above the limit of 8388608.
    const std::string huge = R"({"success": true, "data": [], "pad": ")" + std::string(9u << 20, 'x') + R"("})";
    EXPECT_FALSE(crosspromo::ParseServerResponse(huge, &error));
    EXPECT_EQ(error, "larger than 8388608 bytes");
    // The outer brace and 300 more pass the limit of 256. The text is not valid JSON either, so
    // this message shows that depth is checked before syntax.
    EXPECT_FALSE(crosspromo::ParseSaveData(R"({"DictionaryAllCrossPromo": )" + std::string(300, '{') + "}", &error));
    EXPECT_EQ(error, "nested deeper than 256 levels");
    auto ok = crosspromo::ParseServerResponse(
        R"({"success": true, "data": [{"package_name": "a.b", "type": 1, "v": 2, "url_asset": "http://x/y.mp4"}, 3]})");
    ASSERT_TRUE(ok);
    // The stray 3 in the list is no object and is skipped; it does not spoil the valid entry
    // before it.
    ASSERT_EQ(ok->data.size(), 1u);
    EXPECT_EQ(ok->data[0].package_name, "a.b");
    EXPECT_TRUE(ok->data[0].isVideo());
}

TEST(CrossPromoManagerTest, StoredDomainReplacesTheSettingAndADeletedOneFallsBack) {
    FreshWorld();
    ServiceSettings settings;
    settings.crossPromoServerUrl = "http://127.0.0.1:9/default";
    // Both the setting and the stored domain are present for the first start, so the check shows
    // which one wins.
    ServiceSettings::Set(settings);
    // A run with a stored domain uses it.
    PreferenceStore::Get().SetString(CrossPromoManager::PLAYER_PREF_SAVE_DOMAIN, "http://127.0.0.1:9/remote");
    CrossPromoManager::Instance()->Initialize();
    EXPECT_EQ(crosspromo::CrossPromoConst::ServerConfig::SERVER_DOMAIN, "http://127.0.0.1:9/remote");
    // The domain may carry a path of its own: /remote stays in front of /v2/crossApps.
    EXPECT_EQ(crosspromo::ServerCommunication::CrossAppsUrl("default_list"),
              "http://127.0.0.1:9/remote/v2/crossApps?package_name=games.towerbrawl&operation=0&placement=default_list");
    // "Null" from the configuration deletes it; the next start is back on the setting.
    PreferenceStore::Get().DeleteKey(CrossPromoManager::PLAYER_PREF_SAVE_DOMAIN);
    FreshWorld();
    CrossPromoManager::Instance()->Initialize();
    EXPECT_EQ(crosspromo::CrossPromoConst::ServerConfig::SERVER_DOMAIN, "http://127.0.0.1:9/default");
    // A stored text that is not a web address never becomes the server.
    PreferenceStore::Get().SetString(CrossPromoManager::PLAYER_PREF_SAVE_DOMAIN, "file:///etc");
    FreshWorld();
    CrossPromoManager::Instance()->Initialize();
    EXPECT_EQ(crosspromo::CrossPromoConst::ServerConfig::SERVER_DOMAIN, "http://127.0.0.1:9/default");
    // Puts the default settings back for the tests that follow.
    ServiceSettings::Set(ServiceSettings());
}

// Instance() creates the manager on first use, so it must tell "not made yet" from "already
// destroyed"; after destruction it logs and gives null instead of making a new one.
TEST(CrossPromoManagerTest, OneInstancePerRunAndNoneAfterQuitting) {
    FreshWorld();
    CrossPromoManager* first = CrossPromoManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CrossPromoManager::Instance(), first);
    GameObject* second = GameObject::Create("Another");
    // A second manager added by hand must not take the first one's place, even after a tick has
    // let it run.
    second->AddComponent<CrossPromoManager>();
    Engine::Get().Tick();
    EXPECT_EQ(CrossPromoManager::Instance(), first);
    Destroy(first->gameObject());
    Engine::Get().Tick();
    EXPECT_EQ(CrossPromoManager::Instance(), nullptr);
    EXPECT_TRUE(log::Contains("[Singleton] Singleton was already destroyed by quiting game. Returning null"));
}

TEST(CrossPromoItemTest, ATapOnlyOpensTheStoreWhenAllowedAndAlwaysRaisesTheSlot) {
    for (bool allowed : {false, true}) {
        FreshWorld();
        std::vector<std::string> opened;
        // Records the address, the second argument, instead of starting a program; true reports a
        // successful start.
        SetProcessSpawner([&](const std::vector<std::string>& argv) {
            opened.push_back(argv.size() > 1 ? argv[1] : "");
            return true;
        });
        int clicks = 0;
        TarnCrossPromo::_isOpenPackageDefault = allowed;
        TarnCrossPromo::OnAdListClick = [&](const crosspromo::AdInfo& info) {
            ++clicks;
            EXPECT_EQ(info.package_name, "games.example.castle");
        };
        GameObject* go = GameObject::Create("Item");
        auto* item = go->AddComponent<crosspromo::CrossPromoItem>();
        item->data.package_name = "games.example.castle";
        item->ClickAd();
        // The click is reported once whether or not the store may open; only the count of opened
        // addresses depends on the switch.
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(opened.size(), allowed ? 1u : 0u);
        if (allowed && !opened.empty()) {
            EXPECT_EQ(opened[0], "market://details?id=games.example.castle");
        }
        SetProcessSpawner({});
    }
    // The slot is static and its listener refers to a local of the loop, so it is emptied before
    // another test can tap an item.
    TarnCrossPromo::OnAdListClick = {};
}

TEST(CrossPromoMedia, APromotedVideoPlaysFrameByFrame) {
    const auto file = std::filesystem::path(TB_SOURCE_ROOT) / "tools/crosspromo_server/promo.mp4";
    std::string error;
    auto clip = VideoClip::Open(file, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->Advance(0.0));
    // A copy, because Advance changes the clip's current frame and the later comparison needs the
    // old pixels.
    const RgbaImage first = clip->frame();
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 180);
    // The top-left corner is the video's blue background.
    EXPECT_NEAR(first.pixels[0], 0x1B, 12);
    // Video compression shifts colours slightly, hence the tolerance: 0x8F is 143, so 131 to 155
    // passes.
    EXPECT_NEAR(first.pixels[2], 0x8F, 12);
    // The yellow box has moved a second later, and the clip loops past its end.
    ASSERT_TRUE(clip->Advance(1.0));
    EXPECT_NE(clip->frame().pixels, first.pixels);
    EXPECT_GT(clip->duration(), 1.5);
    EXPECT_TRUE(clip->Advance(clip->duration() + 0.05));
    // A file that is not a video gives an empty result instead of a clip.
    EXPECT_FALSE(VideoClip::Open(std::filesystem::path(TB_SOURCE_ROOT) / "README.md", &error));
}

TEST(IngameAds, HoldersFollowTheSwitches) {
    struct Case {
        bool enabled, ui, video;
        bool holder, videoChild, imageChild;
    };
    // The holder needs both enabled and ui. The video switch only picks which child shows, so
    // {true, true, false} gives the holder with its image.
    const std::vector<Case> cases = {
        {true, true, true, true, true, false},    {true, true, false, true, false, true},
        {true, false, true, false, false, false}, {true, false, false, false, false, false},
        {false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        FreshWorld();
        GameObject* holder = GameObject::Create("Holder");
        GameObject* video = GameObject::Create("Video", &holder->transform());
        GameObject* image = GameObject::Create("Image", &holder->transform());
        GADSMeController::ApplySwitches(holder->transform(), c.enabled, c.ui, c.video);
        EXPECT_EQ(holder->activeSelf(), c.holder);
        // Children of a hidden holder are not compared, since they cannot be seen whatever their
        // own flags say.
        if (c.holder) {
            EXPECT_EQ(video->activeSelf(), c.videoChild);
            EXPECT_EQ(image->activeSelf(), c.imageChild);
        }
    }
}

// With the service up after 1 s the channel becomes 2; after 4 s the three-second wait is already
// over and the channel stays 0.
TEST(IngameAds, AChannelIsSetOnlyWhenTheServiceStartsWithinThreeSeconds) {
    for (double serviceAfter : {1.0, 4.0}) {
        FreshWorld();
        GameObject* go = GameObject::Create("Placement");
        // Kept inactive while it is put together, so defaultChannel is set before the components
        // become active.
        go->SetActive(false);
        auto* placement = go->AddComponent<GadsmePlacement>();
        auto* channel = go->AddComponent<ChangeChannelGadsme>();
        channel->defaultChannel = 2;
        go->SetActive(true);
        Engine::Get().TickSeconds(serviceAfter);
        GADSMeController::isInit = true;
        // Longer than the whole three-second wait, so the outcome is settled in both cases before
        // it is checked.
        Engine::Get().TickSeconds(3.5);
        if (serviceAfter < 3.0) {
            EXPECT_EQ(placement->channel, 2);
            // One change exactly: the channel is not set again on later frames.
            EXPECT_EQ(placement->channelChanges(), 1);
        } else {
            EXPECT_EQ(placement->channel, 0);
            EXPECT_EQ(placement->channelChanges(), 0);
        }
    }
}

TEST(IngameAds, TheAudioAdDucksTheMusicWhileItPlays) {
    FreshWorld();
    std::vector<float> asked;
    // Records each factor asked for, so the checks cover the order and number of calls as well as
    // the values.
    IngameAdService::duckMusic = [&](float f) { asked.push_back(f); };
    IngameAdService& s = IngameAdService::Get();
    s.Initialize();
    ASSERT_GT(s.channelCount(), 0);
    s.PreloadAudioAd();
    s.StartAudioAd();
    EXPECT_TRUE(s.audioAdPlaying());
    EXPECT_EQ(asked, std::vector<float>{0.3f});
    // Engine time carries the ad to its end; 3.5 s is enough for it to finish and for the music to
    // return to 1.0.
    Engine::Get().TickSeconds(3.5);
    EXPECT_FALSE(s.audioAdPlaying());
    EXPECT_EQ(asked, (std::vector<float>{0.3f, 1.0f}));
    // The seam is static and refers to the local list, so it is cleared before that list goes
    // away.
    IngameAdService::duckMusic = {};
}

}  // namespace
}  // namespace tb
