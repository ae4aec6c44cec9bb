/*
 * Reads and writes 16-bit PCM WAV data, mono or stereo. Both readers share walk, which checks the
 * chunks and finds the samples: ParseWav lets it look into bytes in memory, while ReadWavInfo lets
 * it fetch a few bytes at a time from the file, so the two apply the same checks. ReadWavFile
 * loads the whole file and passes it to ParseWav. A reader that fails returns nothing and, if
 * given an error string, sets the reason, with the path in front for files. EncodeWav goes the
 * other way with a fixed 44-byte header, and WriteWavFile puts its result on disk.
 */
#include "engine/audio/Wav.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tb::audio {

namespace {

// WAV numbers are little-endian. Putting them together byte by byte works on any host byte order
// and at any address; the bytes 44 AC 00 00 (hex) give 44100.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Returns false so that a function with a bool result can report and leave in one statement. A
// null error drops the text.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Writes into a buffer sized up front (growing inserts trip a false
// overflow warning in GCC 12 at -O2).
struct Writer {
    // The caller sizes this for all that will be written; the writer only moves at forward and
    // does not grow it.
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

namespace {

// Where the samples sit and how to read them, filled in by walk. A frame is one sample for each
// channel.
struct Layout {
    int channels = 1;
    int sampleRate = 0;
    std::size_t dataAt = 0;  // offset of the first sample
    std::size_t frames = 0;
};

// Walks the chunks of an image of n bytes up to its data chunk. at(offset,
// count) gives the bytes there (count is at most 40 and within the image).
template <class At>
std::optional<Layout> walk(std::size_t n, At at, std::string* error) {
    // The RIFF header takes 12 bytes: the tag, a size and the WAVE tag. The size is not checked,
    // because the limits below come from the real length n.
    if (n < 12) {
        fail(error, "not a RIFF/WAVE file");
        return std::nullopt;
    }
    {
        const std::uint8_t* p = at(0, 12);
        if (!p || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
            fail(error, "not a RIFF/WAVE file");
            return std::nullopt;
        }
    }
    Layout layout;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= n) {
        const std::uint8_t* head = at(pos, 8);
        if (!head) break;
        char tag[4];
        // Copied out because at may reuse its buffer: in ReadWavInfo the next call overwrites what
        // head points to. The size is taken here for the same reason.
        std::memcpy(tag, head, 4);
        const std::uint32_t size = u32(head + 4);
        // Cannot wrap below zero, as the loop only runs with 8 bytes left for the chunk header.
        const std::size_t left = n - (pos + 8);
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            if (size < 16 || left < 16) {
                fail(error, "truncated format chunk");
                return std::nullopt;
            }
            // The extensible form is 40 bytes long; the plain fields fit in the first 16, so a
            // shorter chunk is read only that far.
            const bool extended = size >= 40 && left >= 40;
            const std::uint8_t* body = at(pos + 8, extended ? 40 : 16);
            if (!body) break;
            std::uint16_t format = u16(body);
            const int channels = u16(body + 2);
            const std::uint32_t rate = u32(body + 4);
            const int blockAlign = u16(body + 12);
            const int bits = u16(body + 14);
            // The extensible tag only says that the real format stands in the sub-format field at
            // offset 24, whose first two bytes are the ordinary format tag. Without the full 40
            // bytes the tag stays as it is and is refused below.
            if (format == kFormatExtensible && extended) format = u16(body + 24);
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
            // The readers step through the samples as tightly packed 16-bit values, so a frame
            // must be exactly 2 bytes for mono or 4 for stereo.
            if (blockAlign != channels * 2) {
                fail(error, "inconsistent block size " + std::to_string(blockAlign));
                return std::nullopt;
            }
            layout.channels = channels;
            layout.sampleRate = int(rate);
            haveFormat = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // The frame count needs the number of channels, so the format has to come first.
            if (!haveFormat) {
                fail(error, "data chunk before format chunk");
                return std::nullopt;
            }
            // Keeps the frame count within the image, which ParseWav relies on when it copies the
            // samples without further checks.
            if (size > left) {
                fail(error, "truncated data chunk (" + std::to_string(left) + " of " + std::to_string(size) +
                                " bytes)");
                return std::nullopt;
            }
            // A partial frame at the end is dropped: 10 bytes of stereo make 2 frames, and the
            // last 2 bytes are ignored.
            layout.frames = size / (std::size_t(layout.channels) * 2);
            if (layout.frames == 0) {
                fail(error, "no samples");
                return std::nullopt;
            }
            layout.dataAt = pos + 8;
            return layout;
        }
        // Chunks are padded to an even size.
        const std::size_t step = 8 + std::size_t(size) + (size & 1u);
        // Compared with what is left rather than added to pos first, so a huge size cannot carry
        // pos past the end.
        if (step > n - pos) break;
        pos += step;
    }
    fail(error, haveFormat ? "no data chunk" : "no format chunk");
    return std::nullopt;
}

}  // namespace

std::optional<PcmData> ParseWav(std::span<const std::uint8_t> bytes, std::string* error) {
    const std::uint8_t* p = bytes.data();
    // No range check is needed here, since walk asks only for bytes it has found to be within n.
    const auto layout = walk(bytes.size(), [p](std::size_t at, std::size_t) { return p + at; }, error);
    if (!layout) return std::nullopt;
    PcmData pcm;
    pcm.channels = layout->channels;
    pcm.sampleRate = layout->sampleRate;
    pcm.samples.resize(layout->frames * std::size_t(pcm.channels));
    const std::uint8_t* body = p + layout->dataAt;
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = static_cast<std::int16_t>(u16(body + 2 * i));
    return pcm;
}

std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, path + ": cannot open");
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Holds the largest piece walk asks for, the 40-byte extensible format.
    std::uint8_t buffer[40];
    // Only the chunk headers and the format are read, wherever they sit.
    const auto at = [&](std::size_t offset, std::size_t count) -> const std::uint8_t* {
        // A short read leaves the stream in a failed state in which later reads would fail too, so
        // it is cleared before each seek.
        in.clear();
        in.seekg(std::streamoff(offset), std::ios::beg);
        in.read(reinterpret_cast<char*>(buffer), std::streamsize(count));
        return in.gcount() == std::streamsize(count) ? buffer : nullptr;
    };
    std::string why;
    // A size that could not be found is negative and becomes 0, which walk refuses as not a WAVE
    // file.
    const auto layout = walk(size > 0 ? std::size_t(size) : 0, at, &why);
    if (!layout) {
        fail(error, path + ": " + why);
        return std::nullopt;
    }
    return WavInfo{layout->channels, layout->sampleRate, layout->frames};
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
        // Keeps only what was really read, so walk sees the true length after a short read and not
        // the zeros put there by the first resize.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    std::string why;
    auto pcm = ParseWav(bytes, &why);
    if (!pcm) fail(error, path + ": " + why);
    return pcm;
}

std::vector<std::uint8_t> EncodeWav(const PcmData& pcm) {
    const std::uint32_t dataBytes = std::uint32_t(pcm.samples.size() * 2);
    // 44 bytes of header and then the samples, which is exactly what the writes below fill.
    std::vector<std::uint8_t> out(44 + std::size_t(dataBytes));
    Writer w{out};
    w.tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, plus the samples.
    w.u32(36 + dataBytes);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    w.u16(kFormatPcm);
    w.u16(std::uint16_t(pcm.channels));
    w.u32(std::uint32_t(pcm.sampleRate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The next field is the bytes
    // in one frame, the value walk checks against the channel count.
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
    // An existing file is emptied on opening, so a write that fails later does not leave the old
    // content behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(error, path + ": cannot write");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return fail(error, path + ": write failed");
    return true;
}

}  // namespace tb::audio
