/*
 * Turns PNG or JPEG bytes into tightly packed RGBA rows through a private copy of stb_image, and
 * keeps an uploaded picture in a texture tied to an object. DecodeImageFile checks the file and
 * reads it whole, then DecodeImageBytes checks the header before the full decode. Both report
 * failure as an empty optional, with the reason in error when that pointer is set.
 */
#include "engine/render/ImageFile.h"

#include <fstream>
#include <system_error>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tb {

std::optional<RgbaImage> DecodeImageBytes(const std::string& bytes, std::string* error, int maxSide) {
    auto fail = [&](std::string why) -> std::optional<RgbaImage> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // stb_image takes the length as an int, so more than 2147483647 bytes cannot be passed on.
    if (bytes.empty() || bytes.size() > 0x7fffffffu) return fail("empty or oversized picture");
    int w = 0, h = 0, n = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // Reads the header alone, so a picture claiming 60000 by 60000 pixels is refused before about
    // 14 GB are allocated for it.
    if (!stbi_info_from_memory(data, int(bytes.size()), &w, &h, &n)) return fail("not a PNG or JPEG picture");
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return fail("picture size out of range");
    // The 4 asks for RGBA whatever the picture holds, which the copy below counts on; n still
    // tells the file's own channel count.
    stbi_uc* pixels = stbi_load_from_memory(data, int(bytes.size()), &w, &h, &n, 4);
    if (!pixels) return fail(std::string("cannot decode the picture: ") + stbi_failure_reason());
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

std::optional<RgbaImage> DecodeImageFile(const std::filesystem::path& path, std::string* error, std::size_t maxBytes,
                                         int maxSide) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = "no such picture file";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) {
        if (error) *error = "picture file too large";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size))) {
        if (error) *error = "cannot read the picture file";
        return std::nullopt;
    }
    return DecodeImageBytes(bytes, error, maxSide);
}

bool OwnedTexture::Set(const RgbaImage& image) {
    Renderer& r = Renderer::Get();
    // A size of (0, 0) means the renderer does not know the id, so a new texture is made instead.
    if (id_ && r.TextureSize(id_) != glm::ivec2(0)) return r.UpdateTexture(id_, image.width, image.height, image.pixels.data());
    id_ = r.CreateTexture(image.width, image.height, image.pixels.data());
    return id_ != 0;
}

void OwnedTexture::Reset() {
    if (id_) Renderer::Get().DestroyTexture(id_);
    id_ = 0;
}

}  // namespace tb
