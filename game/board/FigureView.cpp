#include "game/board/FigureView.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/board/Looks.h"

namespace tb {

namespace {

struct Part {
    const MeshRenderer* look;
    const Sprite* sprite;
    glm::mat4 local;  // figure units, relative to the figure's root
    float depth;
    int seq;
};

void Collect(GameObject* g, const glm::mat4& rootInverse, std::vector<Part>& out) {
    if (!g->activeSelf()) return;
    for (MeshRenderer* mr : g->GetComponents<MeshRenderer>()) {
        if (!mr->enabled() || mr->sprite.empty() || mr->sprite == "none") continue;
        const Sprite* s = SpriteLibrary::Get().Find(mr->sprite);
        if (!s) continue;
        const glm::mat4 m = rootInverse * g->transform().localToWorld();
        out.push_back({mr, s, m, m[3][2], int(out.size())});
    }
    for (Transform* c : g->transform().children()) Collect(c->gameObject(), rootInverse, out);
}

}  // namespace

void FigureView::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    Transform* root = figure.get();
    if (!root && gameObject()->transform().childCount() > 0) root = gameObject()->transform().GetChild(0);
    if (!root || !root->gameObject()->activeSelf() || size.y <= 0.0f || unitsHigh <= 0.0f) return;
    std::vector<Part> parts;
    Collect(root->gameObject(), glm::inverse(root->localToWorld()), parts);
    // The world pass orders by sorting order, then far before near.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        if (a.look->sortingOrder != b.look->sortingOrder) return a.look->sortingOrder < b.look->sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.seq < b.seq;
    });
    const float k = size.y / unitsHigh;
    // UI drawing coordinates run y down; the figure's run y up.
    const glm::vec2 foot(rectMin.x + size.x * footPoint.x, -(rectMin.y + size.y * footPoint.y));
    glm::mat4 place = glm::translate(glm::mat4(1.0f), glm::vec3(foot, 0.0f));
    place = glm::scale(place, glm::vec3(k, -k, 1.0f));
    // DrawSprite flips y once more in screen space; this flip undoes it.
    const glm::mat4 unflip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
    for (const Part& p : parts) {
        glm::mat4 local = p.local;
        local[3][2] = 0.0f;  // screen space has no depth; order comes from the sort
        tb::Draw pd = d;
        pd.transform = d.transform * place * local * unflip;
        const glm::vec4 t = p.look->tint();
        Color tint{t.x, t.y, t.z, t.w};
        tint.a *= alpha;
        r.DrawSprite(pd, *p.sprite, tint);
    }
}

}  // namespace tb
