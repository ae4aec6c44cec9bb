#pragma once
// Scenes and prefabs from JSON content, and packed text resources.
//
// Content paths are relative to the content folder and use '/' ("prefabs/Floor",
// "Data/TypeTargetWin"). Scenes live at scenes/<Name>.json.
//
// A scene is {"roots": [node, ...]}; a prefab file is one node. A node:
//   "name"       text (required unless it instantiates a prefab)
//   "active"     bool, "tag" text, "layer" 0..31
//   "transform"  {"position": [x, y(, z)], "euler": [...], "scale": [...]}
//   "rect"       UI nodes instead of a transform: {"anchorMin", "anchorMax",
//                "pivot", "position", "size"} as [x, y], plus "euler", "scale"
//   "components" [{"type": "Name", "enabled": bool, <fields>}, ...]
//   "children"   [node, ...]; a child with "repeat": n appears n times, and
//                "{i}" in its name becomes 0..n-1
//   "prefab"     content path of a prefab to instantiate here; the node's own
//                members apply over the prefab's root (components merge by
//                type, field by field; children are appended), and
//   "overrides"  {"Child/Path": {members as above but children}, "": root}
//                change nodes inside the instance.
// Member names starting with "//" are notes. Anything else unknown, a
// component type or field nobody registered, a reference whose path finds
// nothing, or bad JSON fails the whole load with "<file>: <node path>: ...".
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/Fields.h"

namespace tb {

class Component;
class GameObject;
class Transform;

// The content folder. Without a setting the first existing one of: next to
// the executable (content/, ../share/towerbrawl/content), the source tree's
// content folder the build was configured from, ./content, /content (web).
void SetContentRoot(std::filesystem::path root);
const std::filesystem::path& ContentRoot();

// A packed text resource by name: tried as given, then with ".txt" and
// ".json". nullopt when missing, unreadable or the name leaves the folder.
std::optional<std::string> LoadText(std::string_view name);

// type name -> factory + field loader.
class ComponentRegistry {
public:
    using Factory = std::function<Component*(GameObject&)>;
    using Loader = std::function<void(Component&, Fields&)>;

    static void Add(const std::string& type, std::type_index cppType, Factory factory, Loader loader);

    // T is added with AddComponent<T>(); its fields are read by loader, or
    // by T::LoadFields(Fields&) when T has one, or T takes no fields.
    template <class T>
    static void Register(const std::string& type, std::function<void(T&, Fields&)> loader = {}) {
        Loader l;
        if (loader)
            l = [loader = std::move(loader)](Component& c, Fields& f) { loader(static_cast<T&>(c), f); };
        else if constexpr (requires(T& t, Fields& f) { t.LoadFields(f); })
            l = [](Component& c, Fields& f) { static_cast<T&>(c).LoadFields(f); };
        Add(type, typeid(T), [](GameObject& go) -> Component* { return go.AddComponent<T>(); }, std::move(l));
    }

    static bool Has(std::string_view type);
    // Registered name of a C++ type; empty when not registered.
    static std::string NameOf(std::type_index cppType);
    static void Remove(std::string_view type);
};

struct LoadResult {
    std::vector<GameObject*> roots;
    std::string error;  // "<file>: <node path>: <problem>"
    bool ok() const { return error.empty(); }
};

// Builds scenes/<name>.json into the current scene (the scene builder calls
// this). On failure nothing of it stays and the error is logged.
LoadResult LoadSceneContent(const std::string& sceneName);
// Same for a scene file given by content path ("scenes/Test").
LoadResult LoadSceneFile(std::string_view contentPath);
// A prefab instance under parent (a root when null); Awake has run on it
// when this returns. Null, with the error logged and stored, on failure.
GameObject* Instantiate(std::string_view prefabPath, Transform* parent = nullptr, std::string* error = nullptr);

// SceneManager's builder: scene "Gameplay" is scenes/Gameplay.json.
void InstallContentSceneBuilder();
bool SceneContentExists(const std::string& sceneName);

// Forgets cached prefab files (content edited on disk, tests).
void ClearContentCache();

}  // namespace tb
