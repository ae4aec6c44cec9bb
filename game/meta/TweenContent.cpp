// Content names and fields of the designer tweens, the billboard and the outlines.
#include <string>

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/render/SceneRender.h"
#include "game/meta/Outliner.h"
#include "game/meta/TweenComponents.h"

namespace tb {
namespace {

// Reads the fields that all tweens share. Each tween's loader calls it before reading its own
// fields.
void LoadBase(TweenComponentBase& t, Fields& f) {
    f.get("name", t.name);
    f.get("autoPlay", t.autoPlay);
    f.get("waitTime", t.waitTime);
    f.get("tweenTime", t.tweenTime);
    f.getEnum("loopType", t.loopType,
              {{"none", TweenLoopType::None}, {"loop", TweenLoopType::Loop}, {"pingPong", TweenLoopType::PingPong}});
    std::string ease;
    if (f.get("easeType", ease)) {
        auto e = EaseFromName(ease);
        // fail must not return here, because the next line reads e without another test.
        if (!e) f.fail("easeType", "no ease named '" + ease + "'");
        t.easeType = *e;
    }
    f.get("ignoreTimescale", t.ignoreTimescale);
    f.actions("onStart", t.onStart);
    f.actions("onComplete", t.onComplete);
}

// The members with a start and an end value (a number or a 3D vector).
template <class T>
void RegisterFromTo(const char* type) {
    // T has to derive from TweenComponentBase and have public valueFrom and valueTo. A tween with
    // further fields needs a loader of its own, as TweenRectPositionToNoneReset has below.
    ComponentRegistry::Register<T>(type, [](T& t, Fields& f) {
        LoadBase(t, f);
        f.get("valueFrom", t.valueFrom);
        f.get("valueTo", t.valueTo);
    });
}

// Switches every behaviour on the object, which includes the tween whose action asked for it when
// that tween sits on the same object. Components that are not behaviours are left alone.
void ForEachBehaviour(GameObject* go, bool enable) {
    if (!go) return;
    for (const auto& c : go->components())
        if (c->isBehaviour()) static_cast<Behaviour*>(c.get())->SetEnabled(enable);
}

}  // namespace

void RegisterTweenContent() {
    // Makes a second call harmless: the names are registered once, however many callers ask for
    // them.
    static bool done = false;
    if (done) return;
    done = true;

    RegisterFromTo<TweenAlphaTo>("TweenAlphaTo");
    RegisterFromTo<TweenFillAmountTo>("TweenFillAmountTo");
    RegisterFromTo<TweenPositionToNoneReset>("TweenPositionToNoneReset");
    ComponentRegistry::Register<TweenRectPositionToNoneReset>(
        "TweenRectPositionToNoneReset", [](TweenRectPositionToNoneReset& t, Fields& f) {
            LoadBase(t, f);
            f.get("valueFrom", t.valueFrom);
            f.get("valueTo", t.valueTo);
            // When this stays unset, the tween moves its own object, because Target falls back to
            // the component's transform.
            f.ref("rectTransform", t.rectTransform);
        });
    RegisterFromTo<TweenRotationToNoneReset>("TweenRotationToNoneReset");
    RegisterFromTo<TweenLocalRotationToNoneReset>("TweenLocalRotationToNoneReset");
    RegisterFromTo<TweenScaleToNoneReset>("TweenScaleToNoneReset");
    ComponentRegistry::Register<TweenShake>("TweenShake", [](TweenShake& t, Fields& f) {
        LoadBase(t, f);
        // "type" names the component in content.
        f.get("shakeType", t.type);
        f.get("amount", t.amount);
    });
    ComponentRegistry::Register<BillBoard>("BillBoard");
    ComponentRegistry::Register<Outliner>("Outliner", [](Outliner& o, Fields& f) {
        std::vector<std::string> colours;
        if (f.get("outlineColor", colours))
            for (const std::string& c : colours) {
                Color colour;
                if (!Color::Parse(c, &colour)) f.fail("outlineColor", "'" + c + "' is not a colour");
                // Colours are appended in the order of the content list, and a text that does not
                // parse is reported with its own words.
                o.outlineColor.push_back(colour);
            }
        f.get("blurSize", o.blurSize);
        f.refs("parent", o.parent);
        f.get("occludedOutlineOpacity", o.occludedOutlineOpacity);
        f.get("alphaCutoff", o.alphaCutoff);
        f.get("offset", o.offset);
        f.ref("cam", o.cam);
        // Tested after reading, so the limit holds for the default value as well as for one given
        // in content.
        if (o.offset < 1) f.fail("offset", "must be 1 or more");
    });
    ComponentRegistry::Register<OutlinerObject>("OutlinerObject",
                                                [](OutlinerObject& o, Fields& f) { f.ref("target", o.target); });

    // Small actions for wiring tweens' start and completion in content.
    const std::string c = "TweenComponentBase";
    // The actions in this group take the object they act on as their target and do nothing when it
    // is null.
    Operations::Register(c, "showObject", [](GameObject* g) {
        if (g) g->SetActive(true);
    });
    Operations::Register(c, "hideObject", [](GameObject* g) {
        if (g) g->SetActive(false);
    });
    Operations::Register(c, "destroyObject", [](GameObject* g) {
        if (g) Destroy(g);
    });
    Operations::Register(c, "enableComponents", [](GameObject* g) { ForEachBehaviour(g, true); });
    Operations::Register(c, "disableComponents", [](GameObject* g) { ForEachBehaviour(g, false); });
    Operations::Register(c, "playTween", [](GameObject* g) {
        if (!g) return;
        // A tween that is already running starts over, since Play ends in Configure, which kills
        // the earlier one. A tween that names its own object here in onComplete therefore plays
        // again each time it ends.
        for (auto* t : g->GetComponents<TweenComponentBase>()) t->Play();
    });
}

}  // namespace tb
