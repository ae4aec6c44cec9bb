#pragma once
// The board's power numbers as world labels of the screen layout
// (engine/ui/ScreenLayout.h): each shown bubble's rect on screen, the
// dragged hero's marked as held.
namespace tb {

void RegisterBoardLayoutLabels();

}  // namespace tb
