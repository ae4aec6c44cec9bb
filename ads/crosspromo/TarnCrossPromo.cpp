/*
 * Starts cross promotion and passes display events to the slots.
 */
#include "ads/crosspromo/TarnCrossPromo.h"

#include <set>
#include <string>

#include "ads/crosspromo/CrossPromoManager.h"
#include "engine/core/Log.h"

namespace tb::crosspromo {

void TarnCrossPromo::Initialize(bool isOpenPackageDefault) {
    _isOpenPackageDefault = isOpenPackageDefault;
    if (CrossPromoManager* m = CrossPromoManager::Instance()) m->Initialize();
}

void TarnCrossPromo::Raise(const Slot& slot, const char* name, const AdInfo& info) {
    if (slot) {
        slot(info);
        return;
    }
    // Names already logged, kept for the whole run: insert reports false for a repeat, so tapping
    // repeatedly with an empty slot logs one error.
    static std::set<std::string> noted;
    if (noted.insert(name).second) log::Error(std::string("TarnCrossPromo.") + name + ": seam not wired");
}

}  // namespace tb::crosspromo
