/*
 * Reads the typed members of one content node and reports what does not fit. Getters fetch a
 * member through a lookup that also marks it as read, so that unread() can afterwards name the
 * members nobody asked for. A missing member returns false and leaves the target alone, while a
 * value of the wrong kind throws ContentError. Scene references and action arguments are only
 * queued in the shared context, each with a callback that stores the object once its path has been
 * resolved. Nested objects are read by a sub-reader on the same context and owner.
 */
#include "engine/content/Fields.h"

#include <cmath>
#include <limits>

#include "engine/content/Content.h"
#include "engine/content/ContentInternal.h"
#include "engine/content/Operations.h"
#include "engine/core/FastJson.h"

namespace tb {

using doc::Type;
using doc::Value;

std::string DescribeValue(const Value& v) {
    switch (v.type) {
        case Type::Null: return "null";
        case Type::Bool: return "a boolean";
        case Type::String: return "a text";
        case Type::Array: return "an array";
        case Type::Object: return "an object";
        default: return "a number";
    }
}

// Children are converted into a temporary vector first and then copied to the arena as one block,
// because a container needs its items side by side. Texts are copied as well, so the result does
// not refer to j.
Value FromJson(const Json& j, doc::Arena& arena) {
    Value v;
    switch (j.type()) {
        case Json::value_t::boolean:
            v.type = Type::Bool;
            v.b = j.get<bool>();
            break;
        case Json::value_t::number_unsigned:
            v.type = Type::Unsigned;
            v.u = j.get<std::uint64_t>();
            break;
        case Json::value_t::number_integer:
            v.type = Type::Signed;
            v.i = j.get<std::int64_t>();
            break;
        case Json::value_t::number_float:
            v.type = Type::Float;
            v.d = j.get<double>();
            break;
        case Json::value_t::string: v = Value::Text(arena.text(j.get_ref<const std::string&>())); break;
        case Json::value_t::array: {
            std::vector<Value> items;
            items.reserve(j.size());
            for (const Json& e : j) items.push_back(FromJson(e, arena));
            v = Value::List(arena.copy(items.data(), items.size()), items.size());
            break;
        }
        case Json::value_t::object: {
            std::vector<doc::Member> members;
            members.reserve(j.size());
            for (auto it = j.begin(); it != j.end(); ++it)
                members.push_back(doc::Member{arena.text(it.key()), FromJson(it.value(), arena)});
            v = Value::Record(arena.copy(members.data(), members.size()), members.size());
            break;
        }
        default: break;  // null (parsed text holds no binary values)
    }
    return v;
}

// Rebuilds an owning document from arena values. The ordered object type keeps members in the
// order they are inserted here.
Json ToJson(const Value& v) {
    switch (v.type) {
        case Type::Null: return nullptr;
        case Type::Bool: return v.b;
        case Type::Unsigned: return static_cast<Json::number_unsigned_t>(v.u);
        case Type::Signed: return static_cast<Json::number_integer_t>(v.i);
        case Type::Float: return static_cast<Json::number_float_t>(v.d);
        case Type::String: return std::string(v.text());
        case Type::Array: {
            Json out = Json::array();
            for (const Value& e : v) out.push_back(ToJson(e));
            return out;
        }
        case Type::Object: {
            Json out = Json::object();
            for (const doc::Member* m = v.memberBegin(); m != v.memberEnd(); ++m) out[std::string(m->key)] = ToJson(m->value);
            return out;
        }
    }
    return nullptr;
}

namespace {

// Notes such as "//why" are left out of unread() and names(), and are tolerated inside actions.
bool isNote(std::string_view key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

// Gives messages like "field 'speed': expected a number, found a text". It never returns, so
// converters can end with it instead of a value.
[[noreturn]] void wrongType(const JsonFields& f, std::string_view name, const char* wanted, const Value& j) {
    f.fail(name, std::string("expected ") + wanted + ", found " + DescribeValue(j));
}

// Whole floating numbers count as integers: 3.0 gives 3, but 3.5 fails with "expected an integer,
// found a number".
int toInt(const JsonFields& f, std::string_view name, const Value& j) {
    if (j.isInteger()) {
        const auto v = j.as<long long>();
        // The unsigned value is tested before the signed copy is trusted: 18446744073709551615
        // would turn into -1 as a long long and pass the range test below.
        if (j.type == Type::Unsigned && j.u > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            f.fail(name, "integer out of range");
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) f.fail(name, "integer out of range");
        return static_cast<int>(v);
    }
    if (j.type == Type::Float) {
        double d = j.d;
        // The magnitude test comes before the cast, since casting a double beyond int's range is
        // undefined. 1e10 therefore ends in the error below.
        if (std::floor(d) == d && std::fabs(d) <= std::numeric_limits<int>::max()) return static_cast<int>(d);
    }
    wrongType(f, name, "an integer", j);
}

float toFloat(const JsonFields& f, std::string_view name, const Value& j) {
    if (!j.isNumber()) wrongType(f, name, "a number", j);
    return j.as<float>();
}

std::string toString(const JsonFields& f, std::string_view name, const Value& j) {
    if (!j.isString()) wrongType(f, name, "a text", j);
    return std::string(j.text());
}

// Writes only as many numbers as the array holds, so callers fill out with defaults first and give
// it room for maxCount. [1, 2] read as a vec3 keeps z at 0.
template <int N>
void toFloats(const JsonFields& f, std::string_view name, const Value& j, float* out, int minCount, int maxCount) {
    static_assert(N > 0);
    if (!j.isArray() || static_cast<int>(j.size) < minCount || static_cast<int>(j.size) > maxCount) {
        f.fail(name, "expected an array of " + std::to_string(minCount) +
                         (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers");
    }
    for (std::uint32_t i = 0; i < j.size; ++i) {
        const Value& e = j.items[i];
        if (!e.isNumber()) f.fail(name, "expected an array of numbers");
        out[i] = e.as<float>();
    }
}

glm::vec2 toVec2(const JsonFields& f, std::string_view name, const Value& j) {
    float v[2] = {0, 0};
    toFloats<2>(f, name, j, v, 2, 2);
    return {v[0], v[1]};
}

glm::vec3 toVec3(const JsonFields& f, std::string_view name, const Value& j) {
    float v[3] = {0, 0, 0};
    toFloats<3>(f, name, j, v, 2, 3);
    return {v[0], v[1], v[2]};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes a colour text or an array of 3 or 4 numbers. Only the text form is scaled from 0..255 to
// 0..1; array numbers are used as written. Alpha stays 1 when it is not given.
glm::vec4 toVec4(const JsonFields& f, std::string_view name, const Value& j) {
    if (j.isString()) {
        const std::string_view s = j.text();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {0, 0, 0, 1};
            bool ok = true;
            // i steps over digit pairs and s[0] is the '#'. For "#ff8000" the pairs at i = 0, 2, 4
            // give 255, 128 and 0, so about (1, 0.502, 0), and the loop stops at i = 6 with alpha
            // untouched.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) ok = false;
                else c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
        f.fail(name, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + std::string(s) + "\"");
    }
    float v[4] = {0, 0, 0, 1};
    toFloats<4>(f, name, j, v, 3, 4);
    return {v[0], v[1], v[2], v[3]};
}

// The list is built aside and moved into out at the end, so a bad element throws with out
// unchanged. Elements are converted under the list's own name, so an error names the list and not
// the position.
template <class T, class Conv>
bool getList(JsonFields& f, std::string_view name, const Value* j, std::vector<T>& out, Conv conv) {
    if (!j) return false;
    if (!j->isArray()) wrongType(f, name, "an array", *j);
    std::vector<T> v;
    v.reserve(j->size);
    for (const Value& e : *j) v.push_back(conv(f, name, e));
    out = std::move(v);
    return true;
}

// The member's place in the object, or -1.
std::ptrdiff_t indexOf(const Value& j, std::string_view name) {
    if (!j.isObject()) return -1;
    for (std::uint32_t i = 0; i < j.size; ++i)
        if (fast_json::SameText(j.members[i].key, name)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

}  // namespace

// node must point to a Json. It is converted into an arena of this reader's own, and the pointer
// is also kept for raw(), so the Json has to outlive the reader.
JsonFields::JsonFields(const void* node) : copy_(std::make_unique<doc::Arena>(1024)), json_(node) {
    node_ = copy_->make(FromJson(*static_cast<const Json*>(node), *copy_));
}

// Borrows the value without copying it, so node must outlive this reader.
JsonFields::JsonFields(const Value& node) : node_(&node) {}

JsonFields::~JsonFields() = default;

// The tests has, isNull, isText and isArray look without marking: a member that is only tested
// still shows up in unread().
bool JsonFields::has(std::string_view name) const { return node_->find(name) != nullptr; }

bool JsonFields::isNull(std::string_view name) const {
    const Value* m = node_->find(name);
    return m && m->isNull();
}

bool JsonFields::isText(std::string_view name) const {
    const Value* m = node_->find(name);
    return m && m->isString();
}

bool JsonFields::isArray(std::string_view name) const {
    const Value* m = node_->find(name);
    return m && m->isArray();
}

namespace {
// Maps a name to one of 64 bits from its length, first and last character. "tag" gives 3 * 7 + 116
// + 103 * 3 = 446, and 446 & 63 is bit 62. Different names may share a bit, so a set bit proves
// nothing by itself.
std::uint64_t nameBit(std::string_view name) {
    if (name.empty()) return 1;
    const auto first = static_cast<unsigned char>(name.front()), last = static_cast<unsigned char>(name.back());
    return std::uint64_t{1} << ((name.size() * 7u + first + last * 3u) & 63u);
}
}  // namespace

// Finds a member and marks it as read. The name bits are gathered on the first call; after that a
// name whose bit is clear is known to be absent without a search, which keeps optional fields
// cheap. The node's members must not change once this has run.
const Value* JsonFields::member(std::string_view name) {
    if (!namesMade_) {
        namesMade_ = true;
        if (node_->isObject())
            for (std::uint32_t k = 0; k < node_->size; ++k) names_ |= nameBit(node_->members[k].key);
    }
    if (!(names_ & nameBit(name))) return nullptr;
    const std::ptrdiff_t i = indexOf(*node_, name);
    if (i < 0) return nullptr;
    const auto at = static_cast<std::size_t>(i);
    if (at < 64) {
        readFirst_ |= std::uint64_t{1} << at;
    } else {
        // Read marks beyond the first 64 members go into a vector sized at first need. With 70
        // members it has 6 entries, and member 66 is entry 2.
        if (readMore_.size() < node_->size - 64) readMore_.resize(node_->size - 64);
        readMore_[at - 64] = true;
    }
    return &node_->members[at].value;
}

bool JsonFields::wasRead(std::size_t i) const {
    if (i < 64) return (readFirst_ >> i) & 1u;
    // The vector is still empty when no member past the 64th was read, so its size is checked
    // before indexing.
    return i - 64 < readMore_.size() && readMore_[i - 64];
}

// Marks the member as read without looking at its value, so unread() does not report it.
void JsonFields::skip(std::string_view name) { member(name); }

// Meaningful only after the reading is done, since it lists what no getter or skip() has touched
// by then.
std::vector<std::string> JsonFields::unread() const {
    std::vector<std::string> out;
    if (!node_->isObject()) return out;
    for (std::uint32_t i = 0; i < node_->size; ++i)
        if (!isNote(node_->members[i].key) && !wasRead(i)) out.emplace_back(node_->members[i].key);
    return out;
}

std::vector<std::string> JsonFields::names() const {
    std::vector<std::string> out;
    if (node_->isObject())
        for (std::uint32_t i = 0; i < node_->size; ++i)
            if (!isNote(node_->members[i].key)) out.emplace_back(node_->members[i].key);
    return out;
}

// Always throws; the converters rely on that and go on as if the bad case were gone.
void JsonFields::fail(std::string_view name, std::string_view message) const {
    throw ContentError("field '" + std::string(name) + "': " + std::string(message));
}

// The conversion throws before the assignment, so value keeps its default both when the member is
// missing and when it is bad. An explicit null is not the same as a missing member: these
// converters reject it.
#define TB_GET(Type, conv)                                              \
    bool JsonFields::get(std::string_view name, Type& value) {          \
        const Value* p = member(name);                                  \
        if (!p) return false;                                           \
        value = conv(*this, name, *p);                                  \
        return true;                                                    \
    }

namespace {
// Numbers are not taken as truth values, so 0 and 1 fail here.
bool toBool(const JsonFields& f, std::string_view name, const Value& j) {
    if (!j.isBool()) wrongType(f, name, "true or false", j);
    return j.b;
}
double toDouble(const JsonFields& f, std::string_view name, const Value& j) {
    if (!j.isNumber()) wrongType(f, name, "a number", j);
    return j.as<double>();
}
}  // namespace

TB_GET(bool, toBool)
TB_GET(int, toInt)
TB_GET(float, toFloat)
TB_GET(double, toDouble)
TB_GET(std::string, toString)
TB_GET(glm::vec2, toVec2)
TB_GET(glm::vec3, toVec3)
TB_GET(glm::vec4, toVec4)
#undef TB_GET

bool JsonFields::get(std::string_view name, std::vector<int>& value) { return getList(*this, name, member(name), value, toInt); }
bool JsonFields::get(std::string_view name, std::vector<float>& value) {
    return getList(*this, name, member(name), value, toFloat);
}
bool JsonFields::get(std::string_view name, std::vector<std::string>& value) {
    return getList(*this, name, member(name), value, toString);
}
bool JsonFields::get(std::string_view name, std::vector<glm::vec2>& value) {
    return getList(*this, name, member(name), value, toVec2);
}
bool JsonFields::get(std::string_view name, std::vector<glm::vec3>& value) {
    return getList(*this, name, member(name), value, toVec3);
}

bool JsonFields::raw(std::string_view name, std::string& jsonText) {
    const Value* p = member(name);
    if (!p) return false;
    // A reader made from a Json dumps that original. Otherwise the arena value is converted back
    // first. member() has already found the name, so at() finds it as well.
    if (json_) {
        const Json& j = *static_cast<const Json*>(json_);
        jsonText = j.at(std::string(name)).dump();
    } else {
        jsonText = ToJson(*p).dump();
    }
    return true;
}

// ---- Fields ----

Fields::Fields(const Value& node, Context* ctx, GameObject* owner) : JsonFields(node), ctx_(ctx), owner_(owner) {}

std::string Fields::TypeName(std::type_index type) {
    std::string n = ComponentRegistry::NameOf(type);
    return n.empty() ? "the wanted" : n;
}

// Null is assigned at once, while a path is queued, because the object it names is looked up
// later. True therefore means that the member was present, not that its target exists.
bool Fields::refImpl(std::string_view name, Assign assign) {
    const Value* p = member(name);
    if (!p) return false;
    if (p->isNull()) {
        assign(nullptr);
        return true;
    }
    if (!p->isString()) wrongType(*this, name, "a scene path text or null", *p);
    ctx_->refs.push_back({owner_, std::string(p->text()), ctx_->place(name), std::move(assign)});
    return true;
}

bool Fields::refListImpl(std::string_view name, std::function<void(std::size_t)> resize,
                         std::function<std::string(std::size_t, GameObject*)> assign) {
    const Value* p = member(name);
    if (!p) return false;
    if (!p->isArray()) wrongType(*this, name, "an array of scene paths", *p);
    // Every entry is checked before resize is called, so a list with a wrong entry leaves the
    // target as it was.
    for (const Value& e : *p)
        if (!e.isString() && !e.isNull()) wrongType(*this, name, "an array of scene paths", e);
    resize(p->size);
    // The queued callbacks share one copy of assign, and each adds only its own index.
    auto shared = std::make_shared<std::function<std::string(std::size_t, GameObject*)>>(std::move(assign));
    for (std::size_t i = 0; i < p->size; ++i) {
        const Value& e = p->items[i];
        // A null entry queues nothing and its slot keeps what resize put there. ["A", null, "B"]
        // resizes to 3 and queues indices 0 and 2.
        if (e.isNull()) continue;
        ctx_->refs.push_back({owner_, std::string(e.text()),
                              ctx_->place(name, static_cast<int>(i)),
                              [shared, i](GameObject* go) { return (*shared)(i, go); }});
    }
    return true;
}

namespace {
// Checks an action's members, finds its operation and queues the argument. Operations must be
// registered before content is read, because an unknown one fails right here and not when the
// action is used.
void readAction(Fields& f, std::string_view name, const Value& j, Action& out, Fields::Context* ctx,
                GameObject* owner) {
    if (!j.isObject()) wrongType(f, name, "an action object", j);
    for (const doc::Member* m = j.memberBegin(); m != j.memberEnd(); ++m)
        if (m->key != "controller" && m->key != "operation" && m->key != "arg" && !isNote(m->key))
            f.fail(name, "unknown action member '" + std::string(m->key) + "'");
    const Value* c = j.find("controller");
    const Value* o = j.find("operation");
    if (!c || !c->isString() || !o || !o->isString())
        f.fail(name, "an action needs \"controller\" and \"operation\" texts");
    out.controller = std::string(c->text());
    out.operation = std::string(o->text());
    out.op = Operations::Find(out.controller, out.operation);
    if (!out.op) f.fail(name, "no operation " + out.controller + "." + out.operation + " is registered");
    const Value* a = j.find("arg");
    bool hasArg = a != nullptr;
    // An operation without an argument still accepts "arg": null. One that takes an argument needs
    // the member written out, so leaving it empty has to be said with null.
    if (out.op->arg == OperationArg::None && hasArg && !a->isNull())
        f.fail(name, out.controller + "." + out.operation + " takes no argument");
    if (out.op->arg != OperationArg::None && !hasArg)
        f.fail(name, out.controller + "." + out.operation + " takes one object: give \"arg\" (a scene path, or null)");
    // Tells whether the operation takes an argument, not whether one was found: it is also true
    // for "arg": null.
    out.hasArg = out.op->arg != OperationArg::None;
    if (!hasArg || a->isNull()) return;
    if (!a->isString()) f.fail(name, "action \"arg\" must be a scene path text or null");
    auto op = out.op;
    // The queued callback writes through this pointer, so out must stay at its address until the
    // references are resolved.
    Action* target = &out;
    ctx->refs.push_back({owner, std::string(a->text()), ctx->place(name, -1, true),
                         [op, target](GameObject* go) -> std::string {
                             // Whether the object has the wanted component can be tested only now
                             // that the object is known. A returned text is the problem to report,
                             // and an empty one means success.
                             if (op->arg == OperationArg::Component && !op->accepts(go))
                                 return "has no " + op->argType + " component for " + target->controller + "." +
                                        target->operation;
                             target->arg = go;
                             return {};
                         }});
}
}  // namespace

bool Fields::action(std::string_view name, Action& out) {
    const Value* p = member(name);
    if (!p) return false;
    readAction(*this, name, *p, out, ctx_, owner_);
    return true;
}

// Accepts one action object or an array and replaces the whole list; an empty array empties it.
// The list must not grow or shrink before the queued references are resolved, as they point at its
// elements.
bool Fields::actions(std::string_view name, std::vector<Action>& out) {
    const Value* p = member(name);
    if (!p) return false;
    if (p->isObject()) {
        out.assign(1, Action{});
        readAction(*this, name, *p, out[0], ctx_, owner_);
        return true;
    }
    if (!p->isArray()) wrongType(*this, name, "an action or an array of actions", *p);
    out.assign(p->size, Action{});  // sized first: pending args point into it
    for (std::size_t i = 0; i < p->size; ++i) readAction(*this, name, p->items[i], out[i], ctx_, owner_);
    return true;
}

// Runs read on a nested object. Errors gain the outer name in front, as in "field 'waves[2]':
// field 'count': expected an integer, found a text", so the message gives the full way down.
void Fields::readChild(const Value& child, std::string_view name, const std::function<void(Fields&)>& read) {
    Fields sub(child, ctx_, owner_);
    try {
        read(sub);
    } catch (const ContentError& e) {
        throw ContentError("field '" + std::string(name) + "': " + e.what());
    }
    // Checked after read has returned, when each member it wanted is marked. Only the first
    // leftover is named.
    auto left = sub.unread();
    if (!left.empty()) fail(name, "unknown member '" + left.front() + "'");
}

bool Fields::object(std::string_view name, const std::function<void(Fields&)>& read) {
    const Value* p = member(name);
    if (!p) return false;
    if (!p->isObject()) wrongType(*this, name, "an object", *p);
    readChild(*p, name, read);
    return true;
}

// Calls read once per element in array order, and not at all for an empty array, which still
// returns true. A bad element stops the loop after the earlier ones have already been read, so
// whatever read stored for them remains.
bool Fields::each(std::string_view name, const std::function<void(Fields&)>& read) {
    const Value* p = member(name);
    if (!p) return false;
    if (!p->isArray()) wrongType(*this, name, "an array of objects", *p);
    for (std::size_t i = 0; i < p->size; ++i) {
        if (!p->items[i].isObject()) wrongType(*this, name, "an array of objects", p->items[i]);
        readChild(p->items[i], std::string(name) + "[" + std::to_string(i) + "]", read);
    }
    return true;
}

}  // namespace tb
