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

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<double> d(minInclusive, maxInclusive);
    return static_cast<float>(d(engine()));
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace tb
