#pragma once
// Sounds made from their definitions (content/sounds/sounds.json) by the
// synthesiser, for builds that ship no rendered sound files (the browser's).
#include <memory>
#include <string_view>

#include "engine/audio/Audio.h"

namespace tb {

// A clip rendered when first needed; nothing when no effect or music loop of
// the definitions has that name (or the definitions cannot be read).
std::shared_ptr<AudioClip> SynthesisedSoundClip(std::string_view name);

}  // namespace tb
