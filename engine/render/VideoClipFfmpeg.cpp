#include "engine/render/VideoClip.h"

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

class FfmpegClip final : public VideoClip {
public:
    ~FfmpegClip() override {
        if (sws_) sws_freeContext(sws_);
        av_frame_free(&decoded_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    bool Open(const std::filesystem::path& path, std::string* error, int maxSide) {
        auto fail = [&](const char* why) {
            if (error) *error = why;
            return false;
        };
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return fail("not a video file");
        if (avformat_find_stream_info(format_, nullptr) < 0) return fail("no stream information");
        const AVCodec* decoder = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) return fail("no video stream it can decode");
        AVStream* s = format_->streams[stream_];
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_ || avcodec_parameters_to_context(codec_, s->codecpar) < 0 ||
            avcodec_open2(codec_, decoder, nullptr) < 0)
            return fail("cannot open the decoder");
        if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > 8192 || codec_->height > 8192)
            return fail("video size out of range");
        const float scale = std::min(1.0f, float(maxSide) / float(std::max(codec_->width, codec_->height)));
        frame_.width = std::max(1, int(float(codec_->width) * scale));
        frame_.height = std::max(1, int(float(codec_->height) * scale));
        frame_.pixels.assign(size_t(frame_.width) * size_t(frame_.height) * 4, 0);
        timeBase_ = av_q2d(s->time_base);
        duration_ = format_->duration > 0 ? double(format_->duration) / AV_TIME_BASE : 0.0;
        decoded_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        return decoded_ && packet_;
    }

    bool Advance(double seconds) override {
        if (duration_ > 0 && seconds >= duration_) seconds = std::fmod(seconds, duration_);
        if (seconds < shownTime_) Rewind();
        bool changed = false;
        // Decode until the next frame would be later than `seconds`.
        while (!ended_ && (!haveFrame_ || nextTime_ <= seconds)) {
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
        av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
        ended_ = false;
        haveFrame_ = false;
        shownTime_ = -1;
    }

    // Reads packets until one frame is decoded into decoded_; its time in nextTime_.
    bool DecodeOne() {
        for (;;) {
            int r = avcodec_receive_frame(codec_, decoded_);
            if (r == 0) {
                const int64_t pts = decoded_->best_effort_timestamp;
                nextTime_ = pts == AV_NOPTS_VALUE ? shownTime_ + 1.0 / 25.0 : double(pts) * timeBase_;
                return true;
            }
            if (r == AVERROR_EOF) {
                ended_ = true;
                return false;
            }
            if (av_read_frame(format_, packet_) < 0) {
                avcodec_send_packet(codec_, nullptr);  // drain
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    void Convert() {
        sws_ = sws_getCachedContext(sws_, decoded_->width, decoded_->height, AVPixelFormat(decoded_->format),
                                    frame_.width, frame_.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
        if (!sws_) return;
        uint8_t* dst[1] = {frame_.pixels.data()};
        int stride[1] = {frame_.width * 4};
        sws_scale(sws_, decoded_->data, decoded_->linesize, 0, decoded_->height, dst, stride);
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    double nextTime_ = 0, shownTime_ = -1;
    bool haveFrame_ = false, ended_ = false;
};

}  // namespace

std::unique_ptr<VideoClip> VideoClip::Open(const std::filesystem::path& path, std::string* error, int maxSide) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = "no such video file";
        return nullptr;
    }
    auto clip = std::make_unique<FfmpegClip>();
    if (!clip->Open(path, error, maxSide)) return nullptr;
    return clip;
}

}  // namespace tb
