#pragma once
// Pages of one shop tab side by side in a masked viewport, on the UI
// toolkit's centre-snapping list: drag or fling them, or use the arrows; the
// list comes to rest with a page in the middle and the dots show which.
// The viewport's first child holds the pages.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/CenterSnapScroller.h"

namespace tb {

class Transform;

class ShopPager : public Behaviour {
public:
    Ref<Transform> dots;  // one child per page, its child 0 the "here" look

    int page() const { return list_.TargetIndex(); }
    int pageCount() const { return list_.Count(); }
    void next();
    void prev();
    void goTo(int page, bool glide = true);

    void OnEnable() override;
    void Update() override;

private:
    void build();
    void showDots(int page);
    CenterSnapScroller list_;
    bool built_ = false;
};

}  // namespace tb
