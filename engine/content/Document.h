#pragma once
// Scene and prefab text read into plain values in one arena: no allocation
// per value, and a value is a 16-byte handle, so a prefab's expansion shares
// its parts with the document instead of copying them. The values keep
// nlohmann's distinctions (unsigned, signed and floating numbers; members in
// file order, a repeated key in its first place with its last value), so
// field readers convert and describe them as before.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tb::doc {

enum class Type : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

struct Member;

struct Value {
    Type type = Type::Null;
    std::uint32_t size = 0;  // characters, items or members
    union {
        bool b;
        std::uint64_t u;
        std::int64_t i;
        double d;
        const char* s;
        const Value* items;
        const Member* members;
    };
    Value() : u(0) {}

    bool isNull() const { return type == Type::Null; }
    bool isBool() const { return type == Type::Bool; }
    bool isString() const { return type == Type::String; }
    bool isArray() const { return type == Type::Array; }
    bool isObject() const { return type == Type::Object; }
    bool isNumber() const { return type == Type::Unsigned || type == Type::Signed || type == Type::Float; }
    bool isInteger() const { return type == Type::Unsigned || type == Type::Signed; }

    std::string_view text() const { return {s, size}; }
    const Value* begin() const { return items; }
    const Value* end() const { return items + size; }
    // A number as nlohmann's get<T>() converts it.
    template <class T>
    T as() const {
        return type == Type::Unsigned ? static_cast<T>(u) : type == Type::Signed ? static_cast<T>(i) : static_cast<T>(d);
    }
    // An object's member by name, or null (also for anything but an object).
    const Value* find(std::string_view key) const;

    static Value Text(std::string_view text) {
        Value v = sized(Type::String, text.size());
        v.s = text.data();
        return v;
    }
    static Value List(const Value* items, std::size_t n) {
        Value v = sized(Type::Array, n);
        v.items = items;
        return v;
    }
    static Value Record(const Member* members, std::size_t n) {
        Value v = sized(Type::Object, n);
        v.members = members;
        return v;
    }
    const Member* memberBegin() const { return members; }
    inline const Member* memberEnd() const;

private:
    static Value sized(Type t, std::size_t n) {
        Value v;
        v.type = t;
        v.size = static_cast<std::uint32_t>(n);
        return v;
    }
};

struct Member {
    std::string_view key;
    Value value;
};

inline const Member* Value::memberEnd() const { return members + size; }

// Bump allocation in growing blocks, all freed together.
class Arena {
public:
    explicit Arena(std::size_t firstBlock = 4096) : next_(firstBlock) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void* allocate(std::size_t bytes, std::size_t align) {
        auto at = reinterpret_cast<std::uintptr_t>(at_);
        std::uintptr_t aligned = (at + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
        if (!at_ || aligned + bytes > reinterpret_cast<std::uintptr_t>(end_)) {
            grow(bytes + align);
            at = reinterpret_cast<std::uintptr_t>(at_);
            aligned = (at + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
        }
        at_ = reinterpret_cast<char*>(aligned + bytes);
        return reinterpret_cast<void*>(aligned);
    }
    // T is trivially copyable (values, members, expanded nodes).
    template <class T>
    T* copy(const T* from, std::size_t n) {
        if (n == 0) return nullptr;
        static_assert(std::is_trivially_copyable_v<T>);
        auto* to = static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
        std::memcpy(static_cast<void*>(to), from, sizeof(T) * n);
        return to;
    }
    template <class T>
    T* make(const T& from) {
        return copy(&from, 1);
    }
    std::string_view text(std::string_view s) {
        if (s.empty()) return {};
        char* to = static_cast<char*>(allocate(s.size(), 1));
        std::memcpy(to, s.data(), s.size());
        return {to, s.size()};
    }
    void clear() {
        blocks_.clear();
        at_ = end_ = nullptr;
    }

private:
    void grow(std::size_t atLeast) {
        std::size_t size = next_ > atLeast ? next_ : atLeast;
        blocks_.emplace_back(new char[size]);
        at_ = blocks_.back().get();
        end_ = at_ + size;
        if (next_ < (std::size_t{1} << 20)) next_ *= 2;
    }
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t next_;
};

// True when the whole text is one JSON value, read into `out` (its parts in
// `arena`). Exactly the texts fast_json::Parse reads are read: on false the
// caller's fallback decides what the text is, as it did before.
bool Parse(std::string_view text, Arena& arena, Value& out, int maxDepth);

}  // namespace tb::doc
