#pragma once
// The one random generator of the game: seed it and every run repeats.
#include <cstddef>
#include <cstdint>

namespace tb {

class Random {
public:
    static void Seed(std::uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // count draws of Range(minInclusive, maxExclusive) in a row into out: the
    // same numbers the calls one by one would give, without a call per draw.
    static void Ranges(int minInclusive, int maxExclusive, int* out, std::size_t count);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // [0, 1]
};

}  // namespace tb
