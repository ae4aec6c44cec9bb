/*
 * Judges one collected screen layout and returns the places where text is covered or cut.
 * CheckLayout first narrows the items to those in view and at rest, then drops captions wholly
 * behind a panel, then reports cuts item by item and overlaps pair by pair. Boxes are in pixels,
 * and the item with the higher order is taken to lie on top. Nothing is kept between calls: the
 * caller holds the previous layout and passes it in.
 */
#include "engine/ui/LayoutCheck.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace tb {

namespace {

// These kinds are compared by their ink, the letters themselves; buttons and panels are compared
// by their box.
bool Readable(const LayoutItem& i) { return i.kind == LayoutKind::Text || i.kind == LayoutKind::Label; }

std::string Describe(const LayoutItem& i) {
    if (i.kind == LayoutKind::Button) return "button " + i.path;
    if (i.kind == LayoutKind::Panel) return "panel " + i.path;
    return "\"" + i.text + "\" (" + i.path + ")";
}

// snprintf cuts the text to fit the buffer, so very large numbers shorten the message and do not
// overrun it.
std::string Size(const ScreenBox& b) {
    char s[48];
    std::snprintf(s, sizeof s, "%.0fx%.0f px at %.0f,%.0f", b.width(), b.height(), b.min.x, b.min.y);
    return s;
}

// The slash test keeps "ui/bar2" from counting as inside "ui/bar". A path is not within itself.
bool Within(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '/';
}

// A text drawn twice on one spot (a shadow or glow copy) is one caption.
bool SameCaption(const LayoutItem& a, const LayoutItem& b, const ScreenBox& shared) {
    if (a.text != b.text) return false;
    // The overlap must fill 80% of both inks, so a small copy inside a much larger one does not
    // match. Two 100x20 inks shifted by 4 px across share 96x20 = 1920, above the 1600 needed;
    // shifted by 25 px they share 1500 and count as two captions.
    const float area = shared.width() * shared.height();
    return area >= 0.8f * a.ink.width() * a.ink.height() && area >= 0.8f * b.ink.width() * b.ink.height();
}

}  // namespace

// These words go into the report and into the key by which the layout watch groups faults, so
// changing one changes both.
const char* ToString(LayoutFaultKind kind) {
    switch (kind) {
        case LayoutFaultKind::LabelCovered: return "covered";
        case LayoutFaultKind::ButtonOverLabel: return "buttonOverLabel";
        case LayoutFaultKind::PanelOverLabel: return "panelOverLabel";
        case LayoutFaultKind::Clipped: return "clipped";
    }
    return "?";
}

std::vector<LayoutFault> CheckLayout(const ScreenLayout& now, const ScreenLayout* previous, const LayoutRules& rules) {
    // The text is part of the key, so a caption whose words changed counts as new and waits for
    // the next look. When several items share a key, emplace keeps the first one's box.
    std::map<std::pair<int, std::string>, ScreenBox> before;
    if (previous)
        for (const LayoutItem& i : previous->items) before.emplace(std::make_pair(int(i.kind), i.path + "\n" + i.text), i.box);
    // Points into now.items, which does not change during the call. Faults copy their items, so
    // the result may outlive the layout.
    std::vector<const LayoutItem*> seen;
    for (const LayoutItem& i : now.items) {
        if (i.underCover || i.held) continue;
        if (previous) {
            auto it = before.find({int(i.kind), i.path + "\n" + i.text});
            // New on screen this look, or moved since: judged once it rests.
            if (it == before.end()) continue;
            // This is the shift of the box's centre: a box going from x 10..50 to 12..52 moved 2
            // px and is skipped at the default limit of 1.5. A box that grows evenly about its
            // centre has not moved and is judged.
            const glm::vec2 moved = (i.box.min + i.box.max - it->second.min - it->second.max) * 0.5f;
            if (std::hypot(moved.x, moved.y) > rules.restDistance) continue;
        }
        seen.push_back(&i);
    }
    // A caption wholly behind a card drawn over it (a notice over a panel's
    // title) is hidden by design, as under a full-screen cover.
    std::erase_if(seen, [&](const LayoutItem* t) {
        // World labels stay in the list, because a panel over one of them is a fault of its own
        // below.
        if (t->kind != LayoutKind::Text) return false;
        for (const LayoutItem* p : seen)
            if (p->kind == LayoutKind::Panel && p->order > t->order && !Within(t->path, p->path) &&
                Intersect(t->ink, p->box).width() >= t->ink.width() &&
                Intersect(t->ink, p->box).height() >= t->ink.height())
                return true;
        return false;
    });
    std::vector<LayoutFault> faults;
    // Both sides must reach the limit: at the default of 3, a shared strip of 200x2 is ignored
    // while 3x3 counts.
    auto big = [&](const ScreenBox& b) { return b.width() >= rules.minOverlap && b.height() >= rules.minOverlap; };
    for (const LayoutItem* a : seen) {
        if (!Readable(*a)) continue;
        // An item with both flags gives one fault, measured against the screen and not its box.
        if (a->clippedByBox || a->clippedByScreen) {
            LayoutFault f;
            f.kind = LayoutFaultKind::Clipped;
            f.hidden = *a;
            f.where = a->ink;
            // The letters outside what holds them.
            const ScreenBox holder = a->clippedByScreen ? ScreenBox{{0, 0}, now.screen} : a->box;
            // The area is the ink less the part its holder keeps: 120x20 letters with 100x20 of
            // them inside give 2400 - 2000 = 400.
            const ScreenBox kept = Intersect(a->ink, holder);
            f.area = a->ink.width() * a->ink.height() - kept.width() * kept.height();
            f.message = Describe(*a) + " is cut by " + (a->clippedByScreen ? "the screen edge" : "its box") + " (letters " +
                        Size(a->ink) + ", box " + Size(a->box) + ")";
            faults.push_back(std::move(f));
        }
    }
    for (std::size_t x = 0; x < seen.size(); ++x)
        for (std::size_t y = x + 1; y < seen.size(); ++y) {
            const LayoutItem* a = seen[x];
            const LayoutItem* b = seen[y];
            // Swaps only the two local pointers, so the list keeps its order. On equal orders the
            // item earlier in the list is treated as the one below.
            if (a->order > b->order) std::swap(a, b);  // a under b
            if (!Readable(*a) && !Readable(*b)) continue;
            LayoutFault f;
            // UI panels matter only over the world's labels (UI texts sit on them).
            if (a->kind == LayoutKind::Panel || b->kind == LayoutKind::Panel) {
                const LayoutItem* label = a->kind == LayoutKind::Label ? a : b->kind == LayoutKind::Label ? b : nullptr;
                const LayoutItem* panel = a->kind == LayoutKind::Panel ? a : b;
                // A UI text paired with a panel leaves label null and is skipped here. Equal
                // orders count as the panel lying over the label.
                if (!label || panel->order < label->order) continue;
                const ScreenBox shared = Intersect(label->ink, panel->box);
                if (!big(shared)) continue;
                f.kind = LayoutFaultKind::PanelOverLabel;
                f.hidden = *label;
                f.over = *panel;
                f.where = shared;
                f.area = shared.width() * shared.height();
                f.message = "the board's " + Describe(*label) + " is under " + Describe(*panel) + " (" + Size(shared) + ")";
                faults.push_back(std::move(f));
                continue;
            }
            if (Readable(*a) && Readable(*b)) {
                const ScreenBox shared = Intersect(a->ink, b->ink);
                if (!big(shared) || SameCaption(*a, *b, shared)) continue;
                f.kind = LayoutFaultKind::LabelCovered;
                f.hidden = *a;
                f.over = *b;
                f.where = shared;
                f.message = Describe(*a) + " is covered by " + Describe(*b) + " (" + Size(shared) + ")";
            } else {
                const LayoutItem* label = Readable(*a) ? a : b;
                const LayoutItem* button = Readable(*a) ? b : a;
                // A button's own caption, or a button inside the label's node.
                if (label->button == button->path || Within(label->path, button->path) ||
                    Within(button->path, label->path))
                    continue;
                const ScreenBox shared = Intersect(label->ink, button->box);
                if (!big(shared)) continue;
                // For a world label the button is a fault whichever of the two is on top; for a UI
                // text only when the button's order is equal or higher.
                if (label->kind == LayoutKind::Label) {
                    f.kind = LayoutFaultKind::ButtonOverLabel;
                    f.message = Describe(*button) + " lies over the board's " + Describe(*label) + " (" + Size(shared) + ")";
                } else {
                    if (button->order < label->order) continue;  // a caption drawn over a button stays readable
                    f.kind = LayoutFaultKind::LabelCovered;
                    f.message = Describe(*label) + " is covered by " + Describe(*button) + " (" + Size(shared) + ")";
                }
                f.hidden = *label;
                f.over = *button;
                f.where = shared;
            }
            // Serves the label and button branches, which both set where; the panel branch has
            // already filled in its own area and moved on.
            f.area = f.where.width() * f.where.height();
            faults.push_back(std::move(f));
        }
    return faults;
}

}  // namespace tb
