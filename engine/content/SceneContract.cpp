/*
 * Finds scene nodes by a starting name and a path of child indices. FindByChildPath picks the
 * start node, then WalkChildPath descends one index at a time. Failures come back as text in the
 * result's error, not as exceptions.
 */
#include "engine/content/SceneContract.h"

#include <charconv>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace tb {

// From a node named Canvas, "2/0" goes to its child 2, then to that node's child 0. An empty path
// gives the start itself.
ChildPathResult WalkChildPath(GameObject* start, std::string_view indexPath) {
    ChildPathResult r;
    if (!start) {
        r.error = "no start node";
        return r;
    }
    GameObject* cur = start;
    std::string walked = start->name();
    std::size_t pos = 0;
    while (pos < indexPath.size()) {
        auto slash = indexPath.find('/', pos);
        std::string_view part = indexPath.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        pos = slash == std::string_view::npos ? indexPath.size() : slash + 1;
        // Skips empty parts, so "/2//0/" walks the same way as "2/0".
        if (part.empty()) continue;
        int index = -1;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
        // The whole part must be a number: "1x" stops before its end, "-1" is negative, and a
        // value too big for int sets ec.
        if (ec != std::errc() || end != part.data() + part.size() || index < 0) {
            // Appended piecewise: g++ 12 warns falsely on "literal" + string at -O3.
            r.error.append("'").append(part).append("' in \"").append(indexPath).append("\" is not a child index");
            return r;
        }
        Transform* child = cur->transform().GetChild(index);
        if (!child) {
            r.error = walked + " has " + std::to_string(cur->transform().childCount()) + " children, no child " +
                      std::to_string(index);
            return r;
        }
        cur = child->gameObject();
        walked.append("/").append(std::to_string(index));
    }
    r.node = cur;
    return r;
}

namespace {
// Depth first, parent before children, so the first match in that order wins. A child waiting for
// destruction is skipped with its whole subtree.
GameObject* findByName(GameObject* go, std::string_view name) {
    if (go->name() == name) return go;
    for (auto* c : go->transform().children())
        if (!c->gameObject()->destroyPending())
            if (auto* hit = findByName(c->gameObject(), name)) return hit;
    return nullptr;
}
}  // namespace

ChildPathResult FindByChildPath(std::string_view namedNode, std::string_view indexPath) {
    GameObject* start = Engine::Get().FindPath(std::string(namedNode));
    // The name search over the roots runs only when FindPath finds nothing.
    if (!start)
        for (auto* root : Engine::Get().roots())
            if ((start = findByName(root, namedNode))) break;
    if (!start) {
        ChildPathResult r;
        r.error = "no node named '" + std::string(namedNode) + "' in the scene";
        return r;
    }
    return WalkChildPath(start, indexPath);
}

}  // namespace tb
