/*
 * Plays a video file through FFmpeg, turning its frames into RGBA pictures of one fixed size.
 * VideoClip::Open gets the table of library functions, then has an FfmpegClip open the container,
 * the decoder and the picture buffer. Advance drives the rest: DecodeOne pulls packets from the
 * container through the decoder, and Convert scales a decoded frame into frame_. Times are kept in
 * seconds, and a step to an earlier time goes through Rewind, since decoding runs forward.
 */
#include "engine/render/VideoClip.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tb {
namespace {

// FFmpeg's libraries bring some hundred more shared libraries with them:
// loaded at start they cost tens of milliseconds and megabytes of memory in
// every run, and only a promoted app's video needs them. They are opened on
// the first video instead.
struct Ffmpeg {
// One list used twice: to declare the pointers and to fill them in Load. A function added here
// gets both. The first argument must be the name of a library handle in Load, since the macro
// pastes it there as a variable.
#define TB_FFMPEG_FUNCTIONS(X) \
    X(avformat, avformat_open_input) \
    X(avformat, avformat_find_stream_info) \
    X(avformat, av_find_best_stream) \
    X(avformat, av_read_frame) \
    X(avformat, av_seek_frame) \
    X(avformat, avformat_close_input) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_flush_buffers) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_unref) \
    X(avcodec, av_packet_free) \
    X(avutil, av_frame_alloc) \
    X(avutil, av_frame_free) \
    X(swscale, sws_getCachedContext) \
    X(swscale, sws_scale) \
    X(swscale, sws_freeContext)
// decltype takes the signature from the FFmpeg header without calling the function, so no
// link-time reference to the library arises.
#define TB_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    TB_FFMPEG_FUNCTIONS(TB_FFMPEG_POINTER)
#undef TB_FFMPEG_POINTER

    // Null, with error set, when the libraries or a function are missing.
    static const Ffmpeg* Get(std::string* error) {
        // The static runs Load once, so a failure is remembered too: later calls return null
        // without trying the libraries again.
        static const Ffmpeg* loaded = Load();
        if (!loaded && error) *error = "video decoding is not available";
        return loaded;
    }

private:
    static const Ffmpeg* Load() {
        // The sonames of the versions the headers describe.
        auto open = [](const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); };
        void* avutil = open("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
        void* avcodec = open("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
        void* avformat = open("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
        void* swscale = open("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
        // Without all four libraries the table cannot be filled, so no partly usable one is handed
        // out.
        if (!avutil || !avcodec || !avformat || !swscale) return nullptr;
        auto* f = new Ffmpeg();
        bool ok = true;
// Looks the function up by its own name in its library; one missing symbol turns ok false for
// good.
#define TB_FFMPEG_LOAD(lib, name) \
    f->name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    ok = ok && f->name;
        TB_FFMPEG_FUNCTIONS(TB_FFMPEG_LOAD)
#undef TB_FFMPEG_LOAD
        if (ok) return f;
        delete f;
        return nullptr;
    }
};

class FfmpegClip final : public VideoClip {
public:
    explicit FfmpegClip(const Ffmpeg& ff) : ff_(ff) {}
    // Also runs on a clip whose Open failed halfway. FFmpeg's free functions used here take a
    // pointer to the pointer and accept one that is still null.
    ~FfmpegClip() override {
        if (sws_) ff_.sws_freeContext(sws_);
        ff_.av_frame_free(&decoded_);
        ff_.av_packet_free(&packet_);
        ff_.avcodec_free_context(&codec_);
        ff_.avformat_close_input(&format_);
    }

    bool Open(const std::filesystem::path& path, std::string* error, int maxSide) {
        auto fail = [&](const char* why) {
            if (error) *error = why;
            return false;
        };
        if (ff_.avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return fail("not a video file");
        if (ff_.avformat_find_stream_info(format_, nullptr) < 0) return fail("no stream information");
        const AVCodec* decoder = nullptr;
        // The two -1 arguments leave the choice of stream to FFmpeg, which also hands back a
        // decoder for it.
        stream_ = ff_.av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) return fail("no video stream it can decode");
        AVStream* s = format_->streams[stream_];
        codec_ = ff_.avcodec_alloc_context3(decoder);
        // The stream's parameters must be in the context before the decoder is opened; they also
        // supply the width and height read below.
        if (!codec_ || ff_.avcodec_parameters_to_context(codec_, s->codecpar) < 0 ||
            ff_.avcodec_open2(codec_, decoder, nullptr) < 0)
            return fail("cannot open the decoder");
        // Keeps the division below away from zero and bounds the sizes computed from these
        // numbers.
        if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > 8192 || codec_->height > 8192)
            return fail("video size out of range");
        // Shrinks but never enlarges: with maxSide 512, a 1024x512 video gets scale 0.5 and
        // becomes 512x256, while a 300x200 one keeps its size.
        const float scale = std::min(1.0f, float(maxSide) / float(std::max(codec_->width, codec_->height)));
        // At least one pixel remains, even where a very long, thin video would round down to zero.
        frame_.width = std::max(1, int(float(codec_->width) * scale));
        frame_.height = std::max(1, int(float(codec_->height) * scale));
        frame_.pixels.assign(size_t(frame_.width) * size_t(frame_.height) * 4, 0);
        timeBase_ = av_q2d(s->time_base);
        // The container counts in units of 1/AV_TIME_BASE second, so 12500000 gives 12.5. An
        // unknown length becomes 0, which turns off the wrapping in Advance.
        duration_ = format_->duration > 0 ? double(format_->duration) / AV_TIME_BASE : 0.0;
        decoded_ = ff_.av_frame_alloc();
        packet_ = ff_.av_packet_alloc();
        return decoded_ && packet_;
    }

    bool Advance(double seconds) override {
        // In a 10 second clip, 23.5 becomes 3.5.
        if (duration_ > 0 && seconds >= duration_) seconds = std::fmod(seconds, duration_);
        // shownTime_ starts at -1, so the first call with a time of 0 or more does not seek.
        if (seconds < shownTime_) Rewind();
        bool changed = false;
        // Decode until the next frame would be later than `seconds`.
        while (!ended_ && (!haveFrame_ || nextTime_ <= seconds)) {
            // At the end of the stream the last converted picture stays in frame_.
            if (!DecodeOne()) break;
            if (nextTime_ <= seconds || !haveFrame_) {
                Convert();
                shownTime_ = nextTime_;
                haveFrame_ = true;
                changed = true;
            }
        }
        return changed;
    }

private:
    void Rewind() {
        // The flag asks for a key frame at or before time 0, from which decoding can begin.
        ff_.av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        // Drops frames the decoder still holds from the old position and ends its draining state,
        // so that it accepts packets again.
        ff_.avcodec_flush_buffers(codec_);
        ended_ = false;
        haveFrame_ = false;
        // Below zero, so the next Advance does not see a step back and seek again.
        shownTime_ = -1;
    }

    // Reads packets until one frame is decoded into decoded_; its time in nextTime_.
    bool DecodeOne() {
        // Asks for a frame before feeding more data, as one packet may yield no frame or several.
        for (;;) {
            int r = ff_.avcodec_receive_frame(codec_, decoded_);
            if (r == 0) {
                const int64_t pts = decoded_->best_effort_timestamp;
                // Timestamps count in the stream's time base: 180000 at 1/90000 is 2.0 seconds. A
                // frame without one is placed 1/25 second after the last shown.
                nextTime_ = pts == AV_NOPTS_VALUE ? shownTime_ + 1.0 / 25.0 : double(pts) * timeBase_;
                return true;
            }
            // Comes after draining, once the decoder has given out its last frame.
            if (r == AVERROR_EOF) {
                ended_ = true;
                return false;
            }
            if (ff_.av_read_frame(format_, packet_) < 0) {
                // A failed read counts as the end of the file. The null packet makes the decoder
                // release the frames it held back, and then report AVERROR_EOF, which ends this
                // loop.
                ff_.avcodec_send_packet(codec_, nullptr);  // drain
                continue;
            }
            // Packets of other streams, such as sound, are read and dropped.
            if (packet_->stream_index == stream_) ff_.avcodec_send_packet(codec_, packet_);
            // av_read_frame hands over a reference with each packet, which must be released before
            // the next read.
            ff_.av_packet_unref(packet_);
        }
    }

    void Convert() {
        // Reuses the scaler while size and format stay the same and replaces it when they change,
        // so the output keeps the size of frame_ even if the video's own size varies.
        sws_ = ff_.sws_getCachedContext(sws_, decoded_->width, decoded_->height, AVPixelFormat(decoded_->format),
                                    frame_.width, frame_.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
        if (!sws_) return;
        uint8_t* dst[1] = {frame_.pixels.data()};
        int stride[1] = {frame_.width * 4};
        ff_.sws_scale(sws_, decoded_->data, decoded_->linesize, 0, decoded_->height, dst, stride);
    }

    const Ffmpeg& ff_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    // Seconds: nextTime_ belongs to the frame decoded last, shownTime_ to the one last converted,
    // or -1 for none since opening or Rewind.
    double nextTime_ = 0, shownTime_ = -1;
    bool haveFrame_ = false, ended_ = false;
};

}  // namespace

std::unique_ptr<VideoClip> VideoClip::Open(const std::filesystem::path& path, std::string* error, int maxSide) {
    // With an error code the check reports a bad path as false and does not throw. It comes first,
    // so a missing file does not load the libraries.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = "no such video file";
        return nullptr;
    }
    const Ffmpeg* ff = Ffmpeg::Get(error);
    if (!ff) return nullptr;
    // The clip keeps a reference to the table, which is never deleted after a successful load and
    // so outlives it.
    auto clip = std::make_unique<FfmpegClip>(*ff);
    if (!clip->Open(path, error, maxSide)) return nullptr;
    return clip;
}

}  // namespace tb
