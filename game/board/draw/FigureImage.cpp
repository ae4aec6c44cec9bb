#include "game/board/draw/FigureImage.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/vec4.hpp>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "game/board/Looks.h"

namespace tb {

namespace {

struct Part {
    const MeshRenderer* renderer;
    glm::mat4 toRoot;  // the part's frame in the figure's frame
    float depth;       // world z: larger is farther
    int sortingOrder;
    int sequence;
};

void Collect(GameObject* g, const glm::mat4& rootInverse, std::vector<Part>& out) {
    if (!g->activeInHierarchy()) return;
    const glm::mat4 world = g->transform().localToWorld();
    for (MeshRenderer* mr : g->GetComponents<MeshRenderer>()) {
        if (!mr->enabled() || mr->sprite.empty() || mr->sprite == "none") continue;
        out.push_back({mr, rootInverse * world, world[3][2], mr->sortingOrder, int(out.size())});
    }
    for (Transform* c : g->transform().children()) Collect(c->gameObject(), rootInverse, out);
}

}  // namespace

void FigureImage::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    if (size.y <= 0.0f || unitsHigh <= 0.0f) return;
    GameObject* root = gameObject();
    std::vector<Part> parts;
    const glm::mat4 rootInverse = glm::inverse(root->transform().localToWorld());
    for (Transform* c : root->transform().children()) Collect(c->gameObject(), rootInverse, parts);
    if (parts.empty()) return;
    // The board orders parts by sorting order, then far to near; screen
    // commands keep their recording order, so record them in that order.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.sequence < b.sequence;
    });

    // Figure units (y up) into the graphic's drawing frame (y down), feet at
    // the bottom centre of the rectangle.
    const float k = size.y * (1.0f - footroom) / unitsHigh;
    glm::mat4 figureToFrame(1.0f);
    figureToFrame[0][0] = k;
    figureToFrame[1][1] = -k;
    figureToFrame[3][0] = rectMin.x + size.x * 0.5f;
    figureToFrame[3][1] = -(rectMin.y + size.y * footroom);
    // Screen-space sprites are flipped once more by the renderer.
    glm::mat4 unflip(1.0f);
    unflip[1][1] = -1.0f;

    Color base = color * stateTint;
    base.a *= alpha;
    if (base.a <= 0.0f) return;
    for (const Part& p : parts) {
        const Sprite* s = SpriteLibrary::Get().Find(p.renderer->sprite);
        if (!s) continue;
        tb::Draw local = d;
        glm::mat4 m = p.toRoot;
        m[3][2] = 0.0f;  // depth is expressed by the recording order
        local.transform = d.transform * figureToFrame * m * unflip;
        const glm::vec4 t = p.renderer->tint();
        r.DrawSprite(local, *s, Color{t.x, t.y, t.z, t.w} * base);
    }
}

void RegisterFigureImageContent() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<FigureImage>("FigureImage", [](FigureImage& g, Fields& f) {
        AdoptRectNode(f.gameObject());
        f.get("unitsHigh", g.unitsHigh);
        f.get("footroom", g.footroom);
        if (glm::vec4 c; f.get("color", c)) g.color = Color{c.x, c.y, c.z, c.w};
    });
}

}  // namespace tb
