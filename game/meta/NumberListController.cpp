#include "game/meta/NumberListController.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace tb {

void NumberListController::Awake() {
    if (instance) {
        Destroy(gameObject());
        return;
    }
    instance = Ref<NumberListController>(this);
}

void NumberListController::Start() {
    if (instance.get() != this) return;
    if (SceneManager::activeSceneName() == "Gameplay")
        setRandomNumber();
    else
        StartCoroutine(setLater(1.0f));
}

void NumberListController::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

Routine NumberListController::setLater(float seconds) {
    co_await WaitSeconds{seconds};
    setRandomNumber();
}

void NumberListController::setRandomNumber() {
    randomNumber.resize(kCount);
    std::iota(randomNumber.begin(), randomNumber.end(), 0);
    // j runs over the whole list, not 0..index; positions 0 and 1 move only
    // when drawn as j.
    // The draws come in blocks; their order in the random stream is that of
    // one draw per index, from the top down.
    constexpr int kBlock = 1024;
    int draws[kBlock];
    for (int index = kCount - 1; index >= 2;) {
        const int n = std::min(kBlock, index - 1);
        Random::Ranges(0, kCount, draws, std::size_t(n));
        for (int k = 0; k < n; ++k, --index)
            std::swap(randomNumber[std::size_t(index)], randomNumber[std::size_t(draws[k])]);
    }
}

int NumberListController::getRandomNumber(const std::vector<int>& probabilityArray) {
    // A draw before the list is ready would read nothing.
    if (randomNumber.size() != std::size_t(kCount)) setRandomNumber();
    const int x = randomNumber[std::size_t(Random::Range(0, kCount))];
    return SlotOf(probabilityArray, x);
}

int NumberListController::SlotOf(const std::vector<int>& weights, int x) {
    long long total = 0;
    for (int w : weights) total += w > 0 ? w : 0;
    if (total <= 0) return 0;
    const long long v = x % total;
    long long sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i] > 0 ? weights[i] : 0;
        if (sum > v) return int(i);
    }
    return 0;
}

}  // namespace tb
