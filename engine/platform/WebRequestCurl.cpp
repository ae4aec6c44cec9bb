// Native web requests over the libcurl multi interface. Poll() drives every
// transfer without blocking and runs completions on the caller's thread.
// Calls go through pointers of the loaded library, which curl's checking
// macros would take for the functions themselves.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/WebRequest.h"
#include "engine/platform/WebRequestCheck.h"

namespace tb {
namespace {

// libcurl and the TLS, LDAP, SSH and Kerberos libraries under it are loaded
// with the first request: they take several megabytes of every process
// that maps them, and a game with no addresses set sends nothing.
struct Curl {
#define TB_CURL_FUNCTIONS(X)    \
    X(curl_global_init)         \
    X(curl_multi_init)          \
    X(curl_multi_cleanup)       \
    X(curl_multi_add_handle)    \
    X(curl_multi_remove_handle) \
    X(curl_multi_perform)       \
    X(curl_multi_info_read)     \
    X(curl_easy_init)           \
    X(curl_easy_cleanup)        \
    X(curl_easy_setopt)         \
    X(curl_easy_getinfo)        \
    X(curl_easy_strerror)       \
    X(curl_slist_append)        \
    X(curl_slist_free_all)
#define TB_CURL_POINTER(name) decltype(&::name) name = nullptr;
    TB_CURL_FUNCTIONS(TB_CURL_POINTER)
#undef TB_CURL_POINTER

    // False, with the reason logged, when the library or one of its
    // functions is missing.
    bool Load() {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            log::Error(std::string("Web requests: cannot load libcurl: ") + (why ? why : "unknown"));
            return false;
        }
        bool ok = true;
#define TB_CURL_LOAD(name)                                         \
    name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    ok = ok && name;
        TB_CURL_FUNCTIONS(TB_CURL_LOAD)
#undef TB_CURL_LOAD
        if (!ok) log::Error("Web requests: the libcurl found lacks functions the game uses");
        return ok;
    }
};

Curl& curl() {
    static Curl c;
    return c;
}

struct Transfer {
    WebRequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    WebRequestOptions options;  // owns the URL and body curl points into
    std::function<void(const WebResponse&)> done;
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl().curl_easy_cleanup(easy);
        if (headers) curl().curl_slist_free_all(headers);
    }
};

struct Completion {
    WebRequestId id;
    std::function<void(const WebResponse&)> done;
    WebResponse response;
};

struct State {
    CURLM* multi = nullptr;
    WebRequestId nextId = 1;
    std::map<WebRequestId, std::unique_ptr<Transfer>> active;
    std::vector<Completion> due;  // finished, callback not run yet
    bool polling = false;
    bool started = false;

    // The library is loaded and started by the first request that passes the checks.
    bool Start() {
        if (!started) {
            started = true;
            if (curl().Load() && curl().curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
                multi = curl().curl_multi_init();
        }
        return multi != nullptr;
    }
    ~State() {
        for (auto& [id, t] : active) curl().curl_multi_remove_handle(multi, t->easy);
        active.clear();
        if (multi) curl().curl_multi_cleanup(multi);
    }

    void Detach(Transfer& t) { curl().curl_multi_remove_handle(multi, t.easy); }
};

State& state() {
    static State s;
    return s;
}

// curl hands over decoded bytes, so the cap holds after decompression too.
std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->tooLarge = true;
        t->body.clear();
        t->body.shrink_to_fit();
        return 0;  // ends the transfer
    }
    t->body.append(data, n);
    return n;
}

void Fail(State& s, WebRequestId id, std::function<void(const WebResponse&)> done, std::string error) {
    WebResponse r;
    r.error = std::move(error);
    s.due.push_back({id, std::move(done), std::move(r)});
}

}  // namespace

WebRequestId WebRequests::Send(WebRequestOptions options, std::function<void(const WebResponse&)> done) {
    State& s = state();
    const WebRequestId id = s.nextId++;
    if (std::string problem = webrequest::Check(options); !problem.empty()) {
        log::Warning("Web request refused: " + problem);
        Fail(s, id, std::move(done), problem);
        return id;
    }

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->options = std::move(options);
    t->cap = t->options.maxResponseBytes ? t->options.maxResponseBytes : DefaultMaxResponseBytes();
    t->done = std::move(done);
    t->easy = s.Start() ? curl().curl_easy_init() : nullptr;
    if (!t->easy) {
        Fail(s, id, std::move(t->done), "the HTTP client could not start");
        return id;
    }
    CURL* e = t->easy;
    const WebRequestOptions& o = t->options;
    const double timeout = webrequest::EffectiveTimeout(o.timeoutSeconds);
    const long timeoutMs = static_cast<long>(std::ceil(timeout * 1000.0));

    curl().curl_easy_setopt(e, CURLOPT_URL, o.url.c_str());
    curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl().curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl().curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever the library can decode
    curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData);
    curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl().curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

    const std::string& method = o.method;
    if (method == "GET") {
        curl().curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl().curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") curl().curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || !o.body.empty()) {
            curl().curl_easy_setopt(e, CURLOPT_POSTFIELDS, o.body.data());
            curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
        }
    }
    bool hasExpect = false;
    for (const auto& [name, value] : o.headers) {
        std::string line = name + ":" + (value.empty() ? "" : " " + value);
        if (value.empty()) line = name + ";";  // curl's form for a header with an empty value
        t->headers = curl().curl_slist_append(t->headers, line.c_str());
        hasExpect = hasExpect || webrequest::EqualsNoCase(name, "Expect");
    }
    // No "Expect: 100-continue" round trip on larger bodies.
    if (!hasExpect) t->headers = curl().curl_slist_append(t->headers, "Expect:");
    curl().curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (curl().curl_multi_add_handle(s.multi, e) != CURLM_OK) {
        Fail(s, id, std::move(t->done), "the HTTP client could not start the request");
        return id;
    }
    s.active.emplace(id, std::move(t));
    return id;
}

void WebRequests::Cancel(WebRequestId id) {
    State& s = state();
    if (auto it = s.active.find(id); it != s.active.end()) {
        s.Detach(*it->second);
        s.active.erase(it);
    }
    s.due.erase(std::remove_if(s.due.begin(), s.due.end(), [id](const Completion& c) { return c.id == id; }),
                s.due.end());
}

void WebRequests::CancelAll() {
    State& s = state();
    for (auto& [id, t] : s.active) s.Detach(*t);
    s.active.clear();
    s.due.clear();
}

bool WebRequests::Busy() {
    const State& s = state();
    return !s.active.empty() || !s.due.empty();
}

void WebRequests::Poll() {
    State& s = state();
    if (s.polling) return;  // a completion called Poll again
    s.polling = true;

    if (!s.active.empty()) {
        int running = 0;
        curl().curl_multi_perform(s.multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl().curl_multi_info_read(s.multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl().curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            const CURLcode result = msg->data.result;
            auto it = raw ? s.active.find(raw->id) : s.active.end();
            if (it == s.active.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            s.active.erase(it);
            s.Detach(*t);

            WebResponse r;
            if (result == CURLE_OK) {
                long code = 0;
                curl().curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
                r.status = static_cast<int>(code);
                r.body = std::move(t->body);
                if (!r.ok()) r.error = "HTTP " + std::to_string(code);
            } else if (t->tooLarge) {
                r.error = webrequest::TooLargeError(t->cap);
                log::Warning("Web request " + t->options.url + " refused: " + r.error);
            } else {
                r.error =
                    t->error[0] ? std::string(t->error) : std::string(curl().curl_easy_strerror(result));
            }
            s.due.push_back({t->id, std::move(t->done), std::move(r)});
        }
    }

    // Run what is due. A callback may send, cancel or cancel everything, so
    // take one completion at a time off the shared list. Requests sent from a
    // callback (ids from `limit` on) wait for the next Poll.
    const WebRequestId limit = s.nextId;
    while (!s.due.empty() && s.due.front().id < limit) {
        Completion c = std::move(s.due.front());
        s.due.erase(s.due.begin());
        if (!c.done) continue;
        try {
            c.done(c.response);
        } catch (const std::exception& ex) {
            log::Error(std::string("Web request completion failed: ") + ex.what());
        } catch (...) {
            log::Error("Web request completion failed");
        }
    }
    s.polling = false;
}

}  // namespace tb
