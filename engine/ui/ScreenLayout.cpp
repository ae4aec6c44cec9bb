/*
 * Lists what is readable or tappable on screen by walking the graphics of the last UI layout in
 * drawing order. CollectUiLayout sorts each visible graphic into cover, text, panel or button, and
 * measures it in screen pixels. CollectScreenLayout adds the world labels that registered sources
 * supply. Both read what UiSystem::Layout left behind and lay out nothing themselves, so a change
 * made since then does not show.
 */
#include "engine/ui/ScreenLayout.h"

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"

namespace tb {

namespace {

// Fractions of a pixel are rounding, not a cut.
constexpr float kClipTolerance = 1.5f;
// A dim strip this dark already hides the numbers behind it.
constexpr float kPanelAlpha = 0.6f;

// Built on first use, so a source may be added from another file's static initialiser. The map is
// ordered by id, so sources run in the order they were added.
std::map<int, LayoutSource>& Sources() {
    static std::map<int, LayoutSource> s;
    return s;
}

// Walks up and puts each name in front: a Label inside Play inside Menu gives "Menu/Play/Label".
std::string PathOf(const GameObject* g) {
    std::string path;
    for (const Transform* t = &g->transform(); t; t = t->parent())
        if (const GameObject* o = t->gameObject()) path = path.empty() ? o->name() : o->name() + "/" + path;
    return path;
}

// A local rectangle of the node (y up) on screen.
ScreenBox OnScreen(const RectTransform& rt, glm::vec2 lo, glm::vec2 hi) {
    // Needs a node that already has a canvas; CollectUiLayout skips the others before it gets
    // here.
    const Canvas& c = *rt.canvas();
    // All four corners are needed: once a node is turned, lo and hi alone no longer span its box
    // on screen.
    const glm::vec2 pts[4] = {c.CanvasToScreen(rt.CanvasPoint(lo)), c.CanvasToScreen(rt.CanvasPoint(hi)),
                              c.CanvasToScreen(rt.CanvasPoint({lo.x, hi.y})),
                              c.CanvasToScreen(rt.CanvasPoint({hi.x, lo.y}))};
    return ScreenBox::Around(pts, 4);
}

bool Inside(const ScreenBox& inner, const ScreenBox& outer, float tolerance) {
    return inner.min.x >= outer.min.x - tolerance && inner.min.y >= outer.min.y - tolerance &&
           inner.max.x <= outer.max.x + tolerance && inner.max.y <= outer.max.y + tolerance;
}

// The letters' box of a UI text, placed as Text::Draw places them.
ScreenBox TextInkOnScreen(const Text& t, const RectTransform& rt) {
    // Repeats the placement in Text::Draw, so a change to one has to be made in the other.
    const glm::vec2 rectMin = rt.rectMin(), size = rt.size();
    // Text::Draw lays out in a y-down frame of the rectangle.
    glm::vec2 at{rectMin.x + size.x * 0.5f, -(rectMin.y + size.y * 0.5f)};
    if (t.align == HAlign::Left) at.x = rectMin.x;
    if (t.align == HAlign::Right) at.x = rectMin.x + size.x;
    if (t.valign == VAlign::Top) at.y = -(rectMin.y + size.y);
    if (t.valign == VAlign::Bottom || t.valign == VAlign::Baseline) at.y = -rectMin.y;
    TextStyle style{.size = t.fontSize, .align = t.align, .valign = t.valign};
    style.maxWidth = t.wrap ? size.x : 0.0f;
    const Renderer::TextInk ink = Renderer::MeasureTextInk(t.text, style);
    // Back to y up, which swaps top and bottom: with at.y = -100 and ink from -20 to 4, lo.y is 96
    // and hi.y is 120.
    const glm::vec2 lo{at.x + ink.min.x, -(at.y + ink.max.y)}, hi{at.x + ink.max.x, -(at.y + ink.min.y)};
    return OnScreen(rt, lo, hi);
}

// The search starts at the object itself, and the nearest button wins.
const Button* OwningButton(const GameObject* g) {
    for (const Transform* t = &g->transform(); t; t = t->parent())
        if (const GameObject* o = t->gameObject())
            if (const auto* b = o->GetComponent<Button>()) return b;
    return nullptr;
}

// Allows a 2% gap at each edge: on 1080 x 1920 a box from (20, 30) to (1060, 1890) still covers.
bool CoversScreen(const ScreenBox& b, glm::vec2 screen) {
    return b.min.x <= screen.x * 0.02f && b.min.y <= screen.y * 0.02f && b.max.x >= screen.x * 0.98f &&
           b.max.y >= screen.y * 0.98f;
}

}  // namespace

ScreenBox ScreenBox::Around(const glm::vec2* points, int count) {
    // Starts inside out, so the first point sets both corners.
    ScreenBox b{glm::vec2(1e30f), glm::vec2(-1e30f)};
    for (int i = 0; i < count; ++i) {
        b.min = glm::min(b.min, points[i]);
        b.max = glm::max(b.max, points[i]);
    }
    return count > 0 ? b : ScreenBox{};
}

// Boxes that only touch have no width or height in common and count as apart; the result is then
// the zero box.
ScreenBox Intersect(const ScreenBox& a, const ScreenBox& b) {
    ScreenBox r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
    if (r.empty()) return {};
    return r;
}

int AddLayoutSource(LayoutSource source) {
    // Ids start at 1 and are not used again, so an old id cannot remove a newer source.
    static int next = 0;
    Sources()[++next] = std::move(source);
    return next;
}

void RemoveLayoutSource(int id) { Sources().erase(id); }

void MarkScreenClip(LayoutItem& item, glm::vec2 screen) {
    // A button item has no ink, so its whole box is tested instead.
    const ScreenBox& letters = item.kind == LayoutKind::Button ? item.box : item.ink;
    item.clippedByScreen = !Inside(letters, ScreenBox{{0, 0}, screen}, kClipTolerance);
}

ScreenLayout CollectUiLayout() {
    ScreenLayout out;
    const UiSystem& ui = UiSystem::Get();
    out.screen = glm::vec2(ui.screen());
    const ScreenBox screenBox{{0, 0}, out.screen};
    int lastCover = -1;
    const auto& nodes = ui.laidOut();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& n = nodes[i];
        if (!n.graphic->enabled || !n.rect->canvas()) continue;
        // Group fades and the graphic's own alpha both count: 0.5 times 0.08 is 0.04, which the
        // next line drops as invisible.
        const float alpha = n.alpha * n.graphic->color.a;
        if (alpha < 0.05f) continue;
        const GameObject* g = n.graphic->gameObject();
        const ScreenBox box = OnScreen(*n.rect, n.rect->rectMin(), n.rect->rectMin() + n.rect->size());
        if (Intersect(box, screenBox).empty()) continue;  // off screen: nothing to read
        if (dynamic_cast<const Image*>(n.graphic) && alpha >= 0.5f && CoversScreen(box, out.screen)) {
            // The cover is not an item itself. Its place is kept as the number of items found so
            // far, and a later cover replaces an earlier one.
            lastCover = int(out.items.size());
            continue;
        }
        if (const auto* text = dynamic_cast<const Text*>(n.graphic)) {
            if (text->text.find_first_not_of(" \t\n") == std::string::npos) continue;
            LayoutItem item;
            item.kind = LayoutKind::Text;
            item.path = PathOf(g);
            item.text = text->text;
            item.box = box;
            item.ink = TextInkOnScreen(*text, *n.rect);
            // The index among all laid-out graphics, so orders have gaps but compare correctly.
            item.order = int(i);
            if (const Button* b = OwningButton(g)) item.button = PathOf(b->gameObject());
            item.clippedByBox = !Inside(item.ink, box, kClipTolerance);
            MarkScreenClip(item, out.screen);
            // clip is x, y, width, height in screen pixels, and a negative width means no mask. A
            // width of 0 is a real mask that hides everything.
            if (n.clip.z >= 0.0f)
                item.clippedByMask = !Inside(item.ink, ScreenBox{{n.clip.x, n.clip.y}, {n.clip.x + n.clip.z, n.clip.y + n.clip.w}},
                                             kClipTolerance);
            out.items.push_back(std::move(item));
            continue;
        }
        const Button* b = g->GetComponent<Button>();
        // Bars and cards the world does not show through.
        if (!b && alpha >= kPanelAlpha && dynamic_cast<const Image*>(n.graphic)) {
            LayoutItem item;
            item.kind = LayoutKind::Panel;
            item.path = PathOf(g);
            item.box = box;
            item.order = int(i);
            out.items.push_back(std::move(item));
            continue;
        }
        // A button once, at its own graphic.
        if (b) {
            // An object can hold several graphics, and each would find the same button; only the
            // target's entry is listed.
            const Graphic* target = b->targetGraphic ? b->targetGraphic.get() : g->GetComponent<Graphic>();
            if (target != n.graphic) continue;
            LayoutItem item;
            item.kind = LayoutKind::Button;
            item.path = PathOf(g);
            item.box = box;
            item.order = int(i);
            item.button = item.path;
            MarkScreenClip(item, out.screen);
            if (n.clip.z >= 0.0f)
                item.clippedByMask = !Inside(box, ScreenBox{{n.clip.x, n.clip.y}, {n.clip.x + n.clip.z, n.clip.y + n.clip.w}},
                                             kClipTolerance);
            out.items.push_back(std::move(item));
        }
    }
    // With the cover met after five items, items 0 to 4 are marked. A cover met first marks none,
    // but covered is still set.
    for (int k = 0; k < lastCover; ++k) out.items[std::size_t(k)].underCover = true;
    out.covered = lastCover >= 0;
    return out;
}

ScreenLayout CollectScreenLayout() {
    ScreenLayout out = CollectUiLayout();
    const ScreenBox screenBox{{0, 0}, out.screen};
    // Labels are gathered apart, so those off screen can be dropped before they reach the result.
    std::vector<LayoutItem> world;
    for (const auto& [id, source] : Sources())
        if (source) source(world);
    for (LayoutItem& w : world) {
        if (Intersect(w.box, screenBox).empty()) continue;
        // The whole UI lies over the world, so one cover anywhere puts every label under it.
        w.underCover = out.covered;
        MarkScreenClip(w, out.screen);
        out.items.push_back(std::move(w));
    }
    return out;
}

}  // namespace tb
