// Runs a harness without libFuzzer: every seed file, then a fixed number of
// mutations of them (bit flips, cuts, repeats, splices, dictionary words),
// from a fixed seed so a failure repeats. CI runs the harnesses this way;
// the fuzz preset links them to libFuzzer for long runs.
//   fuzz_<name> [-runs=N] [-seed=S] [-dict=FILE] CORPUS_DIR...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"

namespace {

// Binary mode keeps the bytes exactly as stored, with no newline translation. A file that cannot
// be opened gives an empty string, which still becomes a seed.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// libFuzzer dictionary lines: name="value" with \" \\ and \xNN escapes.
std::vector<std::string> ReadDictionary(const std::string& path) {
    std::vector<std::string> words;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        // With a single quote on the line, find and rfind return the same position, so close <=
        // open skips it. An empty word "" passes this test and is kept.
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
        std::string w;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                ++i;
                // Both hex digits must lie before the closing quote. For \x41, i stands on the x,
                // substr takes "41", the byte is 'A', and i moves to the last digit so the loop's
                // own step leaves the escape.
                if (line[i] == 'x' && i + 2 < close) {
                    w += char(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    w += line[i];
                }
            } else {
                w += line[i];
            }
        }
        words.push_back(w);
    }
    return words;
}

// Copies one random seed and stacks one to four edits on it, each working on the result of the one
// before. Seeds must not be empty, since pick(0) returns 0 and would index past the end.
std::string Mutate(std::mt19937& rng, const std::vector<std::string>& seeds, const std::vector<std::string>& words) {
    auto pick = [&](std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; };
    std::string s = seeds[pick(seeds.size())];
    const int edits = 1 + int(pick(4));
    for (int e = 0; e < edits; ++e) {
        // The position may equal the length, so inserts can also append. Insert, resize and substr
        // accept that position; the erase below moves it back to the last byte.
        const std::size_t at = pick(s.size() + 1);
        switch (pick(8)) {
            case 0:
                if (!s.empty()) s[pick(s.size())] ^= char(1u << pick(8));
                break;
            case 1: s.insert(at, 1, char(pick(256))); break;
            case 2:
                if (!s.empty()) s.erase(at < s.size() ? at : s.size() - 1, 1 + pick(16));
                break;
            case 3:
                if (!words.empty()) s.insert(at, words[pick(words.size())]);
                break;
            case 4: {
                const std::size_t len = pick(64) + 1;
                // The slice is copied before the loop because the inserts change s. Slice "ab"
                // with n = 3 puts "ababab" in front of the original "ab"; at the end of the text
                // the slice is empty and nothing changes.
                const std::string slice = s.substr(at, len);
                for (std::size_t k = 0, n = pick(8) + 1; k < n; ++k) s.insert(at, slice);
                break;
            }
            case 5: s.resize(at); break;
            case 6: {
                const std::string& other = seeds[pick(seeds.size())];
                // Joins the head of the current text to a tail of a random seed; either part may
                // be empty.
                s = s.substr(0, at) + other.substr(pick(other.size() + 1));
                break;
            }
            case 7: {
                // Deep nesting is what recursive code falls over.
                const std::size_t depth = 1 + pick(2000);
                s.insert(at, std::string(depth, pick(2) ? '[' : '{'));
                break;
            }
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1000;
    unsigned seed = 1;
    std::string dict;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-runs=", 0) == 0) {
            runs = std::atol(a.c_str() + 6);
        } else if (a.rfind("-seed=", 0) == 0) {
            seed = unsigned(std::atol(a.c_str() + 6));
        } else if (a.rfind("-dict=", 0) == 0) {
            dict = a.substr(6);
        } else if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) seeds.push_back(Read(e.path()));
        } else if (std::filesystem::is_regular_file(a)) {
            seeds.push_back(Read(a));
        }
    }
    // Gives Mutate a seed to start from when no argument led to a file.
    if (seeds.empty()) seeds.push_back("{}");
    const auto words = dict.empty() ? std::vector<std::string>{} : ReadDictionary(dict);
    long executions = 0;
    for (const std::string& s : seeds) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        ++executions;
    }
    std::mt19937 rng(seed);
    for (long i = 0; i < runs; ++i) {
        const std::string s = Mutate(rng, seeds, words);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        ++executions;
    }
    // Reached only when no harness trapped, because a trap ends the process inside the call.
    std::printf("%s: %ld executions, no findings\n", argv[0], executions);
    return 0;
}
