// Runs the real towerbrawl in a window on the showcase scene (under a
// virtual display), then checks its screenshots by pixels: the colours the
// scene must show; and, with a driver script played in the window, that a
// click on the button counts while a click beside it does not.
//   showcase_window_check TOWERBRAWL OUT_DIR

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>

#include "tests/support/GameRun.h"
#pragma GCC diagnostic pop


namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb Hex(const char* h) {
    unsigned v = 0;
    std::sscanf(h + 1, "%x", &v);
    return {int(v >> 16), int((v >> 8) & 255), int(v & 255)};
}

const Rgb kSky = Hex("#6EC3EE");  // the window's clear colour
const Rgb kInk = Hex("#232838");
const Rgb kBlue = Hex("#0072B2");
const Rgb kOrange = Hex("#E07000");
const Rgb kGreen = Hex("#009E73");
const Rgb kPurple = Hex("#CC79A7");
const Rgb kAmber = Hex("#FFB000");
const Rgb kCream = Hex("#FFF7E8");
const Rgb kLight = Hex("#FFD84D");
const Rgb kWhite{255, 255, 255};

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const fs::path& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        px.assign(data, data + size_t(w) * h * 3);
        stbi_image_free(data);
        return true;
    }
    Rgb At(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const unsigned char* p = &px[(size_t(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // The scene's camera shows 14.4 world units of height centred on 0
    // (its sprite rows, 7.2 units wide, fit a phone-shaped page too).
    int WorldX(float x) const { return int(std::lround(w / 2.0 + x * h / 14.4)); }
    int WorldY(float y) const { return int(std::lround(h / 2.0 - y * h / 14.4)); }
    // The canvas matches the width of a 1080-unit reference; y runs up.
    int CanvasX(float x) const { return int(std::lround(x * w / 1080.0)); }
    int CanvasY(float y) const { return int(std::lround(h - y * w / 1080.0)); }
    float CanvasHeight() const { return h * 1080.0f / w; }
};

int g_failures = 0;

int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

void Expect(const Shot& s, const char* what, int x, int y, Rgb want, int tolerance = 24) {
    Rgb got = s.At(x, y);
    bool ok = Distance(got, want) <= tolerance;
    std::printf("%s %-40s at (%3d,%3d): got %3d %3d %3d want %3d %3d %3d\n", ok ? "ok  " : "FAIL", what, x, y, got.r,
                got.g, got.b, want.r, want.g, want.b);
    if (!ok) ++g_failures;
}

// Text: at least some pixels of its colour inside its box.
void ExpectInBox(const Shot& s, const char* what, int x0, int y0, int x1, int y1, Rgb want, int minPixels = 30) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Distance(s.At(x, y), want) <= 30;
    bool ok = n >= minPixels;
    std::printf("%s %-40s %d pixels of %3d %3d %3d in (%d,%d)-(%d,%d)\n", ok ? "ok  " : "FAIL", what, n, want.r, want.g,
                want.b, x0, y0, x1, y1);
    if (!ok) ++g_failures;
}

void Check(const char* what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++g_failures;
}

// Runs the game; its output goes to log. Returns the exit code.

// The scene's fill bar: 800 x 60 canvas units at 32 % of the height, its
// fill inset by 8; x of the fill at a fraction of the bar.
float BarFillX(float fraction) { return 540 - 400 + 8 + 784 * fraction; }

void CheckScene(const Shot& s) {
    // Every primitive of the showcase sprite, placed at world (0, 3.6).
    Expect(s, "background", s.WorldX(0), s.WorldY(6.2f), kSky);
    Expect(s, "rectangle", s.WorldX(-2.6f), s.WorldY(5.0f), kBlue);
    Expect(s, "rounded rectangle", s.WorldX(-0.9f), s.WorldY(5.0f), kOrange);
    Expect(s, "rounded rectangle's outline", s.WorldX(-0.9f - 0.57f), s.WorldY(5.0f), kInk, 40);
    Expect(s, "rounded corner cut away", s.WorldX(-0.9f - 0.58f), s.WorldY(5.0f + 0.53f), kSky);
    Expect(s, "circle", s.WorldX(0.9f), s.WorldY(5.0f), kGreen);
    Expect(s, "ellipse", s.WorldX(2.6f + 0.6f), s.WorldY(5.0f), kPurple);
    Expect(s, "beyond the ellipse's short radius", s.WorldX(2.6f), s.WorldY(5.0f + 0.55f), kSky);
    Expect(s, "ring", s.WorldX(-2.6f - 0.48f), s.WorldY(3.4f), kAmber);
    Expect(s, "ring's hole", s.WorldX(-2.6f), s.WorldY(3.4f), kSky);
    Expect(s, "pie", s.WorldX(-0.9f - 0.3f), s.WorldY(3.4f - 0.3f), kBlue);
    Expect(s, "pie's missing quarter", s.WorldX(-0.9f + 0.3f), s.WorldY(3.4f + 0.3f), kSky);
    Expect(s, "star polygon", s.WorldX(0.9f), s.WorldY(3.4f), kInk);
    Expect(s, "between the star's points", s.WorldX(0.9f + 0.45f), s.WorldY(3.4f - 0.45f), kSky);
    Expect(s, "thick line", s.WorldX(2.45f), s.WorldY(3.45f), kOrange, 40);
    Expect(s, "gradient, left end", s.WorldX(-3.0f), s.WorldY(2.0f), kBlue, 30);
    Expect(s, "gradient, right end", s.WorldX(3.0f), s.WorldY(2.0f), kAmber, 30);
    Expect(s, "gradient, middle", s.WorldX(0), s.WorldY(2.0f), {128, 145, 89}, 30);

    // Vector sprites and world labels.
    Expect(s, "hero sprite's head, tinted", s.WorldX(-2.2f), s.WorldY(0.65f), kBlue, 30);
    Expect(s, "power bubble, tinted", s.WorldX(-2.2f - 0.32f), s.WorldY(1.25f), kBlue, 30);
    ExpectInBox(s, "world label \"12\" in white", s.WorldX(-2.5f), s.WorldY(1.45f), s.WorldX(-1.9f), s.WorldY(1.05f),
                kWhite);
    Expect(s, "coin sprite", s.WorldX(-0.2f + 0.25f), s.WorldY(0.3f), {250, 200, 40}, 40);
    ExpectInBox(s, "world label text in ink", s.WorldX(1.0f), s.WorldY(0.5f), s.WorldX(2.8f), s.WorldY(0.1f), kInk);

    // UI: panel, texts, fill bar, radial wheel, button.
    Expect(s, "panel", s.CanvasX(100), s.CanvasY(0.3f * 1920), kCream);
    ExpectInBox(s, "UI title text", s.CanvasX(340), s.CanvasY(0.40f * 1920 + 40), s.CanvasX(740),
                s.CanvasY(0.40f * 1920 - 40), kInk);
    ExpectInBox(s, "outlined left-aligned UI text", s.CanvasX(108), s.CanvasY(0.07f * 1920 + 25), s.CanvasX(500),
                s.CanvasY(0.07f * 1920 - 25), kLight);
    const float barY = 0.32f * 1920;
    Expect(s, "fill bar, filled part", s.CanvasX(BarFillX(0.1f)), s.CanvasY(barY), kAmber);
    Expect(s, "fill bar, empty part", s.CanvasX(BarFillX(0.8f)), s.CanvasY(barY), kInk);
    const float wheelX = 0.84f * 1080, wheelY = 0.40f * 1920;
    Expect(s, "radial fill", s.CanvasX(wheelX + 30), s.CanvasY(wheelY - 30), kGreen);
    Expect(s, "radial fill's empty quarter", s.CanvasX(wheelX - 30), s.CanvasY(wheelY + 30), kCream);
    const float buttonY = 0.18f * 1920;
    Expect(s, "button sprite, tinted", s.CanvasX(540 - 250), s.CanvasY(buttonY - 30), kBlue, 30);
    ExpectInBox(s, "button label in white", s.CanvasX(540 - 200), s.CanvasY(buttonY + 40), s.CanvasX(540 + 200),
                s.CanvasY(buttonY - 40), kWhite);
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "showcase_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;
    const fs::path data = out / "showcase-data";
    fs::remove_all(data);

    // 1. The scene as it opens.
    const fs::path plain = out / "showcase.png";
    int code = tb::test::RunGame(exe, {"--scene", "Showcase", "--data-dir", data.string(), "--screenshot", plain.string()},
                   out / "showcase.log");
    Shot first;
    if (code != 0 || !first.Load(plain)) {
        std::printf("FAIL towerbrawl exited with %d and no screenshot:\n%s", code, tb::test::ReadFile(out / "showcase.log").c_str());
        return 1;
    }
    Check("the window is the 540 x 960 portrait default", first.w == 540 && first.h == 960);
    if (g_failures) return 1;
    CheckScene(first);
    Check("nothing counted without a click", tb::test::ReadFile(out / "showcase.log").find("clicks:") == std::string::npos);

    // 2. A driver script played in the window: a click beside the button (on
    //    the panel), a press on it released beside it, and a click on it. One
    //    count, shown in the report, by the label and by a longer fill bar.
    const fs::path clicked = out / "showcase-clicked.png";
    const int bx = first.CanvasX(540), by = first.CanvasY(0.18f * 1920), px = first.CanvasX(100);
    auto pointer = [by](const char* phase, int x) {
        return std::string("{\"") + phase + "\": [" + std::to_string(x) + ", " + std::to_string(by) + "], \"screen\": true}";
    };
    std::ofstream(out / "clicks.json") << "{\"steps\": [{\"frames\": 5}, " << pointer("press", px) << ", "
                                       << pointer("release", px) << ", " << pointer("press", bx) << ", "
                                       << pointer("release", px) << ", " << pointer("press", bx) << ", "
                                       << pointer("release", bx)
                                       << ", {\"wait\": 1.0}, {\"dump\": \"Canvas/Button\"}]}";
    const fs::path report = out / "clicks-report.json";
    fs::remove(report);
    code = tb::test::RunGame(exe,
               {"--scene", "Showcase", "--data-dir", data.string(), "--script", (out / "clicks.json").string(),
                "--report", report.string(), "--screenshot", clicked.string(), "--screenshot-after", "0.5"},
               out / "showcase-clicked.log");
    Shot second;
    if (code != 0 || !second.Load(clicked)) {
        std::printf("FAIL towerbrawl exited with %d and no screenshot:\n%s", code,
                    tb::test::ReadFile(out / "showcase-clicked.log").c_str());
        return 1;
    }
    const nlohmann::json r = nlohmann::json::parse(tb::test::ReadFile(report), nullptr, false);
    const bool dumped = r.is_object() && r["nodes"].is_array() && r["nodes"].size() == 1;
    Check("the report holds the button", dumped);
    if (dumped) {
        const nlohmann::json& button = r["nodes"][0];
        Check("only the click on the button counted", button["fields"]["ClickCounter"]["clicks"] == 1);
        Check("its label says so", button["text"] == "Clicks: 1");
    }
    const float barY = 0.32f * 1920;
    Expect(second, "fill bar grew with the click", second.CanvasX(BarFillX(0.4f)), second.CanvasY(barY), kAmber);
    Expect(first, "fill bar there before the click", first.CanvasX(BarFillX(0.4f)), first.CanvasY(barY), kInk);
    Expect(second, "fill bar's end stays empty", second.CanvasX(BarFillX(0.8f)), second.CanvasY(barY), kInk);

    std::printf("%s\n", g_failures ? "showcase window check FAILED" : "showcase window check passed");
    return g_failures ? 1 : 0;
}
