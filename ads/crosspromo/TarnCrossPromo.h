#pragma once
// The entry of cross promotion: start-up and the slots the displays raise.
#include <functional>

#include "ads/crosspromo/CrossPromoTypes.h"

namespace tb::crosspromo {

struct TarnCrossPromo {
    using Slot = std::function<void(const AdInfo&)>;
    static inline Slot OnAdFrameShow, OnAdFrameClick, OnAdListShow, OnAdListClick;
    // Whether a tap opens the promoted app (its store page here).
    static inline bool _isOpenPackageDefault = false;

    static void Initialize(bool isOpenPackageDefault);
    // Raises a slot; an empty slot is an unwired seam and says so once.
    static void Raise(const Slot& slot, const char* name, const AdInfo& info);
};

}  // namespace tb::crosspromo
