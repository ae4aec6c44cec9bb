#pragma once
// The overlay tutorial's step tracker. The store key "Tutorial" holds one
// flag per step ("1" done, anything else not done, joined by ","); the
// first child of the component's object holds the overlays, child k for
// step k. While the tutorial runs, the overlay of the first step not done
// is shown, checked again every 0.2 s; completing step i completes every
// step before it. The tracker is finished once steps 0 to 22 are done or
// "IsDoneTutorial" exists (the first level's hints set it).
//
// A text that is too short reads its missing steps as not done, a longer
// one keeps its extra flags, and none is ever written back shorter than it
// was or with a done flag lost.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"

namespace tb {

class Transform;

class Tutorial : public Behaviour, public DescribedInReport {
public:
    static inline Ref<Tutorial> instance;
    Ref<Transform> tutorialPanel;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Index of the first step not done; the flag count + 1 when every flag
    // is done (a text shorter than the last step gives its first missing step).
    static int checkTutorial(const std::string& ignored);
    // 1 when steps 0 to 22 are all done; otherwise the key goes back to its
    // first-launch value and 0.
    static int checkTutorial(int ignored);
    // Shows the current step's overlay and returns 0, or 1 when the tutorial
    // is finished. While a step is current and "IsDoneTutorial" is missing,
    // another check follows 0.2 s later.
    int checkTutorial();
    // Marks steps 0 to i done and hides overlay i; step 22 also stores "IsDoneTutorial".
    void setTutorial(int i);
    // setTutorial(i) when step i is the current step (the session's call).
    void setTutorialIsCheckFirstTime(int i);

    // The flags as stored, split (tests, report).
    static std::vector<std::string> Flags();
    void DescribeForReport(ReportFields& out) const override;

private:
    Routine DelayedCheck();
    Transform* Overlay(int k) const;
    bool checkScheduled_ = false;
};

}  // namespace tb
