#pragma once
// The challenge panel's side of the content and the driver.
namespace tb {

// "ChallengeController" with its button operations, and the home menu's
// entry to the panel ("MetaScreens" / "openChallenge") (once).
void RegisterChallengeContent();
// Report member "challenge": the panel as the player sees it.
void RegisterChallengeDriverSteps();

}  // namespace tb
