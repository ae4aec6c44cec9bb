#pragma once
// Stand-in of the remote configuration service: registered defaults, fetched
// values and activated values kept apart, the last fetch status, and
// completions delivered on the main thread. The values come from a
// transport: by default an HTTP GET of the configured address.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb {

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };

// What a fetch completion reports.
struct FetchTask {
    bool IsCompleted = false;
    bool IsFaulted = false;
    bool IsCanceled = false;
    std::string error;
};

struct RemoteFetchResult {
    bool ok = false;
    std::map<std::string, std::string> values;
    std::string error;
};

class RemoteConfigTransport {
public:
    virtual ~RemoteConfigTransport() = default;
    // Starts a fetch; done runs later on the main thread, exactly once.
    virtual void Fetch(std::function<void(RemoteFetchResult)> done) = 0;
};

// GET <url> with no caching; the answer is a JSON object whose members are
// the parameters (a string member is taken as is, any other JSON value as
// its text). An empty url fails every fetch at once, as offline.
std::unique_ptr<RemoteConfigTransport> MakeHttpRemoteConfigTransport(std::string url, double timeoutSeconds);
// Parses a server answer into parameters; false for anything but an object.
bool ParseRemoteConfigBody(std::string_view body, std::map<std::string, std::string>& values, std::string& error);

class RemoteConfigService {
public:
    // The process-wide handle; its transport comes from the service settings.
    static RemoteConfigService& DefaultInstance();

    void SetTransport(std::unique_ptr<RemoteConfigTransport> transport);
    void SetDefaultsAsync(std::vector<std::pair<std::string, std::string>> defaults, std::function<void()> done);
    // cacheExpirationSeconds 0: always ask the server.
    void FetchAsync(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done);
    void ActivateAsync(std::function<void(bool changed)> done = {});

    // The activated value, else the registered default; nullopt when neither.
    std::optional<std::string> GetValue(std::string_view name) const;
    LastFetchStatus lastFetchStatus() const { return lastFetchStatus_; }
    const std::string& lastFetchFailureReason() const { return failureReason_; }
    int fetchRequests() const { return fetchRequests_; }

    void Reset();

private:
    RemoteConfigTransport& transport();

    std::unique_ptr<RemoteConfigTransport> transport_;
    std::map<std::string, std::string, std::less<>> defaults_;
    std::map<std::string, std::string, std::less<>> fetched_;
    std::map<std::string, std::string, std::less<>> active_;
    bool hasFetched_ = false;
    // Status of the last fetch that completed; Pending until one has.
    LastFetchStatus lastFetchStatus_ = LastFetchStatus::Pending;
    std::string failureReason_;
    int fetchRequests_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tb
