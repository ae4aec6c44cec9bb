/*
 * Sorts drawings into outline groups by writing a group number on each one, and sends the matching
 * styles to the renderer. Groups are rebuilt from the scene roots whenever the Outliner is
 * enabled, while OutlinerObjects add their drawings to the last group when shown and withdraw them
 * when hidden. Only the Outliner held in instance sends settings, so a second one can't overwrite
 * them.
 */
#include "game/meta/Outliner.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"

namespace tb {
namespace {

// OutlineTarget is an interface beside Component, so a cross-cast finds it; a null object gives an
// empty list.
std::vector<OutlineTarget*> TargetsOn(GameObject* go) {
    std::vector<OutlineTarget*> out;
    if (go)
        for (const auto& c : go->components())
            if (auto* t = dynamic_cast<OutlineTarget*>(c.get())) out.push_back(t);
    return out;
}

Component* AsComponent(OutlineTarget* t) { return dynamic_cast<Component*>(t); }

}  // namespace

void Outliner::Awake() {
    if (!instance) instance = this;
}

// Marks are cleared first, so surviving drawings don't keep a group number whose Outliner is gone.
void Outliner::OnDestroy() {
    UnmarkAll();
    if (instance.get() == this) {
        instance.reset();
        Renderer::Get().SetOutline({});
    }
}

void Outliner::OnEnable() { init(); }

// objects_ is kept on purpose: init on the next enable marks those objects' drawings again.
void Outliner::OnDisable() {
    UnmarkAll();
    groups_.clear();
    if (instance.get() == this) Renderer::Get().SetOutline({});
}

void Outliner::init() {
    UnmarkAll();
    groups_.clear();
    // Two roots and three colours make three groups; the third has no root and takes only
    // OutlinerObject drawings.
    std::size_t count = std::max(parent.size(), outlineColor.size());
    groups_.resize(count);
    for (std::size_t g = 0; g < parent.size(); ++g) {
        Transform* root = parent[g].get();
        if (!root) continue;
        for (int i = 0; i < root->childCount(); ++i) {
            Transform* holder = root->GetChild(i);
            for (int j = 0; j < holder->childCount(); ++j) {
                Transform* object = holder->GetChild(j);
                // Activity is tested only at this level, so inactive children below an active
                // object are still marked.
                if (!object->gameObject()->activeInHierarchy()) continue;
                for (int k = 0; k < object->childCount(); ++k) {
                    Transform* child = object->GetChild(k);
                    if (child->childCount() > 0) {
                        for (int n = 0; n < child->childCount(); ++n)
                            for (OutlineTarget* t : TargetsOn(child->GetChild(n)->gameObject())) Mark(int(g), t);
                    } else {
                        for (OutlineTarget* t : TargetsOn(child->gameObject())) Mark(int(g), t);
                    }
                }
            }
        }
    }
    // Marked objects already shown join the rebuilt last group.
    if (!groups_.empty())
        for (const auto& o : objects_)
            if (o)
                for (OutlineTarget* t : o->drawings()) Mark(int(groups_.size()) - 1, t);
}

void Outliner::Mark(int group, OutlineTarget* t) {
    Component* c = AsComponent(t);
    if (!c) return;
    // Removing first keeps a drawing in one group at a time. It also resets the number to 0, so
    // the new number must be written afterwards.
    Remove({t});
    // 0 means no outline, so group 0 is stored as 1.
    t->outlineGroup = group + 1;
    groups_[std::size_t(group)].push_back({t, Ref<Component>(c)});
}

void Outliner::Attach(OutlinerObject* object) {
    // Detaching first prevents a second entry when the same object attaches twice.
    Detach(object);
    objects_.emplace_back(object);
    // With no groups yet the object is still remembered, and init marks it later.
    if (groups_.empty()) return;
    for (OutlineTarget* t : object->drawings()) Mark(int(groups_.size()) - 1, t);
}

void Outliner::Detach(OutlinerObject* object) {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const Ref<OutlinerObject>& o) { return !o || o.get() == object; }),
                   objects_.end());
    Remove(object->drawings());
}

// Pointers in targets are compared but never followed, so they may point to destroyed drawings. A
// stored target is written to only after its alive reference is checked.
void Outliner::Remove(const std::vector<OutlineTarget*>& targets) {
    for (auto& group : groups_)
        group.erase(std::remove_if(group.begin(), group.end(),
                                   [&](const Marked& m) {
                                       if (!m.alive) return true;  // gone with its object
                                       if (std::find(targets.begin(), targets.end(), m.target) == targets.end())
                                           return false;
                                       m.target->outlineGroup = 0;
                                       return true;
                                   }),
                    group.end());
}

void Outliner::UnmarkAll() {
    for (auto& group : groups_)
        for (const Marked& m : group)
            if (m.alive) m.target->outlineGroup = 0;
    for (auto& group : groups_) group.clear();
}

int Outliner::outlinedCount() const {
    int n = 0;
    for (const auto& group : groups_)
        for (const Marked& m : group)
            if (m.alive) ++n;
    return n;
}

OutlineSettings Outliner::Settings() const {
    OutlineSettings s;
    // Keeps the outline offset at 1 or more, even if the field holds 0 or less.
    s.offset = std::max(1, offset);
    s.alphaCutoff = alphaCutoff;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        OutlineGroupStyle style;
        // With three groups and two colours, group 2 uses index min(2, 1) = 1, the last colour. An
        // empty list leaves the style's default.
        if (!outlineColor.empty()) style.color = outlineColor[std::min(g, outlineColor.size() - 1)];
        if (!blurSize.empty()) style.blurSize = blurSize[std::min(g, blurSize.size() - 1)];
        style.occludedOpacity = occludedOutlineOpacity;
        s.groups.push_back(style);
    }
    return s;
}

// Sent every frame, so changed colours or sizes show without calling init.
void Outliner::LateUpdate() {
    if (instance.get() == this) Renderer::Get().SetOutline(Settings());
}

void Outliner::DescribeForReport(ReportFields& out) const {
    out.Int("groups", groupCount());
    out.Int("outlined", outlinedCount());
}

void OutlinerObject::Awake() { outliner_ = Outliner::instance; }

void OutlinerObject::OnEnable() {
    // Retries the lookup, since this object may have woken before the Outliner did.
    if (!outliner_) outliner_ = Outliner::instance;
    Transform* root = target ? target.get() : &transform();
    // Gathered at every showing: what stands there changes between showings.
    marked_ = root->gameObject()->GetComponentsInChildren<OutlineTarget>(true);
    if (Outliner* o = outliner_.get()) o->Attach(this);
}

void OutlinerObject::OnDisable() {
    // Detach reads drawings(), so marked_ must be cleared after it, or the marks would stay.
    if (Outliner* o = outliner_.get()) o->Detach(this);
    marked_.clear();
}

}  // namespace tb
