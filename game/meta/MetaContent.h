#pragma once
// The meta screens' component types and button operations for content:
// UIController, SoundController, MainCamera, NoticePopup, and AudioSource
// with clips by name from sounds/<name>.wav.
#include <filesystem>
#include <memory>
#include <string_view>

namespace tb {

class AudioClip;

// Registers the types and operations once (and the UI toolkit's types).
void RegisterMetaContent();

// A sound clip by key text, loaded once: sounds/<name>.wav in the content
// folder, then in the build's generated content. Null (logged) when missing.
std::shared_ptr<AudioClip> LoadSoundClip(std::string_view name);
// Forgets loaded clips (tests).
void ClearSoundClips();

}  // namespace tb
