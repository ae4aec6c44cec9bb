#pragma once
// The session's calls (SessionCalls) into the pieces of the game that
// answer them: the offer panels, the hero's power gain, menu figures. The
// game's boot connects them once; tests that play the session do too.
namespace tb {

void ConnectSessionCalls();

}  // namespace tb
