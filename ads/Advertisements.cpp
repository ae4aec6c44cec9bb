/*
 * Mediates between the game's ad requests and the network adapters. Start-up parses the settings
 * asset, creates and initialises the adapters in use, and sorts them into one list per ad type. A
 * full-screen request then picks a ready adapter from its list, stamps the time, and hands over
 * through a coroutine that may first show a loading popup. The stamps feed the spacing checks that
 * decide whether a later ad may run. Adapters report back through the Handle methods, which hide
 * or restore the banner and raise events carrying the network's name.
 */
#include "ads/Advertisements.h"

#include <algorithm>

#include "ads/AdsHost.h"
#include "ads/CustomAppLovin.h"
#include "ads/CustomIronSource.h"
#include "ads/TarnCommon.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {

namespace {
Ref<Advertisements> gInstance;
// Replaces the built-in adapters when set. It is read only while Continue creates them, so it has
// to be installed before Initialize().
Advertisements::AdapterFactory gFactory;

// The number that ranks a network for one ad type: its position under order mediation, otherwise
// its weight. BuildLists treats 0 as "not used for this type".
int Key(const Advertiser& a, SupportedAdTypes type, SupportedMediation mediation) {
    const AdTypeSettings& s = a.mediationSettings.ForType(type);
    return mediation == SupportedMediation::OrderMediation ? s.orderAndroid : s.weightAndroid;
}
}  // namespace

Advertisements* Advertisements::Instance() {
    // An instance marked for destruction is passed over, so a replacement can exist before the old
    // one's OnDestroy has run.
    if (auto* a = gInstance.get(); a && !a->destroyPending()) return a;
    GameObject* go = GameObject::Create(kObjectName);
    DontDestroyOnLoad(go);
    gInstance = go->AddComponent<Advertisements>();
    return gInstance.get();
}

bool Advertisements::HasInstance() {
    auto* a = gInstance.get();
    return a && !a->destroyPending();
}

void Advertisements::SetAdapterFactory(AdapterFactory factory) { gFactory = std::move(factory); }

// Adds the adapter as a component of the given object. A value without a case gives null, and
// Continue then skips that network.
ICustomAds* Advertisements::MakeBuiltInAdapter(SupportedAdvertisers advertiser, GameObject* go) {
    switch (advertiser) {
        case SupportedAdvertisers::AppLovin: return go->AddComponent<CustomAppLovin>();
        case SupportedAdvertisers::IronSource: return go->AddComponent<CustomIronSource>();
        case SupportedAdvertisers::Admob: return go->AddComponent<CustomAdmob>();
        case SupportedAdvertisers::Vungle: return go->AddComponent<CustomVungle>();
        case SupportedAdvertisers::AdColony: return go->AddComponent<CustomAdColony>();
        case SupportedAdvertisers::Chartboost: return go->AddComponent<CustomChartboost>();
        case SupportedAdvertisers::EngineAds: return go->AddComponent<CustomEngineAds>();
        case SupportedAdvertisers::Heyzap: return go->AddComponent<CustomHeyzap>();
        case SupportedAdvertisers::Facebook: return go->AddComponent<CustomFacebook>();
        case SupportedAdvertisers::MoPub: return go->AddComponent<CustomMoPub>();
    }
    return nullptr;
}

void Advertisements::OnDestroy() {
    // Clears the reference only if it still points here. Otherwise the late OnDestroy of a
    // replaced instance would wipe out its successor.
    if (gInstance.get() == this) gInstance.reset();
}

void Advertisements::Debug(const std::string& text) const {
    if (debug) log::Info(text);
}

// ---- start-up ---------------------------------------------------------------

void Advertisements::Initialize() {
    if (initialized_) return;
    TarnCommon::Initialize();
    // Raised before the settings are read, so a later call does not retry a failed load. The
    // consent setters also use it to decide whether to notify adapters.
    initialized_ = true;
    StartCoroutine(ConsentWait());
}

// Consent needs no prompt in this build: the continuation runs at once.
Routine Advertisements::ConsentWait() {
    Continue();
    co_await NextFrame{};
}

// Missing and unreadable settings end the same way: an error is logged and the lists stay empty.
// In that state rewarded requests complete with true at once, while interstitial requests are
// declined.
void Advertisements::Continue() {
    std::optional<std::string> text = AdsHost::Get().loadResource(kSettingsName);
    std::optional<AdSettings> parsed = text ? ParseAdSettings(*text) : std::nullopt;
    if (!parsed) {
        log::Error(kMissingSettings);
        return;
    }
    adSettings_ = std::move(*parsed);
    settingsLoaded_ = true;
    // Working copies: a later ad order can change the mediation modes without altering the parsed
    // settings.
    intervalAppOpenFromStart = adSettings_.IntervalAppOpenFromStart;
    intervalBetweenAppOpen = adSettings_.IntervalBetweenAppOpen;
    intervalBetweenAppOpenInterstitial = adSettings_.IntervalBetweenAppOpenInterstitial;
    intervalBetweenAppOpenRewarded = adSettings_.IntervalBetweenAppOpenRewarded;
    intervalInterstitialFromStart = adSettings_.IntervalInterstitialFromStart;
    intervalBetweenInterstitial = adSettings_.IntervalBetweenInterstitial;
    intervalBetweenInterstitialRewarded = adSettings_.IntervalBetweenInterstitialRewarded;
    intervalBetweenInterstitialAppOpen = adSettings_.IntervalBetweenInterstitialAppOpen;
    enableLoadingShow = adSettings_.enableLoadingShow;
    timeLoadingShow = adSettings_.timeLoadingShow;
    bannerMediation = adSettings_.bannerMediation;
    interstitialMediation = adSettings_.interstitialMediation;
    rewardedMediation = adSettings_.rewardedMediation;
    appOpenMediation = adSettings_.appOpenMediation;
    // The settings can ask for logging or debug mode, but the shared switches can veto either.
    debug = adSettings_.debugLog && !TarnCommon::disableAllDebugLogs();
    debugMode = adSettings_.debugMode && !TarnCommon::disableAllDebugModes();

    // Walking the enum fixes the order of allAdvertisers, which also settles ties later because
    // the lists are sorted stably.
    for (int v = 0; v < kSupportedAdvertiserCount; ++v) {
        auto adv = static_cast<SupportedAdvertisers>(v);
        const AdvertiserSettings* s = adSettings_.FindAdvertiser(adv);
        if (!s || !s->useSDK) continue;
        ICustomAds* adapter = gFactory ? gFactory(adv, gameObject()) : MakeBuiltInAdapter(adv, gameObject());
        if (!adapter) continue;
        // Binding precedes InitializeAds so that an adapter reporting during its own start-up
        // already knows its layer and identity.
        adapter->Bind(this, adv);
        allAdvertisers.push_back(
            Advertiser{adapter, adv, adSettings_.GetAdvertiserSettings(adv), adSettings_.GetPlaftormSettings(adv)});
    }
    // A separate pass: a report arriving during initialisation, such as one that hides banners,
    // then meets the complete set of adapters.
    for (auto& a : allAdvertisers)
        a.advertiserScript->InitializeAds(GetUserConsent(), GetCCPAConsent(), a.platformSettings);
    BuildLists();
    // An order handed to SetAdOrder before start-up found no adapters, and its mediation modes
    // have just been overwritten by the settings. The text kept from that call is applied again
    // here.
    if (!_adOrderJson.empty()) {
        if (auto order = ParseAdOrder(_adOrderJson)) ApplyAdOrder(*order);
    }
}

// ---- lists and picking --------------------------------------------------------

void Advertisements::BuildLists() {
    struct TypeList {
        SupportedAdTypes type;
        SupportedMediation mediation;
        std::vector<Advertiser>* list;
    };
    TypeList lists[] = {
        {SupportedAdTypes::Banner, bannerMediation, &bannerAdvertisers},
        {SupportedAdTypes::Interstitial, interstitialMediation, &interstitialAdvertisers},
        {SupportedAdTypes::Rewarded, rewardedMediation, &rewardedAdvertisers},
        {SupportedAdTypes::AppOpen, appOpenMediation, &appOpenAdvertisers},
    };
    for (auto& l : lists) {
        l.list->clear();
        // The lists hold copies of the entries, so a change to allAdvertisers has no effect on
        // picking until they are rebuilt.
        for (const auto& a : allAdvertisers)
            if (Key(a, l.type, l.mediation) != 0) l.list->push_back(a);
        auto type = l.type;
        auto mediation = l.mediation;
        // Order mode sorts upward and weight mode downward. Orders A=2, B=1, C=0 give B, A with C
        // left out; weights A=30, B=70 give B, A.
        if (mediation == SupportedMediation::OrderMediation)
            std::stable_sort(l.list->begin(), l.list->end(), [type, mediation](const Advertiser& x, const Advertiser& y) {
                return Key(x, type, mediation) < Key(y, type, mediation);
            });
        else
            std::stable_sort(l.list->begin(), l.list->end(), [type, mediation](const Advertiser& x, const Advertiser& y) {
                return Key(x, type, mediation) > Key(y, type, mediation);
            });
    }
}

// Replaces all four mediation modes, but only the settings of networks the order names. Others
// keep what they had, and names without an adapter are ignored.
void Advertisements::ApplyAdOrder(const AdOrder& order) {
    bannerMediation = order.bannerMediation;
    interstitialMediation = order.interstitialMediation;
    rewardedMediation = order.rewardedMediation;
    appOpenMediation = order.appOpenMediation;
    for (const auto& m : order.advertisers)
        for (auto& a : allAdvertisers)
            if (a.advertiser == m.advertiser) a.mediationSettings = m;
    BuildLists();
}

void Advertisements::SetAdOrder(const std::string& json) {
    auto order = ParseAdOrder(json);
    // Unreadable text changes nothing, and an order stored earlier is kept.
    if (!order) return;
    _adOrderJson = json;
    ApplyAdOrder(*order);
}

void Advertisements::LoadFile() {
    const std::string& url = adSettings_.externalFileUrl;
    // Only addresses beginning with "http" or "file" are fetched; anything else is ignored
    // silently.
    if (url.empty() || !(url.rfind("http", 0) == 0 || url.rfind("file", 0) == 0)) return;
    // The answer may arrive after this object is gone, so the callback holds a reference it can
    // test instead of a bare pointer.
    Ref<Advertisements> self(this);
    AdsHost::Get().fetchText(url, [self](std::optional<std::string> text) {
        auto* layer = self.get();
        if (!layer || !text) return;
        if (auto order = ParseAdOrder(*text)) layer->ApplyAdOrder(*order);
    });
}

bool Advertisements::Ready(const Advertiser& a, SupportedAdTypes type) const {
    ICustomAds* n = a.advertiserScript;
    if (!n) return false;
    switch (type) {
        // A banner network already tried in this round is not ready. This is what moves LoadBanner
        // on to the next network after a failure.
        case SupportedAdTypes::Banner: return n->IsBannerAvailable() && !n->BannerAlreadyUsed();
        case SupportedAdTypes::Interstitial: return n->IsInterstitialAvailable();
        case SupportedAdTypes::Rewarded: return n->IsRewardVideoAvailable();
        case SupportedAdTypes::AppOpen: return n->IsAppOpenAvailable();
        default: return false;
    }
}

// Returns the first index whose running sum exceeds r. With weights {70, 30}, r = 69 gives 0 and r
// = 70 gives 1. An r at or above the total gives -1, as does an empty list.
int Advertisements::PickWeighted(const std::vector<int>& readyWeights, int r) {
    int sum = 0;
    for (size_t i = 0; i < readyWeights.size(); ++i) {
        sum += readyWeights[i];
        if (sum > r) return static_cast<int>(i);
    }
    return -1;
}

// Chooses a ready network for the type, or null when there is none. The pointer refers into a list
// that BuildLists clears, so use it at once and don't keep it across an order change.
const Advertiser* Advertisements::Pick(SupportedAdTypes type) const {
    const std::vector<Advertiser>* list = nullptr;
    SupportedMediation mediation = SupportedMediation::OrderMediation;
    switch (type) {
        case SupportedAdTypes::Banner: list = &bannerAdvertisers, mediation = bannerMediation; break;
        case SupportedAdTypes::Interstitial: list = &interstitialAdvertisers, mediation = interstitialMediation; break;
        case SupportedAdTypes::Rewarded: list = &rewardedAdvertisers, mediation = rewardedMediation; break;
        case SupportedAdTypes::AppOpen: list = &appOpenAdvertisers, mediation = appOpenMediation; break;
        default: return nullptr;
    }
    if (mediation == SupportedMediation::OrderMediation) {
        for (const auto& a : *list)
            if (Ready(a, type)) return &a;
        return nullptr;
    }
    // Only ready networks take part in the draw, so an absent one's share goes to the rest. With
    // weights 50, 30 and 20 and the first not ready, the total is 50: draws 0 to 29 take the
    // second and 30 to 49 the third.
    std::vector<const Advertiser*> ready;
    std::vector<int> weights;
    int total = 0;
    for (const auto& a : *list)
        if (Ready(a, type)) {
            ready.push_back(&a);
            weights.push_back(a.mediationSettings.ForType(type).weightAndroid);
            total += weights.back();
        }
    if (ready.empty()) return nullptr;
    int i = PickWeighted(weights, Random::Range(0, total));
    return i < 0 ? nullptr : ready[i];
}

// Searches all adapters, not the list for one type, so a network whose key is 0 for a type can
// still be requested by name.
ICustomAds* Advertisements::FindAdapter(SupportedAdvertisers advertiser) const {
    for (const auto& a : allAdvertisers)
        if (a.advertiser == advertiser) return a.advertiserScript;
    return nullptr;
}

// ---- availability and spacing -------------------------------------------------

bool Advertisements::IsInterstitialAvailable() const {
    // Looks at the networks alone. Spacing and debug mode are not considered, so a request can
    // still be declined after this returns true.
    for (const auto& a : interstitialAdvertisers)
        if (Ready(a, SupportedAdTypes::Interstitial)) return true;
    return false;
}
bool Advertisements::IsRewardVideoAvailable() const {
    for (const auto& a : rewardedAdvertisers)
        if (Ready(a, SupportedAdTypes::Rewarded)) return true;
    return false;
}
bool Advertisements::IsAppOpenAvailable() const {
    for (const auto& a : appOpenAdvertisers)
        if (Ready(a, SupportedAdTypes::AppOpen)) return true;
    return false;
}
bool Advertisements::IsBannerAvailable() const {
    for (const auto& a : bannerAdvertisers)
        if (Ready(a, SupportedAdTypes::Banner)) return true;
    return false;
}

bool Advertisements::CanShowInterstitial() const {
    // A stamp of 0 or less means that type has not been shown. Until one has, only the delay from
    // start applies.
    float t = static_cast<float>(Time::time());
    if (timeShowAppOpen <= 0 && timeShowInterstitial <= 0 && timeShowRewarded <= 0)
        return t > intervalInterstitialFromStart;
    // Once any full-screen ad has run, all three gaps count, and a type not yet shown is measured
    // from time 0. With a 60 s gap between interstitials and a rewarded ad at 10 s, a first
    // interstitial at 50 s is refused because 50 - 0 is below 60.
    return t > intervalInterstitialFromStart && t - timeShowAppOpen >= intervalBetweenInterstitialAppOpen &&
           t - timeShowInterstitial >= intervalBetweenInterstitial &&
           t - timeShowRewarded >= intervalBetweenInterstitialRewarded;
}

bool Advertisements::CanShowOpenAd() const {
    // The same scheme as for interstitials, with the app-open gaps. ShowAppOpenAd does not consult
    // it, so the spacing holds only for callers that ask here first.
    float t = static_cast<float>(Time::time());
    if (timeShowAppOpen <= 0 && timeShowInterstitial <= 0 && timeShowRewarded <= 0)
        return t > intervalAppOpenFromStart;
    return t > intervalAppOpenFromStart && t - timeShowAppOpen >= intervalBetweenAppOpen &&
           t - timeShowInterstitial >= intervalBetweenAppOpenInterstitial &&
           t - timeShowRewarded >= intervalBetweenAppOpenRewarded;
}

// ---- full-screen requests -----------------------------------------------------

bool Advertisements::ShowInterstitial(ClosedMethod closed) {
    const Advertiser* a = (!debugMode && CanShowInterstitial()) ? Pick(SupportedAdTypes::Interstitial) : nullptr;
    if (!a) {
        Debug("==> Interstitial declined");
        // Run on refusal as well, so a flow waiting for the ad to close carries on. The return
        // value tells the two cases apart.
        if (closed) closed();
        return false;
    }
    // Stamped when the request is accepted, not when the ad appears, so the gap already holds
    // during the loading delay. A later display failure does not take it back.
    timeShowInterstitial = static_cast<float>(Time::time());
    DelayedShow(SupportedAdTypes::Interstitial, a->advertiserScript, std::move(closed), {});
    return true;
}

bool Advertisements::ShowInterstitial(ClosedMethodNamed closed) {
    // Pick once so the name handed back is the network that shows.
    const Advertiser* a = (!debugMode && CanShowInterstitial()) ? Pick(SupportedAdTypes::Interstitial) : nullptr;
    // Empty on refusal, so the callback can tell that no network was used. A second weighted pick
    // could draw another network.
    std::string name = a ? Name(a->advertiser) : std::string();
    // An absent callback stays absent instead of becoming a wrapper that would call an empty
    // function.
    ClosedMethod plain = closed ? ClosedMethod([closed, name] { closed(name); }) : ClosedMethod();
    if (!a) {
        if (plain) plain();
        return false;
    }
    timeShowInterstitial = static_cast<float>(Time::time());
    DelayedShow(SupportedAdTypes::Interstitial, a->advertiserScript, std::move(plain), {});
    return true;
}

// Prefers the named network and otherwise falls back to the usual pick, which repeats the debug
// and spacing checks. The callback is moved on just one of the two paths.
bool Advertisements::ShowInterstitial(SupportedAdvertisers advertiser, ClosedMethod closed) {
    ICustomAds* n = FindAdapter(advertiser);
    if (!debugMode && CanShowInterstitial() && n && n->IsInterstitialAvailable()) {
        timeShowInterstitial = static_cast<float>(Time::time());
        DelayedShow(SupportedAdTypes::Interstitial, n, std::move(closed), {});
        return true;
    }
    return ShowInterstitial(std::move(closed));
}

bool Advertisements::ShowRewardedVideo(CompleteMethod completeMethod) {
    // With debug mode on, or no rewarded network configured, the reward is granted at once though
    // nothing is shown. Callers must therefore take the reward from the callback, not from the
    // return value.
    if (debugMode || rewardedAdvertisers.empty()) {
        if (completeMethod) completeMethod(true);
        return false;
    }
    const Advertiser* a = Pick(SupportedAdTypes::Rewarded);
    // Networks exist but none is ready: the result is false and the callback does not run, so the
    // caller has to handle this case itself.
    if (!a) return false;
    timeShowRewarded = static_cast<float>(Time::time());
    DelayedShow(SupportedAdTypes::Rewarded, a->advertiserScript, {}, std::move(completeMethod));
    return true;
}

bool Advertisements::ShowRewardedVideo(CompleteMethodNamed completeMethod) {
    if (debugMode || rewardedAdvertisers.empty()) {
        if (completeMethod) completeMethod(true, std::string());
        return false;
    }
    const Advertiser* a = Pick(SupportedAdTypes::Rewarded);
    if (!a) return false;
    // Copied before the hand-over, because the callback runs after the picked entry may have been
    // replaced.
    std::string name = Name(a->advertiser);
    timeShowRewarded = static_cast<float>(Time::time());
    DelayedShow(SupportedAdTypes::Rewarded, a->advertiserScript, {},
                completeMethod ? CompleteMethod([completeMethod, name](bool ok) { completeMethod(ok, name); })
                               : CompleteMethod());
    return true;
}

bool Advertisements::ShowRewardedVideo(SupportedAdvertisers advertiser, CompleteMethod completeMethod) {
    ICustomAds* n = FindAdapter(advertiser);
    // Rewarded ads have no spacing check of their own, but their stamp still holds back
    // interstitials.
    if (!debugMode && n && n->IsRewardVideoAvailable()) {
        timeShowRewarded = static_cast<float>(Time::time());
        DelayedShow(SupportedAdTypes::Rewarded, n, {}, std::move(completeMethod));
        return true;
    }
    return ShowRewardedVideo(std::move(completeMethod));
}

bool Advertisements::ShowAppOpenAd() {
    if (debugMode) return false;
    const Advertiser* a = Pick(SupportedAdTypes::AppOpen);
    if (!a) return false;
    timeShowAppOpen = static_cast<float>(Time::time());
    DelayedShow(SupportedAdTypes::AppOpen, a->advertiserScript, {}, {});
    return true;
}

// Each ad type has one slot. A new request stops a pending one of the same type, whose callbacks
// are not run here; requests of different types can wait side by side.
void Advertisements::DelayedShow(SupportedAdTypes type, ICustomAds* network, ClosedMethod closed,
                                 CompleteMethod complete) {
    int slot = static_cast<int>(type);
    if (delayedShow_[slot].IsRunning()) StopCoroutine(delayedShow_[slot]);
    delayedShow_[slot] = StartCoroutine(DelayedShowRoutine(type, network, std::move(closed), std::move(complete)));
}

// Parameters are taken by value because the coroutine outlives the call that started it. The
// network is held as a reference that can be tested after the wait.
Routine Advertisements::DelayedShowRoutine(SupportedAdTypes type, Ref<ICustomAds> network, ClosedMethod closed,
                                           CompleteMethod complete) {
    if (enableLoadingShow) {
        // The popup gets its own time limit, so it does not depend solely on a report from the
        // network to be hidden.
        if (TarnCanvas* c = TarnCommon::canvas(); c && c->PopupLoading) c->PopupLoading->Show(true, kLoadingPopupLimit);
        co_await WaitRealtime{timeLoadingShow};
    }
    ICustomAds* n = network.get();
    // The adapter went away during the wait: the request ends without running either callback.
    if (!n) co_return;
    switch (type) {
        case SupportedAdTypes::Interstitial: n->ShowInterstitial(std::move(closed)); break;
        case SupportedAdTypes::Rewarded: n->ShowRewardVideo(std::move(complete)); break;
        case SupportedAdTypes::AppOpen: n->ShowAppOpenAd(); break;
        default: break;
    }
}

// A request can be in two places: still waiting in this layer's delay, or already with an adapter.
// Both are checked, and neither completion callback is run here.
void Advertisements::CancelShow(SupportedAdTypes type) {
    const int slot = static_cast<int>(type);
    if (delayedShow_[slot].IsRunning()) {
        StopCoroutine(delayedShow_[slot]);
        HideLoadingPopup();
        log::Info(std::string("==> ") + AdTypeName(type) + " show cancelled before the network had it");
    }
    for (auto& a : allAdvertisers)
        if (a.advertiserScript && a.advertiserScript->CancelShow(type))
            log::Info(std::string("==> ") + AdTypeName(type) + " show cancelled at " + Name(a.advertiser));
}

void Advertisements::HideLoadingPopup() {
    // Does nothing without a canvas or popup, so reports may call it whether or not loading was
    // shown.
    if (TarnCanvas* c = TarnCommon::canvas(); c && c->PopupLoading) c->PopupLoading->Hide();
}

// ---- banners ------------------------------------------------------------------

void Advertisements::ShowBanner(BannerPosition position, BannerType type) {
    if (debugMode) return;
    // Starts a new round: without the reset, networks tried earlier would still count as used and
    // be passed over.
    for (auto& a : bannerAdvertisers) a.advertiserScript->ResetBannerUsage();
    // Lowered before loading, because a failed attempt moves on to the next network only while
    // this is false.
    hideBanners = false;
    bannerPosition = position;
    bannerType = type;
    LoadBanner();
}

void Advertisements::ShowBanner(SupportedAdvertisers advertiser, BannerPosition position, BannerType type) {
    if (debugMode) return;
    ICustomAds* n = FindAdapter(advertiser);
    // Unlike the general form, this tries only the named network; a failure is recorded and no
    // other is asked.
    if (!n || !n->IsBannerAvailable()) return;
    hideBanners = false;
    bannerPosition = position;
    bannerType = type;
    currentBannerAdvertiser = n;
    Ref<Advertisements> self(this);
    n->ShowBanner(position, type, [self](bool ok, BannerPosition, BannerType) {
        if (auto* layer = self.get()) layer->isBannerOnScreen = ok;
    });
}

void Advertisements::LoadBanner() {
    const Advertiser* a = Pick(SupportedAdTypes::Banner);
    // No candidate is left, which ends the chain of retries.
    if (!a) {
        isBannerOnScreen = false;
        return;
    }
    // Remembered so that ReshowBanner can bring back the same network after a full-screen ad.
    currentBannerAdvertiser = a->advertiserScript;
    Ref<Advertisements> self(this);
    a->advertiserScript->ShowBanner(bannerPosition, bannerType, [self](bool ok, BannerPosition, BannerType) {
        if (auto* layer = self.get()) layer->BannerDisplayResult(ok);
    });
}

// A failure asks for the next network. With A and B ready, A failing leads to B, and B failing
// leaves Pick empty and the banner off. The chain ends only if adapters count as used once tried.
void Advertisements::BannerDisplayResult(bool success) {
    if (success) {
        isBannerOnScreen = true;
        return;
    }
    if (!hideBanners) LoadBanner();
}

void Advertisements::HideBanner() {
    // Raised first so that a failure report arriving late does not load another banner.
    hideBanners = true;
    for (auto& a : allAdvertisers) a.advertiserScript->HideBanner();
    isBannerOnScreen = false;
}

// Full-screen ads cover the banner; it comes back when they close.
void Advertisements::HideAllBanners() {
    // Hides without raising hideBanners and keeps the current network, which marks this as a
    // temporary removal, unlike HideBanner.
    for (auto& a : allAdvertisers) a.advertiserScript->HideBanner();
    isBannerOnScreen = false;
}

void Advertisements::ReshowBanner() {
    // Nothing to restore if no banner network has been chosen yet.
    if (!currentBannerAdvertiser) return;
    StartCoroutine(DelayedReshow(currentBannerAdvertiser));
}

Routine Advertisements::DelayedReshow(ICustomAds* network) {
    // Taken before the wait, since the adapter may be destroyed during the half second.
    Ref<ICustomAds> n(network);
    co_await WaitRealtime{0.5f};
    if (!n) co_return;
    Ref<Advertisements> self(this);
    // Position and type are read after the wait, so a change made meanwhile is used. A failure
    // here only gets logged and does not move on to another network.
    n->ShowBanner(bannerPosition, bannerType, [self](bool ok, BannerPosition, BannerType) {
        log::Info(std::string("Delay Show Banner ") + (ok ? "True" : "False"));
        if (auto* layer = self.get(); layer && ok) layer->isBannerOnScreen = true;
    });
}

// ---- consent --------------------------------------------------------------------

UserConsent Advertisements::GetConsent(const std::string& key) const {
    // The setters store 1 for accepted and 2 for refused. Anything else, such as an absent key or
    // a 3, reads as Unset.
    int v = PreferenceStore::Get().GetInt(key, 0);
    return (v == 1 || v == 2) ? static_cast<UserConsent>(v) : UserConsent::Unset;
}

bool Advertisements::ConsentWasSet(const std::string& key) const { return PreferenceStore::Get().HasKey(key); }

void Advertisements::SetUserConsent(bool accept) {
    // Stored and saved even before start-up. Adapters created later receive the value through
    // InitializeAds, while running ones are told straight away.
    PreferenceStore::Get().SetInt("UserConsent", accept ? 1 : 2);
    PreferenceStore::Get().Save();
    if (initialized_)
        for (auto& a : allAdvertisers) a.advertiserScript->UpdateConsent(GetUserConsent(), GetCCPAConsent());
}

void Advertisements::SetCCPAConsent(bool accept) {
    PreferenceStore::Get().SetInt("CcpaConsent", accept ? 1 : 2);
    PreferenceStore::Get().Save();
    if (initialized_)
        for (auto& a : allAdvertisers) a.advertiserScript->UpdateConsent(GetUserConsent(), GetCCPAConsent());
}

void Advertisements::OnApplicationFocus(bool focus) {
    // Only this adapter type takes focus changes. The cast picks it out and skips any other class,
    // including one supplied by a factory.
    for (auto& a : allAdvertisers)
        if (auto* max = dynamic_cast<CustomAppLovin*>(a.advertiserScript)) max->OnApplicationFocus(focus);
}

void Advertisements::OnApplicationPause(bool paused) {
    for (auto& a : allAdvertisers)
        if (auto* is = dynamic_cast<CustomIronSource*>(a.advertiserScript)) is->OnApplicationPause(paused);
}

// ---- adapter reports --------------------------------------------------------------

void Advertisements::HandleBannerLoaded(SupportedAdvertisers a) { OnBannerLoaded.Invoke(Name(a)); }
// Load reports only pass on the network's name and the error data; neither the banner state nor
// the popup changes.
void Advertisements::HandleBannerLoadFailed(SupportedAdvertisers a, const AdLoadFailedData& d) {
    OnBannerLoadFailed.Invoke(Name(a), d);
}
void Advertisements::HandleBannerShow(SupportedAdvertisers a) { OnBannerShow.Invoke(Name(a)); }
void Advertisements::HandleInterstitialLoaded(SupportedAdvertisers a) { OnInterstitialLoaded.Invoke(Name(a)); }
void Advertisements::HandleInterstitialLoadFailed(SupportedAdvertisers a, const AdLoadFailedData& d) {
    OnInterstitialLoadFailed.Invoke(Name(a), d);
}
void Advertisements::HandleInterstitialDisplayed(SupportedAdvertisers a) {
    // Banners go first, so listeners already see the banner state as off. The popup stays until
    // they have run.
    HideAllBanners();
    OnInterstitialShow.Invoke(Name(a));
    HideLoadingPopup();
}
void Advertisements::HandleInterstitialDisplayFailed(SupportedAdvertisers a) {
    // The banner may have been hidden, so it is restored on failure too. Here the popup goes
    // before listeners run, the reverse of the displayed case.
    ReshowBanner();
    HideLoadingPopup();
    OnInterstitialShowFailed.Invoke(Name(a));
}
void Advertisements::HandleInterstitialClosed(SupportedAdvertisers a) {
    // Only the banner and the event are handled here; the caller's own callback went to the
    // adapter with the show request.
    ReshowBanner();
    OnInterstitialClosed.Invoke(Name(a));
}
void Advertisements::HandleRewardedLoaded(SupportedAdvertisers a) { OnRewardedLoaded.Invoke(Name(a)); }
void Advertisements::HandleRewardedLoadFailed(SupportedAdvertisers a, const AdLoadFailedData& d) {
    OnRewardedLoadFailed.Invoke(Name(a), d);
}
void Advertisements::HandleRewardedDisplayed(SupportedAdvertisers a) {
    HideAllBanners();
    OnRewardedShow.Invoke(Name(a));
    HideLoadingPopup();
}
void Advertisements::HandleRewardedDisplayFailed(SupportedAdvertisers a) {
    ReshowBanner();
    HideLoadingPopup();
    OnRewardedShowFailed.Invoke(Name(a));
}
void Advertisements::HandleRewardedClosed(SupportedAdvertisers a) {
    ReshowBanner();
    OnRewardedClosed.Invoke(Name(a));
}
// Earning is reported apart from closing, so a listener must not take a closed rewarded ad as
// proof of a reward.
void Advertisements::HandleUserEarnRewarded(SupportedAdvertisers a) { OnUserEarnRewarded.Invoke(Name(a)); }
void Advertisements::HandleAppOpenDisplayed(SupportedAdvertisers a) {
    HideAllBanners();
    OnAppOpenShow.Invoke(Name(a));
    HideLoadingPopup();
}
void Advertisements::HandleAppOpenDisplayFailed(SupportedAdvertisers a) {
    ReshowBanner();
    HideLoadingPopup();
    OnAppOpenShowFailed.Invoke(Name(a));
}
void Advertisements::HandleAppOpenClosed(SupportedAdvertisers a) {
    // The banner returns after the half-second delay, so listeners of this event run while it is
    // still hidden.
    ReshowBanner();
    OnAppOpenClosed.Invoke(Name(a));
}
void Advertisements::HandlePaidEvent(SupportedAdvertisers a, SupportedAdTypes type, const AdPaidData& data) {
    // Revenue is passed on with the network and ad type as text, leaving the amounts untouched.
    OnPaid.Invoke(Name(a), AdTypeName(type), data);
}

}  // namespace tb
