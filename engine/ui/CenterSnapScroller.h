#pragma once
// A list that scrolls along one axis and comes to rest with one element's
// centre on a centre mark: drag it, fling it (it slows down on its own, then
// snaps to the element nearest the centre), or send it to an element.
//
// The panel is the node that moves (its Transform's local position along the
// axis, the offset the layout adds); its elements are nodes below it at fixed
// places. The viewport is the panel's parent: a press inside it starts a drag.
// The centre mark must not move with the panel; without one the viewport's
// centre is used. Elements can be scaled down by their distance from the
// centre: scale = max(minCoefficient, 1 - coefficient * distance / spacing),
// with the distance in element spacings; a coefficient of 0 leaves scales alone.
//
// The owner calls Update every frame (after the UI has taken the frame's
// input, so the layout it reads is this frame's). A drag that goes past the
// threshold takes the press away from any button under it, so letting go
// does not click.
//
//   CenterSnapScroller list(panel, {&a, &b, &c}, &centre, {.axis = Axis::Horizontal});
//   list.Start();   // jumps to startIndex
//   ... every frame: list.Update(Time::unscaledDeltaTime());
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"

namespace tb {

class RectTransform;
class Transform;

class CenterSnapScroller {
public:
    enum class Axis { Horizontal, Vertical };

    struct Options {
        Axis axis = Axis::Horizontal;
        float coefficient = 0.0f;
        float minCoefficient = 0.0f;
        int startIndex = 0;
        // Share of the fling speed left after one second.
        float decelerationRate = 0.135f;
        // Below this speed (canvas units per second) a fling ends and the snap takes over.
        float snapSpeed = 200.0f;
        // Stiffness of the snap (per second); higher lands sooner.
        float snapRate = 14.0f;
        // Canvas units the pointer must travel before a press becomes a drag.
        float dragThreshold = 12.0f;
    };

    CenterSnapScroller() = default;
    CenterSnapScroller(Transform& panel, std::vector<Transform*> elements, Transform* centre, Options options);

    // Places the list on startIndex at once.
    void Start();
    // Drag, fling and snap for one frame of dt seconds.
    void Update(float dt);

    // The element nearest the centre mark now.
    int CurrentIndex() const;
    // The element the list is heading for (the current one while dragged).
    int TargetIndex() const { return target_; }
    int Count() const { return int(elements_.size()); }
    bool dragging() const { return dragging_; }
    // True while the list is not yet at rest on an element.
    bool moving() const;

    // Heads for element index (clamped), gliding there, or at once when !animate.
    void GoTo(int index, bool animate = true);
    void Next() { GoTo(target_ + 1); }
    void Previous() { GoTo(target_ - 1); }

    // Called once each time the list comes to rest on an element.
    std::function<void(int)> onSnapped;

    const Options& options() const { return options_; }

private:
    enum class Phase { Resting, Held, Dragging, Flinging, Snapping };

    Ref<RectTransform> panel_;
    std::vector<Ref<RectTransform>> elements_;
    Ref<RectTransform> centre_;
    Options options_;

    Phase phase_ = Phase::Resting;
    bool started_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    int target_ = 0;
    int lastSnapped_ = -1;
    bool jumpPending_ = false;  // GoTo(..., false) before the first layout
    float velocity_ = 0.0f;     // panel offset units per second
    glm::vec2 pressPoint_{0.0f};
    glm::vec2 lastPoint_{0.0f};

    bool Ready() const;
    float Offset() const;
    void SetOffset(float offset);
    // Panel offset that puts element i's centre on the mark.
    float OffsetFor(int i) const;
    float Spacing() const;
    int NearestTo(float offset) const;
    float MinOffset() const;
    float MaxOffset() const;
    // Canvas units per panel offset unit along the axis.
    float CanvasPerOffset() const;
    glm::vec2 PointerInParent(glm::vec2 screen) const;
    bool PressHits(glm::vec2 screen) const;
    void HandlePointer(float dt);
    void Settle(int index);
    void ApplyScales();
};

}  // namespace tb
