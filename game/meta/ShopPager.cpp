/*
 * Feeds the children of the viewport's first child to a horizontal snapping list and keeps the
 * dots in step with the page it targets. Enabling, the arrows and the frame update all pass
 * through build(), which sets the list up once and does nothing afterwards.
 */
#include "game/meta/ShopPager.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace tb {

void ShopPager::build() {
    // While the viewport has no child, built_ stays false, so the next call tries again.
    if (built_ || transform().childCount() == 0) return;
    Transform* content = transform().GetChild(0);
    std::vector<Transform*> pages;
    for (Transform* p : content->children()) pages.push_back(p);
    list_ = CenterSnapScroller(*content, pages, nullptr, {.axis = CenterSnapScroller::Axis::Horizontal});
    Ref<ShopPager> self(this);
    list_.onSnapped = [self](int page) {
        if (ShopPager* p = self.get()) p->showDots(page);
    };
    list_.Start();
    built_ = true;
    showDots(0);
}

void ShopPager::next() {
    build();
    list_.Next();
    showDots(list_.TargetIndex());
}

void ShopPager::prev() {
    build();
    list_.Previous();
    showDots(list_.TargetIndex());
}

void ShopPager::goTo(int page, bool glide) {
    build();
    list_.GoTo(page, glide);
    showDots(list_.TargetIndex());
}

void ShopPager::OnEnable() { build(); }

void ShopPager::Update() {
    build();
    // Unscaled time keeps pages gliding while game time is slowed or stopped.
    list_.Update(Time::unscaledDeltaTime());
}

void ShopPager::showDots(int page) {
    Transform* d = dots.get();
    if (!d) return;
    for (int i = 0; i < d->childCount(); ++i) {
        Transform* dot = d->GetChild(i);
        if (dot->childCount() > 0) dot->GetChild(0)->gameObject()->SetActive(i == page);
    }
}

}  // namespace tb
