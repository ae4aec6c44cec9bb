/*
 * Switches the target objects off while this component is enabled and its gate allows it, and on
 * again afterwards. A list shared by the instances holds those hiding something now, and hiding_
 * tells whether this one is in it. OnEnable, Start and Update may hide; OnDisable and Update may
 * restore.
 */
#include "game/session/HideWhileShown.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace tb {
namespace {

// The panels hiding something right now.
std::vector<const HideWhileShown*>& hiding() {
    static std::vector<const HideWhileShown*> h;
    return h;
}

}  // namespace

bool HideWhileShown::wanted() const {
    const GameObject* gate = onlyWith.get();
    return !gate || gate->activeInHierarchy();
}

void HideWhileShown::hide() {
    if (hiding_ || !wanted()) return;
    bool any = false;
    for (auto& t : targets)
        if (GameObject* g = t.get()) {
            g->SetActive(false);
            any = true;
        }
    // References are filled after the scene loads; Start tries again.
    if (!any) return;
    hiding_ = true;
    hiding().push_back(this);
}

HideWhileShown::~HideWhileShown() { std::erase(hiding(), this); }

void HideWhileShown::OnEnable() { hide(); }

void HideWhileShown::Start() { hide(); }

void HideWhileShown::Update() {
    if (!onlyWith) return;
    if (wanted())
        hide();
    else
        restore();
}

void HideWhileShown::OnDisable() { restore(); }

void HideWhileShown::restore() {
    if (!hiding_) return;
    hiding_ = false;
    // Leaving the list first keeps this panel's own entry from counting below. When panels A and B
    // both hide one counter, A's restore finds B still listed and leaves the counter off; B's
    // restore then turns it on.
    std::erase(hiding(), this);
    for (auto& t : targets) {
        GameObject* g = t.get();
        if (!g) continue;
        const bool stillHidden = std::any_of(hiding().begin(), hiding().end(), [&](const HideWhileShown* other) {
            return std::any_of(other->targets.begin(), other->targets.end(),
                               [&](const Ref<GameObject>& r) { return r.get() == g; });
        });
        if (!stillHidden) g->SetActive(true);
    }
}

}  // namespace tb
