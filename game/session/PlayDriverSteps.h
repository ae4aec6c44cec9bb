#pragma once
// Driver steps for scripts that play the game as a player would:
//   {"waitForControl": seconds}  runs frames until the hero can be dragged
//                                again or the level has ended (win or lose
//                                panel); fails after that many seconds
//   {"online": true|false}       the device's network reachability
namespace tb {

void RegisterPlayDriverSteps();

}  // namespace tb
