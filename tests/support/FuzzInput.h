#pragma once
// Malformed inputs for parser robustness tests. Every generator is driven by
// a caller-owned std::mt19937 with a constant seed, so a failing case
// repeats exactly; the iteration number in the failure message finds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb::fuzz {

// The iteration count of a test; TB_FUZZ_ROUNDS=N runs N times as many for a
// deeper search on a developer machine (same seed, so the first part repeats).
inline int Rounds(int base) {
    const char* scale = std::getenv("TB_FUZZ_ROUNDS");
    const int n = scale ? std::atoi(scale) : 1;
    return base * (n > 1 ? n : 1);
}

inline std::size_t Pick(std::mt19937& rng, std::size_t count) {
    return count == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
}

// Bytes with no structure at all.
inline std::string RandomBytes(std::mt19937& rng, std::size_t maxLength) {
    std::string out(Pick(rng, maxLength + 1), '\0');
    for (char& c : out) c = char(Pick(rng, 256));
    return out;
}

// The text with a few byte-level edits: flips, cuts, inserted JSON
// punctuation, a repeated slice, or a truncation.
inline std::string MutateBytes(std::mt19937& rng, std::string text) {
    static constexpr std::string_view kPunct = "{}[]\":,-.0e\\ \n\x01\xff";
    const int edits = 1 + int(Pick(rng, 4));
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = Pick(rng, text.size() + 1);
        switch (Pick(rng, 5)) {
            case 0:
                if (at < text.size()) text[at] = char(text[at] ^ (1 << Pick(rng, 8)));
                break;
            case 1: text.erase(at, Pick(rng, 16)); break;
            case 2: text.insert(at, 1, kPunct[Pick(rng, kPunct.size())]); break;
            case 3: {
                const std::size_t len = Pick(rng, 32);
                text.insert(at, text.substr(at < text.size() ? at : 0, len));
                break;
            }
            default: text.resize(at); break;
        }
    }
    return text;
}

// A JSON value of any kind, including the awkward ones: huge and negative
// numbers, fractions where integers are expected, empty containers.
inline nlohmann::json RandomValue(std::mt19937& rng, int depth = 0) {
    switch (Pick(rng, depth > 1 ? 9 : 11)) {
        case 0: return nullptr;
        case 1: return Pick(rng, 2) == 1;
        case 2: return -1;
        case 3: return 0;
        case 4: return 2147483648.0;
        case 5: return -1e300;
        case 6: return 0.5;
        case 7: return "";
        case 8: return std::string(1, char('A' + Pick(rng, 26))) + "?";
        case 9: {
            nlohmann::json a = nlohmann::json::array();
            for (std::size_t i = Pick(rng, 3); i > 0; --i) a.push_back(RandomValue(rng, depth + 1));
            return a;
        }
        default: {
            nlohmann::json o = nlohmann::json::object();
            for (std::size_t i = Pick(rng, 3); i > 0; --i) o["k" + std::to_string(i)] = RandomValue(rng, depth + 1);
            return o;
        }
    }
}

namespace detail {
inline void Collect(nlohmann::json& node, std::vector<nlohmann::json*>& out) {
    out.push_back(&node);
    if (node.is_structured())
        for (auto& child : node) Collect(child, out);
}
}  // namespace detail

// The document with a few of its values (at any depth) swapped for values of
// another kind, members or elements dropped, or containers emptied: well
// formed JSON that breaks the reader's expectations about shape.
inline std::string MutateJson(std::mt19937& rng, const nlohmann::json& document) {
    nlohmann::json doc = document;
    const int edits = 1 + int(Pick(rng, 3));
    for (int e = 0; e < edits; ++e) {
        std::vector<nlohmann::json*> nodes;
        detail::Collect(doc, nodes);
        nlohmann::json& node = *nodes[Pick(rng, nodes.size())];
        switch (Pick(rng, 4)) {
            case 0:
                if (node.is_object() && !node.empty()) {
                    auto it = node.begin();
                    std::advance(it, long(Pick(rng, node.size())));
                    node.erase(it);
                    break;
                }
                if (node.is_array() && !node.empty()) {
                    node.erase(node.begin() + long(Pick(rng, node.size())));
                    break;
                }
                [[fallthrough]];
            case 1:
                if (node.is_structured()) {
                    node = node.is_array() ? nlohmann::json::array() : nlohmann::json::object();
                    break;
                }
                [[fallthrough]];
            default: node = RandomValue(rng); break;
        }
    }
    return doc.dump();
}

// One malformed variant of a valid JSON text: a shape change most of the
// time (what gets past the syntax check), otherwise a byte edit or noise.
inline std::string MalformedJson(std::mt19937& rng, const std::string& validText) {
    const std::size_t kind = Pick(rng, 10);
    if (kind < 6) return MutateJson(rng, nlohmann::json::parse(validText));
    if (kind < 9) return MutateBytes(rng, validText);
    return RandomBytes(rng, 64);
}

}  // namespace tb::fuzz
