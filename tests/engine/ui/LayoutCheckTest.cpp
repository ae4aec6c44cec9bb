// The layout rules on small hand-made screens, and the collector on a real
// laid-out canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

// The ink is 20 by 28 pixels inside a box of 54 by 40, so two labels at the same height overlap in
// ink when their centres are less than 20 apart. Board labels get negative orders here and canvas
// items positive ones; the higher order is drawn later.
LayoutItem Label(std::string path, std::string text, glm::vec2 at, int order = -1) {
    LayoutItem i;
    i.kind = LayoutKind::Label;
    i.path = std::move(path);
    i.text = std::move(text);
    i.box = {at - glm::vec2(27, 20), at + glm::vec2(27, 20)};
    i.ink = {at - glm::vec2(10, 14), at + glm::vec2(10, 14)};
    i.order = order;
    return i;
}

// Box and ink are given apart so that a case can let the letters run past their box or shift a
// shadow copy. The button path stays empty, which makes the text foreign to every button until a
// case sets it.
LayoutItem TextAt(std::string path, std::string text, ScreenBox box, ScreenBox ink, int order) {
    LayoutItem i;
    i.kind = LayoutKind::Text;
    i.path = std::move(path);
    i.text = std::move(text);
    i.box = box;
    i.ink = ink;
    i.order = order;
    return i;
}

// The parameter has been moved from by the time the button path is set, so it is copied from the
// item. A button names itself there, and a caption that carries the same path belongs to it.
LayoutItem ButtonAt(std::string path, ScreenBox box, int order) {
    LayoutItem i;
    i.kind = LayoutKind::Button;
    i.path = std::move(path);
    i.button = i.path;
    i.box = box;
    i.order = order;
    return i;
}

// Panels carry neither text nor ink, only the area they fill.
LayoutItem PanelAt(std::string path, ScreenBox box, int order) {
    LayoutItem i;
    i.kind = LayoutKind::Panel;
    i.path = std::move(path);
    i.box = box;
    i.order = order;
    return i;
}

// Sizes and boxes are in pixels with y running down, so a bar from 0 to 215 is at the top.
ScreenLayout Screen(std::vector<LayoutItem> items) { return {{540, 960}, std::move(items)}; }

// The expected list is compared whole and in order, so a surplus fault fails a case just as a
// missing one does.
struct Case {
    const char* what;
    std::vector<LayoutItem> items;
    std::vector<LayoutFaultKind> expected;
    std::string hidden;  // path of the first fault's hidden item
};

TEST(LayoutCheck, FindsCoveredButtonedAndCutLabels) {
    // The middle of this box is (450, 110), exactly where the button case puts its enemy label.
    const ScreenBox skip{{400, 80}, {500, 140}};
    // With centres 8 apart the inks share 12 of 20 pixels and the earlier drawn label counts as
    // covered; at 18 apart they share 2, which is let pass. A title wholly behind a card is taken
    // as hidden and not reported. Moved up 40 pixels, its ink runs from 290 to 330 while the card
    // starts at 315, so 15 of its 40 pixels are under the card and it is a fault.
    const Case cases[] = {
        {"two labels apart", {Label("Hero", "183", {100, 500}), Label("Enemy", "150", {200, 500})}, {}, ""},
        {"the hero's number behind the enemy's",
         {Label("Hero", "183", {100, 500}, -3), Label("Enemy", "150", {108, 500}, -2)},
         {LayoutFaultKind::LabelCovered},
         "Hero"},
        {"outlines touching are not a cover",
         {Label("Hero", "183", {100, 500}), Label("Enemy", "150", {118, 500})}, {}, ""},
        {"a button over a board label",
         {Label("Enemy", "150", {450, 110}), ButtonAt("Canvas/Skip", skip, 4)},
         {LayoutFaultKind::ButtonOverLabel},
         "Enemy"},
        {"a button's own caption",
         {ButtonAt("Canvas/Skip", skip, 4),
          [&] {
              LayoutItem t = TextAt("Canvas/Skip/Label", "SKIP", skip, {{420, 100}, {480, 120}}, 5);
              // Ties the caption to the button it sits on, as the collector does for text below a
              // button.
              t.button = "Canvas/Skip";
              return t;
          }()},
         {},
         ""},
        {"a counter drawn under a button",
         {TextAt("Canvas/Coins", "120", {{410, 90}, {490, 130}}, {{420, 100}, {480, 120}}, 2),
          ButtonAt("Canvas/Skip", skip, 4)},
         {LayoutFaultKind::LabelCovered},
         "Canvas/Coins"},
        {"a caption drawn over a foreign button stays readable",
         {ButtonAt("Canvas/Skip", skip, 4),
          TextAt("Canvas/Hint", "tap", {{410, 90}, {490, 130}}, {{420, 100}, {480, 120}}, 6)},
         {},
         ""},
        {"a shadow copy under its caption",
         {TextAt("Canvas/TitleShadow", "WIN", {{0, 0}, {200, 80}}, {{20, 20}, {180, 60}}, 1),
          TextAt("Canvas/Title", "WIN", {{0, 0}, {200, 80}}, {{22, 18}, {182, 58}}, 2)},
         {},
         ""},
        {"letters wider than their box",
         {[] {
             // The ink spans 44 to 496 against a box of 50 to 490, six pixels over on both sides.
             // The flag is set by hand because no collector runs on these screens.
             LayoutItem t = TextAt("Canvas/Tip", "a long tip", {{50, 280}, {490, 355}}, {{44, 309}, {496, 331}}, 1);
             t.clippedByBox = true;
             return t;
         }()},
         {LayoutFaultKind::Clipped},
         "Canvas/Tip"},
        {"a label cut by the screen edge",
         {[] {
             // Centred at x = 5, the ink starts at -5, off the left edge.
             LayoutItem l = Label("Boss", "900", {5, 400});
             l.clippedByScreen = true;
             return l;
         }()},
         {LayoutFaultKind::Clipped},
         "Boss"},
        {"a board label under the top bar",
         {Label("Hero", "29", {70, 200}), PanelAt("Canvas/TopBar", {{0, 0}, {540, 215}}, 1)},
         {LayoutFaultKind::PanelOverLabel},
         "Hero"},
        {"a counter on its bar",
         {PanelAt("Canvas/TopBar", {{0, 0}, {540, 215}}, 1),
          TextAt("Canvas/TopBar/Coins", "120", {{20, 20}, {170, 70}}, {{90, 30}, {130, 60}}, 2)},
         {},
         ""},
        {"a title wholly behind a notice card drawn over it",
         {TextAt("Canvas/Panel/Title", "Challenge", {{100, 320}, {440, 380}}, {{160, 330}, {380, 370}}, 2),
          PanelAt("Overlay/Notice", {{60, 315}, {480, 425}}, 7),
          TextAt("Overlay/Notice/Text", "The video ended early", {{90, 330}, {450, 410}}, {{100, 360}, {440, 380}}, 8)},
         {},
         ""},
        {"a title half out from under that card",
         {TextAt("Canvas/Panel/Title", "Challenge", {{100, 280}, {440, 340}}, {{160, 290}, {380, 330}}, 2),
          PanelAt("Overlay/Notice", {{60, 315}, {480, 425}}, 7),
          TextAt("Overlay/Notice/Text", "The video ended early", {{90, 310}, {450, 410}}, {{100, 318}, {440, 338}}, 8)},
         {LayoutFaultKind::LabelCovered},
         "Canvas/Panel/Title"},
        {"labels under a full-screen cover",
         {[] {
              // The same 12 pixels of overlap as in the covered case, but a label marked as
              // background is not reported.
              LayoutItem l = Label("Hero", "183", {100, 500});
              l.underCover = true;
              return l;
          }(),
          Label("Enemy", "150", {108, 500})},
         {},
         ""},
        {"the dragged hero over a floor",
         {[] {
              // A dragged piece passes over others all the time, so an overlap with a held label
              // is no fault.
              LayoutItem l = Label("Hero", "183", {100, 500});
              l.held = true;
              return l;
          }(),
          Label("Enemy", "150", {108, 500})},
         {},
         ""},
    };
    for (const Case& c : cases) {
        // With no earlier screen to compare against, every label is judged as if at rest.
        const std::vector<LayoutFault> faults = CheckLayout(Screen(c.items), nullptr);
        std::vector<LayoutFaultKind> kinds;
        for (const LayoutFault& f : faults) kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.expected) << c.what;
        if (!faults.empty()) {
            EXPECT_EQ(faults[0].hidden.path, c.hidden) << c.what;
            // The message has to quote the hidden text, so that a report can be matched to what is
            // seen on screen.
            EXPECT_NE(faults[0].message.find(faults[0].hidden.text), std::string::npos) << faults[0].message;
        }
    }
}

// A label is judged once it rests: moving since the last look, or new on
// screen, it is left for the next look.
TEST(LayoutCheck, JudgesLabelsAtRest) {
    // The hero's ink is at 50 to 70 here, clear of the enemy's 98 to 118. In the second screen it
    // has walked 40 pixels into the overlap while the enemy stood still.
    const ScreenLayout before = Screen({Label("Hero", "183", {60, 500}, -3), Label("Enemy", "150", {108, 500}, -2)});
    const ScreenLayout walking = Screen({Label("Hero", "183", {100, 500}, -3), Label("Enemy", "150", {108, 500}, -2)});
    EXPECT_TRUE(CheckLayout(walking, &before).empty());
    // Compared with itself nothing has moved, so the same overlap is now reported.
    EXPECT_EQ(CheckLayout(walking, &walking).size(), 1u);
    const ScreenLayout alone = Screen({Label("Enemy", "150", {108, 500}, -2)});
    EXPECT_TRUE(CheckLayout(walking, &alone).empty()) << "the hero just came on screen";
}

// Builds real objects in the shared engine and UI system, and clears both afterwards so that the
// next test starts with an empty scene.
class ScreenLayoutCollect : public ::testing::Test {
protected:
    void TearDown() override {
        Engine::Get().Reset();
        UiSystem::Get().Reset();
    }
    // A null parent makes a root object.
    GameObject* Node(GameObject* parent, const char* name, glm::vec2 pos, glm::vec2 size) {
        GameObject* g = GameObject::Create(name, parent ? &parent->transform() : nullptr);
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return g;
    }
};

// A real canvas: a caption wider than its box is cut, a button's caption
// belongs to it, and what lies under a full-screen dim is background.
TEST_F(ScreenLayoutCollect, ReadsTheLaidOutCanvas) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>()->Stretch();
    canvas->AddComponent<Canvas>();
    GameObject* tip = Node(canvas, "Tip", {0, 300}, {200, 80});
    auto* t = tip->AddComponent<Text>();
    t->text = "A caption far too long for its box";
    t->fontSize = 44;
    GameObject* play = Node(canvas, "Play", {0, -300}, {400, 120});
    play->AddComponent<Image>();
    play->AddComponent<Button>();
    Node(play, "Label", {0, 0}, {400, 120})->AddComponent<Text>()->text = "PLAY";

    // The collector reads the rectangles of the last layout, so it has to run after this.
    UiSystem::Get().Layout({540, 960});
    ScreenLayout l = CollectScreenLayout();
    // Tip, button and caption in tree order; the button's image adds no item of its own. Fatal,
    // because the lines below index into the list.
    ASSERT_EQ(l.items.size(), 3u);
    EXPECT_EQ(l.items[0].path, "Canvas/Tip");
    EXPECT_TRUE(l.items[0].clippedByBox);
    EXPECT_GT(l.items[0].ink.width(), l.items[0].box.width());
    EXPECT_EQ(l.items[1].kind, LayoutKind::Button);
    EXPECT_EQ(l.items[2].button, "Canvas/Play");
    EXPECT_FALSE(l.items[2].clippedByBox);
    // The box is 400x120 canvas units of 1080 wide on 540 pixels.
    EXPECT_NEAR(l.items[1].box.width(), 200.0f, 0.5f);
    EXPECT_EQ(CheckLayout(l, nullptr).size(), 1u) << "only the cut tip";

    // The last child is drawn over its siblings. At 0.8 alpha it is not opaque, yet it counts as a
    // cover.
    GameObject* dim = Node(canvas, "Dim", {0, 0}, {0, 0});
    dim->GetComponent<RectTransform>()->Stretch();
    dim->AddComponent<Image>()->color = Color{0.14f, 0.16f, 0.22f, 0.8f};
    UiSystem::Get().Layout({540, 960});
    l = CollectScreenLayout();
    for (const LayoutItem& i : l.items) EXPECT_TRUE(i.underCover) << i.path;
    // The tip is still too wide for its box, but as background it is no longer a fault.
    EXPECT_TRUE(CheckLayout(l, nullptr).empty());
}

}  // namespace
}  // namespace tb
