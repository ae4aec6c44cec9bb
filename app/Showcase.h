#pragma once
// The showcase scene's click counter: counts the clicks of the button on its
// object, shows the count in a label and grows a fill bar with it. Tests read
// the count from the driver report ("clicks", "fill"), from the log, and in the
// browser from window.towerBrawl.clicks() (and window.towerBrawl.scene(),
// the scene on screen, for any scene).
//
//   {"type": "ClickCounter", "label": "./Label", "bar": "Canvas/Bar/Fill", "step": 0.25}
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"

namespace tb {

class Image;
class Text;

class ClickCounter : public Behaviour, public DescribedInReport {
public:
    Ref<Text> label;   // shows "Clicks: N"
    Ref<Image> bar;    // its fill grows by step per click, up to full
    float step = 0.25f;

    int clicks() const { return clicks_; }
    void Count();

    void Awake() override;
    void OnDestroy() override;
    void DescribeForReport(ReportFields& out) const override;

    // The counter of the scene that woke last; null when there is none.
    static ClickCounter* current();

private:
    int clicks_ = 0;
    float base_ = 0.0f;  // the bar's fill before any click
    void show();
};

// Registers the showcase's component types once.
void RegisterShowcaseContent();

}  // namespace tb
