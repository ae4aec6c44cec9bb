/*
 * Loads the win and lose panel prefabs and walks them by child position, checking that the
 * expected node sits at each place. Board code finds these nodes by index and not by name, so
 * reordering children in a prefab would redirect it silently; here the same change fails with the
 * path and the name.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/SceneContract.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiContent.h"
#include "game/session/SessionContent.h"

using namespace tb;

namespace {

// The child positions the board's win and lose routines and the reward
// flights address in the session panels (the flights land on the counter
// icons).
TEST(PanelContract, WinAndLosePanelsHoldTheirRolesAtTheirChildPositions) {
    // The types must be registered before the first Instantiate, since the prefabs refer to them
    // by name.
    Engine::Get().Reset();
    RegisterUiContent();
    RegisterSessionContent();
    // A path is a list of child indices from the panel root: "3/2/0/1" is child 3, its child 2,
    // its child 0, its child 1. The flag marks nodes that must also carry a Text component.
    struct Role {
        const char* path;
        const char* name;
        bool text;
    };
    struct Panel {
        const char* prefab;
        std::vector<Role> roles;
    } panels[] = {
        {"prefabs/session/WinPanel",
         {{"3/1/1", "Needle", false},
          {"3/1/2", "Multipliers", false},
          {"3/2/0", "BonusButton", false},
          {"3/2/0/0", "VideoIcon", false},
          {"3/2/0/1", "BonusText", true},
          {"3/2/1", "CollectButton", false},
          {"3/2/1/1", "CollectText", true},
          {"1/1/0/0/1", "Icon", false}}},
        {"prefabs/session/LosePanel",
         {{"2/0/0", "TitleText", true},
          {"3/2/0", "SkipButton", false},
          {"3/2/0/1/0", "Gem", false},
          {"3/2/1", "RetryButton", false},
          {"3/2/1/1/0", "Gem", false},
          {"3/2/2", "NoThanksButton", false},
          {"1/1/0/1/1", "Icon", false}}},
    };
    for (const auto& p : panels) {
        std::string error;
        GameObject* panel = Instantiate(p.prefab, nullptr, &error);
        // Fatal, because the walk below needs a panel. The loader's own error text is added to the
        // message.
        ASSERT_NE(panel, nullptr) << p.prefab << ": " << error;
        EXPECT_FALSE(panel->activeSelf()) << p.prefab << " starts hidden";
        for (const auto& r : p.roles) {
            auto found = WalkChildPath(panel, r.path);
            // Fatal as well: the node is used in the next check, and a broken path has none.
            ASSERT_TRUE(found) << p.prefab << " " << r.path << ": " << found.error;
            EXPECT_EQ(found.node->name(), r.name) << p.prefab << " " << r.path;
            if (r.text) {
                EXPECT_NE(found.node->GetComponent<Text>(), nullptr) << r.name;
            }
        }
    }
    // The multiplier bar's five segment borders.
    GameObject* win = Instantiate("prefabs/session/WinPanel");
    ASSERT_NE(win, nullptr);
    // The node is used unchecked because the loop above has already proved this path.
    EXPECT_EQ(WalkChildPath(win, "3/1/2").node->transform().childCount(), 5);
    // There is no fixture here, so the test removes its own panels from the global engine.
    Engine::Get().Reset();
}

}  // namespace
