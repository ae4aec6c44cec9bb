#pragma once
// Pixel checks of saved screenshots for the window tests. Each check prints
// one line and counts a failure; the program's exit status is the verdict.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Color.h"

namespace tb::test {

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGBA rows, top row first
    // A point outside the image reads as a colour no check wants, so a
    // misplaced check fails instead of reading past the pixels.
    Color At(int x, int y) const;
    // Share of the pixels whose channels differ from want by at most
    // maxDistance in total (0..255 per channel); 0 for an empty image.
    double Share(Color want, int maxDistance = 12) const;
    // Reads a PNG written by Renderer::SaveScreenshot.
    static bool Load(const std::string& path, Shot* out);
};

class PixelChecks {
public:
    explicit PixelChecks(float tolerance) : tolerance_(tolerance) {}
    // Every channel of the pixel within the tolerance of want (the checks'
    // own tolerance when none is given).
    void Expect(const Shot& img, const char* what, glm::vec2 at, Color want, float tolerance = -1);
    // Some channel further than the tolerance from want.
    void ExpectNot(const Shot& img, const char* what, glm::vec2 at, Color want, float tolerance = -1);
    // Text shows as both fill and outline pixels inside its box.
    void ExpectText(const Shot& img, const char* what, glm::vec2 lo, glm::vec2 hi, Color fill, Color outline);
    // A check of something other than pixels failed (it printed its own line).
    void Fail() { ++failures_; }
    int failures() const { return failures_; }

private:
    void Pixel(const Shot& img, const char* what, glm::vec2 at, Color want, float tolerance, bool equal);
    float tolerance_;
    int failures_ = 0;
};

}  // namespace tb::test
