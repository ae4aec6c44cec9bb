#pragma once
// MD5 digest (RFC 1321). Used for cache file names, never for security.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

std::array<std::uint8_t, 16> Md5(std::string_view bytes);
// Two uppercase hexadecimal digits per byte (32 characters).
std::string Md5HexUpper(std::string_view bytes);

}  // namespace tb
