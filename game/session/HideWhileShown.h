#pragma once
// A panel with its own coin or gem counter hides the screen's shared one
// while it is shown, so a balance never appears twice (once dimmed behind
// the panel); an end panel hides the tutorial's cards the same way, since
// they teach a drag the board no longer takes. Several panels may hide the
// same object: it comes back when the last of them goes.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class GameObject;

class HideWhileShown : public Behaviour {
public:
    std::vector<Ref<GameObject>> targets;
    // When set, only while this (the panel's own counter) is shown too:
    // a level without its counter keeps the shared one.
    Ref<GameObject> onlyWith;
    ~HideWhileShown() override;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    bool wanted() const;
    void hide();
    void restore();
    bool hiding_ = false;
};

}  // namespace tb
