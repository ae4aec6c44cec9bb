#pragma once
// Limits every JSON text from outside the program (saves, stored and remote
// configuration, levels, scripts, content, server answers) is checked
// against before it is parsed. The parser itself copes with any depth, but
// copying and writing a document recurse, so a hostile text nested a few
// hundred thousand deep would overflow the stack later, far from its source.
#include <cstddef>
#include <string>
#include <string_view>

namespace tb::json_limits {

// Deeper than any document the game writes or ships.
constexpr int kMaxDepth = 256;
// A text of its own (a level, a script, a section, a server answer).
constexpr std::size_t kMaxBytes = 8u << 20;
// The save document grows with play; far above what years of play write.
constexpr std::size_t kMaxSaveBytes = 64u << 20;

// Empty when the text is within both limits; otherwise why not, in words
// ("nested deeper than 256 levels", "larger than 8388608 bytes").
std::string Check(std::string_view text, std::size_t maxBytes = kMaxBytes, int maxDepth = kMaxDepth);

}  // namespace tb::json_limits
