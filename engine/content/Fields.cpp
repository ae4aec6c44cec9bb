#include "engine/content/Fields.h"

#include <cmath>
#include <limits>

#include "engine/content/Content.h"
#include "engine/content/ContentInternal.h"
#include "engine/content/Operations.h"
#include "engine/core/FastJson.h"

namespace tb {

std::string DescribeJsonType(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "binary data";
        case Json::value_t::discarded: return "nothing";
        default: return "a number";
    }
}

namespace {

bool isNote(std::string_view key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

[[noreturn]] void wrongType(const JsonFields& f, std::string_view name, const char* wanted, const Json& j) {
    f.fail(name, std::string("expected ") + wanted + ", found " + DescribeJsonType(j));
}

int toInt(const JsonFields& f, std::string_view name, const Json& j) {
    if (j.is_number_integer()) {
        auto v = j.get<long long>();
        if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            f.fail(name, "integer out of range");
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) f.fail(name, "integer out of range");
        return static_cast<int>(v);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::floor(d) == d && std::fabs(d) <= std::numeric_limits<int>::max()) return static_cast<int>(d);
    }
    wrongType(f, name, "an integer", j);
}

float toFloat(const JsonFields& f, std::string_view name, const Json& j) {
    if (!j.is_number()) wrongType(f, name, "a number", j);
    return j.get<float>();
}

std::string toString(const JsonFields& f, std::string_view name, const Json& j) {
    if (!j.is_string()) wrongType(f, name, "a text", j);
    return j.get<std::string>();
}

template <int N>
void toFloats(const JsonFields& f, std::string_view name, const Json& j, float* out, int minCount, int maxCount) {
    static_assert(N > 0);
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > maxCount) {
        f.fail(name, "expected an array of " + std::to_string(minCount) +
                         (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers");
    }
    // The items read in place: a transform has several of these per node.
    const auto& items = j.get_ref<const Json::array_t&>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& e = items[i];
        if (e.is_number_float()) out[i] = static_cast<float>(e.get_ref<const Json::number_float_t&>());
        else if (e.is_number_unsigned()) out[i] = static_cast<float>(e.get_ref<const Json::number_unsigned_t&>());
        else if (e.is_number_integer()) out[i] = static_cast<float>(e.get_ref<const Json::number_integer_t&>());
        else f.fail(name, "expected an array of numbers");
    }
}

glm::vec2 toVec2(const JsonFields& f, std::string_view name, const Json& j) {
    float v[2] = {0, 0};
    toFloats<2>(f, name, j, v, 2, 2);
    return {v[0], v[1]};
}

glm::vec3 toVec3(const JsonFields& f, std::string_view name, const Json& j) {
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

glm::vec4 toVec4(const JsonFields& f, std::string_view name, const Json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {0, 0, 0, 1};
            bool ok = true;
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) ok = false;
                else c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
        f.fail(name, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + s + "\"");
    }
    float v[4] = {0, 0, 0, 1};
    toFloats<4>(f, name, j, v, 3, 4);
    return {v[0], v[1], v[2], v[3]};
}

template <class T, class Conv>
bool getList(JsonFields& f, std::string_view name, const Json* j, std::vector<T>& out, Conv conv) {
    if (!j) return false;
    if (!j->is_array()) wrongType(f, name, "an array", *j);
    std::vector<T> v;
    v.reserve(j->size());
    for (const auto& e : *j) v.push_back(conv(f, name, e));
    out = std::move(v);
    return true;
}

}  // namespace

JsonFields::JsonFields(const void* node) : node_(node) {}

namespace {
// The member's place in the node's object, or -1 (no text copy of the name).
std::ptrdiff_t indexOf(const Json& j, std::string_view name) {
    if (!j.is_object()) return -1;
    const auto& members = j.get_ref<const Json::object_t&>();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (fast_json::SameText(members.begin()[i].first, name)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}
const Json* memberAt(const Json& j, std::string_view name) {
    const std::ptrdiff_t i = indexOf(j, name);
    return i < 0 ? nullptr : &j.get_ref<const Json::object_t&>().begin()[i].second;
}
}  // namespace

bool JsonFields::has(std::string_view name) const { return indexOf(AsJson(node_), name) >= 0; }

bool JsonFields::isNull(std::string_view name) const {
    const Json* m = memberAt(AsJson(node_), name);
    return m && m->is_null();
}

bool JsonFields::isText(std::string_view name) const {
    const Json* m = memberAt(AsJson(node_), name);
    return m && m->is_string();
}

bool JsonFields::isArray(std::string_view name) const {
    const Json* m = memberAt(AsJson(node_), name);
    return m && m->is_array();
}

const void* JsonFields::member(std::string_view name) {
    const Json& j = AsJson(node_);
    const std::ptrdiff_t i = indexOf(j, name);
    if (i < 0) return nullptr;
    const auto& members = j.get_ref<const Json::object_t&>();
    const auto at = static_cast<std::size_t>(i);
    if (at < 64) {
        readFirst_ |= std::uint64_t{1} << at;
    } else {
        if (readMore_.size() < members.size() - 64) readMore_.resize(members.size() - 64);
        readMore_[at - 64] = true;
    }
    return &members.begin()[i].second;
}

bool JsonFields::wasRead(std::size_t i) const {
    if (i < 64) return (readFirst_ >> i) & 1u;
    return i - 64 < readMore_.size() && readMore_[i - 64];
}

void JsonFields::skip(std::string_view name) { member(name); }

std::vector<std::string> JsonFields::unread() const {
    std::vector<std::string> out;
    const Json& j = AsJson(node_);
    if (!j.is_object()) return out;
    const auto& members = j.get_ref<const Json::object_t&>();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!isNote(members.begin()[i].first) && !wasRead(i)) out.push_back(members.begin()[i].first);
    return out;
}

std::vector<std::string> JsonFields::names() const {
    std::vector<std::string> out;
    const Json& j = AsJson(node_);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!isNote(it.key())) out.push_back(it.key());
    return out;
}

void JsonFields::fail(std::string_view name, std::string_view message) const {
    throw ContentError("field '" + std::string(name) + "': " + std::string(message));
}

#define TB_GET(Type, conv)                                              \
    bool JsonFields::get(std::string_view name, Type& value) {          \
        auto* p = static_cast<const Json*>(member(name));               \
        if (!p) return false;                                           \
        value = conv(*this, name, *p);                                  \
        return true;                                                    \
    }

namespace {
bool toBool(const JsonFields& f, std::string_view name, const Json& j) {
    if (!j.is_boolean()) wrongType(f, name, "true or false", j);
    return j.get<bool>();
}
double toDouble(const JsonFields& f, std::string_view name, const Json& j) {
    if (!j.is_number()) wrongType(f, name, "a number", j);
    return j.get<double>();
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

bool JsonFields::get(std::string_view name, std::vector<int>& value) {
    return getList(*this, name, static_cast<const Json*>(member(name)), value, toInt);
}
bool JsonFields::get(std::string_view name, std::vector<float>& value) {
    return getList(*this, name, static_cast<const Json*>(member(name)), value, toFloat);
}
bool JsonFields::get(std::string_view name, std::vector<std::string>& value) {
    return getList(*this, name, static_cast<const Json*>(member(name)), value, toString);
}
bool JsonFields::get(std::string_view name, std::vector<glm::vec2>& value) {
    return getList(*this, name, static_cast<const Json*>(member(name)), value, toVec2);
}
bool JsonFields::get(std::string_view name, std::vector<glm::vec3>& value) {
    return getList(*this, name, static_cast<const Json*>(member(name)), value, toVec3);
}

bool JsonFields::raw(std::string_view name, std::string& jsonText) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    jsonText = p->dump();
    return true;
}

// ---- Fields ----

Fields::Fields(const void* node, Context* ctx, GameObject* owner) : JsonFields(node), ctx_(ctx), owner_(owner) {}

std::string Fields::TypeName(std::type_index type) {
    std::string n = ComponentRegistry::NameOf(type);
    return n.empty() ? "the wanted" : n;
}

bool Fields::refImpl(std::string_view name, Assign assign) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    if (p->is_null()) {
        assign(nullptr);
        return true;
    }
    if (!p->is_string()) wrongType(*this, name, "a scene path text or null", *p);
    ctx_->refs.push_back({owner_, p->get<std::string>(), ctx_->where() + ": field '" + std::string(name) + "'",
                          std::move(assign)});
    return true;
}

bool Fields::refListImpl(std::string_view name, std::function<void(std::size_t)> resize,
                         std::function<std::string(std::size_t, GameObject*)> assign) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    if (!p->is_array()) wrongType(*this, name, "an array of scene paths", *p);
    for (const auto& e : *p)
        if (!e.is_string() && !e.is_null()) wrongType(*this, name, "an array of scene paths", e);
    resize(p->size());
    auto shared = std::make_shared<std::function<std::string(std::size_t, GameObject*)>>(std::move(assign));
    for (std::size_t i = 0; i < p->size(); ++i) {
        const Json& e = (*p)[i];
        if (e.is_null()) continue;
        ctx_->refs.push_back({owner_, e.get<std::string>(),
                              ctx_->where() + ": field '" + std::string(name) + "[" + std::to_string(i) + "]'",
                              [shared, i](GameObject* go) { return (*shared)(i, go); }});
    }
    return true;
}

namespace {
void readAction(Fields& f, std::string_view name, const Json& j, Action& out, Fields::Context* ctx,
                GameObject* owner) {
    if (!j.is_object()) wrongType(f, name, "an action object", j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "controller" && it.key() != "operation" && it.key() != "arg" && !isNote(it.key()))
            f.fail(name, "unknown action member '" + it.key() + "'");
    auto c = j.find("controller");
    auto o = j.find("operation");
    if (c == j.end() || !c->is_string() || o == j.end() || !o->is_string())
        f.fail(name, "an action needs \"controller\" and \"operation\" texts");
    out.controller = c->get<std::string>();
    out.operation = o->get<std::string>();
    out.op = Operations::Find(out.controller, out.operation);
    if (!out.op) f.fail(name, "no operation " + out.controller + "." + out.operation + " is registered");
    auto a = j.find("arg");
    bool hasArg = a != j.end();
    if (out.op->arg == OperationArg::None && hasArg && !a->is_null())
        f.fail(name, out.controller + "." + out.operation + " takes no argument");
    if (out.op->arg != OperationArg::None && !hasArg)
        f.fail(name, out.controller + "." + out.operation + " takes one object: give \"arg\" (a scene path, or null)");
    out.hasArg = out.op->arg != OperationArg::None;
    if (!hasArg || a->is_null()) return;
    if (!a->is_string()) f.fail(name, "action \"arg\" must be a scene path text or null");
    auto op = out.op;
    Action* target = &out;
    ctx->refs.push_back({owner, a->get<std::string>(), ctx->where() + ": field '" + std::string(name) + "' arg",
                         [op, target](GameObject* go) -> std::string {
                             if (op->arg == OperationArg::Component && !op->accepts(go))
                                 return "has no " + op->argType + " component for " + target->controller + "." +
                                        target->operation;
                             target->arg = go;
                             return {};
                         }});
}
}  // namespace

bool Fields::action(std::string_view name, Action& out) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    readAction(*this, name, *p, out, ctx_, owner_);
    return true;
}

bool Fields::actions(std::string_view name, std::vector<Action>& out) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    if (p->is_object()) {
        out.assign(1, Action{});
        readAction(*this, name, *p, out[0], ctx_, owner_);
        return true;
    }
    if (!p->is_array()) wrongType(*this, name, "an action or an array of actions", *p);
    out.assign(p->size(), Action{});  // sized first: pending args point into it
    for (std::size_t i = 0; i < p->size(); ++i) readAction(*this, name, (*p)[i], out[i], ctx_, owner_);
    return true;
}

void Fields::readChild(const void* child, std::string_view name, const std::function<void(Fields&)>& read) {
    Fields sub(child, ctx_, owner_);
    try {
        read(sub);
    } catch (const ContentError& e) {
        throw ContentError("field '" + std::string(name) + "': " + e.what());
    }
    auto left = sub.unread();
    if (!left.empty()) fail(name, "unknown member '" + left.front() + "'");
}

bool Fields::object(std::string_view name, const std::function<void(Fields&)>& read) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    if (!p->is_object()) wrongType(*this, name, "an object", *p);
    readChild(p, name, read);
    return true;
}

bool Fields::each(std::string_view name, const std::function<void(Fields&)>& read) {
    auto* p = static_cast<const Json*>(member(name));
    if (!p) return false;
    if (!p->is_array()) wrongType(*this, name, "an array of objects", *p);
    for (std::size_t i = 0; i < p->size(); ++i) {
        if (!(*p)[i].is_object()) wrongType(*this, name, "an array of objects", (*p)[i]);
        readChild(&(*p)[i], std::string(name) + "[" + std::to_string(i) + "]", read);
    }
    return true;
}

}  // namespace tb
