/*
 * Reads JSON text into plain values in one recursive pass and looks members up by key. The scanner
 * recognises the grammar while the builder dispatches on the first character of each value,
 * gathers the contents of open containers on two shared stacks, and copies them to the arena as
 * one block when the container closes. Texts and keys are copied to the arena too, so a finished
 * value depends on the arena but not on the input text or the builder. Any failure returns false
 * through all levels and ends the parse.
 */
#include "engine/content/Document.h"

#include "engine/core/FastJson.h"

namespace tb::doc {

const Value* Value::find(std::string_view key) const {
    if (type != Type::Object) return nullptr;
    for (const Member* m = members; m != members + size; ++m)
        if (fast_json::SameText(m->key, key)) return &m->value;
    return nullptr;
}

namespace {

// The same grammar, depth rule and duplicate-key rule as fast_json's reader;
// items and members wait on one stack each until their container closes.
class Builder : fast_json::detail::Scanner {
public:
    Builder(std::string_view text, Arena& arena, int maxDepth)
        : Scanner(text.data(), text.data() + text.size()), arena_(arena), maxDepth_(maxDepth) {}

    bool document(Value& out) {
        return whole([&] { return value(out, 0); });
    }

private:
    Arena& arena_;
    const int maxDepth_;
    // Open arrays share this stack: a nested one pushes above its parent's items and shrinks back
    // to its own start when it closes, so the parent's items are again on top. members_ works the
    // same way for objects.
    std::vector<Value> items_;
    std::vector<Member> members_;
    std::string scratch_;  // a text with escapes, decoded

    // depth counts the containers around this value, so a container is read with depth + 1.
    bool value(Value& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string_view s;
                if (!stringText(s, scratch_)) return false;
                // The text may sit in scratch_, which the next escaped text overwrites, so it has
                // to be copied before anything else is read.
                out = Value::Text(arena_.text(s));
                return true;
            }
            case 't':
                if (!literal("true", 4)) return false;
                out.type = Type::Bool;
                out.b = true;
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out.type = Type::Bool;
                out.b = false;
                return true;
            case 'n':
                if (!literal("null", 4)) return false;
                out = Value();
                return true;
            default: {
                fast_json::detail::Number n;
                if (!number(n)) return false;
                using Kind = fast_json::detail::Number::Kind;
                if (n.kind == Kind::Unsigned) {
                    out.type = Type::Unsigned;
                    out.u = n.u;
                } else if (n.kind == Kind::Signed) {
                    out.type = Type::Signed;
                    out.i = n.i;
                } else {
                    out.type = Type::Float;
                    out.d = n.d;
                }
                return true;
            }
        }
    }

    bool object(Value& out, int depth) {
        const std::size_t start = members_.size();
        // One bit per key length and last letter seen: a key whose bit is
        // clear cannot repeat one, and most keys in an object differ so.
        std::uint64_t seen = 0;
        const bool ok = members(depth, maxDepth_, [&](std::string_view name) {
            const std::string_view key = arena_.text(name);
            Value v;
            if (!value(v, depth)) return false;
            // A repeated key keeps its first place and takes the last value.
            const std::uint64_t bit =
                std::uint64_t{1} << ((key.size() * 5u + (key.empty() ? 0u : static_cast<unsigned char>(key.back()))) & 63u);
            // The stack size stands for "not found". In {"a": 1, "b": 2, "a": 3} the second "a"
            // finds its bit set, scans from start and overwrites the first entry, giving a = 3, b
            // = 2.
            std::size_t same = members_.size();
            if (seen & bit) {
                same = start;
                while (same < members_.size() && !fast_json::SameText(members_[same].key, key)) ++same;
            }
            seen |= bit;
            if (same < members_.size()) members_[same].value = v;
            else members_.push_back(Member{key, v});
            return true;
        });
        if (!ok) return false;
        const std::size_t n = members_.size() - start;
        out = Value::Record(arena_.copy(members_.data() + start, n), n);
        members_.resize(start);
        return true;
    }

    bool array(Value& out, int depth) {
        // The outermost array has depth 1, so with a limit of 1 "[1]" is read and "[[1]]" is
        // refused.
        if (depth > maxDepth_) return false;
        const std::size_t start = items_.size();
        const bool ok = items([&] {
            Value v;
            if (!value(v, depth)) return false;
            items_.push_back(v);
            return true;
        });
        if (!ok) return false;
        const std::size_t n = items_.size() - start;
        out = Value::List(arena_.copy(items_.data() + start, n), n);
        items_.resize(start);
        return true;
    }
};

}  // namespace

bool Parse(std::string_view text, Arena& arena, Value& out, int maxDepth) {
    Builder b(text, arena, maxDepth);
    return b.document(out);
}

}  // namespace tb::doc
