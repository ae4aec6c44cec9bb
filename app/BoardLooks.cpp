// Draws the board's scene objects (characters, items, towers, effects) in
// the window's world pass.
#include "app/AppFrame.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"
#include "game/board/draw/LooksDraw.h"

namespace tb {

void InstallBoardLooks() {
    static bool done = false;
    if (done) return;
    done = true;
    AppFrame::AddWorldDrawer([](Renderer& r) {
        for (GameObject* root : Engine::Get().roots())
            // Figures on a canvas are drawn by their FigureImage in the UI pass.
            if (root->activeSelf() && !root->destroyPending() && !root->GetComponent<Canvas>())
                DrawLooks(r, &root->transform());
    });
}

}  // namespace tb
