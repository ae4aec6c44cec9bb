/*
 * Scrolls a panel of elements inside its parent, the viewport, along one axis, and brings one
 * element to rest on a centre mark. Everything works on one number, the panel's local position on
 * that axis: OffsetFor gives the value that centres an element, and the other helpers build on it.
 * Each Update lets HandlePointer apply presses and drags, then moves the panel by phase: a fling
 * slows down, turns into a snap and ends at rest. Update and GoTo check Ready before they touch
 * the layout, since the helpers dereference the viewport unchecked.
 */
#include "engine/ui/CenterSnapScroller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/mat3x3.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

// The third coordinate of 1 makes the matrix's translation count, as fits a point.
glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1.0f)); }

// The middle of the rectangle in its own frame, which differs from the pivot when that is off
// centre.
glm::vec2 CentreOf(const RectTransform& rt) { return rt.rectMin() + rt.size() * 0.5f; }

bool LaidOut(const RectTransform* rt) { return rt && rt->canvas(); }

// A transform counts as being under itself.
bool IsUnder(const Transform* t, const Transform* root) {
    for (; t; t = t->parent())
        if (t == root) return true;
    return false;
}

}  // namespace

CenterSnapScroller::CenterSnapScroller(Transform& panel, std::vector<Transform*> elements, Transform* centre,
                                       Options options)
    : options_(options) {
    panel_ = AdoptRectNode(*panel.gameObject());
    // Null entries are left out, so indices count the kept elements: in {A, null, B}, B has index
    // 1.
    for (Transform* e : elements)
        if (e) elements_.push_back(AdoptRectNode(*e->gameObject()));
    if (centre) centre_ = AdoptRectNode(*centre->gameObject());
    if (Transform* parent = panel.parent()) AdoptRectNode(*parent->gameObject());
}

void CenterSnapScroller::Start() {
    started_ = true;
    // An empty list gives 0, since the upper bound is kept from falling to -1, below the lower
    // one.
    target_ = std::clamp(options_.startIndex, 0, std::max(0, Count() - 1));
    phase_ = Phase::Resting;
    velocity_ = 0.0f;
    // If the layout is not there yet, the resting phase in Update places the panel on the first
    // frame that is ready.
    if (Ready()) {
        SetOffset(OffsetFor(target_));
        Settle(target_);
        ApplyScales();
    }
}

bool CenterSnapScroller::Ready() const {
    if (!panel_ || elements_.empty() || !LaidOut(panel_.get())) return false;
    Transform* parent = panel_->transform().parent();
    if (!parent) return false;
    auto* viewport = parent->gameObject()->GetComponent<RectTransform>();
    // Requires the target to be laid out, so OffsetFor(target_) is a number after this check and
    // MinOffset and MaxOffset have at least one element to go by. target_ must be a valid index
    // here.
    return LaidOut(viewport) && LaidOut(elements_[std::size_t(target_)].get());
}

float CenterSnapScroller::Offset() const {
    glm::vec3 p = panel_->transform().localPosition();
    return options_.axis == Axis::Horizontal ? p.x : p.y;
}

void CenterSnapScroller::SetOffset(float offset) {
    glm::vec3 p = panel_->transform().localPosition();
    (options_.axis == Axis::Horizontal ? p.x : p.y) = offset;
    panel_->transform().SetLocalPosition(p);
}

float CenterSnapScroller::OffsetFor(int i) const {
    const RectTransform& panel = *panel_;
    const RectTransform* element = elements_[std::size_t(i)].get();
    // NaN marks an element that has no place yet; the loops over elements skip it with isfinite.
    if (!LaidOut(element)) return std::numeric_limits<float>::quiet_NaN();
    const auto& viewport = *panel.transform().parent()->gameObject()->GetComponent<RectTransform>();
    int a = options_.axis == Axis::Horizontal ? 0 : 1;
    // The panel's pivot in the viewport's frame without its offset: the
    // layout's own formula, from the viewport's rectangle, which the offset
    // does not change.
    glm::vec2 span = panel.anchorMax - panel.anchorMin;
    glm::vec2 base = viewport.rectMin() + viewport.size() * (panel.anchorMin + span * panel.pivot) + panel.anchoredPosition;
    // The element's centre in the panel's own frame (both from the same layout).
    glm::vec2 inPanel = Apply(glm::inverse(panel.localToCanvas()), element->CanvasPoint(CentreOf(*element)));
    glm::vec3 scale = panel.transform().localScale();
    float s = a == 0 ? scale.x : scale.y;
    glm::vec2 mark = viewport.rectMin() + viewport.size() * 0.5f;
    if (centre_ && LaidOut(centre_.get()))
        mark = Apply(glm::inverse(viewport.localToCanvas()), centre_->CanvasPoint(CentreOf(*centre_)));
    // Solves mark = base + offset + s * inPanel for the offset. With mark and base at 0 and scale
    // 1, an element 150 to the right in the panel needs offset -150.
    return mark[a] - base[a] - s * inPanel[a];
}

float CenterSnapScroller::Spacing() const {
    float total = 0.0f;
    int gaps = 0;
    for (int i = 0; i + 1 < Count(); ++i) {
        float d = std::abs(OffsetFor(i + 1) - OffsetFor(i));
        // Skips elements without a place and neighbours at the same spot, which would pull the
        // mean down.
        if (std::isfinite(d) && d > 0.0f) {
            total += d;
            ++gaps;
        }
    }
    // Mean distance between neighbours: offsets 0, -100 and -220 give (100 + 120) / 2 = 110.
    if (gaps > 0) return total / float(gaps);
    const RectTransform* only = elements_.front().get();
    float size = only ? (options_.axis == Axis::Horizontal ? only->size().x : only->size().y) : 0.0f;
    // Never zero, because ApplyScales divides by it.
    return size > 0.0f ? size : 1.0f;
}

int CenterSnapScroller::NearestTo(float offset) const {
    int best = target_;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < Count(); ++i) {
        float d = std::abs(OffsetFor(i) - offset);
        // A tie keeps the lower index, as the comparison is strict.
        if (std::isfinite(d) && d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

float CenterSnapScroller::MinOffset() const {
    float lo = std::numeric_limits<float>::infinity();
    for (int i = 0; i < Count(); ++i)
        if (float o = OffsetFor(i); std::isfinite(o)) lo = std::min(lo, o);
    // Infinity when no element has a place; Ready rules this out for the callers.
    return lo;
}

float CenterSnapScroller::MaxOffset() const {
    float hi = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < Count(); ++i)
        if (float o = OffsetFor(i); std::isfinite(o)) hi = std::max(hi, o);
    return hi;
}

float CenterSnapScroller::CanvasPerOffset() const {
    const auto& viewport = *panel_->transform().parent()->gameObject()->GetComponent<RectTransform>();
    const glm::mat3& m = viewport.localToCanvas();
    int a = options_.axis == Axis::Horizontal ? 0 : 1;
    // Length of the viewport's axis on the canvas. At a scale of 2, a move of 5 in the viewport
    // counts as 10 against the thresholds, which are thus in canvas units.
    float len = glm::length(glm::vec2(m[a]));
    return len > 1e-6f ? len : 1.0f;
}

glm::vec2 CenterSnapScroller::PointerInParent(glm::vec2 screen) const {
    const auto& viewport = *panel_->transform().parent()->gameObject()->GetComponent<RectTransform>();
    glm::vec2 canvasPoint = viewport.canvas()->ScreenToCanvas(screen);
    // In the viewport's frame the pointer has the same units as the panel's offset, so its
    // movement can be added directly.
    return Apply(glm::inverse(viewport.localToCanvas()), canvasPoint);
}

bool CenterSnapScroller::PressHits(glm::vec2 screen) const {
    Transform* viewportT = panel_->transform().parent();
    const auto& viewport = *viewportT->gameObject()->GetComponent<RectTransform>();
    if (!viewportT->gameObject()->activeInHierarchy()) return false;
    if (!viewport.ContainsCanvasPoint(viewport.canvas()->ScreenToCanvas(screen))) return false;
    // Something drawn above the list (a popup) keeps the press.
    Graphic* top = UiSystem::Get().Raycast(screen);
    // Accepts a press on the viewport itself, on anything inside it, or where no graphic is hit.
    return !top || IsUnder(&top->transform(), viewportT);
}

// A list held still under a finger counts as moving too.
bool CenterSnapScroller::moving() const { return phase_ != Phase::Resting; }

// Before the layout is ready there is nothing to measure, so the target stands in.
int CenterSnapScroller::CurrentIndex() const { return Ready() ? NearestTo(Offset()) : target_; }

void CenterSnapScroller::GoTo(int index, bool animate) {
    if (elements_.empty()) return;
    target_ = std::clamp(index, 0, Count() - 1);
    // Takes the list away from a finger that is dragging it; that finger must press again to drag.
    pressed_ = dragging_ = false;
    if (!animate) {
        phase_ = Phase::Resting;
        velocity_ = 0.0f;
        if (Ready()) {
            SetOffset(OffsetFor(target_));
            Settle(target_);
            ApplyScales();
        }
        return;
    }
    // Leaves velocity_ alone, so the spring in Update takes over from the present speed without a
    // jolt.
    phase_ = Phase::Snapping;
}

void CenterSnapScroller::Settle(int index) {
    phase_ = Phase::Resting;
    velocity_ = 0.0f;
    // Update calls this on every resting frame, so the callback must fire just when the index
    // differs from the last one reported. Snapping back to the same element stays silent.
    if (index == lastSnapped_) return;
    lastSnapped_ = index;
    // Called after the state is stored, so a GoTo from inside the callback is not overwritten
    // here.
    if (onSnapped) onSnapped(index);
}

void CenterSnapScroller::HandlePointer(float dt) {
    glm::vec2 screen = Input::pointerPosition();
    if (Input::GetPointerDown() && PressHits(screen)) {
        pressed_ = true;
        dragging_ = false;
        pressPoint_ = lastPoint_ = PointerInParent(screen);
        velocity_ = 0.0f;
        // A finger on a moving list stops it.
        if (phase_ != Phase::Resting) phase_ = Phase::Held;
    }
    if (!pressed_) return;
    int a = options_.axis == Axis::Horizontal ? 0 : 1;
    glm::vec2 point = PointerInParent(screen);
    float delta = point[a] - lastPoint_[a];
    lastPoint_ = point;
    // Measured from the press point and not from the last frame, so a slow drag adds up to the
    // threshold as well.
    if (!dragging_ && std::abs(point[a] - pressPoint_[a]) * CanvasPerOffset() >= options_.dragThreshold) {
        dragging_ = true;
        phase_ = Phase::Dragging;
        // Letting go of a drag is not a tap on the element under it.
        UiSystem::Get().CancelPress();
        // Makes up for the travel held back by the threshold: with a threshold of 10 and three
        // moves of 4, the third frame moves the list by 12, and it stays under the finger.
        delta = point[a] - pressPoint_[a];
    }
    if (dragging_) {
        float offset = Offset(), lo = MinOffset(), hi = MaxOffset();
        // Past either end the list follows at half speed, at most half an element.
        if ((offset > hi && delta > 0) || (offset < lo && delta < 0)) delta *= 0.5f;
        float limit = Spacing() * 0.5f;
        // With a spacing of 100 the list can be pulled at most 50 past either end.
        SetOffset(std::clamp(offset + delta, lo - limit, hi + limit));
        // The frame the finger lifts carries no motion of its own; keep the speed it had.
        bool lifted = Input::GetPointerUp() && delta == 0.0f;
        // Smooths the speed, taking 60% from the newest frame: at a steady 600 per second it goes
        // 0, 360, 504. A finger that stops before lifting lets it fade by the same rule.
        if (dt > 0.0f && !lifted) velocity_ += (delta / dt - velocity_) * 0.6f;
        target_ = NearestTo(Offset());
    }
    // The second test also ends the press when the pointer is no longer down but no release was
    // seen.
    if (Input::GetPointerUp() || !Input::GetPointer()) {
        pressed_ = false;
        if (dragging_) {
            dragging_ = false;
            phase_ = Phase::Flinging;
        } else if (phase_ == Phase::Held) {
            // A moving list that was stopped by a press without a drag may lie between two
            // elements, so it goes to the nearest.
            target_ = NearestTo(Offset());
            phase_ = Phase::Snapping;
        }
    }
}

void CenterSnapScroller::Update(float dt) {
    if (!started_) Start();
    if (!Ready()) return;
    dt = std::max(dt, 0.0f);
    HandlePointer(dt);

    // Read after HandlePointer, which may have moved the panel. The held and dragging phases need
    // no further step below.
    float offset = Offset();
    if (phase_ == Phase::Flinging) {
        // The rate is the share of speed left after one second: 0.25 leaves half after 0.5
        // seconds. The power makes the result independent of how that time is cut into frames.
        velocity_ *= std::pow(std::clamp(options_.decelerationRate, 0.0f, 1.0f), dt);
        offset += velocity_ * dt;
        float lo = MinOffset(), hi = MaxOffset();
        if (offset < lo || offset > hi) velocity_ *= 0.5f;  // slows fast past an end, then snaps back
        SetOffset(offset);
        if (std::abs(velocity_) * CanvasPerOffset() < options_.snapSpeed) {
            // The element is chosen where the fling runs out, so a fast one can pass several.
            target_ = NearestTo(offset);
            phase_ = Phase::Snapping;
        }
    } else if (phase_ == Phase::Snapping) {
        // Critically damped spring, solved exactly for the step so any frame time is stable.
        float goal = OffsetFor(target_), w = std::max(options_.snapRate, 0.1f);
        // c1 is the distance from the goal and c2 carries the starting speed. From 100 away at
        // rest, with w = 10 and dt = 0.1, c2 is 1000, the offset becomes (100 + 100) * 0.368 =
        // 73.6 from the goal and the velocity about -368.
        float c1 = offset - goal, c2 = velocity_ + w * c1, e = std::exp(-w * dt);
        offset = goal + (c1 + c2 * dt) * e;
        velocity_ = (c2 - w * (c1 + c2 * dt)) * e;
        // Both must be small: distance alone would stop a list that is just racing across the
        // goal.
        if (std::abs(offset - goal) * CanvasPerOffset() < 0.5f && std::abs(velocity_) * CanvasPerOffset() < 5.0f) {
            SetOffset(goal);
            Settle(target_);
        } else {
            SetOffset(offset);
        }
    } else if (phase_ == Phase::Resting) {
        // Stays centred when the screen changes shape.
        SetOffset(OffsetFor(target_));
        // Reports the index if the list came to rest before the layout was ready; otherwise it
        // changes nothing.
        Settle(target_);
    }
    ApplyScales();
}

void CenterSnapScroller::ApplyScales() {
    if (options_.coefficient <= 0.0f) return;
    float spacing = Spacing(), offset = Offset();
    for (int i = 0; i < Count(); ++i) {
        RectTransform* e = elements_[std::size_t(i)].get();
        float o = OffsetFor(i);
        if (!e || !std::isfinite(o)) continue;
        float d = std::abs(o - offset) / spacing;
        // With coefficient 0.3 and minimum 0.7, the centred element gets 1, one half a spacing
        // away 0.85, and those a whole spacing or more away 0.7. The inner min keeps clamp's lower
        // bound from passing its upper one.
        float s = std::clamp(1.0f - options_.coefficient * d, std::min(options_.minCoefficient, 1.0f), 1.0f);
        glm::vec3 scale = e->transform().localScale();
        // Replaces x and y outright, so a scale set on an element elsewhere does not last; z is
        // kept.
        e->transform().SetLocalScale({s, s, scale.z});
    }
}

}  // namespace tb
