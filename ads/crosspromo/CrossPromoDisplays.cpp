/*
 * Fetches the promoted apps for a placement and shows them in item slots. A container checks its
 * placement name, requests the data, has the manager sync it and then passes the ready apps to the
 * displays on its own object. A frame rotates the apps through one slot, while a list fills its
 * slots in order. Both displays hide everything first and reveal an item only once it has accepted
 * its app.
 */
#include "ads/crosspromo/CrossPromoDisplays.h"

#include <cctype>

#include "ads/crosspromo/CrossPromoItem.h"
#include "ads/crosspromo/CrossPromoManager.h"
#include "ads/crosspromo/ServerCommunication.h"
#include "ads/crosspromo/TarnCrossPromo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tb::crosspromo {

void CrossPromoDisplay::Awake() {
    // Items assigned in the content win; only an empty list is filled from the children.
    if (items.empty())
        for (CrossPromoItem* item : gameObject()->GetComponentsInChildren<CrossPromoItem>(true)) items.emplace_back(item);
    HideAllItem();
}

void CrossPromoDisplay::HideAllItem() {
    for (auto& item : items)
        if (CrossPromoItem* i = item.get()) i->gameObject()->SetActive(false);
    RefreshPanel();
}

void CrossPromoDisplay::RefreshPanel() {
    // The panel follows the number of filled items, so it is hidden while there is nothing to
    // show.
    if (GameObject* p = panel.get()) p->SetActive(shownCount() > 0);
}

int CrossPromoDisplay::shownCount() const {
    int n = 0;
    for (const auto& item : items)
        if (const CrossPromoItem* i = item.get(); i && i->gameObject()->activeSelf() && i->showing()) ++n;
    return n;
}

void CrossPromoFrame::Show(const std::vector<CrossPromoData>& apps) {
    // Ends the previous rotation, which would otherwise keep writing to the same slot as the new
    // one.
    StopAllCoroutines();
    HideAllItem();
    // ShowApps divides by the number of apps and takes the first item, so neither list may be
    // empty.
    if (!apps.empty() && !items.empty()) StartCoroutine(ShowApps(apps));
}

Routine CrossPromoFrame::ShowApps(std::vector<CrossPromoData> apps) {
    // One app at a time in the frame's first slot, turning over while shown.
    for (size_t turn = 0;; ++turn) {
        // The remainder wraps the turn around: with 3 apps, turn 4 shows index 1. The coroutine
        // has its own copy of the list, so this reference stays valid across the waits.
        const CrossPromoData& app = apps[turn % apps.size()];
        co_await WaitRealtime{0.1f};
        CrossPromoItem* item = items.front().get();
        if (!item) co_return;
        item->gameObject()->SetActive(true);
        if (item->Init(app)) {
            current_ = int(turn % apps.size());
            RefreshPanel();
            TarnCrossPromo::Raise(TarnCrossPromo::OnAdFrameShow, "OnAdFrameShow", item->info());
        } else {
            item->gameObject()->SetActive(false);
        }
        // A single app has nothing to alternate with, so it stays up and the loop ends.
        if (apps.size() == 1) co_return;
        co_await WaitRealtime{secondsPerApp};
    }
}

void CrossPromoList::Show(const std::vector<CrossPromoData>& apps) {
    StopAllCoroutines();
    HideAllItem();
    if (!apps.empty()) StartCoroutine(ShowApps(apps));
}

Routine CrossPromoList::ShowApps(std::vector<CrossPromoData> apps) {
    size_t slot = 0;
    for (const CrossPromoData& app : apps) {
        if (slot >= items.size()) break;
        co_await WaitRealtime{0.1f};
        CrossPromoItem* item = items[slot].get();
        if (!item) continue;
        item->gameObject()->SetActive(true);
        if (item->Init(app)) {
            // Moves on only after a success, so a rejected app leaves no gap: if the second of
            // three fails, the first takes slot 0 and the third takes slot 1.
            ++slot;
            RefreshPanel();
            TarnCrossPromo::Raise(TarnCrossPromo::OnAdListShow, "OnAdListShow", item->info());
        } else {
            item->gameObject()->SetActive(false);
        }
    }
}

void CrossPromoContainer::Start() {
    if (Init(placementId)) GetData();
}

bool CrossPromoContainer::Init(const std::string& placement) {
    // Cleared first, so that a failed Init also blocks GetData after an earlier success.
    ready_ = false;
    if (placement.empty()) {
        log::Error("CrossPromoContainer on " + gameObject()->name() + " has no placement");
        return false;
    }
    // Accepts only letters, digits, underscore and hyphen. The unsigned type matters because
    // isalnum is undefined for negative char values.
    for (unsigned char c : placement)
        if (!std::isalnum(c) && c != '_' && c != '-') {
            log::Error("CrossPromoContainer: placement '" + placement + "' is not a plain name");
            return false;
        }
    CrossPromoManager* m = CrossPromoManager::Instance();
    if (!m) return false;
    m->Initialize();
    placementId = placement;
    // Adds an empty entry only if the placement has none, so data already stored for it is kept.
    m->SavePromoData.DictionaryAllCrossPromo.try_emplace(placementId);
    ready_ = true;
    return true;
}

void CrossPromoContainer::GetData() {
    if (!ready_) return;
    // The reply and the end of the sync come later, when the container may be gone, so each
    // callback checks the Ref again before using it.
    Ref<CrossPromoContainer> self(this);
    ServerCommunication::GetAPICrossData(
        placementId,
        [self](const CrossPromoServerResponse& r) {
            CrossPromoContainer* c = self.get();
            if (!c) return;
            if (!r.success) {
                log::Info("RESPON DATA FALSE");
                return;
            }
            c->received = true;
            CrossPromoManager* m = CrossPromoManager::Instance();
            if (!m) return;
            m->SyncPlacement(c->placementId, r.data, nullptr, [self] {
                if (CrossPromoContainer* done = self.get()) done->Display();
            });
        },
        [](const std::string& error) { log::Warning("Cross promotion: " + error); });
}

void CrossPromoContainer::Display() {
    CrossPromoManager* m = CrossPromoManager::Instance();
    if (!m) return;
    const auto apps = m->ReadyApps(placementId);
    for (CrossPromoDisplay* d : gameObject()->GetComponents<CrossPromoDisplay>()) d->Show(apps);
}

}  // namespace tb::crosspromo
