#pragma once
// Thin adapters that drive the toolkit's centre-snapping scroller over the
// children of a panel: the elements are the panel's children in order, the
// centre mark is yearsCenter, and elements shrink with their distance from
// it by coefficient down to minCoefficient. The list starts on starElement.
// Scene buttons call YearsScrollUp (the next element), YearsScrollDown (the
// one before) and, on the vertical list, SetDate (element yearsSet).
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"
#include "engine/ui/CenterSnapScroller.h"

namespace tb {

class Transform;

class ScrollingListUI : public Behaviour, public DescribedInReport {
public:
    Ref<Transform> yearsScrollingPanel;
    Ref<Transform> yearsCenter;
    float coefficient = 0.0f;
    float minCoefficient = 0.0f;
    int starElement = 0;

    void Awake() override;
    void Update() override;

    void YearsScrollUp();
    void YearsScrollDown();
    // Null before the adapter wakes or without a panel.
    CenterSnapScroller* scroller() const { return scroller_.get(); }
    void DescribeForReport(ReportFields& out) const override;

protected:
    explicit ScrollingListUI(CenterSnapScroller::Axis axis) : axis_(axis) {}

private:
    CenterSnapScroller::Axis axis_;
    std::unique_ptr<CenterSnapScroller> scroller_;
};

class ScrollingHorizontalUI : public ScrollingListUI {
public:
    ScrollingHorizontalUI() : ScrollingListUI(CenterSnapScroller::Axis::Horizontal) {}
};

class ScrollingVerticalUI : public ScrollingListUI {
public:
    int yearsSet = 0;
    ScrollingVerticalUI() : ScrollingListUI(CenterSnapScroller::Axis::Vertical) {}
    void SetDate();
};

// Content types and button operations of the adapters and the screen setup.
void RegisterScreenSetupContent();

}  // namespace tb
