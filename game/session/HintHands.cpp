/*
 * Turns the sprites of the hint children off while the board reports a hold and on again
 * otherwise, and reports how many are drawn.
 */
#include "game/session/HintHands.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SceneRender.h"
#include "game/board/JoystickNumberController.h"

namespace tb {

void HintHands::LateUpdate() {
    const auto* joy = JoystickNumberController::instance.get();
    // Without a board this is false, so the hands stay drawn.
    const bool holding = joy && joy->isHold;
    Transform& hints = transform();
    for (int i = 0; i < hints.childCount(); ++i)
        hints.GetChild(i)->gameObject()->ForEachComponent<SpriteRenderer>(
            [holding](SpriteRenderer* sprite) { sprite->enabled = !holding; });
}

void HintHands::DescribeForReport(ReportFields& out) const {
    const Transform& hints = gameObject()->transform();
    int drawn = 0;
    for (int i = 0; i < hints.childCount(); ++i) {
        GameObject* hint = hints.GetChild(i)->gameObject();
        // A hint that is switched off can still have enabled sprites, so it must be skipped before
        // they are counted.
        if (!hint->activeInHierarchy()) continue;
        for (auto* sprite : hint->GetComponents<SpriteRenderer>()) drawn += sprite->enabled ? 1 : 0;
    }
    out.Int("drawn", drawn);
}

}  // namespace tb
