/*
 * Teaches the component registry how to fill the UI components from content fields. Each
 * registered loader first adopts the node's RectTransform, then copies named fields into the
 * component. Colours and the fields shared by graphics go through the small helpers at the top.
 * Registration has to run before content that uses these types is loaded.
 */
#include "engine/ui/UiContent.h"

#include <glm/vec4.hpp>

#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/content/Rect.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

Color ToColor(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Reads into a local first, so out keeps its earlier colour when the field can't be read, and the
// result tells the caller which case it was.
bool GetColor(Fields& f, const char* name, Color& out) {
    glm::vec4 v;
    if (!f.get(name, v)) return false;
    out = ToColor(v);
    return true;
}

// Shared by the Image, Text and RawImage loaders. The content key for enabled is "visible".
void LoadGraphic(Graphic& g, Fields& f) {
    GetColor(f, "color", g.color);
    f.get("raycastTarget", g.raycastTarget);
    f.get("visible", g.enabled);
}

}  // namespace

void RegisterUiContent() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a second call returns without registering the types again.
    done = true;

    ComponentRegistry::Register<Canvas>("Canvas", [](Canvas& c, Fields& f) {
        // A node with several components comes through here once per component; the first call
        // makes the RectTransform and the later ones find it.
        AdoptRectNode(f.gameObject());
        f.get("referenceResolution", c.referenceResolution);
        f.get("matchWidthOrHeight", c.matchWidthOrHeight);
        f.get("sortingOrder", c.sortingOrder);
    });
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, Fields& f) {
        AdoptRectNode(f.gameObject());
        f.get("alpha", g.alpha);
        f.get("interactable", g.interactable);
        f.get("blocksRaycasts", g.blocksRaycasts);
    });
    ComponentRegistry::Register<Image>("Image", [](Image& im, Fields& f) {
        AdoptRectNode(f.gameObject());
        LoadGraphic(im, f);
        std::string sprite;
        if (f.get("sprite", sprite)) {
            // Sprites come from the content folder; load them on first need.
            SpriteLibrary& lib = SpriteLibrary::Get();
            // One string shared by all Image loads: the directory is read for the first image that
            // names a sprite, and again only if the content root has changed since.
            static std::string loadedFrom;
            std::string dir = (ContentRoot() / "sprites").string();
            if (loadedFrom != dir) {
                loadedFrom = dir;
                lib.LoadDirectory(dir);
            }
            im.SetSprite(sprite);
            // SetSprite reports nothing itself, so a name the library lacks shows up as a null
            // sprite and is reported against the field.
            if (!im.sprite) f.fail("sprite", "no sprite named '" + sprite + "'");
        }
        f.get("cornerRadius", im.cornerRadius);
        f.getEnum("fillMethod", im.fillMethod,
                  {{"None", Image::FillMethod::None},
                   {"Horizontal", Image::FillMethod::Horizontal},
                   {"Radial360", Image::FillMethod::Radial360}});
        // Stored as given, without clamping to 0..1. With Horizontal, 0.25 shows a quarter of the
        // width.
        f.get("fillAmount", im.fillAmount);
        f.getEnum("fillOrigin", im.fillOrigin,
                  {{"Left", Image::Origin::Left},
                   {"Right", Image::Origin::Right},
                   {"Top", Image::Origin::Top},
                   {"Bottom", Image::Origin::Bottom}});
        f.get("fillClockwise", im.fillClockwise);
    });
    ComponentRegistry::Register<Text>("Text", [](Text& t, Fields& f) {
        AdoptRectNode(f.gameObject());
        // Text's constructor has already turned raycastTarget off, so a label takes the pointer
        // only if its content turns it on.
        LoadGraphic(t, f);
        f.get("text", t.text);
        f.get("fontSize", t.fontSize);
        f.getEnum("align", t.align, {{"Left", HAlign::Left}, {"Center", HAlign::Center}, {"Right", HAlign::Right}});
        f.getEnum("valign", t.valign,
                  {{"Top", VAlign::Top}, {"Middle", VAlign::Middle}, {"Baseline", VAlign::Baseline},
                   {"Bottom", VAlign::Bottom}});
        f.get("outline", t.outline);
        GetColor(f, "outlineColor", t.outlineColor);
        f.get("wrap", t.wrap);
    });
    ComponentRegistry::Register<Button>("Button", [](Button& b, Fields& f) {
        AdoptRectNode(f.gameObject());
        f.get("interactable", b.interactable);
        GetColor(f, "normalColor", b.normalColor);
        GetColor(f, "highlightedColor", b.highlightedColor);
        GetColor(f, "pressedColor", b.pressedColor);
        GetColor(f, "disabledColor", b.disabledColor);
        std::vector<Action> actions;
        // The listener owns the parsed actions, as the local vector is gone by the time of a
        // click. It is appended, so listeners already on the button stay.
        if (f.actions("onClick", actions))
            b.AddListener([actions = std::move(actions)] { InvokeAll(actions); });
    });
    ComponentRegistry::Register<RawImage>("RawImage", [](RawImage& im, Fields& f) {
        AdoptRectNode(f.gameObject());
        LoadGraphic(im, f);
        f.get("preserveAspect", im.preserveAspect);
        f.get("showEmpty", im.showEmpty);
    });
    ComponentRegistry::Register<Scrollbar>("Scrollbar", [](Scrollbar& s, Fields& f) {
        AdoptRectNode(f.gameObject());
        f.get("value", s.value);
    });
}

}  // namespace tb
