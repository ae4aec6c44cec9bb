#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests. It listens on a port the
// system picks, answers every request through a handler (run on the
// server's own thread), can delay an answer or never send one, and shuts
// down in its destructor. One request per connection.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tb::test {

struct HttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // First header of that name (any case), or empty.
    std::string Header(std::string_view name) const;
};

struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(int status_, std::string body_, std::vector<std::pair<std::string, std::string>> headers_ = {},
                 double delaySeconds_ = 0)
        : status(status_), body(std::move(body_)), headers(std::move(headers_)), delaySeconds(delaySeconds_) {}

    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length and Connection are added
    double delaySeconds = 0;   // wait this long before answering
    bool neverAnswer = false;  // keep the connection open and silent
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(std::string_view path = "/") const;
    // Requests received so far, in order.
    std::vector<HttpRequest> Requests() const;
    std::size_t RequestCount() const;

private:
    void Run();

    Handler handler_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    std::thread thread_;
};

}  // namespace tb::test
