#pragma once
// A multicast event slot; raising one with no listener does nothing.
#include <functional>
#include <utility>
#include <vector>

namespace tb {

template <class... Args>
class AdEvent {
public:
    using Fn = std::function<void(Args...)>;
    int Add(Fn fn) {
        listeners_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void Remove(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void Clear() { listeners_.clear(); }
    bool empty() const { return listeners_.empty(); }
    // Listeners may subscribe or leave while the event runs: a copy is walked.
    void Invoke(const Args&... args) const {
        auto copy = listeners_;
        for (auto& l : copy)
            if (l.second) l.second(args...);
    }

private:
    std::vector<std::pair<int, Fn>> listeners_;
    int lastId_ = 0;
};

}  // namespace tb
