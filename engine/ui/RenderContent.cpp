/*
 * Fills camera, sprite and text components from the fields of scene and prefab content.
 * RegisterRenderContent gives the registry one reader per type, and a reader writes straight into
 * the component it is handed. The sprite reader first calls EnsureContentSprites, so the library
 * has its directory before a name is looked up.
 */
#include "engine/ui/RenderContent.h"

#include <string>

#include <glm/vec4.hpp>

#include "engine/content/Content.h"
#include "engine/render/SceneRender.h"
#include "engine/render/Sprite.h"

namespace tb {
namespace {

void GetColor(Fields& f, const char* name, Color& out) {
    // v has no value until get succeeds; otherwise the component keeps the colour it had.
    glm::vec4 v;
    if (f.get(name, v)) out = {v.x, v.y, v.z, v.w};
}

// A layer by name, or its number.
void GetLayer(Fields& f, int& layer) {
    // A number is stored as it is, so a layer without a name can be used too. Text goes on to the
    // table below.
    if (f.has("sortingLayer") && !f.isText("sortingLayer")) {
        f.get("sortingLayer", layer);
        return;
    }
    f.getEnum("sortingLayer", layer,
              {{"Background", SortingLayer::Background},
               {"Default", SortingLayer::Default},
               {"Effects", SortingLayer::Effects},
               {"UI", SortingLayer::UI},
               {"Overlay", SortingLayer::Overlay}});
}

}  // namespace

void EnsureContentSprites() {
    // Every image that names a sprite asks; the folder is put together again
    // only when the content folder moves.
    static std::string root, dir;
    const std::filesystem::path& now = ContentRoot();
    // dir is empty only before the first call, which builds the path even if the content root is
    // itself empty.
    if (dir.empty() || now.native() != root) {
        root = now.native();
        dir = (now / "sprites").string();
    }
    // Compared with the library's own directory, so one set from elsewhere is also put back.
    if (SpriteLibrary::Get().directory() != dir) SpriteLibrary::Get().SetDirectory(dir);
}

void RegisterRenderContent() {
    static bool done = false;
    if (done) return;
    done = true;

    ComponentRegistry::Register<CameraComponent>("Camera", [](CameraComponent& c, Fields& f) {
        f.get("orthographicSize", c.orthographicSize);
        // Tests the component after the read, so the value is checked whether or not the field was
        // given.
        if (c.orthographicSize <= 0.0f) f.fail("orthographicSize", "must be above 0");
    });
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer", [](SpriteRenderer& s, Fields& f) {
        std::string sprite;
        if (f.get("sprite", sprite)) {
            EnsureContentSprites();
            s.SetSprite(sprite);
            if (!s.sprite) f.fail("sprite", "no sprite named '" + sprite + "'");
        }
        GetColor(f, "color", s.color);
        GetLayer(f, s.sortingLayer);
        f.get("sortingOrder", s.sortingOrder);
        f.get("visible", s.enabled);
    });
    ComponentRegistry::Register<TextRenderer>("TextRenderer", [](TextRenderer& t, Fields& f) {
        f.get("text", t.text);
        f.get("size", t.style.size);
        GetColor(f, "color", t.style.color);
        f.getEnum("align", t.style.align,
                  {{"Left", HAlign::Left}, {"Center", HAlign::Center}, {"Right", HAlign::Right}});
        f.getEnum("valign", t.style.valign,
                  {{"Top", VAlign::Top}, {"Middle", VAlign::Middle}, {"Baseline", VAlign::Baseline},
                   {"Bottom", VAlign::Bottom}});
        f.get("outline", t.style.outline);
        GetColor(f, "outlineColor", t.style.outlineColor);
        f.get("maxWidth", t.style.maxWidth);
        GetLayer(f, t.sortingLayer);
        f.get("sortingOrder", t.sortingOrder);
        f.get("visible", t.enabled);
    });
}

}  // namespace tb
