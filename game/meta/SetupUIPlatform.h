#pragma once
// Fits the play scene's layout to the screen's shape once the configuration
// is ready, and again whenever the shape changes (a resized window, a phone
// turned, a browser page resized): the win screen's cross-promotion panel
// for screens under or over 2:1, and on tall iOS screens, when the
// configuration asks for it, the lowered layout of the in-level controls
// and the board. The shape is x = h / (w / 9): 16 for 16:9, 18 for 2:1.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"

namespace tb {

class GameObject;
class Transform;

class SetupUIPlatform : public Behaviour, public DescribedInReport {
public:
    static inline Ref<SetupUIPlatform> instance;

    std::vector<Ref<GameObject>> uiListTopPos, uiListDownPos;
    std::vector<Ref<GameObject>> buttonIngameFHD;       // in-level buttons, normal layout
    std::vector<Ref<GameObject>> bottomIngameFHD_Plus;  // in-level buttons, lowered layout
    std::vector<Ref<GameObject>> crossAdsWinPanel;      // 0: under 2:1, 1: 2:1 and taller
    Ref<Transform> mapPos;                              // the board's root
    // How far up the board sits in the lowered layout (the board's authored
    // place is the normal one).
    float loweredBoardRise = 0.75f;
    bool isPlusFHD = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void checkResolution();
    void setupUIConfig();
    void setFHD_Plus();
    // isPlusFHD, an iOS build and the configuration's isDownUI_Ios.
    bool usesLoweredLayout() const;

    static float Aspect(glm::ivec2 screen);  // h / (w / 9)
    void DescribeForReport(ReportFields& out) const override;

private:
    Routine DelayedSetup();
    glm::ivec2 laidOutFor_{0, 0};
    glm::vec3 boardHome_{0.0f};
    bool haveBoardHome_ = false;
    bool configApplied_ = false;
};

}  // namespace tb
