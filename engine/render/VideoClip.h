#pragma once
// A short video file decoded frame by frame into RGBA pictures, looping.
// Native builds decode with FFmpeg's libraries; the browser build plays the
// file in the page's own video element and copies its frames.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/ImageFile.h"

namespace tb {

class VideoClip {
public:
    // Null with a reason when the file cannot be played. Frames are scaled
    // down to fit maxSide pixels a side.
    static std::unique_ptr<VideoClip> Open(const std::filesystem::path& path, std::string* error = nullptr,
                                           int maxSide = 512);
    virtual ~VideoClip() = default;
    // Moves to `seconds` from the start (wrapping at the end); true when the
    // frame to show changed. Advance(0) right after Open gives the first frame.
    virtual bool Advance(double seconds) = 0;
    const RgbaImage& frame() const { return frame_; }
    double duration() const { return duration_; }

protected:
    RgbaImage frame_;
    double duration_ = 0;
};

}  // namespace tb
