#pragma once
// Putting the ads stack into a running game.
namespace tb {

class GameObject;

// The persistent object that carries the ads policy and the service facade
// ("AdsServices"); the facade brings the mediation layer up 1 s after it
// starts. Returns the existing one when called twice.
GameObject* CreateAdsServices();

// Driver steps {"adAction": "close" | "watch"} for the ad on screen and
// {"adNetwork": {setting: value}} for the stand-in networks' behaviour, and
// the report member "ads" (ad screen, banner, counters of the policy).
void RegisterAdsDriverSteps();

}  // namespace tb
