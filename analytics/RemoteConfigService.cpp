/*
 * Keeps remote parameters in three layers: registered defaults, the last fetched set and the
 * activated set. A fetch goes through the transport, its answer is parsed into text values and set
 * aside, and ActivateAsync then switches readers over to it. GetValue looks in the activated set
 * first, then in the defaults. The service's delayed callbacks hold a weak reference to life_, so
 * Reset silences those still under way.
 */
#include "analytics/RemoteConfigService.h"

#include <nlohmann/json.hpp>

#include "analytics/ServiceSettings.h"
#include "analytics/ServiceTasks.h"
#include "engine/core/JsonLimits.h"
#include "engine/platform/WebRequest.h"

namespace tb {
namespace {

class HttpTransport final : public RemoteConfigTransport {
public:
    HttpTransport(std::string url, double timeout) : url_(std::move(url)), timeout_(timeout) {}

    void Fetch(std::function<void(RemoteFetchResult)> done) override {
        // The transport contract wants done to run after Fetch has returned, so even this
        // immediate failure goes through the task queue.
        if (url_.empty()) {
            ServiceTasks::After(0, [done = std::move(done)] {
                done({false, {}, "no remote configuration address is set"});
            });
            return;
        }
        WebRequestOptions options;
        options.url = url_;
        options.timeoutSeconds = timeout_;
        options.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
        // The size limit is read on every fetch, while the address and timeout were copied when
        // the transport was built.
        options.maxResponseBytes = static_cast<std::size_t>(ServiceSettings::Get().maxDownloadBytes);
        WebRequests::Send(std::move(options), [done = std::move(done)](const WebResponse& response) {
            RemoteFetchResult result;
            if (!response.ok()) {
                result.error = response.status ? "HTTP status " + std::to_string(response.status)
                                               : (response.error.empty() ? "no response" : response.error);
            } else {
                result.ok = ParseRemoteConfigBody(response.body, result.values, result.error);
            }
            done(std::move(result));
        });
    }

private:
    std::string url_;
    double timeout_;
};

}  // namespace

bool ParseRemoteConfigBody(std::string_view body, std::map<std::string, std::string>& values, std::string& error) {
    if (std::string limit = json_limits::Check(body); !limit.empty()) {
        error = "the answer is refused: " + limit;
        return false;
    }
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and fails below just as an array does.
    const auto doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object()) {
        error = "the answer is not a JSON object";
        return false;
    }
    // Cleared only once the answer is accepted, so a refused one leaves the caller's map as it
    // was.
    values.clear();
    // The string "a" is stored without its quotes, null becomes empty text, 5 becomes "5" and
    // {"x":1} stays JSON text.
    for (const auto& [key, value] : doc.items())
        values[key] = value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump();
    return true;
}

std::unique_ptr<RemoteConfigTransport> MakeHttpRemoteConfigTransport(std::string url, double timeoutSeconds) {
    return std::make_unique<HttpTransport>(std::move(url), timeoutSeconds);
}

RemoteConfigService& RemoteConfigService::DefaultInstance() {
    static RemoteConfigService service;
    return service;
}

RemoteConfigTransport& RemoteConfigService::transport() {
    // Built on first use and then kept: a later change of the address in the settings has no
    // effect until the transport is dropped.
    if (!transport_) {
        const auto& s = ServiceSettings::Get();
        transport_ = MakeHttpRemoteConfigTransport(s.remoteConfigUrl, s.requestTimeoutSeconds);
    }
    return *transport_;
}

void RemoteConfigService::SetTransport(std::unique_ptr<RemoteConfigTransport> transport) {
    transport_ = std::move(transport);
}

void RemoteConfigService::SetDefaultsAsync(std::vector<std::pair<std::string, std::string>> defaults,
                                           std::function<void()> done) {
    // The callback uses a plain this pointer, so it must check life first; once that has expired,
    // neither the defaults nor done are touched.
    std::weak_ptr<int> life = life_;
    ServiceTasks::After(0, [this, life, defaults = std::move(defaults), done = std::move(done)] {
        if (life.expired()) return;
        // Merges into the earlier defaults; for a repeated name the last pair wins.
        for (const auto& [k, v] : defaults) defaults_[k] = v;
        if (done) done();
    });
}

void RemoteConfigService::FetchAsync(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done) {
    (void)cacheExpirationSeconds;  // nothing is cached: every fetch asks the server
    ++fetchRequests_;
    std::weak_ptr<int> life = life_;
    transport().Fetch([this, life, done = std::move(done)](RemoteFetchResult result) {
        if (life.expired()) return;
        FetchTask task;
        if (result.ok) {
            // Each good answer replaces the whole fetched set, so a parameter the server no longer
            // sends disappears at the next activation.
            fetched_.clear();
            for (auto& [k, v] : result.values) fetched_[k] = std::move(v);
            hasFetched_ = true;
            lastFetchStatus_ = LastFetchStatus::Success;
            failureReason_.clear();
            task.IsCompleted = true;
        } else {
            // A failure leaves fetched_ and hasFetched_ alone, so an earlier answer not yet
            // activated can still be activated.
            lastFetchStatus_ = LastFetchStatus::Failure;
            failureReason_ = result.error;
            task.IsCompleted = true;
            task.IsFaulted = true;
            task.error = result.error;
        }
        if (done) done(task);
    });
}

void RemoteConfigService::ActivateAsync(std::function<void(bool changed)> done) {
    // The values switch now; only the completion is delivered later, so a
    // fetch answered in the same frame never reads the older values.
    bool changed = false;
    // Without a new answer since the last activation, changed stays false; it is also false when
    // the new answer equals the active values.
    if (hasFetched_) {
        changed = active_ != fetched_;
        active_ = fetched_;
        hasFetched_ = false;
    }
    std::weak_ptr<int> life = life_;
    ServiceTasks::After(0, [life, changed, done = std::move(done)] {
        if (!life.expired() && done) done(changed);
    });
}

std::optional<std::string> RemoteConfigService::GetValue(std::string_view name) const {
    // An activated empty text still wins over the default, so a null in the server's answer hides
    // the default.
    if (auto it = active_.find(name); it != active_.end()) return it->second;
    if (auto it = defaults_.find(name); it != defaults_.end()) return it->second;
    return std::nullopt;
}

void RemoteConfigService::Reset() {
    life_ = std::make_shared<int>(0);  // pending completions of the old state are dropped
    transport_.reset();
    defaults_.clear();
    fetched_.clear();
    active_.clear();
    hasFetched_ = false;
    lastFetchStatus_ = LastFetchStatus::Pending;
    failureReason_.clear();
    fetchRequests_ = 0;
}

}  // namespace tb
