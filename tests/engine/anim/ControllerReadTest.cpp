// The direct controller reader must build exactly the clips the document
// reader builds, and leave to it every text it does not read the same way.
// The deferred reader (tracks read when a clip is first looked up) must take
// every text the direct one takes and end with the same clips; on the others
// it ends with what the document reader reads, or logs why not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "tests/support/FuzzInput.h"

using namespace tb;

namespace {

// Compares bits, so -0 against 0 or a last-digit rounding difference between two readers counts as
// a mismatch.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Keys must match in the order they are stored; the same keys in another order are a difference.
bool SameKeys(const std::vector<VectorKey>& a, const std::vector<VectorKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameFloat(a[i].time, b[i].time) || !SameFloat(a[i].value.x, b[i].value.x) ||
            !SameFloat(a[i].value.y, b[i].value.y) || !SameFloat(a[i].value.z, b[i].value.z))
            return false;
    return true;
}

::testing::AssertionResult SameControllers(const AnimatorController& a, const AnimatorController& b) {
    // Clips are matched by position, not name. The size checks here and below come before the
    // loops that index both sides by one counter.
    if (a.clips.size() != b.clips.size()) return ::testing::AssertionFailure() << "clip count differs";
    for (std::size_t i = 0; i < a.clips.size(); ++i) {
        const AnimationClip &x = *a.clips[i], &y = *b.clips[i];
        auto differs = [&](const std::string& what) {
            return ::testing::AssertionFailure() << "clip " << i << " (" << y.name << "): " << what << " differs";
        };
        if (x.name != y.name) return differs("name");
        if (!SameFloat(x.length, y.length)) return differs("length");
        if (x.wrapMode != y.wrapMode) return differs("loop");
        if (x.events.size() != y.events.size()) return differs("event count");
        for (std::size_t e = 0; e < x.events.size(); ++e)
            if (x.events[e].functionName != y.events[e].functionName || !SameFloat(x.events[e].time, y.events[e].time) ||
                x.events[e].stringParameter != y.events[e].stringParameter)
                return differs("event");
        if (x.tracks.size() != y.tracks.size()) return differs("bone count");
        // Both maps are walked in step. The equal sizes checked just above keep yt from running
        // past its end, and comparing the names catches bones that differ.
        for (auto xt = x.tracks.begin(), yt = y.tracks.begin(); xt != x.tracks.end(); ++xt, ++yt)
            if (xt->first != yt->first || !SameKeys(xt->second.position, yt->second.position) ||
                !SameKeys(xt->second.rotation, yt->second.rotation) || !SameKeys(xt->second.scale, yt->second.scale))
                return differs("track of bone " + xt->first);
    }
    return ::testing::AssertionSuccess();
}

// Whatever the direct reader reads, the document and deferred readers read the same.
::testing::AssertionResult Agrees(const std::string& text, bool mustRead = false) {
    AnimatorController direct;
    const bool read = controller_read::Direct(text, direct);
    AnimatorController deferred;
    // The deferred reader's messages carry the controller's name; the log check below looks for
    // "animator c: ".
    deferred.name = "c";
    // The text is handed over as a shared pointer because the tracks are read from it later, when
    // ReadTracks runs.
    const bool deferredRead = controller_read::Deferred(std::make_shared<const std::string>(text), deferred);
    if (read && !deferredRead) return ::testing::AssertionFailure() << "the deferred reader gave up on it";
    std::string error;
    const auto document = controller_read::Document("c", text, &error);
    if (read && !document) return ::testing::AssertionFailure() << "read a text the document reader refuses: " << error;
    if (deferredRead) {
        // An earlier call may have logged under the same name "c", so the log is emptied first; a
        // message found afterwards belongs to this text.
        log::Clear();
        // Forces the tracks that a lookup would otherwise read, so whole clips can be compared.
        for (const auto& clip : deferred.clips) clip->ReadTracks();
        // The deferred clips are held against the direct ones if there are any, else against the
        // document's. If both other readers refused the text, there is nothing to compare with and
        // a logged message is required instead.
        if (read) {
            if (auto same = SameControllers(direct, deferred); !same) return same << " (deferred)";
        } else if (document) {
            if (auto same = SameControllers(*document, deferred); !same) return same << " (deferred, then the document)";
        } else if (!log::Contains("animator c: ")) {
            return ::testing::AssertionFailure() << "broken tracks were read without a word";
        }
    }
    // The document is present here, since a text read directly but refused by the document reader
    // has already returned a failure. Giving up is a failure only where the caller demands a
    // direct read.
    if (read) return SameControllers(direct, *document);
    if (mustRead) return ::testing::AssertionFailure() << "gave up on it";
    return ::testing::AssertionSuccess();
}

std::string ReadFile(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as stored, without line-end conversion. A file that can't be
    // opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ControllerRead, TrickyTextsAgree) {
    // The true rows hold oddities the direct reader must handle itself: unknown members, a byte
    // order mark, escapes, keys out of time order. 16777217 is one past 2^24 and has no exact
    // float, so the readers must round it alike. The false rows must be left to the document
    // reader, such as repeated names, text after the end, and 1e39, which is beyond the largest
    // float.
    const struct {
        const char* json;
        bool direct;  // the direct reader takes it itself
    } cases[] = {
        {R"({"clips": [{"name": "A", "length": 1, "loop": true, "//": {"x": [1, {"y": null}]}, "extra": "z"}], "other": 3})", true},
        {"\xEF\xBB\xBF {\"clips\":[]} \n", true},
        {R"({"clips": [{"name": "A\u00e9\n", "length": 2e-1,
             "events": [{"time": 0.1, "function": "f", "parameter": "p", "more": [1]}, {"function": "g", "time": 0}],
             "tracks": {"Z": {"scale": [[1, [1, 1, 1]], [0, [-0, 2, 3]]]}, "A": {}, "B": {"position": [], "x": 1}}}]})", true},
        {R"({"clips": [{"name": "A", "length": 18446744073709551615}]})", false},  // longer than any clip may be
        {R"({"clips": [{"name": "A", "length": 3, "tracks": {"B": {"position": [[0, [9223372036854775807, -9223372036854775808, 16777217]]]}}}]})", true},
        {R"({"clips": [{"name": "A", "name": "B", "length": 1}]})", false},  // the document keeps the last
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {}, "B": {"scale": [[0, [1, 1, 1]]]}}}]})", false},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": 3}}]})", false},  // a bone with no keys
        // Keys past a float, or written with exponents or long digit runs.
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {"scale": [[0, [1e39, 1, 1]]]}}}]})", false},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {"scale": [[0, [1000000000000000000000000000000000000000.5, 1, 1]]]}}}]})", false},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {"scale": [[1E-3, [-3.5e2, 1234567890123456789012.5, 0.000001]]]}}}]})", true},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {"scale": [[0, [99999999999999999999, 1, 1]]]}}}]})", false},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {"scale": [[0, [01, 1, 1]]]}}}]})", false},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"B": {"scale": [[0, [1., 1, 1]]]}}}]})", false},
        {R"({"clips": [], "clips": [{"name": "A", "length": 1}]})", false},
        {R"({"clips": [{"name": "A", "length": 1, "events": [{"function": "f", "time": 1.5}]}]})", false},
        {R"({"clips": [{"name": "A", "length": 1}]} x)", false},
        {R"({"clips": {}})", false},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Agrees(c.json, c.direct)) << c.json;
        AnimatorController direct;
        // Agrees only fails when a true row is given up; this also fails when a false row is
        // taken.
        EXPECT_EQ(controller_read::Direct(c.json, direct), c.direct) << c.json;
    }
}

TEST(ControllerRead, ShippedControllersAndMutationsAgree) {
    std::vector<std::string> texts;
    // Directory order is unspecified, so the fixed seed below may pick other base texts on another
    // machine.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TB_SOURCE_ROOT) / "content" / "anim"))
        if (e.path().extension() == ".json") texts.push_back(ReadFile(e.path()));
    // Catches a wrong or nearly empty folder, which would leave little to test; the modulo below
    // also needs at least one text.
    ASSERT_GT(texts.size(), 10u);
    // Shipped files must be taken by the direct reader itself, not merely agree after it gives up.
    for (const std::string& t : texts) ASSERT_TRUE(Agrees(t, true)) << t.substr(0, 200);
    std::mt19937 rng(11);
    int read = 0;
    for (int i = 0; i < fuzz::Rounds(400); ++i) {
        const std::string& base = texts[rng() % texts.size()];
        const std::string text = base.size() < 30000 ? fuzz::MalformedJson(rng, base) : fuzz::MutateBytes(rng, base);
        AnimatorController direct;
        // Read once more only to count, because Agrees also succeeds when the direct reader gives
        // up.
        read += controller_read::Direct(text, direct) ? 1 : 0;
        // No direct read is demanded of damaged texts: giving up is fine, reading something
        // different is not.
        ASSERT_TRUE(Agrees(text)) << "round " << i << ": " << text.substr(0, 300);
    }
    // Some mutations stay readable (a value of the same kind, a member added).
    EXPECT_GT(read, 10);
}

}  // namespace
