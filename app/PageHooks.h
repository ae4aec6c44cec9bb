#pragma once
// Web builds: the page's hooks into the running game (window.towerBrawl).
// Elsewhere it does nothing.
namespace tb {

void InstallPageHooks();

}  // namespace tb
