/*
 * Walks the scene's object tree and turns sprite and text components into world-space draw
 * commands. RenderScene first hands the renderer the main camera, then goes down depth first from
 * each root and returns how many drawings it issued. Camera settings are rebuilt from the
 * component and its transform at each call, so pointer conversions and drawing share the current
 * view. The order of the walk matters little, since the renderer sorts by layer, order and depth.
 */
#include "engine/render/SceneRender.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneQuery.h"
#include "engine/render/Sprite.h"

namespace tb {
namespace {

// Accepts null. It asks for activeInHierarchy because Main gets its cameras as a flat list, while
// DrawTree comes down through the parents and needs only activeSelf.
bool Visible(const GameObject* go) { return go && go->activeInHierarchy() && !go->destroyPending(); }

int DrawTree(Renderer& r, Transform& t) {
    GameObject* go = t.gameObject();
    // Returning here skips the children too, so an inactive parent hides its whole subtree.
    if (!go || !go->activeSelf() || go->destroyPending()) return 0;
    int drawn = 0;
    // The cached single lookups first: most objects draw nothing, and listing
    // their components would allocate every frame.
    const bool sprites = go->GetComponent<SpriteRenderer>(), texts = go->GetComponent<TextRenderer>();
    if (sprites || texts) {
        const glm::mat4 world = t.localToWorld();
        for (SpriteRenderer* s : sprites ? go->GetComponents<SpriteRenderer>() : std::vector<SpriteRenderer*>{}) {
            if (!s->enabled || !s->sprite) continue;
            Draw d = Draw::World(s->sortingLayer, s->sortingOrder).With(world);
            d.outline = s->outlineGroup;
            r.DrawSprite(d, *s->sprite, s->color);
            ++drawn;
        }
        for (TextRenderer* l : texts ? go->GetComponents<TextRenderer>() : std::vector<TextRenderer*>{}) {
            if (!l->enabled || l->text.empty()) continue;
            r.Text(Draw::World(l->sortingLayer, l->sortingOrder).With(world), l->text, {0, 0}, l->style);
            ++drawn;
        }
    }
    for (int i = 0; i < t.childCount(); ++i) drawn += DrawTree(r, *t.GetChild(i));
    return drawn;
}

}  // namespace

Camera CameraComponent::camera(glm::ivec2 viewport) const {
    Camera c;
    c.orthographicSize = orthographicSize;
    c.simpleRendering = simpleRendering;
    c.position = transform().position();
    c.SetViewport(viewport);
    return c;
}

glm::vec3 CameraComponent::ScreenToWorld(glm::vec2 screen, float z) const {
    return camera(Renderer::Get().framebuffer()).ScreenToWorld(screen, z);
}

glm::vec2 CameraComponent::WorldToScreen(const glm::vec3& world) const {
    return camera(Renderer::Get().framebuffer()).WorldToScreen(world);
}

CameraComponent* CameraComponent::Main() {
    CameraComponent* first = nullptr;
    for (CameraComponent* c : ActiveComponentsInScene<CameraComponent>()) {
        if (!Visible(c->gameObject())) continue;
        if (c->gameObject()->tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

void SpriteRenderer::SetSprite(std::string_view name) { sprite = SpriteLibrary::Get().Find(name); }

int RenderScene(Renderer& r) {
    // With no active camera the renderer keeps the camera it already had.
    if (CameraComponent* cam = CameraComponent::Main()) r.SetCamera(cam->camera(r.framebuffer()));
    int drawn = 0;
    for (GameObject* root : Engine::Get().roots()) drawn += DrawTree(r, root->transform());
    return drawn;
}

}  // namespace tb
