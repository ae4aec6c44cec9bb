#pragma once
// The seam between the executable's options and the game: bring the game up
// (used by both the window loop and the headless driver) and run the window
// loop.
#include <string>

namespace tb {

struct GameOptions {
    bool headless = false;
    std::string dataDir;     // user data folder override
    std::string contentDir;  // content folder override
    std::string scene;       // first scene override
};

// The scene the app opens first.
inline constexpr const char* kFirstScene = "LoadingScene";

// Content folder, storage, scene builder, first scene. False (logged) when
// the game cannot start.
bool BootGame(const GameOptions& options);
// The windowed game loop; returns the process exit code.
int RunWindowed(const GameOptions& options);
// Headless runs: the driver's pointer and key steps feed tb::Input.
void ConnectDriverInput();
// A display to open a window on.
bool HasDisplay();

}  // namespace tb
