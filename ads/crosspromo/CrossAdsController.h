#pragma once
// Starts cross promotion when the game starts and again when the remote
// configuration stores a new server domain.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb::crosspromo {

class CrossAdsController : public Behaviour {
public:
    static inline Ref<CrossAdsController> instance;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void init();
    int initCount() const { return initCount_; }

private:
    int initCount_ = 0;
};

// Content types, the item tap operation, the boot object's restart hook and
// the pause path of the cross-promotion data.
void RegisterCrossPromoContent();
void InstallCrossPromotion();

}  // namespace tb::crosspromo
