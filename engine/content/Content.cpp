/*
 * Finds the content folder, reads scene and prefab JSON from it and turns the result into game
 * objects. A load has three stages: expansion flattens prefab instances, repeats and overrides
 * into plain nodes, building makes objects and components of them, and last the paths that
 * components noted are resolved to objects. A problem in the data is thrown as a LoadFailure, and
 * runLoad turns it into the result's error and removes what was built. Expanded prefabs are kept
 * in a process-wide cache shared by later loads, while the rest of a load's memory goes with its
 * Loader. Component types must be registered before content that names them is loaded.
 */
#include "engine/content/Content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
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
// One instance serves the whole process and has no lock of its own.
struct RootState {
    fs::path root;
    // True while a caller's own folder is in force, in which case the defaults are not looked at.
    // Setting an empty folder turns it off again.
    bool set = false;
    // The default found last, and the working folder it was found from
    // (when the working folder could change it).
    fs::path found, foundFrom;
    bool foundNeedsCwd = false;
};
// Built on first use, so a call from another file's static initialiser finds it ready.
RootState& rootState() {
    static RootState s;
    return s;
}

// The candidates in order; those from `cwdFrom` on depend on the working folder.
std::vector<fs::path> defaultRoots(std::size_t* cwdFrom = nullptr) {
    std::vector<fs::path> out;
#ifdef __EMSCRIPTEN__
    // The preloaded virtual file system has a fixed place, so there is just one candidate and
    // cwdFrom is left as the caller set it.
    out.emplace_back("/content");
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the program first, then an installed layout: /usr/bin/game looks in
        // /usr/bin/content, then in /usr/share/towerbrawl/content.
        out.push_back(exe.parent_path() / "content");
        out.push_back(exe.parent_path().parent_path() / "share" / "towerbrawl" / "content");
    }
#ifdef TB_DEFAULT_CONTENT_DIR
    out.emplace_back(TB_DEFAULT_CONTENT_DIR);
#endif
    if (cwdFrom) *cwdFrom = out.size();
    out.push_back(fs::current_path(ec) / "content");
    // Absolute, yet it counts as depending on the working folder: it comes after that folder's own
    // candidate, so a change of working folder can put another match ahead of it.
    out.emplace_back("/content");
#endif
    return out;
}

// Content names are relative and stay inside the folder.
bool safeContentPath(std::string_view name) {
    // Joining an absolute name to a path would replace the content folder altogether, so a leading
    // slash is refused, and so is a backslash anywhere.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The test is <= so that a name ending in '/' gets one last, empty part. Only a whole part of
    // ".." is refused: "ui/../x" fails at its second part, while "a..b" passes.
    while (start <= name.size()) {
        auto slash = name.find('/', start);
        auto part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// A scene or prefab file's bytes, read with one open and one size look-up;
// unlike a string the buffer is not cleared before the read fills it.
struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    // No terminating zero follows the bytes, and the view is good only while this object keeps its
    // buffer.
    std::string_view view() const { return {data.get(), size}; }
};
std::optional<Bytes> readBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on each way out below, including a throw from an allocation.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    struct stat st {};
    // Asked of the open descriptor, so the check and the read are about the same file even if the
    // name is replaced meanwhile. A folder also opens with O_RDONLY and has to be turned away
    // here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Bytes out;
    // The size it has now, and more room while it grows during the read.
    std::size_t room = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1;
    // The one byte over the size lets the end be seen without growing: a 100-byte file gets 101,
    // the first read can take 100, and the next asks for 1 and gets 0.
    out.data.reset(new char[room]);
    for (;;) {
        // A full buffer must grow before the next read: asking for no bytes returns 0, which would
        // pass for the end of the file and cut the text short.
        if (out.size == room) {
            std::unique_ptr<char[]> bigger(new char[room * 2]);
            std::memcpy(bigger.get(), out.data.get(), out.size);
            out.data = std::move(bigger);
            room *= 2;
        }
        const ::ssize_t n = ::read(fd, out.data.get() + out.size, room - out.size);
        if (n < 0) {
            // A signal arrived before any byte was read, so the same read is tried again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.size += static_cast<std::size_t>(n);
    }
    return out;
}

// The file's whole content, or nothing if it is missing, is not a regular file or fails while
// being read. An empty file gives an empty text, which is not a failure.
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
        // The file may have shrunk since its size was taken, so the text is cut to what really
        // arrived.
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    // A short read has set the end flag, so good() is false and this is skipped. After a full
    // read, peek() tells whether more bytes were added since.
    if (in.good() && in.peek() != std::ifstream::traits_type::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        text += rest.str();
    }
    if (in.bad()) return std::nullopt;
    return text;
}
}  // namespace

// The cache is keyed by content path without the folder, so it is dropped here or the old folder's
// prefabs would answer for the new one. That also rules out calling this during a load, whose
// nodes point into the cache.
void SetContentRoot(fs::path root) {
    rootState().root = std::move(root);
    rootState().set = !rootState().root.empty();
    ClearContentCache();
}

// The reference is to shared state: a later SetContentRoot, or a look-up from another working
// folder, can change what it reads.
const fs::path& ContentRoot() {
    auto& s = rootState();
    if (s.set) return s.root;
    // Loaders ask for every resource; the defaults change only with the
    // working folder, and not at all once one before it was found.
    std::error_code ec;
    if (!s.found.empty() && !s.foundNeedsCwd) return s.found;
    fs::path cwd = fs::current_path(ec);
    // A folder found through the working folder is good while that stays the same. After a change
    // the candidates are gone through again from the first.
    if (!s.found.empty() && s.foundFrom == cwd) return s.found;
    // Where defaultRoots leaves this at 0, each candidate counts as tied to the working folder.
    // That costs a new look-up after a change of folder and nothing else.
    std::size_t cwdFrom = 0;
    const auto roots = defaultRoots(&cwdFrom);
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (fs::is_directory(roots[i], ec)) {
            s.found = roots[i];
            s.foundFrom = cwd;
            s.foundNeedsCwd = i >= cwdFrom;
            return s.found;
        }
    // Not stored as found, so the next call looks again and picks up a folder that has appeared
    // since.
    static const fs::path fallback("content");
    return fallback;
}

// Tries the name as given, then with ".txt", then with ".json", and takes the first that can be
// read. A refused name is logged, while a file that isn't there just gives nothing and is left to
// the caller.
std::optional<std::string> LoadText(std::string_view name) {
    if (!safeContentPath(name)) {
        log::Warning("LoadText: refused resource name '" + std::string(name) + "'");
        return std::nullopt;
    }
    fs::path base = ContentRoot() / fs::path(std::string(name));
    for (const char* ext : {"", ".txt", ".json"}) {
        fs::path p = base;
        // Adds to the end of the name and replaces no extension: "maps/a.b" is tried as
        // "maps/a.b.txt".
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
// Three views of one set of types. byName owns the entries, and hashed points into it, so both
// must change together.
struct Registry {
    // std::less<> lets a string_view be looked up without making a string of it.
    std::map<std::string, TypeEntry, std::less<>> byName;
    // One name per C++ type: when a type is added under two names, the later one is what NameOf
    // gives, though both names load.
    std::unordered_map<std::type_index, std::string> byType;
    // The same entries hashed by name for the loader's look-up per
    // component; the keys view byName's own (its nodes never move).
    std::unordered_map<std::string_view, const TypeEntry*> hashed;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

// Adding a name again replaces its entry in place. The map node stays where it was, so the key
// view and the pointer in hashed remain right.
void ComponentRegistry::Add(const std::string& type, std::type_index cppType, Factory factory, Loader loader) {
    auto& r = registry();
    const auto at = r.byName.insert_or_assign(type, TypeEntry{cppType, std::move(factory), std::move(loader)}).first;
    r.hashed[at->first] = &at->second;
    r.byType.insert_or_assign(cppType, type);
}

bool ComponentRegistry::Has(std::string_view type) { return registry().byName.count(type) != 0; }

// Empty for a C++ type that was not registered.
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
    // The C++ type may have been added since under another name. With T added as "Old" and then
    // "New", removing "Old" must leave T answering "New".
    if (t != r.byType.end() && t->second == it->first) r.byType.erase(t);
    // Goes before the erase from byName, because the key in hashed views the string that erase
    // frees.
    r.hashed.erase(std::string_view(it->first));
    r.byName.erase(it);
}

// ---------------------------------------------------------------- loading

namespace {

using doc::Member;
using doc::Value;

// A node path ("Root/Panel/Text") as a chain of names on the stack, put
// together only when a message needs it.
struct Path {
    // Each link points up at its parent, so an outer link must outlive the inner ones. The
    // recursion gives that by keeping each on its caller's stack.
    const Path* parent = nullptr;
    std::string_view name;
};

// Each name joins what is above it with a '/' unless that reads empty:
// "a", "", "b" read "a//b"; "", "b" read "b".
void appendPath(const Path* p, std::string& out) {
    if (!p) return;
    // Goes to the top first, so the names come out from the root down.
    appendPath(p->parent, out);
    if (!out.empty()) out += '/';
    out += p->name;
}

std::string str(const Path* p) {
    std::size_t length = 0;
    // The extra one per name is room for its '/'. This is an upper bound, as the first name takes
    // none.
    for (const Path* q = p; q; q = q->parent) length += q->name.size() + 1;
    std::string out;
    out.reserve(length);
    appendPath(p, out);
    return out;
}

// A path reads as empty only when every name on it is.
bool emptyPath(const Path* p) {
    for (; p; p = p->parent)
        if (!p->name.empty()) return false;
    return true;
}

// Where an expansion step is: a node path, with the override being applied.
struct Where {
    Where() = default;
    explicit Where(const Path* p, std::string_view key = {}, bool overriding = false)
        : path(p), override(key), isOverride(overriding) {}
    const Path* path = nullptr;
    std::string_view override;
    // A flag of its own, because an override's key may be the empty text, which names the instance
    // itself.
    bool isOverride = false;
    std::string str() const {
        // Needs the tb:: in front: inside this member, plain str would find the member and not the
        // function for paths.
        std::string s = tb::str(path);
        return isOverride ? s + " override '" + std::string(override) + "'" : s;
    }
};

// A built node as a reference's message names it, kept past its build.
struct NodePlace {
    // Holds views and a pointer only, so what it refers to has to last until the message is made.
    // notePlace() copies the path for that reason.
    const Path* path = nullptr;
    std::string_view from;
    bool labelled = false;
    std::string str() const {
        std::string s = tb::str(path);
        if (labelled) s.append(" (prefab ").append(from).append(")");
        return s;
    }
};

// An expanded node: what build() makes an object of. Its parts point into
// documents and merged values in an arena; an instance shares its prefab's
// expanded children through `shared` (they come before its own).
struct Node {
    // A null pointer here and below means the member was not given. The values are not yet judged:
    // build() checks their kinds, so a wrong one is reported at the node that is being built.
    const Value* name = nullptr;
    std::string_view from;  // the prefab file it came from, when labelled
    bool labelled = false;
    const Value* active = nullptr;
    const Value* tag = nullptr;
    const Value* layer = nullptr;
    const Value* transform = nullptr;
    const Value* rect = nullptr;
    Value components = Value::List(nullptr, 0);  // component objects
    // The shared node may share children in turn, as when a prefab's root is itself an instance.
    // Readers follow the whole chain, the deepest first.
    const Node* shared = nullptr;
    const Node* children = nullptr;
    std::uint32_t childCount = 0;
};

// The cache lives until the process ends and is never freed: taking the
// documents apart at exit cost as much as a tenth of a short run.
// Prefab files as expanded, by file; their documents and expansions stay in
// the cache's arena (ClearContentCache drops them all at once, between loads).
struct Expansions {
    // Holds only expansions that finished. The nodes are in the arena below, so an entry must not
    // outlive the arena's content.
    std::map<std::string, const Node*, std::less<>> byFile;
    doc::Arena arena{64 * 1024};
};
Expansions& expandedCache() {
    static auto* c = new Expansions;
    return *c;
}

// Keys that start with "//" are remarks in the content: the checks for unknown members pass over
// them.
bool isNote(std::string_view key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

std::string withJson(std::string_view contentPath) {
    std::string p(contentPath);
    // The length is tested first because size() - 5 would wrap round for a shorter text and
    // compare() would throw. "scenes/arena" becomes "scenes/arena.json", and a name that already
    // ends so is left alone.
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    return p;
}

// Thrown inside a load; the message is final ("<file>: <path>: ...").
struct LoadFailure {
    std::string message;
};

// The state of one load. The order is readJson and the expand methods, then build for each top
// node, then resolveRefs, with discard if any of them throws. Nodes and places point into own_ and
// the cache's arena, so they are of no use after the Loader is gone or the cache is cleared.
class Loader {
public:
    explicit Loader(std::string file) : file_(std::move(file)) {
        // The context keeps this loader's address, so a Loader must stay where it was made. The
        // cast below is there because notePlace() stores the place it made last.
        ctx_.loader = this;
        ctx_.node = [](const void* l) -> const void* { return const_cast<Loader*>(static_cast<const Loader*>(l))->notePlace(); };
        ctx_.describe = [](const void* place) { return static_cast<const NodePlace*>(place)->str(); };
    }

    [[noreturn]] void fail(std::string where, const std::string& what) const {
        // While a prefab is being expanded, say which one.
        if (!prefabStack_.empty()) where += (where.empty() ? "" : " ") + std::string("(prefab ") + prefabStack_.back() + ")";
        throw LoadFailure{file_ + ": " + (where.empty() ? std::string() : where + ": ") + what};
    }
    [[noreturn]] void fail(const Where& where, const std::string& what) const { fail(where.str(), what); }

    // A file's document, in the arena being filled.
    Value readJson(const std::string& path, const Where& where) {
        if (!safeContentPath(path)) fail(where, "bad content path '" + path + "'");
        const std::string& root = ContentRoot().native();
        std::string full;
        full.reserve(root.size() + 1 + path.size());
        full.append(root);
        if (!root.empty() && root.back() != '/') full += '/';
        full.append(path);
        const auto bytes = readBytes(full);
        if (!bytes) fail(where, "cannot read " + path);
        const std::string_view text = bytes->view();
        Value doc;
        // Only a text the quick reader gives up on is checked and parsed again, for the message.
        if (text.size() > json_limits::kMaxBytes || !doc::Parse(text, *arena_, doc, json_limits::kMaxDepth)) {
            if (std::string limit = json_limits::Check(text); !limit.empty()) {
                // fail() would put file_ in front and name the same file twice, so the load's own
                // file gets a message without it.
                if (path == file_) throw LoadFailure{path + ": refused: " + limit};
                fail(where, path + ": refused: " + limit);
            }
            Json parsed;
            try {
                parsed = Json::parse(text);
            } catch (const Json::exception& e) {
                std::string msg = e.what();
                auto close = msg.find("] ");
                // Cuts the library's tag off the front: "[json.exception.parse_error.101] parse
                // error ..." keeps only what follows "] ".
                if (msg.rfind("[json.exception", 0) == 0 && close != std::string::npos) msg = msg.substr(close + 2);
                if (path == file_) throw LoadFailure{path + ": bad JSON: " + msg};
                fail(where, path + ": bad JSON: " + msg);
            }
            // The full parser accepted what the quick reader gave up on, so the load goes on with
            // its result, copied into the same kind of document.
            doc = FromJson(parsed, *arena_);
        }
        return doc;
    }

    // --- expansion: prefab instances and repeats become plain nodes.

    void checkKeys(const Value& node, const Where& where, std::initializer_list<std::string_view> allowed,
                   const char* what) const {
        for (const Member* m = node.memberBegin(); m != node.memberEnd(); ++m) {
            if (isNote(m->key)) continue;
            bool ok = false;
            for (std::string_view a : allowed) ok = ok || fast_json::SameText(m->key, a);
            if (!ok) fail(where, std::string("unknown ") + what + " member '" + std::string(m->key) + "'");
        }
    }

    // A node's members by name, found in one pass over them (the first of a
    // name, as find() gives it); `unknown` is the first one no node takes.
    struct NodeMembers {
        enum { Name, Active, Tag, Layer, Transform, Rect, Components, Children, Prefab, Overrides, Repeat, Count };
        const Value* at[Count] = {};
        const Member* unknown = nullptr;
    };
    static NodeMembers nodeMembers(const Value& node) {
        // In the order of the enum above, as the index found here is the slot that is filled. A
        // new member has to go in the same place in both.
        static constexpr std::string_view kKeys[NodeMembers::Count] = {
            "name", "active", "tag", "layer", "transform", "rect", "components", "children", "prefab", "overrides", "repeat"};
        NodeMembers out;
        if (!node.isObject()) return out;
        for (const Member* m = node.memberBegin(); m != node.memberEnd(); ++m) {
            int k = 0;
            while (k < NodeMembers::Count && !fast_json::SameText(m->key, kKeys[k])) ++k;
            if (k == NodeMembers::Count) {
                // Only the first unknown key is kept, since one is enough to fail the node.
                if (!out.unknown && !isNote(m->key)) out.unknown = m;
            } else if (!out.at[k]) {
                out.at[k] = &m->value;
            }
        }
        return out;
    }

    // repeated: the node came from a children list with "repeat", which the caller handles.
    Node expandNode(const Value& node, std::string_view origin, const Path* parentPath, bool repeated = false) {
        const NodeMembers members = nodeMembers(node);
        const Value* const name = members.at[NodeMembers::Name];
        const Value* const prefab = members.at[NodeMembers::Prefab];
        const Value* const children = members.at[NodeMembers::Children];
        const Value* const overrides = members.at[NodeMembers::Overrides];
        // The name for messages, chosen before anything is checked: the node's own, else the
        // prefab's path, else "?".
        const std::string_view shownName = name && name->isString()       ? name->text()
                                           : prefab && prefab->isString() ? prefab->text()
                                                                          : std::string_view("?");
        const Path here{parentPath, shownName};
        const Where where{&here};
        if (!node.isObject()) fail(str(parentPath), "a node must be an object, found " + DescribeValue(node));
        if (members.unknown) fail(where, "unknown node member '" + std::string(members.unknown->key) + "'");
        if (!repeated && members.at[NodeMembers::Repeat])
            fail(where, "\"repeat\" belongs on a child in a children list");

        if (prefab) {
            if (!prefab->isString()) fail(where, "\"prefab\" must be a content path text");
            // The ending is added before the look-ups, so "ui/panel" and "ui/panel.json" share one
            // cache entry and count as the same file on the stack.
            std::string file = withJson(prefab->text());
            // Has to come before the cache, which does not hold a file until its expansion is
            // done. If a.json places b.json and that places a.json, the stack is a, b when a turns
            // up again. Without this the recursion would not end.
            for (const auto& open : prefabStack_)
                if (open == file) fail(where, "prefab " + file + " includes itself");
            // A prefab expands the same way wherever it is placed (the path only
            // names errors), so a good expansion is kept with its document.
            auto& expanded = expandedCache();
            auto it = expanded.byFile.find(file);
            if (it == expanded.byFile.end()) {
                doc::Arena* const outer = arena_;
                // All that the prefab's expansion makes must go to the cache's arena, since it is
                // kept after this load and its own arena are gone. Restore puts the old arena back
                // on a throw as well.
                arena_ = &expanded.arena;
                struct Restore {
                    Loader& l;
                    doc::Arena* a;
                    ~Restore() { l.arena_ = a; }
                } restore{*this, outer};
                const Value raw = readJson(file, where);
                prefabStack_.push_back(file);
                const Node fresh = expandNode(raw, arena_->text(file), parentPath);
                prefabStack_.pop_back();
                // Reached only when the whole expansion worked. A prefab that failed has no entry
                // and is read afresh by the next load.
                it = expanded.byFile.emplace(file, arena_->make(fresh)).first;
            }
            // The instance: the prefab's root without its children, which it shares.
            Node out = *it->second;
            out.shared = it->second;
            out.children = nullptr;
            out.childCount = 0;
            applyPartial(out, members, where);
            // applyPartial takes a new name unchecked, and the path on the next line needs its
            // text.
            if (!out.name->isString()) fail(where, "\"name\" must be a text");
            const Path named{parentPath, out.name->text()};
            // Extra children go in before the overrides, so an override's path can reach them as
            // well as the prefab's own.
            if (children) expandChildren(*children, origin, &named, out);
            if (overrides) applyOverrides(out, *overrides, &named, file);
            return out;
        }

        if (overrides) fail(where, "\"overrides\" needs \"prefab\"");
        // No path can be given through the node's own name here, so the message shows the parent's
        // path with "/?" after it, or "(root)" at the top.
        if (!name || !name->isString() || name->size == 0)
            fail(emptyPath(parentPath) ? "(root)" : str(parentPath) + "/?", "every node needs a \"name\" text");
        Node out;
        out.name = name;
        if (origin != file_) {
            out.from = origin;
            out.labelled = true;
        }
        out.active = members.at[NodeMembers::Active];
        out.tag = members.at[NodeMembers::Tag];
        out.layer = members.at[NodeMembers::Layer];
        out.transform = members.at[NodeMembers::Transform];
        out.rect = members.at[NodeMembers::Rect];
        if (const Value* list = members.at[NodeMembers::Components])
            out.components = mergeComponents(out.components, *list, where);
        if (children) expandChildren(*children, origin, &here, out);
        return out;
    }

    // Expands a children list into `parent`'s children, after those it has.
    void expandChildren(const Value& list, std::string_view origin, const Path* path, Node& parent) {
        if (!list.isArray()) fail(str(path), "\"children\" must be an array");
        std::vector<Node> out(parent.children, parent.children + parent.childCount);
        for (const Value& child : list) {
            int count = 1;
            const Value* const repeat = child.find("repeat");
            const bool repeated = repeat != nullptr;
            if (repeated) {
                const Value& r = *repeat;
                if (!r.isInteger() || r.as<long long>() < 0 || r.as<long long>() > 10000)
                    fail(str(path), "\"repeat\" must be a whole number from 0 to 10000");
                count = r.as<int>();
            }
            // Expanded once however many copies are wanted, as the copies share its children and
            // values. With a repeat of 0 the child is still checked but adds nothing.
            const Node one = expandNode(child, origin, path, repeated);
            // An override may have renamed the instance to something else.
            if (!one.name->isString()) {
                const Path unnamed{path, "?"};
                fail(str(&unnamed), "\"name\" must be a text");
            }
            for (int i = 0; i < count; ++i) {
                Node n = one;
                // Only the child's own name is numbered, not the names below it: "Coin{i}"
                // repeated 3 times gives Coin0, Coin1 and Coin2. A child without "repeat" runs
                // once, so its "{i}" reads 0. Without "{i}" the copies all have the same name.
                if (n.name->text().find("{i}") != std::string_view::npos) {
                    std::string name(n.name->text());
                    for (auto at = name.find("{i}"); at != std::string::npos; at = name.find("{i}", at))
                        name.replace(at, 3, std::to_string(i));
                    n.name = arena_->make(Value::Text(arena_->text(name)));
                }
                out.push_back(n);
            }
        }
        parent.children = arena_->copy(out.data(), out.size());
        parent.childCount = static_cast<std::uint32_t>(out.size());
    }

    // An object with `over`'s members put over `base`'s: a member of both
    // keeps its place and takes the new value, new ones follow.
    const Value* mergeObject(const Value* base, const Value& over) {
        const std::uint32_t have = base ? base->size : 0;
        std::vector<Member> members(base ? base->members : nullptr, base ? base->members + have : nullptr);
        for (const Member* m = over.memberBegin(); m != over.memberEnd(); ++m) {
            std::size_t k = 0;
            while (k < members.size() && !fast_json::SameText(members[k].key, m->key)) ++k;
            if (k < members.size()) members[k].value = m->value;
            else members.push_back(*m);
        }
        return arena_->make(Value::Record(arena_->copy(members.data(), members.size()), members.size()));
    }

    static std::string_view typeOf(const Value& component) { return component.find("type")->text(); }

    // Components merge by type, field by field; a new type is appended.
    Value mergeComponents(const Value& into, const Value& list, const Where& where) {
        if (!list.isArray()) fail(where, "\"components\" must be an array");
        // Checked for the whole list first, because typeOf() below reads the type without looking.
        for (const Value& c : list) {
            const Value* type = c.find("type");
            if (!type || !type->isString()) fail(where, "each component needs a \"type\" text");
        }
        // Most lists are a node's own, each type once: used as they stand.
        bool plain = into.size == 0;
        for (std::uint32_t a = 0; plain && a < list.size; ++a)
            for (std::uint32_t b = 0; plain && b < a; ++b)
                if (typeOf(list.items[a]) == typeOf(list.items[b])) plain = false;
        if (plain) return list;
        std::vector<Value> out(into.begin(), into.end());
        for (const Value& c : list) {
            const std::string_view name = typeOf(c);
            std::size_t same = 0;
            while (same < out.size() && typeOf(out[same]) != name) ++same;
            if (same == out.size()) out.push_back(c);
            else out[same] = *mergeObject(&out[same], c);
        }
        return Value::List(arena_->copy(out.data(), out.size()), out.size());
    }

    // Instance members and overrides: replace plain members, merge transform,
    // rect and components member by member.
    void applyPartial(Node& target, const Value& partial, const Where& where) {
        // Members that are unknown or not listed below are ignored here, so a caller must have
        // refused them already, as checkKeys does for overrides.
        applyPartial(target, nodeMembers(partial), where);
    }
    void applyPartial(Node& target, const NodeMembers& partial, const Where& where) {
        if (const Value* v = partial.at[NodeMembers::Name]) target.name = v;
        if (const Value* v = partial.at[NodeMembers::Active]) target.active = v;
        if (const Value* v = partial.at[NodeMembers::Tag]) target.tag = v;
        if (const Value* v = partial.at[NodeMembers::Layer]) target.layer = v;
        // Each row holds the address of the target's pointer, so the loop can put the merged
        // object back.
        const std::tuple<const char*, int, const Value**> parts[] = {
            {"transform", NodeMembers::Transform, &target.transform}, {"rect", NodeMembers::Rect, &target.rect}};
        for (const auto& [k, slot, into] : parts) {
            const Value* v = partial.at[slot];
            if (!v) continue;
            if (!v->isObject()) fail(where, std::string("\"") + k + "\" must be an object");
            const Value* base = *into;
            // Nothing put over one leaves it as it is (build() judges it);
            // members put over a null one make an object of them.
            if (base && v->size == 0) continue;
            if (base && base->isNull()) base = nullptr;
            if (base && !base->isObject()) fail(where, std::string("\"") + k + "\" must be an object");
            *into = mergeObject(base, *v);
        }
        if (const Value* list = partial.at[NodeMembers::Components])
            target.components = mergeComponents(target.components, *list, where);
    }

    // Makes a node's children its own (shared ones first) so one can change.
    void ownChildren(Node& node) {
        std::vector<Node> kids;
        copyChildren(node, kids);
        node.children = arena_->copy(kids.data(), kids.size());
        node.childCount = static_cast<std::uint32_t>(kids.size());
        node.shared = nullptr;
    }

    static void copyChildren(const Node& node, std::vector<Node>& into) {
        if (node.shared) copyChildren(*node.shared, into);
        into.insert(into.end(), node.children, node.children + node.childCount);
    }

    // Finds a descendant and makes each level on the way its own: for "Panel/Text" the instance's
    // children are copied, then Panel's, and Text can be changed alone. An empty path or "." gives
    // the node itself, and the first of several equal names wins. Use the result before the next
    // call, which copies the levels again and leaves an older pointer at a stale copy.
    Node* childByPath(Node& node, std::string_view path) {
        Node* cur = &node;
        std::size_t start = 0;
        while (start < path.size()) {
            auto slash = path.find('/', start);
            std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            start = slash == std::string_view::npos ? path.size() : slash + 1;
            if (part.empty() || part == ".") continue;
            ownChildren(*cur);
            Node* next = nullptr;
            // Owned just now: these copies are this instance's alone.
            auto* kids = const_cast<Node*>(cur->children);
            for (std::uint32_t k = 0; k < cur->childCount; ++k)
                if (kids[k].name->isString() && kids[k].name->text() == part) {
                    next = &kids[k];
                    break;
                }
            if (!next) return nullptr;
            cur = next;
        }
        return cur;
    }

    void applyOverrides(Node& instance, const Value& overrides, const Path* path, const std::string& prefab) {
        if (!overrides.isObject()) fail(Where{path}, "\"overrides\" must be an object of child path -> members");
        // Applied in the order written, each on the result of the one before. After an override
        // renames "A" to "B", later keys have to say "B".
        for (const Member* m = overrides.memberBegin(); m != overrides.memberEnd(); ++m) {
            if (isNote(m->key)) continue;
            Node* target = childByPath(instance, m->key);
            const Where at{path, m->key, true};
            if (!target) fail(at, "no such child in prefab " + prefab);
            if (!m->value.isObject()) fail(at, "an override must be an object");
            checkKeys(m->value, at, {"name", "active", "tag", "layer", "transform", "rect", "components"}, "override");
            applyPartial(*target, m->value, at);
        }
    }

    // --- building

    // The node being built, as messages name it ("<path> (prefab <file>)").
    std::string nodeWhere() const { return placeAt(building_).str(); }

    // `path` named with the prefab label of the node being built.
    NodePlace placeAt(const Path* path) const {
        NodePlace place;
        place.path = path;
        if (buildingNode_ && buildingNode_->labelled) {
            place.labelled = true;
            place.from = buildingNode_->from;
        }
        return place;
    }

    // The node being built, noted once however many references it has: its
    // path copied off the stack into this load's arena, whose names (in the
    // documents) outlive the references' check.
    const NodePlace* notePlace() {
        // builds_ goes up with each build(), so equal counts mean the place belongs to the node at
        // hand. Both start at 0, where no node has been built and the place is null.
        if (placeFor_ != builds_) {
            std::size_t depth = 0;
            for (const Path* p = building_; p; p = p->parent) ++depth;
            Path* copy = depth ? static_cast<Path*>(own_.allocate(sizeof(Path) * depth, alignof(Path))) : nullptr;
            std::size_t k = 0;
            // The node's own name goes first and each link points at the next: for
            // Root/Panel/Text, slot 0 is Text, 1 is Panel and 2 is Root, with no parent.
            for (const Path* p = building_; p; p = p->parent, ++k)
                new (copy + k) Path{k + 1 < depth ? copy + k + 1 : nullptr, p->name};
            place_ = own_.make(placeAt(copy));
            placeFor_ = builds_;
        }
        return place_;
    }

    // Makes the object, then sets its members, adds its components and last builds its children. A
    // throw leaves what was made so far, and discard() removes it through the roots in created_.
    GameObject* build(const Node& node, Transform* parent, const Path* parentPath) {
        ++builds_;
        if (!node.name->isString()) {
            const Path unnamed{parentPath, "?"};
            building_ = &unnamed;
            buildingNode_ = &node;
            fail(nodeWhere(), "\"name\" must be a text");
        }
        const std::string_view name = node.name->text();
        const Path path{parentPath, name};
        building_ = &path;
        buildingNode_ = &node;
        GameObject* go = GameObject::Create(std::string(name), parent);
        // A top node is noted even when it hangs under a caller's parent, since its parentPath is
        // null then. It is noted before anything below can fail, or discard() would miss it.
        if (!parent || emptyPath(parentPath)) created_.push_back(go);

        if (const Value* active = node.active) {
            if (!active->isBool()) fail(nodeWhere(), "\"active\" must be true or false");
            if (!active->b) go->SetActive(false);
        }
        if (const Value* tag = node.tag) {
            if (!tag->isString()) fail(nodeWhere(), "\"tag\" must be a text");
            go->SetTag(std::string(tag->text()));
        }
        if (const Value* layer = node.layer) {
            const Value& l = *layer;
            if (!l.isInteger() || l.as<long long>() < 0 || l.as<long long>() > 31)
                fail(nodeWhere(), "\"layer\" must be a whole number from 0 to 31");
            go->SetLayer(l.as<int>());
        }
        const Value* transform = node.transform;
        const Value* rect = node.rect;
        if (transform && rect) fail(nodeWhere(), "a node has a transform or a rect, not both");
        try {
            if (transform) readTransform(*transform, *go, false);
            if (rect) readTransform(*rect, *go, true);
        } catch (const ContentError& e) {
            fail(nodeWhere(), std::string(rect ? "rect: " : "transform: ") + e.what());
        }

        for (const Value& c : node.components) addComponent(c, *go);
        // Must stay last: each child moves building_ to a path on its own stack frame and it is
        // not set back, so nodeWhere() can't be used for this node afterwards.
        buildChildren(node, *go, &path);
        return go;
    }

    void buildChildren(const Node& node, GameObject& go, const Path* path) {
        // Shared children first, the same order copyChildren gives, so siblings come out alike
        // whether or not an override made the list the node's own.
        if (node.shared) buildChildren(*node.shared, go, path);
        for (std::uint32_t k = 0; k < node.childCount; ++k) build(node.children[k], &go.transform(), path);
    }

    // The usual transform or rect in one pass over its members: known names
    // with arrays of numbers. Anything else is read the checked way, which
    // names the problem.
    static bool numbers(const Value* v, std::uint32_t least, std::uint32_t most) {
        if (!v) return true;
        if (!v->isArray() || v->size < least || v->size > most) return false;
        for (const Value& e : *v)
            if (!e.isNumber()) return false;
        return true;
    }
    static glm::vec3 vec3(const Value& v) {
        // A third number left out reads as 0.
        return {v.items[0].as<float>(), v.items[1].as<float>(), v.size > 2 ? v.items[2].as<float>() : 0.0f};
    }
    static void vec2(const Value* v, glm::vec2& out) {
        if (v) out = {v->items[0].as<float>(), v->items[1].as<float>()};
    }
    static bool quickTransform(const Value& j, GameObject& go, bool rect) {
        // The three names both kinds have come first and AnchorMin marks where the rect-only ones
        // begin. A plain transform searches the slots below it, so "pivot" there runs out at 3 and
        // is left to the checked way.
        enum { Euler, Scale, Position, AnchorMin, AnchorMax, Pivot, Size, Slots };
        static constexpr std::string_view kNames[Slots] = {"euler",     "scale", "position", "anchorMin",
                                                           "anchorMax", "pivot", "size"};
        const Value* at[Slots] = {};
        for (const Member* m = j.memberBegin(); m != j.memberEnd(); ++m) {
            int slot = 0;
            while (slot < (rect ? Slots : AnchorMin) && !fast_json::SameText(m->key, kNames[slot])) ++slot;
            if (slot == (rect ? Slots : AnchorMin)) {
                if (isNote(m->key)) continue;
                return false;
            }
            // A name given twice is also left to the checked way.
            if (at[slot]) return false;
            at[slot] = &m->value;
        }
        if (!numbers(at[Euler], 2, 3) || !numbers(at[Scale], 2, 3) || !numbers(at[Position], 2, rect ? 2 : 3))
            return false;
        for (int slot = AnchorMin; slot < Slots; ++slot)
            if (!numbers(at[slot], 2, 2)) return false;
        // Nothing is set before this point, so a false return above leaves the object untouched
        // for the checked way to start over.
        Transform& t = go.transform();
        if (at[Euler]) t.SetLocalEulerAngles(vec3(*at[Euler]));
        if (at[Scale]) t.SetLocalScale(vec3(*at[Scale]));
        if (!rect) {
            if (at[Position]) t.SetLocalPosition(vec3(*at[Position]));
            return true;
        }
        RectSpec r;
        vec2(at[AnchorMin], r.anchorMin);
        vec2(at[AnchorMax], r.anchorMax);
        vec2(at[Pivot], r.pivot);
        // In a rect, "position" is the anchored position and not the transform's local one.
        vec2(at[Position], r.anchoredPosition);
        vec2(at[Size], r.sizeDelta);
        go.AddComponent<RectNode>()->rect = r;
        return true;
    }

    void readTransform(const Value& j, GameObject& go, bool rect) {
        if (!j.isObject()) throw ContentError("must be an object");
        if (quickTransform(j, go, rect)) return;
        JsonFields f(j);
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
        // Asked only after each known field was read, as what is left over is what the node should
        // not have.
        auto left = f.unread();
        if (!left.empty()) throw ContentError("unknown field '" + left.front() + "'");
    }

    // Makes the component through its factory and lets its loader read the fields. Any error
    // raised on the way comes out with the node's path and the component's type in front.
    void addComponent(const Value& c, GameObject& go) {
        const std::string_view type = typeOf(c);
        const auto& reg = registry().hashed;
        const auto found = reg.find(type);
        if (found == reg.end()) fail(nodeWhere(), "unknown component type '" + std::string(type) + "'");
        const TypeEntry& entry = *found->second;
        ctx_.component = type;
        try {
            Component* comp = entry.factory(go);
            Fields f(c, &ctx_, &go);
            // Marked as read already, or the check for leftover fields would report it.
            f.skip("type");
            bool enabled = true;
            if (f.get("enabled", enabled)) {
                auto* b = dynamic_cast<Behaviour*>(comp);
                if (!b) throw ContentError("field 'enabled': only behaviours can be disabled");
                if (!enabled) b->SetEnabled(false);
            }
            // The loader is optional: a type without one accepts only "type" and "enabled", since
            // any other field is then left unread.
            if (entry.loader) entry.loader(*comp, f);
            auto left = f.unread();
            if (!left.empty()) throw ContentError("unknown field '" + left.front() + "'");
        } catch (const ContentError& e) {
            fail(nodeWhere(), "component " + std::string(type) + ": " + e.what());
        } catch (const LoadFailure&) {
            // Its message is final already and must not be wrapped again.
            throw;
        } catch (const std::exception& e) {
            fail(nodeWhere(), "component " + std::string(type) + ": " + e.what());
        }
        ctx_.component = {};
    }
    // Follows a path from `from` when it starts with "." or "..", otherwise from a root of that
    // name. On failure it returns null with the reason in err, worded to follow "path '...'" in
    // the message.
    GameObject* resolve(GameObject* from, const std::string& path, std::string& err) const {
        if (path.empty()) {
            err = "is empty";
            return nullptr;
        }
        // Only "." and ".." as whole parts count, so a root named ".hidden" is still looked up by
        // name.
        bool relative = path == "." || path == ".." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0;
        GameObject* cur = nullptr;
        std::size_t start = 0;
        if (relative) {
            cur = from;
        } else {
            auto slash = path.find('/');
            std::string root = path.substr(0, slash);
            // This load's own roots are tried first, so a scene's paths lead to its own objects
            // even when an object already in the engine has the same root name.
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
            // For "HUD/Bar/Fill" the root is HUD and the walk starts at 4, giving Bar and then
            // Fill. With no slash there is nothing to walk and the root is the answer.
            start = slash == std::string::npos ? path.size() : slash + 1;
        }
        while (start < path.size()) {
            auto slash = path.find('/', start);
            std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            start = slash == std::string::npos ? path.size() : slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                // This can climb out of what was loaded: from an instance placed under a parent,
                // ".." at its root gives that parent.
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

    // Runs after the whole tree is built, so a reference may name an object that comes later in
    // the file. The errors are gathered so that one load shows several of them.
    void resolveRefs() {
        std::vector<std::string> errors;
        for (auto& r : ctx_.refs) {
            std::string err;
            GameObject* target = resolve(r.from, r.path, err);
            // Assigning may refuse the object found, and says why in the text it returns. An empty
            // text means it was taken.
            if (target) err = r.assign(target);
            if (!err.empty()) errors.push_back(file_ + ": " + ctx_.where(r.place) + ": path '" + r.path + "' " + err);
        }
        if (errors.empty()) return;
        std::string msg = errors.front();
        for (std::size_t i = 1; i < errors.size() && i < 8; ++i) msg += "\n" + errors[i];
        // At most eight are listed: ten errors give eight lines and "(2 more)".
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
        // Within a frame the destroys stay queued and are not forced from here.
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
    // This load's own documents and expansions; a prefab's go to the cache's.
    doc::Arena own_{8 * 1024};
    doc::Arena* arena_ = &own_;
    // The node build() is at, for messages.
    const Path* building_ = nullptr;
    const Node* buildingNode_ = nullptr;
    std::uint64_t builds_ = 0;
    std::uint64_t placeFor_ = 0;
    const NodePlace* place_ = nullptr;
};

// Runs a load inside one batch so Awake sees wired references.
template <class F>
LoadResult runLoad(Loader& loader, F&& body) {
    LoadResult result;
    Engine::Get().BeginBatch();
    try {
        body();
        // Inside the try, as a reference that can't be resolved fails the whole load and not just
        // that field.
        loader.resolveRefs();
        result.roots = loader.created();
    } catch (const LoadFailure& f) {
        result.error = f.message;
    } catch (const std::exception& e) {
        result.error = loader.file() + ": " + e.what();
    }
    // Before EndBatch, so the failed objects are switched off and given up by the time the batch
    // ends.
    if (!result.ok()) loader.discard();
    Engine::Get().EndBatch();
    if (!result.ok()) log::Error("content load failed: " + result.error);
    return result;
}

}  // namespace

LoadResult LoadSceneFile(std::string_view contentPath) {
    Loader loader(withJson(contentPath));
    return runLoad(loader, [&] {
        const Value doc = loader.readJson(loader.file(), Where{});
        if (!doc.isObject()) loader.fail("", "a scene must be an object with \"roots\"");
        loader.checkKeys(doc, Where{}, {"roots"}, "scene");
        const Value* roots = doc.find("roots");
        if (!roots) loader.fail("", "a scene needs \"roots\"");
        // A holder for the list only. It has no name and is not built itself, and its children
        // become the scene's roots.
        Node scene;
        loader.expandChildren(*roots, loader.file(), nullptr, scene);
        for (std::uint32_t k = 0; k < scene.childCount; ++k) loader.build(scene.children[k], nullptr, nullptr);
    });
}

LoadResult LoadSceneContent(const std::string& sceneName) { return LoadSceneFile("scenes/" + sceneName); }

// Builds the prefab under `parent`, or as a root when that is null, and returns its top object.
// Returns null on failure and logs the reason. `error`, when given, is written either way, so
// success leaves in it the result's empty error.
GameObject* Instantiate(std::string_view prefabPath, Transform* parent, std::string* error) {
    // The instance is read as a one-node scene that names the prefab.
    std::string file = withJson(prefabPath);
    Loader loader(file);
    LoadResult r = runLoad(loader, [&] {
        // Lives on the stack just for this call. The expanded node takes its name and values from
        // the prefab's document, not from here.
        const Member prefab{"prefab", Value::Text(file)};
        const Node expanded = loader.expandNode(Value::Record(&prefab, 1), file, nullptr);
        // The parent path stays null even under a parent: messages then start at the prefab's
        // root, and build() notes that root as one of this load's.
        loader.build(expanded, parent, nullptr);
    });
    if (error) *error = r.error;
    return r.ok() && !r.roots.empty() ? r.roots.front() : nullptr;
}

bool SceneContentExists(const std::string& sceneName) {
    // Checked before the folder and ending are put round it, so an odd name counts as no such
    // scene.
    if (!safeContentPath(sceneName)) return false;
    std::error_code ec;
    return fs::is_regular_file(ContentRoot() / ("scenes/" + sceneName + ".json"), ec);
}

void InstallContentSceneBuilder() {
    SceneManager::SetBuilder([](const std::string& name) {
        if (!SceneContentExists(name)) {
            // Only the missing scene is logged here, since a load that fails has logged its own
            // error.
            log::Error("no scene '" + name + "' in " + (ContentRoot() / "scenes").generic_string());
            return false;
        }
        return LoadSceneContent(name).ok();
    });
}

void ClearContentCache() {
    // Both go together: the map's nodes lie in the arena, and an entry left behind would point at
    // memory that is gone.
    expandedCache().byFile.clear();
    expandedCache().arena.clear();
}

}  // namespace tb
