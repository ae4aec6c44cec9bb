#pragma once
// A quicker reader for the game's own JSON files (scenes, prefabs, animation
// controllers, sprites): it builds the same document nlohmann's parser
// builds (same value types, key order and duplicate-key handling) without
// its per-character token buffer. It is stricter, never looser: it gives up
// on anything it does not handle itself (deep nesting, numbers out of range,
// any malformed text), and the caller then runs nlohmann's parser, which
// either reads the text after all or says what is wrong with it.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tb::fast_json {

// Equal texts; the length and the first and last letters are compared
// before the rest, which tells most member names apart without a call
// ("anchorMin" and "anchorMax" too).
inline bool SameText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n == 0) return true;
    return a[0] == b[0] && a[n - 1] == b[n - 1] && std::memcmp(a.data(), b.data(), n) == 0;
}

namespace detail {

// A number as written: whole numbers unsigned, or signed when negative; the
// rest doubles (nlohmann's three number types).
struct Number {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
    // As nlohmann's get<T>() converts each kind.
    template <class T>
    T as() const {
        return kind == Kind::Unsigned ? static_cast<T>(u) : kind == Kind::Signed ? static_cast<T>(i) : static_cast<T>(d);
    }
};

// The character-level reading shared by the document reader and the readers
// that fill a content format's own structures straight from the text.
class Scanner {
public:
    Scanner(const char* p, const char* end) : p_(p), end_(end) {}

    void skipBom() {
        if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
            static_cast<unsigned char>(p_[2]) == 0xBF)
            p_ += 3;
    }

    void skipSpace() {
        // Most calls find no space at all; every space character sorts at or below ' '.
        if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;
#if defined(__SSE2__)
        // Pretty-printed files are mostly a line break and its indentation:
        // sixteen characters are judged at once.
        while (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i space = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
            const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFFu;
            if (other) {
                p_ += __builtin_ctz(other);
                return;
            }
            p_ += 16;
        }
#endif
        // Runs of spaces go eight at a time.
        for (;;) {
            while (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);
                if (w != 0x2020202020202020ull) break;
                p_ += 8;
            }
            if (p_ == end_) return;
            const char c = *p_;
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++p_;
        }
    }

    bool atEnd() const { return p_ == end_; }

    // The text as one value read by read(): a byte-order mark and spaces
    // around it, nothing else after it.
    template <class F>
    bool whole(F&& read) {
        skipBom();
        skipSpace();
        if (!read()) return false;
        skipSpace();
        return p_ == end_;
    }
    // The next character, or 0 at the end.
    char peek() const { return p_ < end_ ? *p_ : '\0'; }

    // The character c, after spaces.
    bool take(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    bool literal(const char* word, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n || std::string_view(p_, n) != std::string_view(word, n)) return false;
        p_ += n;
        return true;
    }

    // After an item or member: a comma (more follows) or the closing bracket.
    bool separator(char close, bool& more) {
        skipSpace();
        if (p_ == end_) return false;
        more = *p_ == ',';
        if (!more && *p_ != close) return false;
        ++p_;
        if (more) skipSpace();
        return true;
    }

    // An object at `depth`: member(key) reads each member's value (spaces
    // before it skipped) and says whether to go on. A member(std::string_view)
    // sees the key in the text itself unless it has escapes.
    template <class F>
    bool members(int depth, int maxDepth, F&& member) {
        if (depth > maxDepth || !take('{')) return false;
        skipSpace();
        if (peek() == '}') return take('}');
        std::string key;
        for (;;) {
            if constexpr (std::is_invocable_v<F&, std::string_view>) {
                std::string_view view;
                if (peek() != '"' || !stringText(view, key) || !take(':')) return false;
                skipSpace();
                if (!member(view)) return false;
            } else {
                key.clear();
                if (peek() != '"' || !string(key) || !take(':')) return false;
                skipSpace();
                if (!member(key)) return false;
            }
            bool more = false;
            if (!separator('}', more)) return false;
            if (!more) return true;
        }
    }

    // An array: item() reads each item (spaces before it skipped).
    template <class F>
    bool items(F&& item) {
        if (!take('[')) return false;
        skipSpace();
        if (peek() == ']') return take(']');
        for (;;) {
            skipSpace();
            if (!item()) return false;
            bool more = false;
            if (!separator(']', more)) return false;
            if (!more) return true;
        }
    }

    // For a member that may come once: false the second time its bit is seen.
    static bool once(unsigned& seen, unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    // A number after spaces.
    bool numberValue(Number& n) {
        skipSpace();
        return number(n);
    }

    // Any value, read and dropped; nesting past maxDepth gives up.
    bool skipValue(int depth, int maxDepth) {
        skipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
            case '[': {
                const char close = *p_ == '{' ? '}' : ']';
                if (depth + 1 > maxDepth) return false;
                ++p_;
                skipSpace();
                if (p_ < end_ && *p_ == close) {
                    ++p_;
                    return true;
                }
                std::string key;
                for (;;) {
                    if (close == '}') {
                        key.clear();
                        if (p_ == end_ || *p_ != '"' || !string(key) || !take(':')) return false;
                    }
                    if (!skipValue(depth + 1, maxDepth)) return false;
                    bool more = false;
                    if (!separator(close, more)) return false;
                    if (!more) return true;
                }
            }
            case '"': {
                std::string s;
                return string(s);
            }
            case 't': return literal("true", 4);
            case 'f': return literal("false", 5);
            case 'n': return literal("null", 4);
            default: {
                Number n;
                return number(n);
            }
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool hex4(unsigned& cp) {
        if (end_ - p_ < 4) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(p_[i]);
            if (h < 0) return false;
            cp = cp * 16 + static_cast<unsigned>(h);
        }
        p_ += 4;
        return true;
    }

    static void putUtf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // One well-formed UTF-8 sequence (RFC 3629) starting at p_, lead byte >= 0x80.
    bool utf8() {
        const auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const unsigned char c = b(0);
        std::ptrdiff_t n;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c == 0xE0) n = 3, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) n = 3;
        else if (c == 0xED) n = 3, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) n = 3;
        else if (c == 0xF0) n = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) n = 4;
        else if (c == 0xF4) n = 4, hi = 0x8F;
        else return false;
        if (end_ - p_ < n) return false;
        if (b(1) < lo || b(1) > hi) return false;
        for (std::ptrdiff_t i = 2; i < n; ++i)
            if (b(i) < 0x80 || b(i) > 0xBF) return false;
        p_ += n;
        return true;
    }

    bool string(std::string& s) {
        ++p_;  // the opening quote
        for (;;) {
            const char* run = p_;
            while (p_ < end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20) break;
                if (c >= 0x80) {
                    if (!utf8()) return false;
                    continue;
                }
                ++p_;
            }
            s.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (c != '\\') return false;  // a control character
            if (p_ == end_) return false;
            switch (*p_++) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    putUtf8(s, cp);
                    break;
                }
                default: return false;
            }
        }
    }

    // A string's text (p_ at its opening quote): a view of the input when it
    // has no escapes, else decoded into `scratch`.
    bool stringText(std::string_view& out, std::string& scratch) {
        const char* const quote = p_;
        const char* const start = ++p_;
        while (p_ < end_) {
#if defined(__SSE2__)
            // Plain letters go sixteen at a time; the loop below judges the
            // first quote, backslash, control or non-ASCII byte.
            while (end_ - p_ >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
                const __m128i stop =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                 _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));  // signed: bytes from 0x80 count too
                const unsigned at = static_cast<unsigned>(_mm_movemask_epi8(stop));
                if (at) {
                    p_ += __builtin_ctz(at);
                    break;
                }
                p_ += 16;
            }
            if (p_ == end_) break;
#endif
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(start, static_cast<std::size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\') break;
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8()) return false;
                continue;
            }
            ++p_;
        }
        if (p_ == end_) return false;
        p_ = quote;
        scratch.clear();
        if (!string(scratch)) return false;
        out = scratch;
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? ; whole numbers are
    // unsigned, or signed when negative; the rest are doubles.
    bool number(Number& out) {
        const char* start = p_;
        bool negative = false, whole = true;
        // The digits as one whole number (while 19 of them cannot overflow)
        // and the power of ten that scales it.
        std::uint64_t digits = 0;
        int count = 0, scale = 0;
        auto gather = [&] {
            if (count < 19) digits = digits * 10 + static_cast<unsigned>(*p_ - '0');
            ++count;
            ++p_;
        };
        if (p_ < end_ && *p_ == '-') {
            negative = true;
            ++p_;
        }
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') ++p_;
        else
            while (p_ < end_ && digit(*p_)) gather();
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            const char* fraction = p_;
            while (p_ < end_ && digit(*p_)) gather();
            scale = -static_cast<int>(p_ - fraction);
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            bool down = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) down = *p_++ == '-';
            if (p_ == end_ || !digit(*p_)) return false;
            int e = 0;
            while (p_ < end_ && digit(*p_)) {
                if (e < 100000) e = e * 10 + (*p_ - '0');
                ++p_;
            }
            scale += down ? -e : e;
        }
        if (whole) {
            // Up to 18 digits always fit; longer ones are left to from_chars' range checks.
            if (count <= 18) {
                if (negative) {
                    out.kind = Number::Kind::Signed;
                    out.i = -static_cast<std::int64_t>(digits);
                } else {
                    out.kind = Number::Kind::Unsigned;
                    out.u = digits;
                }
                return true;
            }
            if (negative) {
                std::int64_t v;
                auto r = std::from_chars(start, p_, v);
                if (r.ec != std::errc() || r.ptr != p_) return false;
                out.kind = Number::Kind::Signed;
                out.i = v;
            } else {
                std::uint64_t v;
                auto r = std::from_chars(start, p_, v);
                if (r.ec != std::errc() || r.ptr != p_) return false;
                out.kind = Number::Kind::Unsigned;
                out.u = v;
            }
            return true;
        }
        // A whole number up to 2^53 and a power of ten up to 10^22 are both
        // exact doubles, so one multiplication or division rounds once: the
        // nearest double, the same bits the full conversion gives.
        if (count <= 19 && digits <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const double m = static_cast<double>(digits);
            const double v = scale >= 0 ? m * kPowers[scale] : m / kPowers[-scale];
            out.kind = Number::Kind::Float;
            out.d = negative ? -v : v;
            return true;
        }
        double v;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        auto r = std::from_chars(start, p_, v);
        if (r.ec != std::errc() || r.ptr != p_) return false;
#else
        // No floating from_chars in this library: strtod, as nlohmann reads
        // numbers, while the decimal point is the C locale's.
        const std::size_t n = static_cast<std::size_t>(p_ - start);
        const lconv* lc = std::localeconv();
        if (n >= 64 || !lc || lc->decimal_point[0] != '.' || lc->decimal_point[1] != '\0') return false;
        char buffer[64];
        std::memcpy(buffer, start, n);
        buffer[n] = '\0';
        char* stop = nullptr;
        v = std::strtod(buffer, &stop);
        if (stop != buffer + n) return false;
#endif
        if (!std::isfinite(v)) return false;
        out.kind = Number::Kind::Float;
        out.d = v;
        return true;
    }

protected:
    const char* p_;
    const char* end_;
};

template <class J>
class Reader : public Scanner {
public:
    Reader(const char* p, const char* end, int maxDepth) : Scanner(p, end), maxDepth_(maxDepth) {}

    bool document(J& out) {
        return whole([&] { return value(out, 0); });
    }

private:
    const int maxDepth_;

    bool value(J& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                if (!literal("true", 4)) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null", 4)) return false;
                out = nullptr;
                return true;
            default: {
                Number n;
                if (!number(n)) return false;
                if (n.kind == Number::Kind::Unsigned) out = static_cast<typename J::number_unsigned_t>(n.u);
                else if (n.kind == Number::Kind::Signed) out = static_cast<typename J::number_integer_t>(n.i);
                else out = static_cast<typename J::number_float_t>(n.d);
                return true;
            }
        }
    }

    // A repeated key keeps its first place and takes the last value.
    bool object(J& out, int depth) {
        if (depth > maxDepth_) return false;
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            out = J::object();
            return true;
        }
        using Members = typename J::object_t;
        // std::map allocates a node per member whatever is done; a vector of
        // members (the ordered map) is filled once at its final size.
        constexpr bool sorted = requires(Members m, std::string k, J v) { m.try_emplace(std::move(k), std::move(v)); };
        std::vector<std::pair<std::string, J>>* list = nullptr;
        if constexpr (sorted) out = J::object();
        else list = &listAt(memberLists_, depth);
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            J v;
            if (!value(v, depth)) return false;
            if constexpr (sorted) {
                auto& members = out.template get_ref<Members&>();
                auto [it, fresh] = members.try_emplace(std::move(key), std::move(v));
                if (!fresh) it->second = std::move(v);
            } else {
                auto same = list->begin();
                while (same != list->end() && !SameText(same->first, key)) ++same;
                if (same != list->end()) same->second = std::move(v);
                else list->emplace_back(std::move(key), std::move(v));
            }
            bool more = false;
            if (!separator('}', more)) return false;
            if (!more) break;
        }
        if constexpr (!sorted) {
            out = J::object();
            auto& members = out.template get_ref<Members&>();
            members.reserve(list->size());
            for (auto& [k, v] : *list) members.Members::Container::emplace_back(std::move(k), std::move(v));
            list->clear();
        }
        return true;
    }

    // Items and members are gathered in a reused list per depth and moved
    // into a container of the final size: one allocation per array instead
    // of a growing vector's several.
    std::deque<std::vector<J>> itemLists_;
    std::deque<std::vector<std::pair<std::string, J>>> memberLists_;

    template <class List>
    static List& listAt(std::deque<List>& lists, int depth) {
        while (static_cast<int>(lists.size()) <= depth) lists.emplace_back();
        List& list = lists[static_cast<std::size_t>(depth)];
        list.clear();
        return list;
    }

    bool array(J& out, int depth) {
        if (depth > maxDepth_) return false;
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            out = J::array();
            return true;
        }
        std::vector<J>& list = listAt(itemLists_, depth);
        for (;;) {
            list.emplace_back();
            if (!value(list.back(), depth)) return false;
            bool more = false;
            if (!separator(']', more)) return false;
            if (!more) break;
        }
        out = J::array();
        auto& items = out.template get_ref<typename J::array_t&>();
        items.reserve(list.size());
        for (J& v : list) items.push_back(std::move(v));
        list.clear();
        return true;
    }

};

}  // namespace detail

// True when `text` was read into `out`; false leaves `out` unspecified.
// Arrays and objects nested deeper than `maxDepth` are left to the caller
// (past it the caller's parser, which does not recurse, is the safe one).
template <class J>
bool Parse(std::string_view text, J& out, int maxDepth = 512) {
    detail::Reader<J> reader(text.data(), text.data() + text.size(), maxDepth);
    return reader.document(out);
}

// Parse for a text from outside that must also pass json_limits::Check
// (JsonLimits.h): a text it reads is within both limits, so the caller
// checks and reports only when this gives up.
template <class J>
bool ParseWithinLimits(std::string_view text, J& out, std::size_t maxBytes, int maxDepth) {
    return text.size() <= maxBytes && Parse(text, out, maxDepth);
}

}  // namespace tb::fast_json
