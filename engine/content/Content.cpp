#include "engine/content/Content.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "engine/content/ContentInternal.h"
#include "engine/content/Rect.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/FastJson.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace fs = std::filesystem;

namespace tb {

// ---------------------------------------------------------------- folder

namespace {
struct RootState {
    fs::path root;
    bool set = false;
    // The default found last, and the working folder it was found from
    // (when the working folder could change it).
    fs::path found, foundFrom;
    bool foundNeedsCwd = false;
};
RootState& rootState() {
    static RootState s;
    return s;
}

// The candidates in order; those from `cwdFrom` on depend on the working folder.
std::vector<fs::path> defaultRoots(std::size_t* cwdFrom = nullptr) {
    std::vector<fs::path> out;
#ifdef __EMSCRIPTEN__
    out.emplace_back("/content");
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        out.push_back(exe.parent_path() / "content");
        out.push_back(exe.parent_path().parent_path() / "share" / "towerbrawl" / "content");
    }
#ifdef TB_DEFAULT_CONTENT_DIR
    out.emplace_back(TB_DEFAULT_CONTENT_DIR);
#endif
    if (cwdFrom) *cwdFrom = out.size();
    out.push_back(fs::current_path(ec) / "content");
    out.emplace_back("/content");
#endif
    return out;
}

// Content names are relative and stay inside the folder.
bool safeContentPath(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto slash = name.find('/', start);
        auto part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::optional<std::string> readFile(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // Read in one go at the size the file has (a stream copy costs more
    // than the parse of a small file), then whatever grew after it.
    std::string text;
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.good() && in.peek() != std::ifstream::traits_type::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        text += rest.str();
    }
    if (in.bad()) return std::nullopt;
    return text;
}
}  // namespace

void SetContentRoot(fs::path root) {
    rootState().root = std::move(root);
    rootState().set = !rootState().root.empty();
    ClearContentCache();
}

fs::path ContentRoot() {
    auto& s = rootState();
    if (s.set) return s.root;
    // Loaders ask for every resource; the defaults change only with the
    // working folder, and not at all once one before it was found.
    std::error_code ec;
    if (!s.found.empty() && !s.foundNeedsCwd) return s.found;
    fs::path cwd = fs::current_path(ec);
    if (!s.found.empty() && s.foundFrom == cwd) return s.found;
    std::size_t cwdFrom = 0;
    const auto roots = defaultRoots(&cwdFrom);
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (fs::is_directory(roots[i], ec)) {
            s.found = roots[i];
            s.foundFrom = cwd;
            s.foundNeedsCwd = i >= cwdFrom;
            return roots[i];
        }
    return fs::path("content");
}

std::optional<std::string> LoadText(std::string_view name) {
    if (!safeContentPath(name)) {
        log::Warning("LoadText: refused resource name '" + std::string(name) + "'");
        return std::nullopt;
    }
    fs::path base = ContentRoot() / fs::path(std::string(name));
    for (const char* ext : {"", ".txt", ".json"}) {
        fs::path p = base;
        p += ext;
        if (auto text = readFile(p)) return text;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- registry

namespace {
struct TypeEntry {
    std::type_index cpp;
    ComponentRegistry::Factory factory;
    ComponentRegistry::Loader loader;
};
struct Registry {
    std::map<std::string, TypeEntry, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void ComponentRegistry::Add(const std::string& type, std::type_index cppType, Factory factory, Loader loader) {
    auto& r = registry();
    r.byName.insert_or_assign(type, TypeEntry{cppType, std::move(factory), std::move(loader)});
    r.byType.insert_or_assign(cppType, type);
}

bool ComponentRegistry::Has(std::string_view type) { return registry().byName.count(type) != 0; }

std::string ComponentRegistry::NameOf(std::type_index cppType) {
    auto& r = registry();
    auto it = r.byType.find(cppType);
    return it == r.byType.end() ? std::string() : it->second;
}

void ComponentRegistry::Remove(std::string_view type) {
    auto& r = registry();
    auto it = r.byName.find(type);
    if (it == r.byName.end()) return;
    auto t = r.byType.find(it->second.cpp);
    if (t != r.byType.end() && t->second == it->first) r.byType.erase(t);
    r.byName.erase(it);
}

// ---------------------------------------------------------------- loading

namespace {

// The cache lives until the process ends and is never freed: taking the
// documents apart at exit cost as much as a tenth of a short run.
// Prefab files as expanded into plain nodes, by file. An instance names the
// expansion it shares by its place in `list`, so entries are only added
// (ClearContentCache drops them all at once, between loads).
struct Expansions {
    std::map<std::string, std::size_t> byFile;
    std::vector<std::shared_ptr<const Json>> list;
};
Expansions& expandedCache() {
    static auto* c = new Expansions;
    return *c;
}

bool isNote(const std::string& key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

std::string withJson(std::string_view contentPath) {
    std::string p(contentPath);
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    return p;
}

// Thrown inside a load; the message is final ("<file>: <path>: ...").
struct LoadFailure {
    std::string message;
};

class Loader {
public:
    explicit Loader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void fail(std::string where, const std::string& what) const {
        // While a prefab is being expanded, say which one.
        if (!prefabStack_.empty()) where += (where.empty() ? "" : " ") + std::string("(prefab ") + prefabStack_.back() + ")";
        throw LoadFailure{file_ + ": " + (where.empty() ? std::string() : where + ": ") + what};
    }

    // A file's document, read afresh: expansion takes its members apart
    // (only the expansion is kept).
    Json readJson(const std::string& path, const std::string& where) {
        if (!safeContentPath(path)) fail(where, "bad content path '" + path + "'");
        auto text = readFile(ContentRoot() / path);
        if (!text) fail(where, "cannot read " + path);
        Json doc;
        // Only a text the quick reader gives up on is checked and parsed again, for the message.
        if (!fast_json::ParseWithinLimits(*text, doc, json_limits::kMaxBytes, json_limits::kMaxDepth)) {
            if (std::string limit = json_limits::Check(*text); !limit.empty()) {
                if (path == file_) throw LoadFailure{path + ": refused: " + limit};
                fail(where, path + ": refused: " + limit);
            }
            try {
                doc = Json::parse(*text);
            } catch (const Json::exception& e) {
                std::string msg = e.what();
                auto close = msg.find("] ");
                if (msg.rfind("[json.exception", 0) == 0 && close != std::string::npos) msg = msg.substr(close + 2);
                if (path == file_) throw LoadFailure{path + ": bad JSON: " + msg};
                fail(where, path + ": bad JSON: " + msg);
            }
        }
        return doc;
    }

    // --- expansion: prefab instances and repeats become plain nodes.

    static void checkKeys(const Loader& l, const Json& node, const std::string& where,
                          std::initializer_list<std::string_view> allowed, const char* what) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (isNote(it.key())) continue;
            bool ok = false;
            for (std::string_view a : allowed) ok = ok || fast_json::SameText(it.key(), a);
            if (!ok) l.fail(where, std::string("unknown ") + what + " member '" + it.key() + "'");
        }
    }

    static std::string join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    // repeated: the node came from a children list with "repeat", which the caller handles.
    // Expansion consumes its input: members are moved, not copied, into the result.
    static Json* memberOf(Json& node, std::string_view name) { return const_cast<Json*>(FindMember(node, name)); }

    // Members of a fresh object, each name once: appended without a search.
    static void append(Json& object, std::string key, Json value) {
        object.get_ref<Json::object_t&>().Json::object_t::Container::emplace_back(std::move(key), std::move(value));
    }

    Json expandNode(Json& node, const std::string& origin, const std::string& parentPath, bool repeated = false) {
        // Moving members out leaves the node's member list as it is, so these stay valid.
        Json* const name = memberOf(node, "name");
        Json* const prefab = memberOf(node, "prefab");
        Json* const children = memberOf(node, "children");
        Json* const overrides = memberOf(node, "overrides");
        std::string shownName = name && name->is_string()       ? name->get<std::string>()
                                : prefab && prefab->is_string() ? prefab->get<std::string>()
                                                                : std::string("?");
        std::string where = join(parentPath, shownName);
        if (!node.is_object()) fail(parentPath, "a node must be an object, found " + DescribeJsonType(node));
        checkKeys(*this, node, where,
                  {"name", "active", "tag", "layer", "transform", "rect", "components", "children", "prefab",
                   "overrides", "repeat"},
                  "node");
        if (!repeated && memberOf(node, "repeat")) fail(where, "\"repeat\" belongs on a child in a children list");

        Json out;
        if (prefab) {
            const Json& pf = *prefab;
            if (!pf.is_string()) fail(where, "\"prefab\" must be a content path text");
            std::string file = withJson(pf.get<std::string>());
            for (const auto& open : prefabStack_)
                if (open == file) fail(where, "prefab " + file + " includes itself");
            // A prefab expands the same way wherever it is placed (the path only
            // names errors), so a good expansion is kept with the parsed file.
            auto& expanded = expandedCache();
            auto it = expanded.byFile.find(file);
            if (it == expanded.byFile.end()) {
                Json raw = readJson(file, where);
                prefabStack_.push_back(file);
                Json fresh = expandNode(raw, file, parentPath);
                prefabStack_.pop_back();
                expanded.list.push_back(std::make_shared<const Json>(std::move(fresh)));
                it = expanded.byFile.emplace(file, expanded.list.size() - 1).first;
            }
            out = instanceOf(it->second);
            applyPartial(out, node, where, origin);
            if (!out["name"].is_string()) fail(where, "\"name\" must be a text");
            where = join(parentPath, out["name"].get<std::string>());
            if (children) {
                Json kids = expandChildren(*children, origin, join(parentPath, out["name"].get<std::string>()));
                Json& into = *memberOf(out, "children");
                for (auto& k : kids) into.push_back(std::move(k));
            }
            if (overrides) applyOverrides(out, *overrides, where, file, origin);
            return out;
        }

        if (overrides) fail(where, "\"overrides\" needs \"prefab\"");
        if (!name || !name->is_string() || name->get_ref<const std::string&>().empty())
            fail(parentPath.empty() ? "(root)" : parentPath + "/?", "every node needs a \"name\" text");
        out = Json::object();
        out.get_ref<Json::object_t&>().reserve(9);
        append(out, "name", std::move(*name));
        if (origin != file_) append(out, "$from", origin);
        append(out, "components", Json::array());
        append(out, "children", Json::array());
        for (std::string_view k : {"active", "tag", "layer", "transform", "rect"})
            if (Json* m = memberOf(node, k)) append(out, std::string(k), std::move(*m));
        if (Json* list = memberOf(node, "components")) mergeComponents(*memberOf(out, "components"), *list, where);
        if (children) *memberOf(out, "children") = expandChildren(*children, origin, where);
        return out;
    }

    Json expandChildren(Json& list, const std::string& origin, const std::string& path) {
        if (!list.is_array()) fail(path, "\"children\" must be an array");
        Json out = Json::array();
        for (auto& child : list) {
            int count = 1;
            const Json* const repeat = FindMember(child, "repeat");
            const bool repeated = repeat != nullptr;
            if (repeated) {
                const Json& r = *repeat;
                if (!r.is_number_integer() || r.get<long long>() < 0 || r.get<long long>() > 10000)
                    fail(path, "\"repeat\" must be a whole number from 0 to 10000");
                count = r.get<int>();
            }
            Json one = expandNode(child, origin, path, repeated);
            for (int i = 0; i < count; ++i) {
                Json n = i + 1 == count ? std::move(one) : one;
                Json& shown = *memberOf(n, "name");
                if (shown.get_ref<const std::string&>().find("{i}") != std::string::npos) {
                    std::string name = shown.get<std::string>();
                    for (auto at = name.find("{i}"); at != std::string::npos; at = name.find("{i}", at))
                        name.replace(at, 3, std::to_string(i));
                    shown = name;
                }
                out.push_back(std::move(n));
            }
        }
        return out;
    }

    void mergeComponents(Json& into, Json& list, const std::string& where) {
        if (!list.is_array()) fail(where, "\"components\" must be an array");
        for (auto& c : list) {
            const Json* type = FindMember(c, "type");
            if (!type || !type->is_string()) fail(where, "each component needs a \"type\" text");
            const std::string& name = type->get_ref<const std::string&>();
            Json* same = nullptr;
            for (auto& have : into)
                if (FindMember(have, "type")->get_ref<const std::string&>() == name) {
                    same = &have;
                    break;
                }
            if (!same) {
                into.push_back(std::move(c));
                continue;
            }
            for (auto it = c.begin(); it != c.end(); ++it) (*same)[it.key()] = std::move(it.value());
        }
    }

    // An instance shares its prefab's expanded children instead of copying
    // them: it holds a copy of the prefab's root without children, the
    // expansion's index under kShared, and in "children" only what the
    // instance adds after them. An override that reaches inside copies them
    // (ownChildren) first.
    static constexpr const char* kShared = "$shared";

    static Json instanceOf(std::size_t index) {
        const Json& expansion = *expandedCache().list[index];
        Json out = Json::object();
        for (auto it = expansion.begin(); it != expansion.end(); ++it)
            if (it.key() != "children" && it.key() != kShared) out[it.key()] = it.value();
        out["children"] = Json::array();
        out[kShared] = index;
        return out;
    }

    static const Json* sharedExpansion(const Json& node) {
        const Json* index = FindMember(node, kShared);
        return index ? expandedCache().list[index->get<std::size_t>()].get() : nullptr;
    }

    // Every child of an expanded node, shared ones first, as copies.
    static void copyChildren(const Json& node, Json& into) {
        if (const Json* shared = sharedExpansion(node)) copyChildren(*shared, into);
        for (const Json& k : node["children"]) into.push_back(k);
    }

    void ownChildren(Json& node) {
        if (!sharedExpansion(node)) return;
        Json kids = Json::array();
        copyChildren(node, kids);
        node["children"] = std::move(kids);
        node.erase(kShared);
    }

    void buildChildren(const Json& node, GameObject& go, const std::string& path) {
        if (const Json* shared = sharedExpansion(node)) buildChildren(*shared, go, path);
        for (const auto& child : *FindMember(node, "children")) build(child, &go.transform(), path);
    }

    // Instance members and overrides: replace plain members, merge transform,
    // rect and components member by member.
    void applyPartial(Json& target, Json& partial, const std::string& where, const std::string& origin) {
        (void)origin;
        for (const char* k : {"name", "active", "tag", "layer"})
            if (partial.contains(k)) target[k] = std::move(partial[k]);
        for (const char* k : {"transform", "rect"}) {
            if (!partial.contains(k)) continue;
            if (!partial[k].is_object()) fail(where, std::string("\"") + k + "\" must be an object");
            if (!target.contains(k)) target[k] = Json::object();
            for (auto it = partial[k].begin(); it != partial[k].end(); ++it) target[k][it.key()] = std::move(it.value());
        }
        if (partial.contains("components")) mergeComponents(target["components"], partial["components"], where);
    }

    Json* childByPath(Json& node, const std::string& path) {
        Json* cur = &node;
        std::size_t start = 0;
        while (start < path.size()) {
            auto slash = path.find('/', start);
            std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            start = slash == std::string::npos ? path.size() : slash + 1;
            if (part.empty() || part == ".") continue;
            Json* next = nullptr;
            ownChildren(*cur);
            for (auto& c : (*cur)["children"])
                if (c["name"] == part) {
                    next = &c;
                    break;
                }
            if (!next) return nullptr;
            cur = next;
        }
        return cur;
    }

    void applyOverrides(Json& instance, Json& overrides, const std::string& where, const std::string& prefab,
                        const std::string& origin) {
        if (!overrides.is_object()) fail(where, "\"overrides\" must be an object of child path -> members");
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            if (isNote(it.key())) continue;
            Json* target = childByPath(instance, it.key());
            std::string at = where + " override '" + it.key() + "'";
            if (!target) fail(at, "no such child in prefab " + prefab);
            if (!it.value().is_object()) fail(at, "an override must be an object");
            checkKeys(*this, it.value(), at, {"name", "active", "tag", "layer", "transform", "rect", "components"},
                      "override");
            applyPartial(*target, it.value(), at, origin);
        }
    }

    // --- building

    GameObject* build(const Json& node, Transform* parent, const std::string& parentPath) {
        const std::string& name = FindMember(node, "name")->get_ref<const std::string&>();
        std::string path = join(parentPath, name);
        // Errors name the prefab a node came from.
        std::string labelled;
        if (const Json* from = FindMember(node, "$from"))
            labelled = path + " (prefab " + from->get_ref<const std::string&>() + ")";
        const std::string& where = labelled.empty() ? path : labelled;
        GameObject* go = GameObject::Create(name, parent);
        if (!parent || parentPath.empty()) created_.push_back(go);

        if (const Json* active = FindMember(node, "active")) {
            if (!active->is_boolean()) fail(where, "\"active\" must be true or false");
            if (!active->get<bool>()) go->SetActive(false);
        }
        if (const Json* tag = FindMember(node, "tag")) {
            if (!tag->is_string()) fail(where, "\"tag\" must be a text");
            go->SetTag(tag->get<std::string>());
        }
        if (const Json* layer = FindMember(node, "layer")) {
            const Json& l = *layer;
            if (!l.is_number_integer() || l.get<long long>() < 0 || l.get<long long>() > 31)
                fail(where, "\"layer\" must be a whole number from 0 to 31");
            go->SetLayer(l.get<int>());
        }
        const Json* transform = FindMember(node, "transform");
        const Json* rect = FindMember(node, "rect");
        if (transform && rect) fail(where, "a node has a transform or a rect, not both");
        try {
            if (transform) readTransform(*transform, *go, false);
            if (rect) readTransform(*rect, *go, true);
        } catch (const ContentError& e) {
            fail(where, std::string(rect ? "rect: " : "transform: ") + e.what());
        }

        for (const auto& c : *FindMember(node, "components")) addComponent(c, *go, where);
        buildChildren(node, *go, path);
        return go;
    }

    void readTransform(const Json& j, GameObject& go, bool rect) {
        if (!j.is_object()) throw ContentError("must be an object");
        JsonFields f(&j);
        glm::vec3 v;
        Transform& t = go.transform();
        if (f.get("euler", v)) t.SetLocalEulerAngles(v);
        if (f.get("scale", v)) t.SetLocalScale(v);
        if (!rect) {
            if (f.get("position", v)) t.SetLocalPosition(v);
        } else {
            RectSpec r;
            f.get("anchorMin", r.anchorMin);
            f.get("anchorMax", r.anchorMax);
            f.get("pivot", r.pivot);
            f.get("position", r.anchoredPosition);
            f.get("size", r.sizeDelta);
            go.AddComponent<RectNode>()->rect = r;
        }
        auto left = f.unread();
        if (!left.empty()) throw ContentError("unknown field '" + left.front() + "'");
    }

    void addComponent(const Json& c, GameObject& go, const std::string& where) {
        const std::string& type = FindMember(c, "type")->get_ref<const std::string&>();
        auto& reg = registry().byName;
        auto it = reg.find(type);
        if (it == reg.end()) fail(where, "unknown component type '" + type + "'");
        ctx_.node = &where;
        ctx_.component = &type;
        try {
            Component* comp = it->second.factory(go);
            Fields f(&c, &ctx_, &go);
            f.skip("type");
            bool enabled = true;
            if (f.get("enabled", enabled)) {
                auto* b = dynamic_cast<Behaviour*>(comp);
                if (!b) throw ContentError("field 'enabled': only behaviours can be disabled");
                if (!enabled) b->SetEnabled(false);
            }
            if (it->second.loader) it->second.loader(*comp, f);
            auto left = f.unread();
            if (!left.empty()) throw ContentError("unknown field '" + left.front() + "'");
        } catch (const ContentError& e) {
            fail(where, "component " + type + ": " + e.what());
        } catch (const LoadFailure&) {
            throw;
        } catch (const std::exception& e) {
            fail(where, "component " + type + ": " + e.what());
        }
        ctx_.node = ctx_.component = nullptr;
    }

    GameObject* resolve(GameObject* from, const std::string& path, std::string& err) const {
        if (path.empty()) {
            err = "is empty";
            return nullptr;
        }
        bool relative = path == "." || path == ".." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0;
        GameObject* cur = nullptr;
        std::size_t start = 0;
        if (relative) {
            cur = from;
        } else {
            auto slash = path.find('/');
            std::string root = path.substr(0, slash);
            for (auto* r : created_)
                if (!r->transform().parent() && r->name() == root) {
                    cur = r;
                    break;
                }
            if (!cur) cur = Engine::Get().FindPath(root);
            if (!cur) {
                err = "finds no root named '" + root + "'";
                return nullptr;
            }
            start = slash == std::string::npos ? path.size() : slash + 1;
        }
        while (start < path.size()) {
            auto slash = path.find('/', start);
            std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            start = slash == std::string::npos ? path.size() : slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                Transform* p = cur->transform().parent();
                if (!p) {
                    err = "goes above the top of the hierarchy";
                    return nullptr;
                }
                cur = p->gameObject();
                continue;
            }
            Transform* next = cur->transform().Find(part);
            if (!next) {
                err = "finds no child '" + part + "' under " + cur->name();
                return nullptr;
            }
            cur = next->gameObject();
        }
        return cur;
    }

    void resolveRefs() {
        std::vector<std::string> errors;
        for (auto& r : ctx_.refs) {
            std::string err;
            GameObject* target = resolve(r.from, r.path, err);
            if (target) err = r.assign(target);
            if (!err.empty()) errors.push_back(file_ + ": " + r.where + ": path '" + r.path + "' " + err);
        }
        if (errors.empty()) return;
        std::string msg = errors.front();
        for (std::size_t i = 1; i < errors.size() && i < 8; ++i) msg += "\n" + errors[i];
        if (errors.size() > 8) msg += "\n(" + std::to_string(errors.size() - 8) + " more)";
        throw LoadFailure{msg};
    }

    // Undoes a failed load: nothing half-built stays in the scene, and no
    // Awake runs on it.
    void discard() {
        for (auto* go : created_) {
            go->SetActive(false);
            Destroy(go);
        }
        if (!Engine::Get().inFrame()) Engine::Get().FlushDestroys();
        created_.clear();
    }

    const std::string& file() const { return file_; }
    std::vector<GameObject*>& created() { return created_; }

private:
    std::string file_;
    std::vector<std::string> prefabStack_;
    Fields::Context ctx_;
    std::vector<GameObject*> created_;
};

// Runs a load inside one batch so Awake sees wired references.
template <class F>
LoadResult runLoad(Loader& loader, F&& body) {
    LoadResult result;
    Engine::Get().BeginBatch();
    try {
        body();
        loader.resolveRefs();
        result.roots = loader.created();
    } catch (const LoadFailure& f) {
        result.error = f.message;
    } catch (const std::exception& e) {
        result.error = loader.file() + ": " + e.what();
    }
    if (!result.ok()) loader.discard();
    Engine::Get().EndBatch();
    if (!result.ok()) log::Error("content load failed: " + result.error);
    return result;
}

}  // namespace

LoadResult LoadSceneFile(std::string_view contentPath) {
    Loader loader(withJson(contentPath));
    return runLoad(loader, [&] {
        Json doc = loader.readJson(loader.file(), "");
        if (!doc.is_object()) loader.fail("", "a scene must be an object with \"roots\"");
        Loader::checkKeys(loader, doc, "", {"roots"}, "scene");
        if (!doc.contains("roots")) loader.fail("", "a scene needs \"roots\"");
        Json roots = loader.expandChildren(doc["roots"], loader.file(), "");
        for (const auto& r : roots) loader.build(r, nullptr, "");
    });
}

LoadResult LoadSceneContent(const std::string& sceneName) { return LoadSceneFile("scenes/" + sceneName); }

GameObject* Instantiate(std::string_view prefabPath, Transform* parent, std::string* error) {
    // The instance is read as a one-node scene that names the prefab.
    std::string file = withJson(prefabPath);
    Loader loader(file);
    LoadResult r = runLoad(loader, [&] {
        Json node = Json::object();
        node["prefab"] = file;
        Json expanded = loader.expandNode(node, file, "");
        loader.build(expanded, parent, "");
    });
    if (error) *error = r.error;
    return r.ok() && !r.roots.empty() ? r.roots.front() : nullptr;
}

bool SceneContentExists(const std::string& sceneName) {
    if (!safeContentPath(sceneName)) return false;
    std::error_code ec;
    return fs::is_regular_file(ContentRoot() / ("scenes/" + sceneName + ".json"), ec);
}

void InstallContentSceneBuilder() {
    SceneManager::SetBuilder([](const std::string& name) {
        if (!SceneContentExists(name)) {
            log::Error("no scene '" + name + "' in " + (ContentRoot() / "scenes").generic_string());
            return false;
        }
        return LoadSceneContent(name).ok();
    });
}

void ClearContentCache() {
    expandedCache().byFile.clear();
    expandedCache().list.clear();
}

}  // namespace tb
