/*
 * Places the UI on screen, finds the graphic under the pointer, turns presses into clicks and
 * draws. BuildPlan flattens the canvases into a list with parents before children, kept until the
 * scene's region version changes. Layout walks that plan and fills nodes_ with one entry per
 * graphic in drawing order. Raycast reads nodes_ from the back, while ApplyTints and Render read
 * it from the front, so a Layout has to come first. ProcessInput and Render each run their own,
 * and the hovered and pressed buttons are carried between them to choose the tints.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>

#include <glm/mat4x4.hpp>

#include "engine/content/Rect.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneQuery.h"
#include "engine/platform/Input.h"
#include "engine/render/Sprite.h"

namespace tb {
namespace {

// glm matrices are stored by column, so m[2] is the offset added to a point (x, y, 1).
glm::mat3 Translate(glm::vec2 t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
}

// Scales first, then turns. In a y-up frame a positive angle is counterclockwise: 90 degrees takes
// (1, 0) to (0, 1).
glm::mat3 RotateScale(float degrees, glm::vec2 s) {
    // Most nodes are not turned: cos 0 is exactly 1, and sin of a zero is that zero.
    float a = degrees * 3.14159265f / 180.0f, c = degrees == 0.0f ? 1.0f : std::cos(a),
          sn = degrees == 0.0f ? a : std::sin(a);
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c * s.x, sn * s.x, 0);
    m[1] = glm::vec3(-sn * s.y, c * s.y, 0);
    return m;
}

// Canvas frame (y up) to screen pixels (y down), then the node's frame, then
// a y flip so shapes and text are given in screen orientation.
glm::mat4 DrawTransform(const Canvas& canvas, const glm::mat3& toCanvas) {
    float s = canvas.scaleFactor();
    // The canvas origin is the bottom left of the screen. At scale 2 and height 1000 it maps to
    // (0, 1000), and canvas point (10, 20) to (20, 960).
    glm::vec2 origin = canvas.CanvasToScreen({0, 0});
    glm::mat3 toScreen(1.0f);
    toScreen[0] = {s, 0, 0};
    toScreen[1] = {0, -s, 0};
    toScreen[2] = {origin.x, origin.y, 1};
    glm::mat3 flip(1.0f);
    flip[1][1] = -1.0f;
    // Applied right to left. The two y flips cancel out, so letters and sprites are not mirrored.
    glm::mat3 m = toScreen * toCanvas * flip;
    glm::mat4 out(1.0f);
    // The flat 3 x 3 matrix goes into a 4 x 4 one: its third column, the offset, becomes the
    // fourth, and z stays as it is.
    out[0][0] = m[0][0];
    out[0][1] = m[0][1];
    out[1][0] = m[1][0];
    out[1][1] = m[1][1];
    out[3][0] = m[2][0];
    out[3][1] = m[2][1];
    return out;
}

// Equal to the bit: a NaN equals itself, -0 differs from 0.
template <class T>
bool SameBits(const T& a, const T& b) {
    // With == a NaN would differ from itself and its node would be laid out again every frame. T
    // must have no padding, whose bytes would be compared too.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Centre of a y-up local rectangle in the flipped drawing frame.
glm::vec2 FlippedCenter(glm::vec2 rectMin, glm::vec2 size) {
    return {rectMin.x + size.x * 0.5f, -(rectMin.y + size.y * 0.5f)};
}

}  // namespace

glm::vec2 RectTransform::CanvasPoint(glm::vec2 local) const { return glm::vec2(toCanvas_ * glm::vec3(local, 1.0f)); }

bool RectTransform::ContainsCanvasPoint(glm::vec2 p) const {
    // The pointer is tested against the same rectangles frame after frame:
    // the inverse is kept until the layout moves the rectangle.
    if (!inverseKnown_) {
        const float det = glm::determinant(toCanvas_);
        // A scale of 0 on either axis gives a determinant of 0 and no inverse, so such a node
        // cannot be hit.
        invertible_ = !(std::abs(det) < 1e-12f);  // scaled to nothing
        if (invertible_) inverse_ = glm::inverse(toCanvas_);
        inverseKnown_ = true;
    }
    if (!invertible_) return false;
    // The point is taken into the node's own frame, so a turned rectangle is tested exactly and
    // not by its bounding box. Points on the edge count as inside.
    glm::vec2 local(inverse_ * glm::vec3(p, 1.0f));
    return local.x >= rectMin_.x && local.y >= rectMin_.y && local.x <= rectMin_.x + size_.x &&
           local.y <= rectMin_.y + size_.y;
}

float Canvas::ScaleFor(glm::vec2 screen, glm::vec2 reference, float match) {
    // A size of zero has no logarithm, and Layout divides by the result, so 1 is the fallback.
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
    match = std::clamp(match, 0.0f, 1.0f);
    // Blend in log space so a match of 0.5 treats wider and taller screens alike.
    float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
    // A 2160 x 1920 screen with a 1080 x 1920 reference has lw = 1 and lh = 0: match 0 gives 2,
    // match 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(lw + (lh - lw) * match);
}

// This and CanvasToScreen undo each other. Both use the scale and screen height that the last
// Layout stored.
glm::vec2 Canvas::ScreenToCanvas(glm::vec2 s) const { return {s.x / scale_, (screenHeight_ - s.y) / scale_}; }
glm::vec2 Canvas::CanvasToScreen(glm::vec2 c) const { return {c.x * scale_, screenHeight_ - c.y * scale_}; }

// An existing RectTransform wins. The content's rect is copied once, when the component is added,
// so later edits to the RectNode do not reach it.
RectTransform* AdoptRectNode(GameObject& go) {
    if (auto* rt = go.GetComponent<RectTransform>()) return rt;
    auto* rt = go.AddComponent<RectTransform>();
    if (auto* layout = go.GetComponent<RectNode>()) {
        rt->anchorMin = layout->rect.anchorMin;
        rt->anchorMax = layout->rect.anchorMax;
        rt->pivot = layout->rect.pivot;
        rt->anchoredPosition = layout->rect.anchoredPosition;
        rt->sizeDelta = layout->rect.sizeDelta;
    }
    return rt;
}

void Image::SetSprite(std::string_view name) { sprite = SpriteLibrary::Get().Refer(name); }

void Image::DescribeForReport(ReportFields& out) const {
    if (fillMethod != FillMethod::None) out.Number("fillAmount", fillAmount);
}

void Image::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    // stateTint is set by ApplyTints. Multiplying it in here leaves the graphic's own colour
    // unchanged when a button changes state.
    Color c = color * stateTint;
    c.a *= alpha;
    if (c.a <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
    float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod != FillMethod::None && fill <= 0.0f) return;
    // A radial fill of 1 skips the pie and is drawn as the whole rectangle below.
    if (fillMethod == FillMethod::Radial360 && fill < 1.0f) {
        // Radial fill is a pie inscribed in the rectangle, clockwise on screen by default.
        float start = 0;
        // With y down, 0 points right and -90 up, so a positive sweep is clockwise: Top with a
        // fill of 0.25 runs from -90 to 0, the upper right quarter.
        switch (fillOrigin) {
            case Origin::Top: start = -90; break;
            case Origin::Right: start = 0; break;
            case Origin::Bottom: start = 90; break;
            case Origin::Left: start = 180; break;
        }
        r.Arc(d, FlippedCenter(rectMin, size), 0.0f, std::min(size.x, size.y) * 0.5f, start,
              360.0f * fill * (fillClockwise ? 1.0f : -1.0f), c);
        return;
    }
    glm::vec2 lo = rectMin, sz = size;
    // Width 200 at a fill of 0.25 leaves 50. From the right the left edge moves in by 150; with
    // any other origin the left edge stays.
    if (fillMethod == FillMethod::Horizontal && fill < 1.0f) {
        sz.x = size.x * fill;
        if (fillOrigin == Origin::Right) lo.x = rectMin.x + size.x - sz.x;
    }
    glm::vec2 center = FlippedCenter(lo, sz);
    // A sprite takes precedence, and cornerRadius then has no effect.
    if (const Sprite* s = sprite.get()) {
        r.DrawSpriteInRect(d, *s, center, sz, c);
    } else if (cornerRadius > 0.0f) {
        r.RoundedRect(d, center, sz, cornerRadius, c);
    } else {
        r.Rect(d, center, sz, c);
    }
}

void Text::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    Color c = color * stateTint;
    c.a *= alpha;
    // An empty rectangle does not stop a text: the rectangle gives the anchor point and, with wrap
    // on, the line width.
    if (text.empty() || c.a <= 0.0f) return;
    // Starts from the centre, and each alignment then moves one axis to an edge. A rectangle from
    // y = -50 to 50 has its top at -50 in this frame.
    glm::vec2 at = FlippedCenter(rectMin, size);
    if (align == HAlign::Left) at.x = rectMin.x;
    if (align == HAlign::Right) at.x = rectMin.x + size.x;
    if (valign == VAlign::Top) at.y = -(rectMin.y + size.y);
    if (valign == VAlign::Bottom || valign == VAlign::Baseline) at.y = -rectMin.y;
    Color oc = outlineColor;
    // The outline fades with the groups only; neither stateTint nor the alpha of the text's colour
    // touches it.
    oc.a *= alpha;
    r.Text(d, text, at,
           {.size = fontSize, .color = c, .align = align, .valign = valign, .outline = outline, .outlineColor = oc,
            .maxWidth = wrap ? size.x : 0.0f});
}

void Button::Click() {
    auto listeners = onClick;  // a listener may change the list
    for (auto& fn : listeners) {
        if (!fn) continue;
        // Caught for each listener, so one that throws a std::exception is logged and the rest
        // still run.
        try {
            fn();
        } catch (const std::exception& e) {
            log::Error("button " + (gameObject() ? gameObject()->name() : std::string("?")) + ": " + e.what());
        }
    }
}

UiSystem& UiSystem::Get() {
    static UiSystem s;
    return s;
}

// The plan holds pointers into the scene, so all of it goes at once, together with the hover and
// press state.
void UiSystem::Reset() {
    nodes_.clear();
    plan_.clear();
    planGraphics_.clear();
    planButtons_.clear();
    planCanvases_.clear();
    planVersion_ = 0;
    pressed_.reset();
    hovered_.reset();
    overUi_ = false;
}

// Depth first, with a node stored before its children, so a parent's index is always lower than
// its child's. A parent of -1 marks the canvas object.
void UiSystem::PlanVisit(Transform& t, Canvas* canvas, int parent) {
    GameObject* go = t.gameObject();
    // Returning here leaves out the whole subtree, not just this object.
    if (!go || !go->activeSelf() || go->destroyPending()) return;
    PlanNode n{};
    n.transform = &t;
    n.parent = parent;
    n.group = go->GetComponent<CanvasGroup>();
    n.rect = go->GetComponent<RectTransform>();
    // Plain layout nodes from content carry only their "rect".
    if (!n.rect && go->GetComponent<RectNode>()) n.rect = AdoptRectNode(*go);
    // True only for the object of the canvas being planned. A nested canvas fails the test and is
    // placed by its anchors.
    n.canvasRoot = n.rect && go->GetComponent<Canvas>() == canvas;
    n.mask = go->GetComponent<RectMask>();
    // The object's graphics are added before its children are visited, so they form one unbroken
    // run. Objects without a rectangle add none, which is why each entry in nodes_ has a rect.
    n.firstGraphic = static_cast<std::uint32_t>(planGraphics_.size());
    if (n.rect)
        for (auto& c : go->components())
            if (!c->destroyPending())
                if (auto* g = dynamic_cast<Graphic*>(c.get())) {
                    planGraphics_.push_back(g);
                    planButtons_.push_back(go->GetComponent<Button>());
                }
    n.graphicCount = static_cast<std::uint32_t>(planGraphics_.size()) - n.firstGraphic;
    // An index, not a pointer: plan_ may move in memory while the children are added.
    const int self = static_cast<int>(plan_.size());
    plan_.push_back(n);
    for (int i = 0; i < t.childCount(); ++i) PlanVisit(*t.GetChild(i), canvas, self);
}

void UiSystem::BuildPlan() {
    plan_.clear();
    planGraphics_.clear();
    planButtons_.clear();
    planCanvases_.clear();
    // Copied: adopting rect nodes below changes the scene and so the list.
    const std::vector<Canvas*> all = ActiveComponentsInScene<Canvas>();
    for (Canvas* c : all) {
        // A canvas inside another canvas is laid out as a plain node.
        bool nested = false;
        for (Transform* p = c->transform().parent(); p && !nested; p = p->parent())
            nested = p->gameObject() && p->gameObject()->GetComponent<Canvas>();
        if (nested) continue;
        // laid starts false, so the first Layout treats the canvas as moved and places everything
        // on it.
        PlanCanvas pc{c, static_cast<std::uint32_t>(plan_.size()), 0, {}, false, {}};
        // Groups above the canvas object still count.
        for (Transform* p = c->transform().parent(); p; p = p->parent())
            if (auto* g = p->gameObject()->GetComponent<CanvasGroup>()) pc.groupsAbove.push_back(g);
        PlanVisit(c->transform(), c, -1);
        pc.nodeCount = static_cast<std::uint32_t>(plan_.size()) - pc.firstNode;
        planCanvases_.push_back(std::move(pc));
    }
    // Node indices have changed, so the remembered inputs are dropped and each rectangle is worked
    // out afresh.
    rectInputs_.assign(plan_.size(), RectInputs{});
    // Read after the walk, because adopting rect nodes changes the scene. A version taken earlier
    // would already be out of date and cause another build on the next Layout.
    planVersion_ = GameObject::regionVersion();
}

void UiSystem::Layout(glm::ivec2 screen) {
    // At least 1 x 1, so a minimised window does not lead to a canvas of no size.
    screen_ = glm::max(screen, glm::ivec2(1));
    if (planVersion_ != GameObject::regionVersion()) BuildPlan();
    // Every planned graphic is placed once a layout, so the list is written in place.
    nodes_.resize(planGraphics_.size());
    std::size_t placed = 0;
    canvasOrder_.clear();
    for (PlanCanvas& pc : planCanvases_) canvasOrder_.push_back(&pc);
    // Sorted on each layout, since sortingOrder is a plain value that can change without a new
    // plan. Canvases of equal order keep their plan order, and sorting pointers leaves the node
    // ranges alone.
    std::stable_sort(canvasOrder_.begin(), canvasOrder_.end(), [](const PlanCanvas* a, const PlanCanvas* b) {
        return a->canvas->sortingOrder < b->canvas->sortingOrder;
    });
    laidOut_.resize(plan_.size());
    for (PlanCanvas* pc : canvasOrder_) {
        Canvas* canvas = pc->canvas;
        const glm::vec2 screenSize(screen_);
        // The logarithms are only worked out again when the screen, reference or match has
        // changed.
        if (!SameBits(canvas->scaledScreen_, screenSize) || !SameBits(canvas->scaledReference_, canvas->referenceResolution) ||
            !SameBits(canvas->scaledMatch_, canvas->matchWidthOrHeight)) {
            canvas->scale_ = Canvas::ScaleFor(screenSize, canvas->referenceResolution, canvas->matchWidthOrHeight);
            canvas->scaledScreen_ = screenSize;
            canvas->scaledReference_ = canvas->referenceResolution;
            canvas->scaledMatch_ = canvas->matchWidthOrHeight;
        }
        canvas->size_ = screenSize / canvas->scale_;
        canvas->screenHeight_ = float(screen_.y);
        // Rectangles are kept in canvas units, so only a new canvas size moves them. Going from
        // 1080 x 1920 to 2160 x 3840 can double the scale and leave every rectangle as it was.
        const bool canvasMoved = !pc->laid || !SameBits(pc->laidSize, canvas->size_);
        pc->laid = true;
        pc->laidSize = canvas->size_;
        LaidOut top{nullptr, 1.0f, true, true, canvasMoved, kNoClip};
        // Groups above the canvas are not in the plan, so their effect goes into the state the
        // canvas node starts from.
        for (CanvasGroup* g : pc->groupsAbove) {
            top.alpha *= g->alpha;
            top.blocks = top.blocks && g->blocksRaycasts;
            top.interactable = top.interactable && g->interactable;
        }
        const std::uint32_t end = pc->firstNode + pc->nodeCount;
        for (std::uint32_t i = pc->firstNode; i < end; ++i) {
            const PlanNode& n = plan_[i];
            LaidOut& out = laidOut_[i];
            // Each node starts with a copy of its parent's state, ready because parents come
            // first. Groups can only take away: once blocks or interactable is false, it stays
            // false further down.
            out = n.parent < 0 ? top : laidOut_[static_cast<std::size_t>(n.parent)];
            if (CanvasGroup* group = n.group) {
                out.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
                out.blocks = out.blocks && group->blocksRaycasts;
                out.interactable = out.interactable && group->interactable;
            }
            RectTransform* rt = n.rect;
            if (rt && n.canvasRoot) {
                // The canvas itself covers the whole screen.
                rt->rectMin_ = {0, 0};
                rt->size_ = canvas->size();
                rt->toCanvas_ = glm::mat3(1.0f);
                rt->inverseKnown_ = false;
                rt->canvas_ = canvas;
                out.frame = rt;
                // The children test moved, so it has to be set here as well when the canvas
                // resized or the plan is new.
                out.moved = canvasMoved || !rectInputs_[i].known;
                rectInputs_[i].known = true;
            } else if (rt) {
                const Transform& t = *n.transform;
                RectInputs& last = rectInputs_[i];
                const glm::vec3 &offset = t.localPosition(), &euler = t.localEulerAngles(), &scale = t.localScale();
                // Most of the screen holds still from frame to frame: the rectangle it holds stands.
                const bool same = !out.moved && last.known && SameBits(last.anchorMin, rt->anchorMin) &&
                                  SameBits(last.anchorMax, rt->anchorMax) && SameBits(last.pivot, rt->pivot) &&
                                  SameBits(last.sizeDelta, rt->sizeDelta) &&
                                  SameBits(last.anchoredPosition, rt->anchoredPosition) &&
                                  SameBits(last.position, offset) && SameBits(last.euler, euler) &&
                                  SameBits(last.scale, scale);
                // moved comes down from the parent, so a shifted parent places its whole subtree
                // again even if the children's own values are unchanged.
                if (!same) {
                    // The nearest ancestor with a rectangle. Nodes without one in between pass it
                    // on, and their own transform does not count.
                    const RectTransform* frame = out.frame;
                    const glm::vec2 parentMin = frame ? frame->rectMin_ : glm::vec2(0, 0),
                                    parentSize = frame ? frame->size_ : canvas->size_;
                    const glm::mat3 parentToCanvas = frame ? frame->toCanvas_ : glm::mat3(1.0f);
                    glm::vec2 aMin = parentMin + parentSize * rt->anchorMin, aMax = parentMin + parentSize * rt->anchorMax;
                    // sizeDelta is added to the span between the anchors: a parent 400 wide with
                    // anchors 0 and 1 and a sizeDelta of -20 gives 380. With equal anchors it is
                    // the size itself.
                    glm::vec2 size = aMax - aMin + rt->sizeDelta;
                    glm::vec2 pivotPos =
                        aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition + glm::vec2(offset.x, offset.y);
                    rt->toCanvas_ = parentToCanvas * Translate(pivotPos) * RotateScale(euler.z, {scale.x, scale.y});
                    // The local origin is the pivot, so turning and scaling happen about it. Width
                    // 380 with pivot 0.5 runs from -190 to 190.
                    rt->rectMin_ = -size * rt->pivot;
                    rt->size_ = size;
                    // The hit test's cached inverse belongs to the old matrix; kept, it would test
                    // the pointer against the former place.
                    rt->inverseKnown_ = false;
                    out.moved = true;
                    last = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->sizeDelta, rt->anchoredPosition,
                            offset,        euler,         scale,     true};
                }
                out.frame = rt;
                rt->canvas_ = canvas;
            }
            // Visits each planned graphic once, so placed ends at the size nodes_ was given. Later
            // entries are drawn on top.
            for (std::uint32_t k = n.firstGraphic; k < n.firstGraphic + n.graphicCount; ++k)
                nodes_[placed++] = {rt, planGraphics_[k], out.alpha, out.blocks, out.interactable, out.clip, planButtons_[k]};
            // Handled after the node's own graphics are stored, so a mask clips its children but
            // not itself.
            if (RectMask* mask = n.mask; mask && mask->enabled && rt) {
                const glm::vec2 min = rt->rectMin_, size = rt->size_;
                glm::vec2 lo(1e30f), hi(-1e30f);
                // The clip is an upright box in screen pixels, so a turned mask clips to the box
                // around its four corners.
                for (glm::vec2 corner : {min, min + size, glm::vec2(min.x, min.y + size.y), glm::vec2(min.x + size.x, min.y)}) {
                    glm::vec2 p = canvas->CanvasToScreen(rt->CanvasPoint(corner));
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                }
                glm::vec4& clip = out.clip;
                if (clip.z >= 0.0f) {
                    lo = glm::max(lo, glm::vec2(clip.x, clip.y));
                    hi = glm::min(hi, glm::vec2(clip.x + clip.z, clip.y + clip.w));
                }
                // Masks that do not meet would give a negative width, which reads as no clip. An
                // outer mask ending at 100 and an inner one starting at 150 give a width of 0, and
                // nothing shows.
                hi = glm::max(hi, lo);
                clip = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            }
        }
    }
}

// Goes from the last drawn to the first, so the topmost graphic wins. A graphic outside its mask,
// or in a group that does not block, lets the pointer through to what lies below.
Graphic* UiSystem::Raycast(glm::vec2 screen) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        const Node& n = *it;
        if (!n.graphic->raycastTarget || !n.graphic->enabled || !n.blocks || !n.rect->canvas()) continue;
        if (n.clip.z >= 0.0f && (screen.x < n.clip.x || screen.y < n.clip.y || screen.x > n.clip.x + n.clip.z ||
                                 screen.y > n.clip.y + n.clip.w))
            continue;
        if (n.rect->ContainsCanvasPoint(n.rect->canvas()->ScreenToCanvas(screen))) return n.graphic;
    }
    return nullptr;
}

// Climbs from the graphic hit to the nearest button, so pressing a label or icon inside a button
// counts as pressing the button.
Button* UiSystem::HandlerOf(Graphic* g, bool* interactable) const {
    *interactable = false;
    if (!g) return nullptr;
    bool groupOk = true;
    for (const Node& n : nodes_)
        if (n.graphic == g) groupOk = n.interactable;
    for (Transform* t = &g->transform(); t; t = t->parent()) {
        if (auto* b = t->gameObject()->GetComponent<Button>()) {
            *interactable = b->interactable && groupOk;
            // The climb ends here even if the button is disabled, so an outer button does not get
            // the press instead.
            return b;
        }
    }
    return nullptr;
}

void UiSystem::ProcessInput(glm::ivec2 screen) {
    Layout(screen);
    Graphic* top = Raycast(Input::pointerPosition());
    bool interactable = false;
    Button* handler = HandlerOf(top, &interactable);
    // A disabled button gets neither hover nor press, but its graphic still counts for overUi_
    // below.
    if (!interactable) handler = nullptr;
    hovered_ = handler;
    Button* click = nullptr;
    if (Input::GetPointerDown()) {
        // Set only when the pointer goes down, so a drag keeps the answer from where it began.
        overUi_ = top != nullptr;
        pressed_ = handler;
    }
    if (Input::GetPointerUp()) {
        // A click needs press and release on the same button. Down is handled before up, so a tap
        // within one frame also counts.
        if (pressed_ && pressed_.get() == handler) click = handler;
        pressed_.reset();
    }
    ApplyTints();
    // Comes last because a listener may change the scene, while the steps above still use the
    // nodes of this layout.
    if (click) click->Click();
}

void UiSystem::ApplyTints() {
    for (const Node& n : nodes_) {
        Button* b = n.button;
        if (!b) continue;
        // Without a targetGraphic each graphic on the button's object is tinted; with one, only
        // the entry that matches it.
        Graphic* target = b->targetGraphic ? b->targetGraphic.get() : n.graphic;
        if (target != n.graphic) continue;
        b->hovered_ = hovered_.get() == b;
        b->pressed_ = pressed_.get() == b;
        bool enabled = b->interactable && n.interactable;
        // Disabled outranks the rest. The pressed colour also needs hover, so sliding off a held
        // button shows its normal colour and sliding back shows it pressed again.
        target->stateTint = !enabled                       ? b->disabledColor
                            : (b->pressed_ && b->hovered_) ? b->pressedColor
                            : b->hovered_                  ? b->highlightedColor
                                                           : b->normalColor;
    }
}

void UiSystem::Render(Renderer& r) {
    // Laid out again because click listeners may have changed the scene since the input step, and
    // the framebuffer's size is what counts for drawing.
    Layout(r.framebuffer());
    ApplyTints();
    for (const Node& n : nodes_) {
        if (!n.graphic->enabled || n.alpha <= 0.0f || !n.rect->canvas()) continue;
        const Canvas& canvas = *n.rect->canvas();
        tb::Draw d = tb::Draw::Screen(SortingLayer::UI, canvas.sortingOrder);
        // The transform takes the node's flipped local frame to screen pixels, so Draw gets the
        // rectangle unturned and unscaled. The clip is already in screen pixels.
        d.transform = DrawTransform(canvas, n.rect->localToCanvas());
        d.clip = n.clip;
        d.outline = n.graphic->outlineGroup;
        n.graphic->Draw(r, d, n.rect->rectMin(), n.rect->size(), n.alpha);
    }
}

}  // namespace tb
