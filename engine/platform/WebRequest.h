#pragma once
// Asynchronous HTTP requests. Nothing runs on another thread: the frame loop
// calls Poll() once per frame and completions run inside it, on the caller's
// thread. Every request completes exactly once, unless it was cancelled.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tb {

struct WebResponse {
    int status = 0;  // 0 = no HTTP response (refused, timed out, bad URL, cancelled by the network)
    std::string body;
    std::string error;
    bool ok() const { return status >= 200 && status < 300; }
};

struct WebRequestOptions {
    std::string method = "GET";
    std::string url;  // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 10;  // whole request; non-positive means the default
    // Largest answer body taken, counted after decompression; a larger one
    // fails the request with nothing of it kept. 0 means the process default.
    std::size_t maxResponseBytes = 0;
};

using WebRequestId = std::uint64_t;

class WebRequests {
public:
    // Starts a request. Never calls done from inside Send: a request refused
    // up front (bad URL, bad header) completes on the next Poll().
    static WebRequestId Send(WebRequestOptions options, std::function<void(const WebResponse&)> done);
    // Drops a request; its callback is never called. Unknown ids are ignored.
    static void Cancel(WebRequestId id);
    // Advances transfers without blocking and runs the completions that are due.
    static void Poll();
    // True while any request is in flight or waiting for its completion.
    static bool Busy();
    static void CancelAll();
    // The cap of requests that set none (a deployment setting, 1 MiB unless set).
    static void SetDefaultMaxResponseBytes(std::size_t bytes);
    static std::size_t DefaultMaxResponseBytes();
};

namespace webrequest {
// The error text of an answer refused for its size.
std::string TooLargeError(std::size_t cap);
}  // namespace webrequest

}  // namespace tb
