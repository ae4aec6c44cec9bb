/*
 * Checks the reader for JSON sound books, the note table and the renderers for songs and effects.
 * Bad input is judged by the message of the exception it raises. Good input is rendered at 8000 Hz
 * and judged by how much energy falls into chosen sample ranges, which shows where a sound starts,
 * stops or wraps without comparing exact waveforms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/sfx/Book.h"
#include "tools/sfx/Synth.h"

using namespace tb::sfx;

namespace {

// Sums the squares over a half-open range. The part of a range beyond the end adds nothing, so a
// buffer that is too short looks quiet.
double energy(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) e += double(s[i]) * s[i];
    return e;
}

// Songs are rendered as well as parsed, so a mistake found at either stage is caught. An empty
// result means that nothing was thrown, and then no expected message can match.
std::string errorOf(const std::string& json) {
    try {
        Book book = ParseBook(json);
        for (const Song& s : book.songs) RenderSong(s, book.sampleRate);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Synth, NoteNames) {
    struct Case {
        const char* name;
        double hz;
    } cases[] = {{"A4", 440.0},  {"C4", 261.626}, {"A#4", 466.164}, {"Bb4", 466.164},
                 {"E2", 82.407}, {"C-1", 8.176},  {"B9", 15804.27}};
    // The tolerance is relative: 0.044 Hz at A4 but about 1.6 Hz at B9. A negative frequency marks
    // a name that is not a note.
    for (const Case& c : cases) EXPECT_NEAR(NoteFrequency(c.name), c.hz, c.hz * 1e-4) << c.name;
    for (const char* bad : {"", "A", "H4", "C#", "4", "Cx4", "c4b"})
        EXPECT_LT(NoteFrequency(bad), 0.0) << bad;
}

TEST(Synth, DefinitionMistakesNameTheirPlace) {
    // Stops inside the open layers list. A case adds one layer and then the closing brackets.
    const std::string effect = R"({"effects": {"Hit": {"layers": [)";
    struct Case {
        std::string json;
        const char* message;
    } cases[] = {
        {"{", "not valid JSON"},
        {effect + R"({"frq": 100}]}}})", "effects.Hit.layers[0]: unknown field 'frq'"},
        {effect + R"({"wave": "sinus"}]}}})", "effects.Hit.layers[0]: unknown wave 'sinus'"},
        {effect + R"({"freq": "H2"}]}}})", "'freq' is not a note: H2"},
        {effect + R"({"base": "nothing"}]}}})", "unknown instrument 'nothing'"},
        {effect + R"({"filter": {"type": "comb"}}]}}})",
         "effects.Hit.layers[0].filter: unknown filter type 'comb'"},
        {R"({"effects": {"Hit": {"layers": []}}})", "effects.Hit: needs a list of layers"},
        {R"({"music": {"Loop": {"tracks": [{"instrument": {}, "steps": "C4 . ."}]}}})",
         "does not divide the loop's 64"},
        {R"({"music": {"Loop": {"tracks": [{"instrument": {}, "steps": "C4 Q9 . ."}]}}})", "bad step 'Q9'"},
        {R"({"music": {"Loop": {"tracks": [{"instrument": {}, "steps": "C4*x"}]}}})",
         "bad repeat in step 'C4*x'"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.json);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n  gave: " << error;
    }
}

TEST(Synth, SongIsExactlyOneLoopAndTailsWrapToTheStart) {
    // One bar at 120 bpm: 2 s. A single long note on the last step rings
    // past the end, so it must be heard at the start of the loop.
    const Book book = ParseBook(R"({"sampleRate": 8000, "music": {"Loop": {"bpm": 120, "bars": 1,
        "tracks": [{"instrument": {"wave": "sine", "freq": 440, "attack": 0.01, "decay": 0.0, "sustain": 1.0, "release": 0.5},
                    "steps": ".*15 A4"}]}}})");
    ASSERT_EQ(book.songs.size(), 1u);
    const auto loop = RenderSong(book.songs[0], 8000);
    // 16 steps share 16000 samples, 1000 to a step, so the note starts at 15000. Its 0.5 s release
    // is 4000 samples and runs over the end into the start, fading out before the middle window
    // opens at 6000.
    ASSERT_EQ(loop.size(), 16000u);
    EXPECT_GT(energy(loop, 0, 2000), 1.0) << "the release did not wrap around";
    EXPECT_LT(energy(loop, 6000, 14000), 1e-6) << "nothing plays in the middle";
    EXPECT_GT(energy(loop, 15000, 16000), 1.0);
}

TEST(Synth, EffectLayersStartWhereTheySay) {
    const Book book = ParseBook(R"({"sampleRate": 8000, "effects": {"Two": {"layers": [
        {"wave": "square", "freq": 300, "duration": 0.1, "decay": 0.1, "release": 0.0},
        {"wave": "noise", "start": 0.5, "duration": 0.1, "decay": 0.1, "release": 0.0}]}}})");
    const auto s = RenderEffect(book.effects[0], 8000);
    // The second layer starts at 0.5 s and lasts 0.1 s.
    EXPECT_NEAR(double(s.size()) / 8000.0, 0.6, 0.03);
    EXPECT_GT(energy(s, 0, 800), 1.0);
    // The window keeps 200 samples away from the end of the first layer and 100 from the start of
    // the second.
    EXPECT_LT(energy(s, 1000, 3900), 1e-3) << "silence between the layers";
    EXPECT_GT(energy(s, 4000, 4800), 1.0);
    const auto pcm = ToPcm16(s, 0.5);
    int peak = 0;
    for (auto v : pcm) peak = std::max(peak, std::abs(int(v)));
    // The loudest sample is brought to the asked level: half of 32767 is about 16383.
    EXPECT_NEAR(peak, 16383, 2);
}
