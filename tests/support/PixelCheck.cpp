/*
 * Loads saved screenshots as RGBA bytes and compares them with expected colours. Expect and
 * ExpectNot share Pixel, which reads one point through Shot::At, while ExpectText counts matching
 * pixels in a box. Each check that fails adds to the same failure count and lets the later checks
 * run.
 */
#include "tests/support/PixelCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tb::test {

Color Shot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {-1, -1, -1, 1};
    // Four bytes per pixel in rows of w: with w = 10, point (3, 2) starts at byte (2 * 10 + 3) * 4
    // = 92.
    const unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
}

double Shot::Share(Color want, int maxDistance) const {
    if (w <= 0 || h <= 0) return 0;
    // Adding 0.5 rounds to the nearest byte, so a channel of 0.5 becomes 128, not 127.
    const int c[3] = {int(want.r * 255 + 0.5f), int(want.g * 255 + 0.5f), int(want.b * 255 + 0.5f)};
    long hits = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(int(px[i * 4 + k]) - c[k]);
        // The limit covers the three channels together: being off by 4 in each gives 12, which
        // still passes a limit of 12.
        hits += d <= maxDistance;
    }
    return double(hits) / (double(w) * h);
}

bool Shot::Load(const std::string& path, Shot* out) {
    int n = 0;
    // The final 4 asks for RGBA whatever the file holds, which the size of the copy below relies
    // on; n receives the file's own channel count.
    unsigned char* data = stbi_load(path.c_str(), &out->w, &out->h, &n, 4);
    if (!data) return false;
    out->px.assign(data, data + size_t(out->w) * size_t(out->h) * 4);
    stbi_image_free(data);
    return true;
}

void PixelChecks::Expect(const Shot& img, const char* what, glm::vec2 at, Color want, float tolerance) {
    // Any negative tolerance selects the shared one; 0 is kept and demands an exact match.
    Pixel(img, what, at, want, tolerance < 0 ? tolerance_ : tolerance, true);
}

void PixelChecks::ExpectNot(const Shot& img, const char* what, glm::vec2 at, Color want, float tolerance) {
    Pixel(img, what, at, want, tolerance < 0 ? tolerance_ : tolerance, false);
}

void PixelChecks::Pixel(const Shot& img, const char* what, glm::vec2 at, Color want, float tolerance, bool equal) {
    const Color got = img.At(int(at.x), int(at.y));
    // The worst single channel decides here, unlike the summed distance in Share and ExpectText.
    const float err = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
    const bool ok = equal ? err <= tolerance : err > tolerance;
    std::printf("%s %-40s at (%4.0f,%4.0f): got %3d %3d %3d %s %3d %3d %3d\n", ok ? "ok  " : "FAIL", what, at.x, at.y,
                int(got.r * 255), int(got.g * 255), int(got.b * 255), equal ? "want" : "not ", int(want.r * 255),
                int(want.g * 255), int(want.b * 255));
    if (!ok) ++failures_;
}

void PixelChecks::ExpectText(const Shot& img, const char* what, glm::vec2 lo, glm::vec2 hi, Color fill,
                             Color outline) {
    int fills = 0, outlines = 0;
    for (int y = int(lo.y); y < int(hi.y); ++y)
        for (int x = int(lo.x); x < int(hi.x); ++x) {
            const Color c = img.At(x, y);
            // The summed limit of 0.15 is about 38 steps of 255 over all three channels.
            auto near = [&](Color w) { return std::abs(c.r - w.r) + std::abs(c.g - w.g) + std::abs(c.b - w.b) < 0.15f; };
            fills += near(fill);
            outlines += near(outline);
        }
    const bool ok = fills > 40 && outlines > 40;
    std::printf("%s %-40s fill pixels %d, outline pixels %d\n", ok ? "ok  " : "FAIL", what, fills, outlines);
    if (!ok) ++failures_;
}

}  // namespace tb::test
