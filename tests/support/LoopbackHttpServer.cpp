/*
 * A small HTTP/1.1 server on the loopback interface that answers each connection once, through a
 * handler, and then closes it. One background thread polls a wake pipe, the listening socket and
 * the open connections. A connection collects bytes until Parse finds a full request, the
 * handler's response is serialized, and the bytes go out once its delay has passed. The request
 * list is shared with the calling threads under a mutex, while the connections belong to the
 * thread alone. The handler runs on that thread, so a slow one holds up the other connections.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <list>
#include <optional>
#include <stdexcept>

namespace tb::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRequestBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxConnections = 64;

// The casts matter: std::tolower is undefined for negative char values, which bytes above 127 can
// be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Owns its socket and closes it when destroyed. A copy would close the same descriptor twice, so
// connections are built in place in a std::list, which never relocates them.
struct Connection {
    int fd = -1;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    bool answered = false;  // request parsed and handled
    bool silent = false;    // never answer
    Clock::time_point sendAt{};
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

// A complete request in `in`, or nullopt while more bytes are needed.
// Throws on a malformed request.
std::optional<HttpRequest> Parse(const std::string& in) {
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) {
        // While the blank line that ends the headers has not come, this is what bounds the buffer.
        if (in.size() > kMaxRequestBytes) throw std::runtime_error("headers too long");
        return std::nullopt;
    }
    HttpRequest r;
    std::string_view head(in.data(), end);
    const std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t sp1 = requestLine.find(' ');
    // Searching from npos finds nothing, so a line without spaces leaves both at npos. For "GET /a
    // HTTP/1.1" they are 3 and 6, and the target is the 2 characters from 4.
    const std::size_t sp2 = requestLine.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) throw std::runtime_error("bad request line");
    r.method = std::string(requestLine.substr(0, sp1));
    r.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    std::size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        std::size_t next = head.find("\r\n", at);
        if (next == std::string_view::npos) next = head.size();
        std::string_view line = head.substr(at, next - at);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            r.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
        }
        // After the last header this lands past the end of head, which ends the loop.
        at = next + 2;
    }
    std::size_t length = 0;
    // std::stoul throws on text that is not a number, which Run answers with 400 like other
    // malformed requests.
    if (std::string cl = r.Header("Content-Length"); !cl.empty()) length = std::stoul(cl);
    if (EqualsNoCase(r.Header("Transfer-Encoding"), "chunked")) throw std::runtime_error("chunked bodies unsupported");
    if (length > kMaxRequestBytes) throw std::runtime_error("body too long");
    // The 4 is the blank line's "\r\n\r\n": with end at 100 and a length of 20, the request is
    // complete at 124 bytes.
    if (in.size() < end + 4 + length) return std::nullopt;
    r.body = in.substr(end + 4, length);
    return r;
}

std::string Serialize(const HttpResponse& resp) {
    std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " + Reason(resp.status) + "\r\n";
    for (const auto& [name, value] : resp.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
    // Matches Run, which drops the connection once the response is sent.
    out += "Connection: close\r\n\r\n";
    out += resp.body;
    return out;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (EqualsNoCase(n, name)) return v;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one, for Url.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        throw std::runtime_error(std::string("bind/listen failed: ") + std::strerror(errno));
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The destructor does not run when a constructor throws, so each failure path closes the
    // listening socket itself.
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("pipe failed");
    }
    // Started last, because Run uses both the socket and the pipe at once.
    thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The flag is set before the byte is written, so the poll that the byte wakes finds it set.
    // The descriptors are closed only after the join, when the thread no longer polls them.
    stop_ = true;
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wakeFds_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

// The path is appended as it is, so it needs its own leading slash.
std::string LoopbackHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy made under the lock, which the caller can read while the thread adds more.
std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void LoopbackHttpServer::Run() {
    std::list<Connection> conns;
    while (!stop_) {
        std::vector<pollfd> fds;
        fds.push_back({wakeFds_[0], POLLIN, 0});
        // At the connection limit the listener is not polled for input, so new clients wait in the
        // kernel's backlog until a slot is free.
        fds.push_back({listenFd_, static_cast<short>(conns.size() < kMaxConnections ? POLLIN : 0), 0});
        const auto now = Clock::now();
        int timeoutMs = 1000;
        for (auto& c : conns) {
            // With no events asked for, poll still reports hang-ups and errors. Silent and delayed
            // connections rely on that.
            short events = 0;
            if (!c.answered) events = POLLIN;
            else if (!c.silent && now >= c.sendAt) events = POLLOUT;
            else if (!c.silent) {
                // The cast rounds down, so the added 1 keeps a remaining 0.4 ms from becoming a
                // zero timeout and a busy loop.
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(c.sendAt - now).count() + 1;
                timeoutMs = std::min<int>(timeoutMs, static_cast<int>(wait));
            }
            fds.push_back({c.fd, events, 0});
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
        if (stop_) break;

        if (fds[1].revents & POLLIN) {
            while (conns.size() < kMaxConnections) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) break;
                conns.emplace_back().fd = fd;
            }
        }

        // Entries 0 and 1 are the pipe and the listener. The index advances for dropped
        // connections too, keeping it in step with the polled order; those just accepted lie past
        // the end of fds and get no events this round.
        std::size_t i = 2;
        for (auto it = conns.begin(); it != conns.end(); ++i) {
            Connection& c = *it;
            bool drop = false;
            const short rev = i < fds.size() && fds[i].fd == c.fd ? fds[i].revents : 0;
            if (!c.answered && (rev & (POLLIN | POLLHUP | POLLERR))) {
                char buf[16384];
                // One read per round is enough: poll reports the socket again while bytes remain.
                const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    drop = n == 0 || (errno != EAGAIN && errno != EINTR);
                } else {
                    c.in.append(buf, static_cast<std::size_t>(n));
                    try {
                        if (auto req = Parse(c.in)) {
                            {
                                // Recorded before the handler runs, so a client that has its
                                // response finds the request counted. The lock is released first,
                                // which lets the handler call Requests() without deadlock.
                                std::lock_guard lock(mutex_);
                                requests_.push_back(*req);
                            }
                            HttpResponse resp;
                            try {
                                resp = handler_ ? handler_(*req) : HttpResponse{404, "no handler"};
                            } catch (const std::exception& e) {
                                resp = HttpResponse{500, e.what()};
                            }
                            c.answered = true;
                            c.silent = resp.neverAnswer;
                            c.out = Serialize(resp);
                            // A delay of 0.25 seconds becomes 250000 microseconds. The wait is
                            // spent in poll, so other connections are served meanwhile.
                            c.sendAt = Clock::now() + std::chrono::microseconds(
                                                          static_cast<long long>(resp.delaySeconds * 1e6));
                        }
                    } catch (const std::exception&) {
                        c.answered = true;
                        c.out = Serialize(HttpResponse{400, "bad request"});
                        c.sendAt = Clock::now();
                    }
                }
            } else if (c.answered && c.silent && (rev & (POLLHUP | POLLERR))) {
                drop = true;
            } else if (c.answered && !c.silent && (rev & (POLLOUT | POLLERR | POLLHUP))) {
                // A send may take only part of the data, so sent keeps the position for the next
                // round. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that
                // would end the test process.
                const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                if (n > 0) c.sent += static_cast<std::size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EINTR) drop = true;
                if (c.sent >= c.out.size()) {
                    ::shutdown(c.fd, SHUT_WR);
                    drop = true;
                }
            }
            it = drop ? conns.erase(it) : std::next(it);
        }
    }
}

}  // namespace tb::test
