#pragma once
// Where promoted apps show: a container fetches one placement's apps and
// hands the cached ones to the display on its object, a frame (one app at a
// time, turning over) or a list (several side by side).
#include <string>
#include <vector>

#include "ads/crosspromo/CrossPromoTypes.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb::crosspromo {

class CrossPromoItem;

class CrossPromoDisplay : public Behaviour {
public:
    // The item slots, in order (default: the items among the children).
    std::vector<Ref<CrossPromoItem>> items;
    // Shown only while an app is on show, so an empty placement leaves no box.
    Ref<GameObject> panel;

    void Awake() override;
    virtual void Show(const std::vector<CrossPromoData>& apps) = 0;
    void HideAllItem();
    int shownCount() const;

protected:
    void RefreshPanel();
};

class CrossPromoFrame : public CrossPromoDisplay {
public:
    float secondsPerApp = 6.0f;  // realtime, before the next app turns up

    void Show(const std::vector<CrossPromoData>& apps) override;
    int current() const { return current_; }

private:
    Routine ShowApps(std::vector<CrossPromoData> apps);
    int current_ = -1;
};

class CrossPromoList : public CrossPromoDisplay {
public:
    void Show(const std::vector<CrossPromoData>& apps) override;

private:
    Routine ShowApps(std::vector<CrossPromoData> apps);
};

class CrossPromoContainer : public Behaviour {
public:
    std::string placementId;
    bool received = false;  // the server answered with its list this run

    void Start() override;
    // Placement ids name cache files: letters, digits, '_' and '-' only.
    bool Init(const std::string& placement);
    void GetData();

private:
    void Display();
    bool ready_ = false;
};

}  // namespace tb::crosspromo
