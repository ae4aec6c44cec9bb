#pragma once
// Coloured outlines around chosen drawings. The scene's Outliner holds the
// outline groups (a colour and blur size each); the renderer draws them
// (engine/render/Outline.h). An OutlinerObject marks whatever draws below
// it (or below its target) with the last group while it is shown: content
// puts one on a hover highlight, a selected cell or a reward picture.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"
#include "engine/render/Color.h"
#include "engine/render/Outline.h"

namespace tb {

class CameraComponent;
class Component;
class Transform;

class OutlinerObject;

class Outliner : public Behaviour, public DescribedInReport {
public:
    static inline Ref<Outliner> instance;

    // Parallel lists, one entry per group (a missing entry takes the last one).
    std::vector<Color> outlineColor;
    std::vector<float> blurSize;
    std::vector<Ref<Transform>> parent;  // group roots whose drawings are outlined from the start
    float occludedOutlineOpacity = 0.3f;
    float alphaCutoff = 0.1f;
    int offset = 4;
    Ref<CameraComponent> cam;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // Empties the groups, then builds one per root: under every active
    // object two levels below it, a child with children gives its
    // children's drawings, a childless child its own.
    void init();
    int groupCount() const { return int(groups_.size()); }
    // Drawings marked now, all groups.
    int outlinedCount() const;
    // A shown OutlinerObject's drawings join the last group until it goes.
    void Attach(class OutlinerObject* object);
    void Detach(class OutlinerObject* object);

    void DescribeForReport(ReportFields& out) const override;

private:
    struct Marked {
        OutlineTarget* target;
        Ref<Component> alive;
    };
    std::vector<std::vector<Marked>> groups_;  // outlinedObjects
    std::vector<Ref<OutlinerObject>> objects_;
    void Mark(int group, OutlineTarget* t);
    void Remove(const std::vector<OutlineTarget*>& targets);
    void UnmarkAll();
    OutlineSettings Settings() const;
};

class OutlinerObject : public Behaviour {
public:
    Ref<Transform> target;  // whose drawings are outlined; this object when unset

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const std::vector<OutlineTarget*>& drawings() const { return marked_; }

private:
    Ref<Outliner> outliner_;
    std::vector<OutlineTarget*> marked_;
};

}  // namespace tb
