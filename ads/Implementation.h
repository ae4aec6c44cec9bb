#pragma once
// A test screen for the mediation layer (not part of the game's own
// screens): buttons for each full-screen ad that are clickable exactly when
// that ad is available, a coin counter paid by rewarded videos, and a banner.
#include "engine/core/Behaviour.h"

namespace tb {

class Button;
class Text;

class Implementation : public Behaviour {
public:
    Button* interstitialButton = nullptr;
    Button* rewardedButton = nullptr;
    Button* appOpenButton = nullptr;
    Text* coinsText = nullptr;
    int coins = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    void ShowInterstitial();
    void ShowRewardedVideo();
    void ShowAppOpen();
    void ShawBanner();

private:
    void RefreshCoins();
    bool bannerHandlers_ = false;
};

}  // namespace tb
