#include "engine/render/VideoClip.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/platform/UserData.h"

// The page's own video element plays the file (from the user data folder,
// handed over as a blob); each frame is drawn into a small canvas and read back.
EM_JS(int, tb_video_open, (const unsigned char* bytes, int length), {
    const data = HEAPU8.slice(bytes, bytes + length);
    const url = URL.createObjectURL(new Blob([data], {type: "video/mp4"}));
    const video = document.createElement("video");
    video.muted = true;
    video.loop = true;
    video.playsInline = true;
    video.src = url;
    video.play().catch(function() {});
    const canvas = document.createElement("canvas");
    const clips = Module.tbVideoClips || (Module.tbVideoClips = {next: 1});
    const id = clips.next++;
    clips[id] = {video: video, canvas: canvas, ctx: canvas.getContext("2d", {willReadFrequently: true}), url: url};
    return id;
});

EM_JS(int, tb_video_frame, (int id, unsigned char* out, int width, int height), {
    const c = Module.tbVideoClips && Module.tbVideoClips[id];
    if (!c || c.video.readyState < 2) return 0;
    c.canvas.width = width;
    c.canvas.height = height;
    c.ctx.drawImage(c.video, 0, 0, width, height);
    HEAPU8.set(c.ctx.getImageData(0, 0, width, height).data, out);
    return 1;
});

EM_JS(double, tb_video_duration, (int id), {
    const c = Module.tbVideoClips && Module.tbVideoClips[id];
    return c && isFinite(c.video.duration) ? c.video.duration : 0;
});

EM_JS(void, tb_video_close, (int id), {
    const c = Module.tbVideoClips && Module.tbVideoClips[id];
    if (!c) return;
    c.video.pause();
    URL.revokeObjectURL(c.url);
    delete Module.tbVideoClips[id];
});

namespace tb {
namespace {

class PageVideoClip final : public VideoClip {
public:
    PageVideoClip(int id, int width, int height) : id_(id) {
        frame_.width = width;
        frame_.height = height;
        frame_.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    }
    ~PageVideoClip() override { tb_video_close(id_); }

    bool Advance(double) override {
        // The element keeps its own clock; take its current frame.
        duration_ = tb_video_duration(id_);
        return tb_video_frame(id_, frame_.pixels.data(), frame_.width, frame_.height) != 0;
    }

private:
    int id_;
};

}  // namespace

std::unique_ptr<VideoClip> VideoClip::Open(const std::filesystem::path& path, std::string* error, int maxSide) {
    auto bytes = ReadFile(path);
    if (!bytes || bytes->empty()) {
        if (error) *error = "no such video file";
        return nullptr;
    }
    const int id = tb_video_open(reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()));
    // The element tells its size only once loaded; promoted videos are 16:9.
    const int w = std::min(maxSide, 320);
    return std::make_unique<PageVideoClip>(id, w, w * 9 / 16);
}

}  // namespace tb
