#pragma once
// One ad surface of the in-game advertising service: it shows the creative
// of its channel once the service is up, a still picture or a looping video,
// on the board (a sprite) or in a screen (a UI image), with its caption.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class Image;
class SpriteRenderer;
class Text;

class GadsmePlacement : public Behaviour {
public:
    enum class Kind { Image, Video };
    Kind kind = Kind::Image;
    int channel = 0;
    Ref<SpriteRenderer> worldSurface;
    Ref<Image> uiSurface;
    Ref<Text> caption;

    void Update() override;
    int channelChanges() const { return channelChanges_; }
    void SetChannel(int value);
    // The sprite on screen now (empty before the service starts).
    const std::string& shownSprite() const { return shown_; }

private:
    void ShowSprite(const std::string& name);
    std::string shown_;
    int channelChanges_ = 0;
    double videoClock_ = 0;
};

}  // namespace tb
