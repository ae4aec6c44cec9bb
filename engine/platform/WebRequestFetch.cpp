// Browser web requests over emscripten fetch. The browser calls back on the
// main thread between frames; completions are queued and run in Poll() so
// both backends deliver them at the same point of the frame.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/WebRequest.h"
#include "engine/platform/WebRequestCheck.h"

// emscripten_fetch_close() of this emscripten frees the fetch record but
// leaves its XMLHttpRequest running, whose late events then write into
// freed memory. Unhook and abort the request before every close.
// clang-format off
EM_JS(void, tb_fetch_detach, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    try { if (xhr.readyState !== 4) xhr.abort(); } catch (e) {}
});
// clang-format on

namespace tb {
namespace {

void Close(emscripten_fetch_t* fetch) {
    tb_fetch_detach(fetch->id);
    emscripten_fetch_close(fetch);
}

struct Transfer {
    WebRequestId id = 0;
    WebRequestOptions options;  // owns the strings the fetch points into
    std::vector<const char*> headerList;
    std::function<void(const WebResponse&)> done;
    emscripten_fetch_t* fetch = nullptr;
};

struct Completion {
    WebRequestId id;
    std::function<void(const WebResponse&)> done;
    WebResponse response;
};

struct State {
    WebRequestId nextId = 1;
    std::map<WebRequestId, std::unique_ptr<Transfer>> active;
    std::vector<Completion> due;
    bool polling = false;
};

State& state() {
    static State s;
    return s;
}

void Finish(emscripten_fetch_t* fetch, bool success) {
    State& s = state();
    const auto id = static_cast<WebRequestId>(reinterpret_cast<std::uintptr_t>(fetch->userData));
    auto it = s.active.find(id);
    // Cancelled: Cancel() closes the fetch, which reports here once more.
    if (it == s.active.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    s.active.erase(it);

    WebResponse r;
    // A non-2xx answer also ends here as an error, with its status and body.
    if (fetch->status > 0 && fetch->readyState == 4) {
        r.status = fetch->status;
        const std::size_t cap = t->options.maxResponseBytes ? t->options.maxResponseBytes
                                                            : WebRequests::DefaultMaxResponseBytes();
        if (fetch->numBytes > cap) {
            r.status = 0;
            r.error = webrequest::TooLargeError(cap);
            log::Warning("Web request " + t->options.url + " refused: " + r.error);
        } else {
            if (fetch->data && fetch->numBytes > 0)
                r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            if (!success || !r.ok()) r.error = "HTTP " + std::to_string(r.status);
        }
    } else {
        r.error = "no response (refused, unreachable, blocked or timed out)";
    }
    Close(fetch);
    s.due.push_back({t->id, std::move(t->done), std::move(r)});
}

void OnSuccess(emscripten_fetch_t* fetch) { Finish(fetch, true); }
void OnError(emscripten_fetch_t* fetch) { Finish(fetch, false); }

}  // namespace

WebRequestId WebRequests::Send(WebRequestOptions options, std::function<void(const WebResponse&)> done) {
    State& s = state();
    const WebRequestId id = s.nextId++;
    if (std::string problem = webrequest::Check(options); !problem.empty()) {
        log::Warning("Web request refused: " + problem);
        WebResponse r;
        r.error = problem;
        s.due.push_back({id, std::move(done), std::move(r)});
        return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->options = std::move(options);
    t->done = std::move(done);
    for (const auto& [name, value] : t->options.headers) {
        t->headerList.push_back(name.c_str());
        t->headerList.push_back(value.c_str());
    }
    t->headerList.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, t->options.method.c_str(), sizeof(attr.requestMethod) - 1);
    // REPLACE: straight to the network. Without it the fetch first looks in
    // an IndexedDB cache, asynchronously, and a cancel during that lookup
    // would leave it writing into a freed record.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.timeoutMSecs =
        static_cast<unsigned long>(std::ceil(webrequest::EffectiveTimeout(t->options.timeoutSeconds) * 1000.0));
    attr.requestHeaders = t->headerList.data();
    if (!t->options.body.empty()) {
        attr.requestData = t->options.body.data();
        attr.requestDataSize = t->options.body.size();
    }
    attr.userData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    Transfer* raw = t.get();
    s.active.emplace(id, std::move(t));
    // The fetch may fail at once and call back from inside this call; the
    // callback only queues, so done still runs from Poll().
    emscripten_fetch_t* f = emscripten_fetch(&attr, raw->options.url.c_str());
    if (auto it = s.active.find(id); it != s.active.end()) it->second->fetch = f;
    return id;
}

void WebRequests::Cancel(WebRequestId id) {
    State& s = state();
    if (auto it = s.active.find(id); it != s.active.end()) {
        emscripten_fetch_t* f = it->second->fetch;
        s.active.erase(it);
        if (f) Close(f);
    }
    s.due.erase(std::remove_if(s.due.begin(), s.due.end(), [id](const Completion& c) { return c.id == id; }),
                s.due.end());
}

void WebRequests::CancelAll() {
    State& s = state();
    while (!s.active.empty()) Cancel(s.active.begin()->first);
    s.due.clear();
}

bool WebRequests::Busy() {
    const State& s = state();
    return !s.active.empty() || !s.due.empty();
}

void WebRequests::Poll() {
    State& s = state();
    if (s.polling) return;
    s.polling = true;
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
