#pragma once
// The layout fields of a UI node ("rect" in content). The loader keeps them
// in a RectNode component; the UI toolkit reads and lays them out.
#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace tb {

struct RectSpec {
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};  // "position"
    glm::vec2 sizeDelta{100.0f, 100.0f};     // "size"
};

class RectNode : public Component {
public:
    RectSpec rect;
};

}  // namespace tb
