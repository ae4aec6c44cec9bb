/*
 * Loads one promoted app's cached file into a texture, shows it by id on a RawImage, and turns a
 * tap into an opened store page and a click slot. Init chooses between video and still picture
 * from the app record, Update moves an open video forward, and OnDestroy undoes both. They share
 * texture_, and whether it is set is what counts as showing.
 */
#include "ads/crosspromo/CrossPromoItem.h"

#include "ads/crosspromo/CrossPromoManager.h"
#include "ads/crosspromo/TarnCrossPromo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/VideoClip.h"
#include "engine/ui/RawImage.h"

namespace tb::crosspromo {

// Both are defined here because the header only forward-declares VideoClip, and unique_ptr needs
// the full type to delete it.
CrossPromoItem::CrossPromoItem() = default;
CrossPromoItem::~CrossPromoItem() = default;

void CrossPromoItem::Awake() {
    if (!image) image = gameObject()->GetComponent<RawImage>();
}

bool CrossPromoItem::Init(const CrossPromoData& app) {
    // Items may be set up before their object has ever been active.
    if (!image) image = gameObject()->GetComponent<RawImage>();
    data = app;
    // The previous app's clip and picture go first, so after a failed Init showing() is false.
    video_.reset();
    texture_.Reset();
    CrossPromoManager* manager = CrossPromoManager::Instance();
    if (!manager) return false;
    const auto file = manager->CachedFile(app);
    std::string error;
    if (app.isVideo()) {
        video_ = VideoClip::Open(file, &error);
        // The frame at time 0 is fetched now, because the check below takes a clip without a
        // picture as a failure and closes it.
        if (video_ && video_->Advance(0.0)) texture_.Set(video_->frame());
        videoTime_ = 0;
    } else if (auto picture = DecodeImageFile(file, &error)) {
        texture_.Set(*picture);
    }
    if (!texture_) {
        log::Warning("Cross promotion: cannot show " + app.unique_hash + ": " + error);
        video_.reset();
    }
    if (RawImage* im = image.get()) im->texture = texture_.id();
    return bool(texture_);
}

void CrossPromoItem::Update() {
    if (!video_) return;
    // Unscaled time keeps the video moving when game time is slowed or stopped.
    videoTime_ += Time::unscaledDeltaTime();
    if (video_->Advance(videoTime_)) texture_.Set(video_->frame());
}

void CrossPromoItem::OnDestroy() {
    // The image lets go of the id before the texture behind it is released.
    if (RawImage* im = image.get()) im->texture = 0;
    video_.reset();
    texture_.Reset();
}

void CrossPromoItem::DescribeForReport(ReportFields& out) const {
    out.Text(data.package_name);
    out.Bool("showing", showing());
    out.Bool("video", playingVideo());
    out.String("file", data.unique_hash);
}

void CrossPromoItem::ClickAd() {
    // The click slot is raised even when the manager is absent or opening apps is switched off.
    if (CrossPromoManager* m = CrossPromoManager::Instance()) m->OpenOtherApp(data.package_name);
    if (isFrameItem())
        TarnCrossPromo::Raise(TarnCrossPromo::OnAdFrameClick, "OnAdFrameClick", info());
    else
        TarnCrossPromo::Raise(TarnCrossPromo::OnAdListClick, "OnAdListClick", info());
}

}  // namespace tb::crosspromo
