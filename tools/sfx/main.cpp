// Renders every sound of the definitions file into <out>/<name>.wav.
// Usage: tb_sfx <definitions.json> <out folder> [name ...]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"
#include "tools/sfx/Book.h"
#include "tools/sfx/Synth.h"

namespace {

// Digital silence has no logarithm, so it reads as a floor of -120 dB.
double db(double v) {
    return v > 0.0 ? 20.0 * std::log10(v) : -120.0;
}

// Names must match exactly, including case; an empty list selects everything.
bool wanted(const std::vector<std::string>& only, const std::string& name) {
    if (only.empty()) return true;
    for (const auto& o : only)
        if (o == name) return true;
    return false;
}

void write(const std::string& dir, const std::string& name, const std::vector<float>& samples, double peak,
           double loudness, int rate, std::size_t& totalBytes) {
    tb::audio::PcmData pcm;
    pcm.channels = 1;
    pcm.sampleRate = rate;
    pcm.samples = tb::sfx::ToPcm16(samples, peak, loudness);
    double sum = 0.0;
    int maxAbs = 0;
    // Measured again on the converted samples, so the printed levels are those in the file, after
    // ToPcm16 has scaled them.
    for (std::int16_t s : pcm.samples) {
        // Summed as double because squares of 16-bit samples would soon overflow an int.
        sum += double(s) * s;
        maxAbs = std::max(maxAbs, std::abs(int(s)));
    }
    const double rms = std::sqrt(sum / double(std::max<std::size_t>(1, pcm.samples.size()))) / 32768.0;
    // Checked before writing, so a silent sound stops the run without producing its file.
    if (maxAbs == 0) throw std::runtime_error(name + ": renders silence");
    const std::string path = (std::filesystem::path(dir) / (name + ".wav")).string();
    std::string error;
    if (!tb::audio::WriteWavFile(path, pcm, &error)) throw std::runtime_error(error);
    // A 44-byte WAV header plus two bytes per mono sample.
    totalBytes += 44 + pcm.samples.size() * 2;
    std::printf("  %-18s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS\n", name.c_str(), pcm.seconds(),
                db(maxAbs / 32768.0), db(rms));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <definitions.json> <out folder> [name ...]\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1];
    const std::string outDir = argv[2];
    // With no names given the range is empty, which wanted() takes as all sounds. The argc check
    // above keeps the range valid.
    const std::vector<std::string> only(argv + 3, argv + argc);
    // The first error ends the run with exit code 1, against 2 for wrong usage. Files already
    // written stay in place.
    try {
        std::ifstream in(source);
        if (!in) throw std::runtime_error("cannot open");
        std::stringstream text;
        text << in.rdbuf();
        const tb::sfx::Book book = tb::sfx::ParseBook(text.str());
        // Comes after parsing, so a mistake in the definitions leaves no new folder behind.
        std::filesystem::create_directories(outDir);
        std::size_t total = 0;
        for (const auto& e : book.effects)
            if (wanted(only, e.name))
                write(outDir, e.name, tb::sfx::RenderEffect(e, book.sampleRate), e.peak, e.loudness,
                      book.sampleRate, total);
        for (const auto& s : book.songs)
            if (wanted(only, s.name))
                write(outDir, s.name, tb::sfx::RenderSong(s, book.sampleRate), s.peak, s.loudness,
                      book.sampleRate, total);
        std::printf("  %zu effects, %zu music loops, %.1f KiB\n", book.effects.size(), book.songs.size(),
                    total / 1024.0);
    } catch (const std::exception& e) {
        // Prefixes each message with the definitions path, which is why the throw for a failed
        // open can be so short.
        std::fprintf(stderr, "%s: %s\n", source.c_str(), e.what());
        return 1;
    }
    return 0;
}
