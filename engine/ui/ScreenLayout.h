#pragma once
// What the screen shows that a player reads or taps: every visible text,
// button and world label (the board's power numbers), with its rectangle
// on screen, the bounds of its letters and whether they are cut off.
// Screen pixels of the game's rect, y down (as pointer positions).
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace tb {

struct ScreenBox {
    glm::vec2 min{0.0f}, max{0.0f};
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    bool empty() const { return width() <= 0.0f || height() <= 0.0f; }
    // The smallest box around both corners sets.
    static ScreenBox Around(const glm::vec2* points, int count);
};

// The part two boxes share (empty when they do not meet).
ScreenBox Intersect(const ScreenBox& a, const ScreenBox& b);

// Panel: an opaque or dark UI image (a bar, a card) that hides the world under it.
enum class LayoutKind { Text, Button, Label, Panel };

struct LayoutItem {
    LayoutKind kind = LayoutKind::Text;
    std::string path;    // scene path of the node
    std::string text;    // texts and labels
    ScreenBox box;       // the node's rectangle (a label: its bubble)
    ScreenBox ink;       // the letters (texts and labels)
    int order = 0;       // drawing order, higher on top; world labels lie under the UI
    std::string button;  // the button a text belongs to (its path), if any
    // A full-screen cover (dim overlay, full-screen ad) is drawn over it:
    // the player sees it as background.
    bool underCover = false;
    // Under the player's finger (the dragged hero): it moves with the drag.
    bool held = false;
    // The letters pass the node's box (texts; a label's bubble), the screen
    // edge, or a scrolling list's mask (expected while a list scrolls).
    bool clippedByBox = false, clippedByScreen = false, clippedByMask = false;
};

struct ScreenLayout {
    glm::vec2 screen{0.0f};
    std::vector<LayoutItem> items;
    bool covered = false;  // a full-screen cover is up: the world lies under it
};

// World labels come from the game. A source appends its items with order
// below zero (the UI is drawn over the world) and their boxes set.
using LayoutSource = std::function<void(std::vector<LayoutItem>& out)>;
int AddLayoutSource(LayoutSource source);
void RemoveLayoutSource(int id);

// The screen as the last UI layout placed it, plus the sources' labels.
ScreenLayout CollectScreenLayout();
// The UI part alone (sources use it to keep their labels clear of the UI).
ScreenLayout CollectUiLayout();

// Sets the clip flags a label's source leaves to the collector (screen edge).
void MarkScreenClip(LayoutItem& item, glm::vec2 screen);

}  // namespace tb
