#include "engine/core/SceneQuery.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace tb {
namespace {

// The index's class for each type seen; type_info objects live for the whole run.
std::unordered_map<const std::type_info*, unsigned>& ClassOf() {
    static std::unordered_map<const std::type_info*, unsigned> m;
    return m;
}

}  // namespace

void ComponentIndex::Enrol(Component* c) {
    const std::type_info* type = &typeid(*c);
    auto [at, added] = ClassOf().try_emplace(type, static_cast<unsigned>(classes_.size()));
    if (added) classes_.push_back({type, {}});
    auto& members = classes_[at->second].members;
    c->indexClass_ = at->second;
    c->indexSlot_ = static_cast<unsigned>(members.size());
    members.push_back(c);
}

void ComponentIndex::Withdraw(Component* c) {
    if (c->indexClass_ == Component::kNotIndexed) return;
    auto& members = classes_[c->indexClass_].members;
    Component* last = members.back();
    members[c->indexSlot_] = last;
    last->indexSlot_ = c->indexSlot_;
    members.pop_back();
    c->indexClass_ = Component::kNotIndexed;
}

void ComponentIndex::KeepActiveInWalkOrder(std::vector<Component*>& found) {
    // Each one's place in the walk: its root's place among the roots (the
    // engine keeps objects in the order they were made), the sibling index at
    // each level down, then its place on its object. A component's own place
    // is below every sibling mark, so an object's components come before its
    // children's.
    constexpr std::uint64_t kSibling = std::uint64_t{1} << 32;
    static std::vector<std::uint64_t> keys;
    static std::vector<std::uint32_t> keyStart, order;
    static std::vector<Component*> kept;
    keys.clear();
    keyStart.clear();
    kept.clear();
    for (Component* c : found) {
        if (c->destroyPending()) continue;
        const GameObject* go = c->gameObject();
        if (!go || !go->activeInHierarchy()) continue;
        const std::size_t start = keys.size();
        const Transform* t = &go->transform();
        for (; t->parent(); t = t->parent()) keys.push_back(kSibling + static_cast<std::uint64_t>(t->GetSiblingIndex()));
        const GameObject* root = t->gameObject();
        if (root->destroyPending()) {
            keys.resize(start);
            continue;
        }
        keys.push_back(root->serial());
        std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(start), keys.end());
        const auto& own = go->components();
        keys.push_back(static_cast<std::uint64_t>(
            std::find_if(own.begin(), own.end(), [c](const auto& p) { return p.get() == c; }) - own.begin()));
        keyStart.push_back(static_cast<std::uint32_t>(start));
        kept.push_back(c);
    }
    keyStart.push_back(static_cast<std::uint32_t>(keys.size()));
    order.resize(kept.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [](std::uint32_t a, std::uint32_t b) {
        return std::lexicographical_compare(keys.begin() + keyStart[a], keys.begin() + keyStart[a + 1],
                                            keys.begin() + keyStart[b], keys.begin() + keyStart[b + 1]);
    });
    found.clear();
    for (std::uint32_t i : order) found.push_back(kept[i]);
}

}  // namespace tb
