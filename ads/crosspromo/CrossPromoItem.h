#pragma once
// One promoted app on screen: its picture, or its video playing, and a tap
// that opens it. CrossPromoItem sits in lists, CrossPromoFrameItem in frames;
// they differ only in which slots they raise.
#include <memory>

#include "ads/crosspromo/CrossPromoTypes.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"
#include "engine/render/ImageFile.h"

namespace tb {
class RawImage;
class VideoClip;
}

namespace tb::crosspromo {

class CrossPromoItem : public Behaviour, public DescribedInReport {
public:
    Ref<RawImage> image;  // default: the RawImage on this object
    CrossPromoData data;

    CrossPromoItem();
    ~CrossPromoItem() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Shows the app's cached file; false when it cannot be shown.
    bool Init(const CrossPromoData& app);
    void ClickAd();
    AdInfo info() const { return {data.package_name, data.placement_id, data.type}; }
    bool showing() const { return bool(texture_); }
    bool playingVideo() const { return bool(video_); }
    // Driver dumps show what the item presents.
    void DescribeForReport(ReportFields& out) const override;

protected:
    virtual bool isFrameItem() const { return false; }

private:
    OwnedTexture texture_;
    std::unique_ptr<VideoClip> video_;
    double videoTime_ = 0;
};

class CrossPromoFrameItem : public CrossPromoItem {
protected:
    bool isFrameItem() const override { return true; }
};

}  // namespace tb::crosspromo
