#pragma once
// Scene contracts: game code finds some objects by child position under a
// known node ("the third child of the win panel's fourth child"). Contract
// tests walk those positions in the loaded content and check what they find.
#include <string>
#include <string_view>

namespace tb {

class GameObject;

struct ChildPathResult {
    GameObject* node = nullptr;
    std::string error;  // which step failed
    explicit operator bool() const { return node != nullptr; }
};

// Walks child indexes from start: "3/2" is child 2 of child 3; "" is start.
ChildPathResult WalkChildPath(GameObject* start, std::string_view indexPath);
// Same below a named node: a scene path ("Canvas/WinPanel") or, when no
// path matches, the first object of that name in the scene (depth first).
ChildPathResult FindByChildPath(std::string_view namedNode, std::string_view indexPath);

}  // namespace tb
