#pragma once
// Downloads files through the web requests, a few at a time, each capped in
// size. A file is written under a temporary name and renamed when complete,
// so a download that fails or is killed never leaves a file at the target.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace tb {

struct FileDownloadResult {
    bool ok = false;
    std::string error;  // why it failed
};

class FileDownloads {
public:
    // Queues url → target. done runs once, from the frame loop's poll.
    static void Queue(std::string url, std::filesystem::path target, std::size_t maxBytes,
                      std::function<void(const FileDownloadResult&)> done);
    static void SetMaxConcurrent(int n);
    static int maxConcurrent();
    static int active();
    static int queued();
    // Drops everything queued or running; no callback runs.
    static void CancelAll();
    // Removes temporary files a killed download left in folder.
    static void RemoveStalePartials(const std::filesystem::path& folder);
};

}  // namespace tb
