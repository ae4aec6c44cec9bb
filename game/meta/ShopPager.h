#pragma once
// Pages of one shop tab side by side in a masked viewport: the arrows and a
// sideways swipe move one page, the content glides to it and the dots show
// where the player is. The viewport's first child holds the pages.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class Transform;

class ShopPager : public Behaviour {
public:
    float pageWidth = 900.0f;       // canvas units between page centres
    float swipeDistance = 90.0f;    // canvas units a swipe must travel
    Ref<Transform> dots;            // one child per page, its child 0 the "here" look

    int page() const { return page_; }
    int pageCount() const;
    void next() { goTo(page_ + 1); }
    void prev() { goTo(page_ - 1); }
    void goTo(int page, bool glide = true);

    void OnEnable() override;
    void Update() override;

private:
    void showDots();
    int page_ = 0;
    float x_ = 0.0f;
    bool dragging_ = false;
    float dragStartX_ = 0.0f;
};

}  // namespace tb
