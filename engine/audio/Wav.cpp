#include "engine/audio/Wav.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tb::audio {

namespace {

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Writes into a buffer sized up front (growing inserts trip a false
// overflow warning in GCC 12 at -O2).
struct Writer {
    std::vector<std::uint8_t>& out;
    std::size_t at = 0;
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at++] = std::uint8_t(v >> (8 * i));
    }
    void u16(std::uint16_t v) {
        out[at++] = std::uint8_t(v);
        out[at++] = std::uint8_t(v >> 8);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = std::uint8_t(t[i]);
    }
};

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::optional<PcmData> ParseWav(std::span<const std::uint8_t> bytes, std::string* error) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        fail(error, "not a RIFF/WAVE file");
        return std::nullopt;
    }
    PcmData pcm;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= n) {
        const std::uint32_t size = u32(p + at + 4);
        const std::uint8_t* body = p + at + 8;
        const std::size_t left = n - (at + 8);
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (size < 16 || left < 16) {
                fail(error, "truncated format chunk");
                return std::nullopt;
            }
            std::uint16_t format = u16(body);
            const int channels = u16(body + 2);
            const std::uint32_t rate = u32(body + 4);
            const int blockAlign = u16(body + 12);
            const int bits = u16(body + 14);
            if (format == kFormatExtensible && size >= 40 && left >= 40) format = u16(body + 24);
            if (format != kFormatPcm) {
                fail(error, "not PCM (format tag " + std::to_string(format) + ")");
                return std::nullopt;
            }
            if (bits != 16) {
                fail(error, "not 16-bit PCM (" + std::to_string(bits) + " bits)");
                return std::nullopt;
            }
            if (channels != 1 && channels != 2) {
                fail(error, "unsupported channel count " + std::to_string(channels));
                return std::nullopt;
            }
            if (rate < 1000 || rate > 192000) {
                fail(error, "unsupported sample rate " + std::to_string(rate));
                return std::nullopt;
            }
            if (blockAlign != channels * 2) {
                fail(error, "inconsistent block size " + std::to_string(blockAlign));
                return std::nullopt;
            }
            pcm.channels = channels;
            pcm.sampleRate = int(rate);
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!haveFormat) {
                fail(error, "data chunk before format chunk");
                return std::nullopt;
            }
            if (size > left) {
                fail(error, "truncated data chunk (" + std::to_string(left) + " of " + std::to_string(size) +
                                " bytes)");
                return std::nullopt;
            }
            const std::size_t frameBytes = std::size_t(pcm.channels) * 2;
            const std::size_t frames = size / frameBytes;
            if (frames == 0) {
                fail(error, "no samples");
                return std::nullopt;
            }
            pcm.samples.resize(frames * std::size_t(pcm.channels));
            for (std::size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = static_cast<std::int16_t>(u16(body + 2 * i));
            return pcm;
        }
        // Chunks are padded to an even size.
        const std::size_t step = 8 + std::size_t(size) + (size & 1u);
        if (step > n - at) break;
        at += step;
    }
    fail(error, haveFormat ? "no data chunk" : "no format chunk");
    return std::nullopt;
}

std::optional<PcmData> ReadWavFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, path + ": cannot open");
        return std::nullopt;
    }
    // Read in one go: a byte-wise stream copy is slow for clips of a few hundred kilobytes.
    std::vector<std::uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    std::string why;
    auto pcm = ParseWav(bytes, &why);
    if (!pcm) fail(error, path + ": " + why);
    return pcm;
}

std::vector<std::uint8_t> EncodeWav(const PcmData& pcm) {
    const std::uint32_t dataBytes = std::uint32_t(pcm.samples.size() * 2);
    std::vector<std::uint8_t> out(44 + std::size_t(dataBytes));
    Writer w{out};
    w.tag("RIFF");
    w.u32(36 + dataBytes);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    w.u16(kFormatPcm);
    w.u16(std::uint16_t(pcm.channels));
    w.u32(std::uint32_t(pcm.sampleRate));
    w.u32(std::uint32_t(pcm.sampleRate * pcm.channels * 2));
    w.u16(std::uint16_t(pcm.channels * 2));
    w.u16(16);
    w.tag("data");
    w.u32(dataBytes);
    for (std::int16_t s : pcm.samples) w.u16(std::uint16_t(s));
    return out;
}

bool WriteWavFile(const std::string& path, const PcmData& pcm, std::string* error) {
    const auto bytes = EncodeWav(pcm);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(error, path + ": cannot write");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return fail(error, path + ": write failed");
    return true;
}

}  // namespace tb::audio
