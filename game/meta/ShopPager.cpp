#include "game/meta/ShopPager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/ui/Ui.h"

namespace tb {

namespace {
RectTransform* contentRect(Transform& viewport) {
    return viewport.childCount() > 0 ? viewport.GetChild(0)->gameObject()->GetComponent<RectTransform>() : nullptr;
}
}  // namespace

int ShopPager::pageCount() const {
    const Transform& t = transform();
    return t.childCount() > 0 ? t.GetChild(0)->childCount() : 0;
}

void ShopPager::goTo(int page, bool glide) {
    page_ = std::clamp(page, 0, std::max(pageCount() - 1, 0));
    if (!glide) {
        x_ = -page_ * pageWidth;
        if (RectTransform* c = contentRect(transform())) c->anchoredPosition.x = x_;
    }
    showDots();
}

void ShopPager::OnEnable() {
    dragging_ = false;
    goTo(page_, false);
}

void ShopPager::Update() {
    auto* rt = gameObject()->GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    if (canvas) {
        const glm::vec2 at = canvas->ScreenToCanvas(Input::pointerPosition());
        if (Input::GetPointerDown() && rt->ContainsCanvasPoint(at)) {
            dragging_ = true;
            dragStartX_ = at.x;
        }
        if (dragging_ && Input::GetPointerUp()) {
            dragging_ = false;
            const float dx = at.x - dragStartX_;
            // Swiping left brings the next page in.
            if (dx <= -swipeDistance) next();
            if (dx >= swipeDistance) prev();
        }
    }
    const float target = -page_ * pageWidth;
    if (x_ != target) {
        const float k = std::min(1.0f, Time::unscaledDeltaTime() * 14.0f);
        x_ += (target - x_) * k;
        if (std::abs(target - x_) < 0.5f) x_ = target;
        if (RectTransform* c = contentRect(transform())) c->anchoredPosition.x = x_;
    }
}

void ShopPager::showDots() {
    Transform* d = dots.get();
    if (!d) return;
    for (int i = 0; i < d->childCount(); ++i) {
        Transform* dot = d->GetChild(i);
        if (dot->childCount() > 0) dot->GetChild(0)->gameObject()->SetActive(i == page_);
    }
}

}  // namespace tb
