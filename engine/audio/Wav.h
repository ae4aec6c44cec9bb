#pragma once
// 16-bit PCM WAV files: the only clip format the game ships.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tb::audio {

struct PcmData {
    int channels = 1;
    int sampleRate = 22050;
    std::vector<std::int16_t> samples;  // interleaved

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

// Reads a RIFF/WAVE image. On failure returns nothing and sets error to a
// short reason ("truncated data chunk", "not 16-bit PCM (24 bits)", ...).
std::optional<PcmData> ParseWav(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// Same for a file; the error names the file.
std::optional<PcmData> ReadWavFile(const std::string& path, std::string* error = nullptr);

// The shape of a file's samples, read from its chunk headers alone; the
// same checks and errors as ReadWavFile, which can fail only where this does.
struct WavInfo {
    int channels = 1;
    int sampleRate = 0;
    std::size_t frames = 0;
};
std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string* error = nullptr);

std::vector<std::uint8_t> EncodeWav(const PcmData& pcm);
bool WriteWavFile(const std::string& path, const PcmData& pcm, std::string* error = nullptr);

}  // namespace tb::audio
