#pragma once
// Headless driver steps and report fields of the board:
//   {"dragHero": [tower, floor]}  press on the hero, drag over that floor, release
//   {"dropHeroAt": [x, y]}        the same, released at a world point
// The report gains a "board" member (the active pair, the hero, every floor),
// and dumped hero and floor nodes show power, weapon, floor address and
// alive / dead.
#include "engine/driver/Describe.h"
#include "engine/core/Behaviour.h"

namespace tb {

// Idempotent.
void RegisterBoardDriverSteps();

// Added by the board to the hero and to every floor object it places, so a
// dump of their nodes shows the board's view of them.
class BoardNodeReport : public Behaviour, public DescribedInReport {
public:
    void DescribeForReport(ReportFields& out) const override;
};

}  // namespace tb
