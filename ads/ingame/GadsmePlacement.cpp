/*
 * Each frame a placement asks the ad service for its channel's creative, writes the caption,
 * chooses the still or a video frame, and passes the sprite name to ShowSprite, which touches the
 * surfaces only when the name changes.
 */
#include "ads/ingame/GadsmePlacement.h"

#include "ads/ingame/IngameAdService.h"
#include "engine/core/Time.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"

namespace tb {

void GadsmePlacement::SetChannel(int value) {
    channel = value;
    ++channelChanges_;
    videoClock_ = 0;
}

void GadsmePlacement::Update() {
    IngameAdService& service = IngameAdService::Get();
    if (!service.initialized()) return;
    const IngameCreative* creative = service.CreativeFor(channel);
    if (!creative) return;
    if (Text* t = caption.get()) t->text = creative->caption;
    if (kind == Kind::Video && !creative->frames.empty()) {
        // Video surfaces loop on real time, so a paused game still plays them.
        videoClock_ += Time::unscaledDeltaTime();
        // The test above keeps the modulo from dividing by zero. At 4 frames per second with 3
        // frames, 1.0 s gives 4 % 3, frame 1.
        const size_t frame = size_t(videoClock_ * double(creative->framesPerSecond)) % creative->frames.size();
        ShowSprite(creative->frames[frame]);
    } else {
        ShowSprite(creative->image);
    }
}

void GadsmePlacement::ShowSprite(const std::string& name) {
    if (name == shown_) return;
    shown_ = name;
    if (SpriteRenderer* s = worldSurface.get()) s->SetSprite(name);
    if (Image* im = uiSurface.get()) im->SetSprite(name);
}

}  // namespace tb
