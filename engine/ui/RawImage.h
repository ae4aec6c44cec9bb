#pragma once
// A picture made at run time (a downloaded image, a video frame) drawn over
// its rectangle. Without a picture it draws its colour as a plain rectangle
// when showEmpty is set, else nothing.
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"

namespace tb {

class RawImage : public Graphic {
public:
    TextureId texture = 0;
    bool preserveAspect = true;  // letterbox inside the rectangle
    bool showEmpty = false;

    void Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const override;
};

}  // namespace tb
