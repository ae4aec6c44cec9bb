#pragma once
// The sound definitions file: effects, music loops and shared instruments.
#include <string>
#include <vector>

#include "tools/sfx/Synth.h"

namespace tb::sfx {

struct Book {
    int sampleRate = 22050;
    std::vector<Effect> effects;
    std::vector<Song> songs;
};

// Throws std::runtime_error naming the place of the first mistake
// ("effects.Hit.layers[1]: unknown field 'frq'").
Book ParseBook(const std::string& jsonText);

}  // namespace tb::sfx
