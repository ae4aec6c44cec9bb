// The quick reader must build exactly what nlohmann's parser builds (types,
// key order, repeated keys), and never accept a text nlohmann refuses.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/FastJson.h"
#include "engine/core/JsonLimits.h"

using namespace tb;

namespace {

// Same value, same types all the way down (== would take 1u for 1 and
// ignore an ordered object's key order).
template <class J>
bool Same(const J& a, const J& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto i = a.begin(), k = b.begin();
        for (; i != a.end(); ++i, ++k)
            if (i.key() != k.key() || !Same(i.value(), k.value())) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t n = 0; n < a.size(); ++n)
            if (!Same(a[n], b[n])) return false;
        return true;
    }
    if (a.is_number_float()) return std::memcmp(&a.template get_ref<const double&>(), &b.template get_ref<const double&>(), sizeof(double)) == 0;
    return a == b;
}

// Either both refuse the text, or the quick reader reads what nlohmann reads;
// a text only nlohmann reads is allowed (the caller falls back to it).
template <class J>
::testing::AssertionResult Agrees(const std::string& text, bool mustRead = false) {
    J fast;
    const bool read = fast_json::Parse(text, fast);
    const J slow = J::parse(text, nullptr, false);
    if (read && slow.is_discarded()) return ::testing::AssertionFailure() << "accepted a text nlohmann refuses";
    if (read && !Same(fast, slow)) return ::testing::AssertionFailure() << "read " << fast.dump() << ", nlohmann " << slow.dump();
    if (mustRead && !read) return ::testing::AssertionFailure() << "gave up on it";
    return ::testing::AssertionSuccess();
}

TEST(FastJson, ReadsLikeNlohmann) {
    const char* good[] = {
        R"({"a": 1, "b": -2, "c": 3.5, "d": 1e3, "e": -0, "f": 0.0, "g": 18446744073709551615, "h": -9223372036854775808})",
        R"({"k": 1, "j": 2, "k": 3})",  // a repeated key keeps its first place, takes the last value
        R"([true, false, null, [], {}, [[]], {"x": {}}])",
        R"("esc \" \\ \/ \b \f \n \r \t \u0041 \u00e9 \u20ac \ud83d\ude00")",
        "\"utf-8 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
        "\xef\xbb\xbf {\"bom\": 1}",
        " \t\r\n[ 1 , 2 ]\n",
        R"([0.1, 123456789.123456789, 5e-324, 1.7976931348623157e308, 2E+2, 3e-2])",
    };
    for (const char* t : good) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(Agrees<nlohmann::json>(t, true));
        EXPECT_TRUE(Agrees<nlohmann::ordered_json>(t, true));
    }
    const char* bad[] = {
        "", "   ", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "01", "1.", ".5", "-", "1e", "+1", "[1 2]",
        "tru", "nul", "\"open", "\"ctl \x01\"", "\"bad \\x\"", "\"\\u12\"", "\"\\udc00\"", "\"\\ud800\"",
        "\"\\ud800\\u0041\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x82\"", "1e400",
        "[1] x", "{} {}", "// note\n1", "NaN",
    };
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        nlohmann::json j;
        EXPECT_FALSE(fast_json::Parse(std::string_view(t), j));
        EXPECT_TRUE(Agrees<nlohmann::json>(t));
    }
    // Out of its range it gives up and leaves the text to nlohmann, which
    // reads it (a whole number too large becomes a double).
    for (const char* t : {"18446744073709551616", "-9223372036854775809"}) {
        SCOPED_TRACE(t);
        nlohmann::json j;
        EXPECT_FALSE(fast_json::Parse(std::string_view(t), j));
        EXPECT_TRUE(nlohmann::json::parse(t, nullptr, false).is_number_float());
    }
    EXPECT_TRUE(Agrees<nlohmann::json>("1e-400"));
    nlohmann::json deep;
    EXPECT_FALSE(fast_json::Parse(std::string(600, '[') + std::string(600, ']'), deep));
}

// Decimals take a shortcut when their digits and power of ten are exact
// doubles; on both sides of its bounds the bits are the full conversion's.
TEST(FastJson, DecimalsReadToTheFullConversionsBits) {
    std::vector<std::string> texts = {
        "0.1", "-0.0", "0.5", "-3.25", "1e22", "1e23", "-1e-22", "1e-23", "9007199254740992.5", "9007199254740993.0",
        "9007199254740992e22", "9007199254740993e-5", "1234567890123456789.5", "12345678901234567890.5",
        "0.00000000000000000001", "4.35679845e-22", "1.7976931348623157e308", "5e-324", "2.2250738585072014e-308",
        "0.30000000000000004", "1e+0", "1E-0", "123456789012345678e-40",
    };
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        std::string t = rng() % 4 == 0 ? "-" : "";
        const int whole = 1 + static_cast<int>(rng() % 12), fraction = static_cast<int>(rng() % 12);
        t += static_cast<char>('1' + rng() % 9);
        for (int k = 1; k < whole; ++k) t += static_cast<char>('0' + rng() % 10);
        if (fraction) t += '.';
        for (int k = 0; k < fraction; ++k) t += static_cast<char>('0' + rng() % 10);
        if (rng() % 3 == 0 || !fraction) t += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        double want = 0;
        ASSERT_EQ(std::from_chars(t.data(), t.data() + t.size(), want).ec, std::errc());
        nlohmann::json j;
        ASSERT_TRUE(fast_json::Parse(t, j));
        ASSERT_TRUE(j.is_number_float());
        const double got = j.get<double>();
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " != " << want;
    }
    // Runs of spaces of every length around values, ending on and off the
    // sixteen-character steps spaces are skipped in.
    for (int n = 0; n < 40; ++n) {
        const std::string pad = std::string(static_cast<std::size_t>(n), ' ') + (n % 3 ? "\n" : "\t\r");
        const std::string t = pad + "{" + pad + "\"a\"" + pad + ":" + pad + "[1," + pad + "2.5]" + pad + "}" + pad;
        SCOPED_TRACE(n);
        EXPECT_TRUE(Agrees<nlohmann::ordered_json>(t, true));
        EXPECT_FALSE(fast_json::Parse(t + "x", *std::make_unique<nlohmann::json>()));
    }
    // Whole numbers keep their kinds up to the edges of their ranges.
    for (const char* t : {"0", "-0", "999999999999999999", "-999999999999999999", "1000000000000000000",
                          "18446744073709551615", "-9223372036854775808"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(Agrees<nlohmann::json>(t, true));
    }
}

// A well-formed text is read within the limits exactly when the limit check
// passes it, so callers check only texts the reader gave up on.
TEST(FastJson, WithinLimitsMatchesTheLimitCheck) {
    for (const std::string& t : {std::string("[[1]]"), std::string("[[[1]]]"), std::string("{\"a\": [{\"b\": 1}]}"),
                                 std::string("[\"[[[[\"]"), std::string("[1, 2, 3, 4, 5, 6]")}) {
        SCOPED_TRACE(t);
        nlohmann::json j;
        EXPECT_EQ(fast_json::ParseWithinLimits(t, j, 16, 2), json_limits::Check(t, 16, 2).empty());
    }
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every shipped JSON file reads the same both ways, and so do mutations of
// them (bytes changed, dropped or doubled), which must never be accepted
// where nlohmann refuses them.
TEST(FastJson, ShippedContentAndMutationsAgree) {
    std::vector<std::string> texts;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(TB_SOURCE_ROOT) / "content"))
        if (e.is_regular_file() && e.path().extension() == ".json") texts.push_back(ReadFile(e.path()));
    ASSERT_GT(texts.size(), 100u);
    for (const std::string& t : texts) {
        ASSERT_TRUE(Agrees<nlohmann::ordered_json>(t, true)) << t.substr(0, 200);
        ASSERT_TRUE(Agrees<nlohmann::json>(t, true)) << t.substr(0, 200);
    }
    std::mt19937 rng(7);
    const char pool[] = "{}[]\",:.-+eE0123456789 \\u\xc3\xa9\xff\x01tfn";
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string t = texts[rng() % texts.size()];
        if (t.size() > 4000) t.resize(4000 + rng() % 64);  // mostly cut mid-way: refused
        for (int m = 0, n = 1 + static_cast<int>(rng() % 3); m < n && !t.empty(); ++m) {
            const std::size_t at = rng() % t.size();
            switch (rng() % 3) {
                case 0: t[at] = pool[rng() % (sizeof pool - 1)]; break;
                case 1: t.erase(at, 1); break;
                default: t.insert(at, 1, t[at]); break;
            }
        }
        nlohmann::ordered_json j;
        accepted += fast_json::Parse(t, j) ? 1 : 0;
        ASSERT_TRUE(Agrees<nlohmann::ordered_json>(t)) << t.substr(0, 300);
    }
    // Some mutations stay well-formed (a digit for a digit, a space doubled).
    EXPECT_GT(accepted, 100);
}

}  // namespace
