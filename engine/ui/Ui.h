#pragma once
// Screen-space UI toolkit: canvases scaled from a reference resolution,
// rectangle layout, images, texts, buttons, canvas groups and raycasts.
//
// Canvas units have y up with the origin at the canvas's bottom-left. A node's
// local frame has its pivot at the origin; its rectangle is computed from
// the parent's rectangle each frame (UiSystem::Layout). The object's
// Transform supplies local scale, z rotation and an extra position offset
// (what tweens move); anchoredPosition is the laid-out position.
//
// Frame wiring (app): after Input::BeginFrame, UiSystem::ProcessInput(framebuffer)
// delivers presses and clicks; inside the renderer's frame, after the world,
// UiSystem::Render draws every canvas on the UI sorting layer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace tb {

class Sprite;
class Canvas;

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};  // size minus the anchors' span
    glm::vec2 anchoredPosition{0.0f};

    // Fills the parent (anchors at the corners, no margin).
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }

    // Results of the last layout.
    glm::vec2 rectMin() const { return rectMin_; }  // local frame
    glm::vec2 size() const { return size_; }
    const glm::mat3& localToCanvas() const { return toCanvas_; }
    glm::vec2 CanvasPoint(glm::vec2 local) const;
    bool ContainsCanvasPoint(glm::vec2 canvasPoint) const;
    Canvas* canvas() const { return canvas_; }

private:
    friend class UiSystem;
    glm::vec2 rectMin_{0.0f}, size_{0.0f};
    glm::mat3 toCanvas_{1.0f};
    Canvas* canvas_ = nullptr;
    mutable glm::mat3 inverse_{1.0f};  // of toCanvas_, once asked for
    mutable bool inverseKnown_ = false;
    mutable bool invertible_ = false;
};

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;  // 0 matches width, 1 height
    int sortingOrder = 0;             // higher canvases draw and receive the pointer first

    // Canvas units per screen pixel are 1 / scaleFactor.
    float scaleFactor() const { return scale_; }
    glm::vec2 size() const { return size_; }  // canvas units
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvas) const;

    static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float match);
    bool rootsRegion() const override { return true; }

private:
    friend class UiSystem;
    float scale_ = 1.0f;
    glm::vec2 size_{1080.0f, 1920.0f};
    float screenHeight_ = 1920.0f;
    // What scale_ was last worked out from (two logarithms and a power): the
    // screen, the reference resolution and the match.
    glm::vec2 scaledScreen_{0.0f}, scaledReference_{0.0f};
    float scaledMatch_ = 0.0f;
};

// Cuts its descendants to its rectangle (axis-aligned on screen), for
// scrolling lists; clipped-away parts take no pointer either.
class RectMask : public Component {
public:
    bool enabled = true;
};

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Graphic : public Component, public OutlineTarget {
public:
    Color color = colors::White;
    bool raycastTarget = true;
    bool enabled = true;
    // Set by a Button driving this graphic; multiplies color.
    Color stateTint = colors::White;

    virtual void Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const = 0;
};

// A flat or rounded rectangle, or a vector sprite fitted to the rectangle.
// Fills: Horizontal shows the first fillAmount of the width (a sprite is
// squeezed into it); Radial360 shows a pie of fillAmount inscribed in the
// rectangle, in the image's colour.
class Image : public Graphic, public DescribedInReport {
public:
    enum class FillMethod { None, Horizontal, Radial360 };
    enum class Origin { Left, Right, Top, Bottom };

    SpriteRef sprite;  // none: a flat rectangle
    float cornerRadius = 0.0f;       // flat rectangles only, canvas units
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1
    Origin fillOrigin = Origin::Left;  // Horizontal: Left/Right; Radial360: where the fill starts
    bool fillClockwise = true;

    void SetSprite(std::string_view name);
    void Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const override;
    // Driver dumps show how far a fill has got.
    void DescribeForReport(ReportFields& out) const override;
};

class Text : public Graphic, public DescribedInReport {
public:
    std::string text;
    float fontSize = 44.0f;  // canvas units
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    float outline = 0.0f;
    Color outlineColor = colors::Black;
    bool wrap = false;  // break lines at spaces to fit the rectangle's width

    Text() { raycastTarget = false; }
    void Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const override;
    // Driver dumps show the text as the node's text.
    void DescribeForReport(ReportFields& out) const override { out.Text(text); }
};

class Button : public Component {
public:
    bool interactable = true;
    Color normalColor = colors::White;
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Graphic> targetGraphic;  // default: the Graphic on the same object

    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    void RemoveAllListeners() { onClick.clear(); }
    // Runs every listener; a throwing listener is logged and the others still run.
    void Click();

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }

private:
    friend class UiSystem;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The node's RectTransform; made from its content "rect" (or with the
// defaults) when it has none yet.
RectTransform* AdoptRectNode(GameObject& go);

class UiSystem {
public:
    static UiSystem& Get();

    // Frame start, after input: lays out every active canvas for the screen,
    // finds the target under the pointer and delivers presses and clicks.
    void ProcessInput(glm::ivec2 screen);
    // Draws every active canvas (inside the renderer's frame).
    void Render(Renderer& r);
    // Lays out without input (tests, first frame).
    void Layout(glm::ivec2 screen);

    // The topmost raycast target under a screen point, or null.
    Graphic* Raycast(glm::vec2 screen) const;
    // True when the last pointer press landed on a UI target.
    bool pointerOverUi() const { return overUi_; }
    // Forgets the held press so letting go clicks nothing (a list took it as a drag).
    void CancelPress() { pressed_.reset(); }
    void Reset();

    struct Node {
        RectTransform* rect;
        Graphic* graphic;
        float alpha;
        bool blocks;
        bool interactable;
        glm::vec4 clip;  // screen pixels, kNoClip for none
        Button* button;  // on the graphic's object, if any
    };
    // What the last layout placed, in drawing order (bottom first).
    const std::vector<Node>& laidOut() const { return nodes_; }
    glm::ivec2 screen() const { return screen_; }

private:
    std::vector<Node> nodes_;  // drawing order, bottom first
    Ref<Button> pressed_;
    Ref<Button> hovered_;
    bool overUi_ = false;
    glm::ivec2 screen_{1080, 1920};

    // What a layout visits, found again only after the shape of the scene
    // changed at, above or below a canvas (GameObject::regionVersion): the nodes of each canvas depth first, each
    // with the components the layout reads. Values (rectangles, transforms,
    // alphas) are read afresh every layout.
    struct PlanNode {
        Transform* transform;
        int parent;  // index of the node it is laid out in; -1 for its canvas
        RectTransform* rect;
        CanvasGroup* group;
        RectMask* mask;
        bool canvasRoot;
        std::uint32_t firstGraphic, graphicCount;
    };
    struct PlanCanvas {
        Canvas* canvas;
        std::uint32_t firstNode, nodeCount;
        std::vector<CanvasGroup*> groupsAbove;
        bool laid;           // laid out since the plan was made,
        glm::vec2 laidSize;  // at this canvas size
    };
    struct LaidOut {
        // Whose rectangle the node's children are laid out in (its own or the
        // nearest above it); null for the canvas's own.
        const RectTransform* frame;
        float alpha;
        bool blocks, interactable;
        bool moved;      // the frame's rectangle may differ from the last layout's
        glm::vec4 clip;  // for the node's children
    };
    // What a node's rectangle was last computed from, besides its parent's:
    // unchanged to the bit, with the parent unmoved, the result is the one
    // its RectTransform holds. Extra numbers (the z terms) only cost a needless
    // recompute, which gives the same rectangle.
    struct RectInputs {
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        glm::vec3 position, euler, scale;
        bool known;
    };
    std::vector<PlanNode> plan_;
    std::vector<Graphic*> planGraphics_;
    std::vector<Button*> planButtons_;  // beside planGraphics_
    std::vector<PlanCanvas> planCanvases_;
    std::vector<PlanCanvas*> canvasOrder_;
    std::vector<LaidOut> laidOut_;
    std::vector<RectInputs> rectInputs_;  // beside plan_
    std::uint64_t planVersion_ = 0;

    void BuildPlan();
    void PlanVisit(Transform& t, Canvas* canvas, int parent);
    Button* HandlerOf(Graphic* g, bool* interactable) const;
    void ApplyTints();
};

}  // namespace tb
