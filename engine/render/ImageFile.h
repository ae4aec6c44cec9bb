#pragma once
// Pictures from files (PNG, JPEG) as RGBA rows, and a texture that frees
// itself.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace tb {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // top row first
};

// Refuses files over maxBytes and pictures over maxSide pixels a side.
std::optional<RgbaImage> DecodeImageFile(const std::filesystem::path& path, std::string* error = nullptr,
                                         std::size_t maxBytes = 16u << 20, int maxSide = 4096);
std::optional<RgbaImage> DecodeImageBytes(const std::string& bytes, std::string* error = nullptr, int maxSide = 4096);

class OwnedTexture {
public:
    OwnedTexture() = default;
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;
    ~OwnedTexture() { Reset(); }
    // Uploads (or replaces) the image; false when the renderer refused it.
    bool Set(const RgbaImage& image);
    void Reset();
    TextureId id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

private:
    TextureId id_ = 0;
};

}  // namespace tb
