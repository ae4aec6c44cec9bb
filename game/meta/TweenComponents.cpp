/*
 * Animates properties of an object through one tween per component, held in handle_. A subclass's
 * Play captures its start and end values and passes a setter to PlayProgress, which builds the
 * tween and hands it to Configure for delay, ease, loops and actions. TweenShake builds a
 * different tween after a short wait and joins the same path at Configure. Enabling the component
 * plays it, so with autoPlay the call from OnEnable replaces the tween that Awake started.
 */
#include "game/meta/TweenComponents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"

namespace tb {

void TweenComponentBase::Awake() {
    if (autoPlay) Play();
}

void TweenComponentBase::OnEnable() { Play(); }

void TweenComponentBase::OnDisable() {
    // Everything running on the object goes, not only this component's tween.
    Tweens::KillAll(gameObject());
    Tweens::KillAll(&transform());
}

TweenHandle TweenComponentBase::Configure(TweenHandle h) {
    // The earlier tween ends first, so playing again restarts the motion instead of leaving two
    // tweens writing the same property.
    handle_.Kill();
    handle_ = h;
    h.SetDelay(waitTime).SetEase(easeType).SetUnscaled(ignoreTimescale);
    if (loopType == TweenLoopType::Loop) h.SetLoops(-1, LoopType::Restart);
    if (loopType == TweenLoopType::PingPong) h.SetLoops(-1, LoopType::PingPong);
    // The actions are copied into the tween, so later changes to the list count from the next
    // Play.
    if (!onStart.empty()) h.OnStart([actions = onStart] { InvokeAll(actions); });
    if (!onComplete.empty()) h.OnComplete([actions = onComplete] { InvokeAll(actions); });
    return h;
}

TweenHandle TweenComponentBase::PlayProgress(std::function<void(float)> set) {
    return Configure(Tweens::Value(this, 0.0f, 1.0f, tweenTime, std::move(set)));
}

void TweenAlphaTo::SetAlpha(float a) {
    GameObject* go = gameObject();
    for (auto* s : go->GetComponents<SpriteRenderer>()) s->color.a = a;
    for (auto* g : go->GetComponents<Graphic>()) g->color.a = a;
    for (auto* c : go->GetComponents<CanvasGroup>()) c->alpha = a;
}

void TweenAlphaTo::Play() {
    // Written at once because the tween may first wait for waitTime, and the old alpha would show
    // until then.
    SetAlpha(valueFrom);
    float from = valueFrom, to = valueTo;
    PlayProgress([this, from, to](float t) { SetAlpha(from + (to - from) * t); });
}

void TweenFillAmountTo::Play() {
    Image* image = gameObject()->GetComponent<Image>();
    if (!image) return;
    image->fillAmount = valueFrom;
    float from = valueFrom, to = valueTo;
    Ref<Image> ref(image);
    PlayProgress([ref, from, to](float t) {
        if (Image* im = ref.get()) im->fillAmount = from + (to - from) * t;
    });
}

Transform* TweenVectorBase::Target() { return &transform(); }

void TweenVectorBase::Play() {
    Transform* target = Target();
    if (!target) return;
    Ref<Transform> ref(target);
    glm::vec3 from = valueFrom, diff = valueTo - valueFrom;
    // The end points are copies, while this is needed for the virtual Apply. Nothing is written
    // before the first step, so the target keeps its present value during a delay.
    PlayProgress([this, ref, from, diff](float t) {
        if (Transform* tr = ref.get()) Apply(*tr, from + diff * t);
    });
}

void TweenPositionToNoneReset::Apply(Transform& t, const glm::vec3& v) { t.SetLocalPosition(v); }

// Without a node of its own it moves its object.
Transform* TweenRectPositionToNoneReset::Target() { return rectTransform ? rectTransform.get() : &transform(); }
void TweenRectPositionToNoneReset::Apply(Transform& t, const glm::vec3& v) { t.SetLocalPosition(v); }

// The angles are blended as plain numbers: 0 to 350 degrees passes 175 halfway and does not take
// the short way back.
void TweenRotationToNoneReset::Apply(Transform& t, const glm::vec3& v) { t.SetEulerAngles(v); }
void TweenLocalRotationToNoneReset::Apply(Transform& t, const glm::vec3& v) { t.SetLocalEulerAngles(v); }
void TweenScaleToNoneReset::Apply(Transform& t, const glm::vec3& v) { t.SetLocalScale(v); }

void TweenShake::Play() {
    if (type < 0 || type > 2) return;
    // Playing again during the 0.2 s wait starts the wait over, so only one shake follows.
    StopCoroutine(pending_);
    pending_ = StartCoroutine(Shake());
}

Routine TweenShake::Shake() {
    if (ignoreTimescale)
        co_await WaitRealtime{0.2f};
    else
        co_await WaitSeconds{0.2f};
    Transform& t = transform();
    TweenHandle h = type == 0   ? Tweens::ShakePosition(t, tweenTime, amount)
                    : type == 1 ? Tweens::ShakeRotation(t, tweenTime, amount)
                                : Tweens::ShakeScale(t, tweenTime, amount);
    Configure(h);
}

void BillBoard::LateUpdate() {
    // Copies the camera's rotation instead of aiming at its position; without a main camera the
    // object keeps its own.
    if (CameraComponent* cam = CameraComponent::Main()) transform().SetRotation(cam->transform().rotation());
}

}  // namespace tb
