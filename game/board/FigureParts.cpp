#include "game/board/FigureParts.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/vec4.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "game/board/Looks.h"

namespace tb {

namespace {

struct Part {
    const MeshRenderer* look;
    const Sprite* sprite;
    glm::mat4 toRoot;  // the part's frame in the figure's frame
    float depth;       // world z: larger is farther
    int sequence;
};

void Collect(GameObject* g, const glm::mat4& rootInverse, std::vector<Part>& out) {
    if (!g->activeInHierarchy()) return;
    const glm::mat4 world = g->transform().localToWorld();
    for (MeshRenderer* mr : g->GetComponents<MeshRenderer>()) {
        if (!mr->enabled() || mr->sprite.empty() || mr->sprite == "none") continue;
        const Sprite* s = SpriteLibrary::Get().Find(mr->sprite);
        if (!s) continue;
        out.push_back({mr, s, rootInverse * world, world[3][2], int(out.size())});
    }
    for (Transform* c : g->transform().children()) Collect(c->gameObject(), rootInverse, out);
}

}  // namespace

void DrawFigureParts(Renderer& r, const Draw& d, Transform& root, bool withRoot, const glm::mat4& figureToFrame,
                     Color base) {
    std::vector<Part> parts;
    const glm::mat4 rootInverse = glm::inverse(root.localToWorld());
    if (withRoot) {
        Collect(root.gameObject(), rootInverse, parts);
    } else {
        for (Transform* c : root.children()) Collect(c->gameObject(), rootInverse, parts);
    }
    // The board orders parts by sorting order, then far to near; screen
    // commands keep their recording order, so record them in that order.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        if (a.look->sortingOrder != b.look->sortingOrder) return a.look->sortingOrder < b.look->sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.sequence < b.sequence;
    });
    // Screen-space sprites are flipped once more by the renderer; this undoes it.
    glm::mat4 unflip(1.0f);
    unflip[1][1] = -1.0f;
    for (const Part& p : parts) {
        glm::mat4 m = p.toRoot;
        m[3][2] = 0.0f;  // depth is expressed by the recording order
        Draw local = d;
        local.transform = d.transform * figureToFrame * m * unflip;
        const glm::vec4 t = p.look->tint();
        r.DrawSprite(local, *p.sprite, Color{t.x, t.y, t.z, t.w} * base);
    }
}

}  // namespace tb
