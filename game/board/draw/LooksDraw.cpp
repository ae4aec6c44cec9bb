/*
 * Walks a scene subtree depth first and issues the draw calls for sprites, particles and number
 * bubbles. DrawLooks stacks the labels once for the whole walk, even when root is null, before any
 * bubble is placed; DrawNode then draws one object and recurses into its children. An inactive
 * object or one carrying a FigureView ends the walk there, children included. Sprites go to the
 * Default layer under their own sorting order, particles and bubbles to the Effects layer.
 */
#include "game/board/draw/LooksDraw.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/board/Characters.h"
#include "game/board/Looks.h"
#include "game/board/FigureView.h"
#include "game/board/LabelStacking.h"

namespace tb {

namespace {

const Color kInk = Color::Hex("#232838");

Color ToColor(const glm::vec4& c) { return {c.x, c.y, c.z, c.w}; }

// Bubble colours of the power numbers (colour-blind-safe set).
Color BubbleColor(const NumberValue& label) {
    const GameObject* g = label.gameObject();
    if (g->GetComponent<PlayerCharacterController>()) return Color::Hex("#0072B2");
    if (g->GetComponent<EnemyCharacterScript>()) return Color::Hex("#E07000");
    // The tests run in order and the first match wins, so a "-" prefix matters only for a label
    // that is neither player nor enemy.
    if (g->GetComponent<ObstacleObjectScript>() || label.prefixChar == "-") return Color::Hex("#CC79A7");
    return Color::Hex("#009E73");
}

void DrawNode(Renderer& r, GameObject* g) {
    if (!g->activeInHierarchy()) return;
    // Figures inside UI rectangles are drawn by the UI pass.
    if (g->GetComponent<FigureView>()) return;
    const glm::mat4 m = g->transform().localToWorld();
    for (MeshRenderer* mr : g->GetComponents<MeshRenderer>()) {
        if (!mr->enabled() || mr->sprite.empty() || mr->sprite == "none") continue;
        if (const Sprite* s = SpriteLibrary::Get().Find(mr->sprite)) {
            Draw d = Draw::World(SortingLayer::Default, mr->sortingOrder).With(m);
            d.outline = mr->outlineGroup;
            r.DrawSprite(d, *s, ToColor(mr->tint()));
        }
    }
    if (auto* fx = g->GetComponent<ParticleEffect>(); fx && fx->isActiveAndEnabled()) {
        // The lower bound keeps a lifetime of 0 from dividing by zero below.
        const float life = std::max(1e-3f, fx->lifetime);
        for (const auto& p : fx->particles()) {
            const float k = std::clamp(1.0f - p.age / life, 0.0f, 1.0f);
            Draw d = Draw::World(SortingLayer::Effects);
            Color c = ToColor(p.color);
            // Alpha stays full for the first third of the life and then fades: k = 0.5 gives a
            // factor of 0.75.
            c.a *= std::min(1.0f, k * 1.5f);
            r.Circle(d, {p.position.x, p.position.y}, fx->shrink ? p.size * (0.4f + 0.6f * k) : p.size, c);
        }
    }
    if (auto* label = g->GetComponent<NumberValue>();
        label && label->numberPos && label->numberPos->gameObject()->activeInHierarchy()) {
        const glm::vec3 p = LabelPosition(*label);
        Draw d = Draw::World(SortingLayer::Effects);
        // The anchor's own scale is the label's (a changed power swells it for a moment).
        const float k = std::max(0.0f, label->numberPos->localScale().x);
        // The same k scales box, corner, outline and text, so the bubble keeps its proportions.
        const glm::vec2 box = label->bubbleSize() * k;
        r.RoundedRect(d, {p.x, p.y}, box, 0.18f * k, BubbleColor(*label));
        r.RoundedRectOutline(d, {p.x, p.y}, box, 0.18f * k, 0.05f * k, kInk);
        r.Text(d, label->valueText, {p.x, p.y},
               {.size = NumberValue::kTextSize * k, .color = colors::White, .outline = 0.1f, .outlineColor = kInk});
    }
    for (Transform* c : g->transform().children()) DrawNode(r, c->gameObject());
}

}  // namespace

void DrawLooks(Renderer& r, Transform* root) {
    StackBoardLabels();
    if (root) DrawNode(r, root->gameObject());
}

}  // namespace tb
