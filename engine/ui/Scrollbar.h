#pragma once
// A scroll bar's position, 0..1, read by the list it drives.
#include "engine/core/Component.h"

namespace tb {

class Scrollbar : public Component {
public:
    float value = 0.0f;
};

}  // namespace tb
