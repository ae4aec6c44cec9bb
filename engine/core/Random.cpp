#include "engine/core/Random.h"

#include <random>

namespace tb {
namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(20261222u);
    return e;
}
}  // namespace

void Random::Seed(std::uint64_t seed) { engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(engine()));
}

void Random::Ranges(int minInclusive, int maxExclusive, int* out, std::size_t count) {
    if (maxExclusive <= minInclusive) {
        for (std::size_t i = 0; i < count; ++i) out[i] = minInclusive;
        return;
    }
    // The integer distribution keeps no state between draws, so one object
    // serves the whole run exactly as a fresh one per draw does.
    std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
    auto& e = engine();
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<int>(d(e));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<double> d(minInclusive, maxInclusive);
    return static_cast<float>(d(engine()));
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace tb
