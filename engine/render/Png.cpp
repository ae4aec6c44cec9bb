/*
 * Writes RGBA pixels to a PNG file through a private copy of stb_image_write; rows must be packed
 * without gaps, as the stride is width * 4.
 */
#include "engine/render/Renderer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tb {

bool WritePng(const std::string& path, int width, int height, const unsigned char* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

}  // namespace tb
