#pragma once
// The seam between the executable's options and the game: bring the game up
// (used by both the window loop and the headless driver) and run the window
// loop.
#include <cstdint>
#include <optional>
#include <string>

namespace tb {

struct GameOptions {
    bool headless = false;
    std::string dataDir;     // user data folder override
    std::string contentDir;  // content folder override
    std::string scene;       // first scene override
    std::string levelPack;   // campaign list played instead of the shipped one
    bool fresh = false;      // a new, empty user data folder
    bool fastBoot = false;   // the loading bar skips its opening count
    std::string screenshot;  // window runs: a PNG of one frame, then exit
    double screenshotAfter = 0.0;
    // A driver script played in the window on the fixed clock.
    std::string script, report;
    std::optional<std::uint64_t> seed;
    std::string clock;  // UTC moment the device clock starts at; empty: the device's own
    int windowWidth = 0, windowHeight = 0;  // 0: the default portrait window
};

// The scene the app opens first.
inline constexpr const char* kFirstScene = "LoadingScene";

// Content folder, storage, content types, services, first scene. False
// (logged) when the game cannot start.
bool BootGame(const GameOptions& options);
// The windowed game loop; returns the process exit code.
int RunWindowed(const GameOptions& options);
// The headless driver run of a script; returns the process exit code. Both
// runs take the game down (objects, routines, audio) before they return.
int RunHeadless(const GameOptions& options);
// Headless runs: the driver's pointer and key steps feed tb::Input, and the
// game's own steps and report members.
void ConnectDriverInput();
// A display to open a window on.
bool HasDisplay();

}  // namespace tb
