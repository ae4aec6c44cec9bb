#pragma once
// The lucky-spin wheel: eight prizes drawn by weight, free once a calendar
// day and again for a rewarded video (which adds a gem). The wheel turns for
// 400 frames on the designer's curve, ticks at slot edges and hands out the
// prize: coins and gems fly to the panel's counters, a skin is unlocked,
// equipped and shown in the prize popup.
//
// Panel contract (child positions from luckySpinPanel):
//   1/0/0/0/1  coin counter (coin pieces land here)
//   1/0/0/1/1  gem counter
//   2/1/0/0    the rotating wheel; its child 1 holds the eight slots
//              (slot child 0 the amount text, child 1 the prize pictures)
//   2/1/1      where the prize pieces start
//   2/2/0      free-spin button; 2/2/1 video-spin button
//
// The prize is saved in one write when the spin starts (with the day of a
// free spin, or the video's gem), so closing the game mid-spin loses
// nothing and gives nothing twice; the wheel then shows it being won.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "analytics/Parameter.h"
#include "app/StaticVar.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace tb {

class GameObject;
class Text;
class Transform;

struct LuckyGift {
    keyDataSave typeGift = keyDataSave::Coin;
    std::string value;
    bool operator==(const LuckyGift&) const = default;
};

// Currency flying from the wheel to a counter, already saved.
struct LuckyFlight {
    bool gems = false;
    int amount = 0;
    int pieces = 0;
    Transform* from = nullptr;
    Transform* to = nullptr;
    glm::vec2 timeRange{1.0f, 1.6f};
    std::string source;
};

// What the wheel needs from the session and the ads policy; the session
// connects them when it starts. An unset call is logged once.
struct LuckySpinCalls {
    static inline std::function<void(keyDataSave, const std::string&, Text*, Transform*)> setGiftItem;
    static inline std::function<void(const LuckyFlight&)> flyCurrency;
    static inline std::function<void(const LuckyGift&)> showRewardGiftPopup;
    static inline std::function<void()> resetCharacterUI;
    static inline std::function<bool()> checkRewardedAd;
    static inline std::function<void(std::function<void()> onRewarded)> showRewardedAd;
    static inline std::function<void(const std::string&, const std::vector<Parameter>&)> logEvent;
    static void Reset();
};

class LuckySpinController : public Behaviour {
public:
    static inline Ref<LuckySpinController> instance;
    static constexpr int kSpinFrames = 400;

    Ref<GameObject> luckySpinPanel;
    Ref<GameObject> notRaycast;
    std::vector<Ref<GameObject>> redDotHintLuckySpin;
    std::vector<int> rateSpin;
    std::vector<int> valueGift;
    std::vector<LuckyGift> giftType;
    AnimationCurve spinCurve;
    bool isSpinning = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void setupGift();
    void loadLuckyPanel();
    void spinFree();
    void spinAds();
    void endSpin(const LuckyGift& gift);
    // Shows the panel (the home menu's SPIN button).
    void openLuckySpin();
    void closeLuckySpin();

    // Whether today's free spin is still there.
    static bool isFreeSpinToday();
    // Target angle of a spin that stops on slot k, r degrees off its centre.
    static float TargetAngle(int k, int r) { return float(k) * 45.0f - 5040.0f + float(r); }
    // Whether the tick sounds at this angle, given the last tick's angle.
    static bool IsTick(float angle, float last);

    // The wheel's parts by the contract above (null when missing).
    Transform* wheel() const;
    Transform* slots() const;
    Transform* startPoint() const;
    Transform* coinCounter() const;
    Transform* gemCounter() const;
    GameObject* freeSpinButton() const;

private:
    Routine delayed(float seconds, void (LuckySpinController::*fn)());
    Routine spinRoutine(int k, LuckyGift gift);
    // Draws the prize, saves it with the extra fields and starts the wheel.
    void startSpin(int extraGems, bool storeDay);
};

// Registers the component and the panel's button operations.
void RegisterLuckySpinContent();

}  // namespace tb
