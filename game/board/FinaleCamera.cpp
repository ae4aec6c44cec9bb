#include "game/board/FinaleCamera.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/render/SceneRender.h"
#include "game/board/Characters.h"

namespace tb {

namespace {
// The level's top bar and the banner at the 540 x 960 portrait reference.
constexpr float kTopBarShare = 0.235f, kBannerShare = 0.095f, kReferenceAspect = 540.0f / 960.0f;
// A badge's bubble above its anchor, in world units.
constexpr float kBadgeTop = 0.45f;
}  // namespace

ScreenInsets FinaleInsets(glm::ivec2 pixels) {
    if (pixels.x <= 0 || pixels.y <= 0) return {kTopBarShare, kBannerShare};
    const float aspect = float(pixels.x) / float(pixels.y);
    // A wider screen letterboxes to the portrait shape: the reference shares hold.
    const float k = std::min(1.0f, aspect / kReferenceAspect);
    return {kTopBarShare * k, kBannerShare * k};
}

FinaleView FrameBox(WorldBox box, float pad, const FinaleView& from, float aspect, ScreenInsets insets,
                    float maxZoomOut) {
    if (box.empty() || from.size <= 0.0f || aspect <= 0.0f) return from;
    box.min -= glm::vec2(pad);
    box.max += glm::vec2(pad);
    const float bottom = from.center.y - from.size;
    const float band = std::max(0.2f, 1.0f - insets.top - insets.bottom);
    // Tall enough for the box's top under the bar, wide enough for its width.
    float size = from.size;
    size = std::max(size, (box.max.y - bottom) / (2.0f * (1.0f - insets.top)));
    size = std::max(size, (box.max.x - box.min.x) / (2.0f * aspect));
    // The box's foot above the banner: a box reaching below it needs more room.
    size = std::max(size, (box.max.y - box.min.y) / (2.0f * band));
    size = std::min(size, from.size * maxZoomOut);
    return {{(box.min.x + box.max.x) * 0.5f, bottom + size}, size};
}

WorldBox FinaleBox(glm::vec2 feet, float scale, float badgeHeight, float halfWidth, const EnemyCharacterScript& boss) {
    WorldBox box;
    box.Add(feet + glm::vec2(-halfWidth, 0.0f) * scale);
    box.Add(feet + glm::vec2(halfWidth, badgeHeight + kBadgeTop) * scale);
    const glm::vec3 b = boss.transform().position();
    box.Add({b.x, b.y});
    if (Transform* border = boss.borderPos.get())
        for (Transform* edge : border->children()) box.Add({edge->position().x, edge->position().y});
    if (boss.numberValueScript && boss.numberValueScript->numberPos) {
        const glm::vec3 label = boss.numberValueScript->numberPos->position();
        box.Add({label.x, label.y + kBadgeTop});
    }
    return box;
}

FinaleView CurrentView(const CameraComponent& camera) {
    const glm::vec3 at = camera.transform().position();
    return {{at.x, at.y}, camera.orthographicSize};
}

void MoveFinaleCamera(CameraComponent& camera, Transform& rig, const FinaleView& to, float seconds) {
    // The camera hangs on the rig: the rig moves by what the view's centre moves.
    const glm::vec3 cameraAt = camera.transform().position();
    const glm::vec3 rigFrom = rig.position();
    const glm::vec3 rigTo = rigFrom + glm::vec3(to.center.x - cameraAt.x, to.center.y - cameraAt.y, 0.0f);
    const float sizeFrom = camera.orthographicSize;
    Ref<CameraComponent> cam = &camera;
    Ref<Transform> r = &rig;
    Tweens::Value(&camera, 0.0f, 1.0f, seconds, [cam, r, rigFrom, rigTo, sizeFrom, to](float k) {
        if (cam) cam->orthographicSize = sizeFrom + (to.size - sizeFrom) * k;
        if (r) r->SetPosition(rigFrom + (rigTo - rigFrom) * k);
    }).SetEase(Ease::easeInOutSine);
}

}  // namespace tb
