#pragma once
// The drag hints' pointing hands step aside while the player holds the
// hero: a hand drawn over the board would otherwise cover the very hero
// being dragged. The hints keep their shown state (the drag input reads it
// to gate the tutorial's drops); only their drawing is switched.
#include "engine/core/Behaviour.h"
#include "engine/driver/Describe.h"

namespace tb {

class HintHands : public Behaviour, public DescribedInReport {
public:
    void LateUpdate() override;
    // Report: "drawn", the hands shown and drawn now.
    void DescribeForReport(ReportFields& out) const override;
};

}  // namespace tb
