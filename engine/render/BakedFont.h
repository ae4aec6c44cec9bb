#pragma once
// Font atlas produced at build time by tools/fontbake from the system font.
// The atlas is a signed-distance field (0.5 = glyph edge) so text stays sharp
// at any size and can be outlined; a solid block at its corner serves shapes.

namespace tb {

struct BakedGlyph {
    int codepoint;
    float advance;         // pen advance, bake pixels
    float x0, y0, x1, y1;  // quad relative to the pen on the baseline, y down
    float u0, v0, u1, v1;  // atlas pixels
};

struct BakedKern {
    int first, second;
    float amount;  // bake pixels
};

struct BakedFont {
    int width, height;     // atlas pixels
    float size;            // pixel height the glyphs were baked at
    float ascent, descent, lineGap;  // bake pixels, descent negative
    float sdfPadding;      // field reach around each glyph, bake pixels
    float sdfPerPixel;     // field value change per bake pixel (0..1 scale)
    float solidU, solidV;  // atlas pixel inside the solid block
    const unsigned char* pixels;
    const BakedGlyph* glyphs;  // sorted by codepoint
    int glyphCount;
    const BakedKern* kerns;    // sorted by (first, second)
    int kernCount;
};

const BakedFont& DefaultBakedFont();

}  // namespace tb
