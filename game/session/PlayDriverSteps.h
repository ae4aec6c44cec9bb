#pragma once
// Driver steps for scripts that play the game as a player does:
//   {"waitUntil": "playable", "timeout": 10}   the board takes a drag
//   {"waitUntil": "ad", "timeout": 10}         a full-screen ad is up
//   {"waitUntil": "Canvas/WinPanel"}           that node is shown (a button:
//                                              and nothing over it takes the tap)
// While waiting, an interstitial or app-open ad that comes up is closed as
// soon as its close button shows ("closeAds": false leaves it). A wait
// longer than its timeout (default 10 s) fails the step and says what held
// the game.
//   {"tapForVideo": "Canvas/.../PlayButton", "tries": 3}
// taps a button that plays a rewarded video and watches it to its end,
// tapping again when no video comes (the network had none ready).
// "dismiss": [button paths] answers popups that may come up on the
// way (tapped once they take a tap); "rewarded": "watch" watches a rewarded
// video that comes up on the way (a reward item on the board), "leave" (the
// default) leaves it to the script. The report member "play" counts the waits, the longest one and
// the ads closed.
namespace tb {

void RegisterPlayDriverSteps();

}  // namespace tb
