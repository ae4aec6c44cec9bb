#pragma once
// Designer tweens: components that animate their object when it is shown
// (and when it wakes, with autoPlay), so screens move without code. Each
// runs one tween of 0..1 with its timing settings and sets its property to
// valueFrom + (valueTo - valueFrom) * t at every step. Disabling one removes
// every tween running on its object.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/content/Operations.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ease.h"
#include "engine/core/Ref.h"
#include "engine/core/Tween.h"

namespace tb {

class Transform;

enum class TweenLoopType { None, Loop, PingPong };

class TweenComponentBase : public Behaviour {
public:
    std::string name;
    bool autoPlay = false;
    float waitTime = 0.0f;
    float tweenTime = 2.0f;
    TweenLoopType loopType = TweenLoopType::None;
    Ease easeType = Ease::linear;
    bool ignoreTimescale = false;
    std::vector<Action> onStart, onComplete;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Starts (or restarts) this component's tween.
    virtual void Play() = 0;
    bool playing() const { return handle_.IsActive(); }

protected:
    // The tween of 0..1 with the shared timing settings and actions.
    TweenHandle PlayProgress(std::function<void(float)> set);
    TweenHandle Configure(TweenHandle h);

private:
    TweenHandle handle_;
};

// Alpha of every sprite, UI image, UI text and canvas group on the object.
class TweenAlphaTo : public TweenComponentBase {
public:
    float valueFrom = 0.0f, valueTo = 1.0f;
    void Play() override;
    void SetAlpha(float a);
};

// Fill amount of the object's UI image.
class TweenFillAmountTo : public TweenComponentBase {
public:
    float valueFrom = 0.0f, valueTo = 1.0f;
    void Play() override;
};

// The 3D members: a vector property of a transform.
class TweenVectorBase : public TweenComponentBase {
public:
    glm::vec3 valueFrom{0.0f}, valueTo{1.0f};
    void Play() override;

protected:
    virtual Transform* Target();
    virtual void Apply(Transform& t, const glm::vec3& v) = 0;
};

class TweenPositionToNoneReset : public TweenVectorBase {
protected:
    void Apply(Transform& t, const glm::vec3& v) override;
};

// Local position of another UI node (its offset from the laid-out place).
class TweenRectPositionToNoneReset : public TweenVectorBase {
public:
    Ref<Transform> rectTransform;

protected:
    Transform* Target() override;
    void Apply(Transform& t, const glm::vec3& v) override;
};

class TweenRotationToNoneReset : public TweenVectorBase {
protected:
    void Apply(Transform& t, const glm::vec3& v) override;
};

class TweenLocalRotationToNoneReset : public TweenVectorBase {
protected:
    void Apply(Transform& t, const glm::vec3& v) override;
};

class TweenScaleToNoneReset : public TweenVectorBase {
protected:
    void Apply(Transform& t, const glm::vec3& v) override;
};

// A shake of position (0), rotation (1) or scale (2) by amount, 0.2 s after
// it is played; any other type does nothing.
class TweenShake : public TweenComponentBase {
public:
    int type = 0;
    glm::vec3 amount{0.0f};
    void Play() override;

private:
    Routine Shake();
    RoutineHandle pending_;
};

// Keeps its object turned like the main camera.
class BillBoard : public Behaviour {
public:
    void LateUpdate() override;
};

// Content names and fields of the family, the billboard, the outlines
// (game/meta/Outliner.h) and the small scene-editor actions (show, hide,
// destroy, enable, disable, play).
void RegisterTweenContent();

}  // namespace tb
