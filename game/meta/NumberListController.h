#pragma once
// The weighted draw of the lucky spin: a pre-shuffled list of the numbers
// 0..49999; a draw takes one at a random position and maps it onto the
// weights by their running sums.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace tb {

class NumberListController : public Behaviour {
public:
    static inline Ref<NumberListController> instance;
    static constexpr int kCount = 50000;

    std::vector<int> randomNumber;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Fills and shuffles randomNumber.
    void setRandomNumber();
    // A slot index drawn by weight (0 when the weights add up to nothing).
    int getRandomNumber(const std::vector<int>& probabilityArray);
    // The slot a number x falls in: the first running sum above x mod total.
    static int SlotOf(const std::vector<int>& weights, int x);

private:
    Routine setLater(float seconds);
};

}  // namespace tb
