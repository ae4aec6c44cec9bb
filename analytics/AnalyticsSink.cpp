/*
 * Turns each record into one JSON line for the record file, keeps the record in memory and, when a
 * collector address is set, queues the line in memory and on disk. Record fills that queue and
 * Pump drains it from the front, one batch in flight at a time. The batch's callback either
 * removes what was accepted or sets the time of the next try. All of it shares one State without
 * locks, so calls and callbacks have to run on the same thread.
 */
#include "analytics/AnalyticsSink.h"

#include <cmath>
#include <deque>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "analytics/ParameterText.h"
#include "analytics/ServiceSettings.h"
#include "analytics/ServiceTasks.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/UserData.h"

namespace tb {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 4u << 20;  // then the file is rotated once

// seq rises with each queued record and lets an answer find its records even after the front of
// the queue has moved.
struct Pending {
    std::uint64_t seq;
    std::string line;
};

struct State {
    std::vector<AnalyticsRecord> records;
    std::size_t capacity = 100000;
    std::optional<std::filesystem::path> file;  // unset: default path
    std::optional<std::string> collector;       // unset: from the settings
    AnalyticsSink::Sender sender;
    std::deque<Pending> pending;
    bool queueLoaded = false;
    std::uint64_t nextSeq = 1;
    bool inFlight = false;
    WebRequestId request = 0;
    double nextAttempt = 0;
    double backoff = 0;
    bool overflowWarned = false;
};

State& S() {
    // Built on first use, so a record made during static initialization already finds it ready.
    static State s;
    return s;
}

std::string CollectorUrl() {
    if (!S().collector) S().collector = ServiceSettings::Get().analyticsCollectorUrl;
    return *S().collector;
}

std::filesystem::path QueuePath() {
    const auto file = AnalyticsSink::FilePath();
    // The queue lies beside the record file, and in the user data folder when that file is turned
    // off.
    const auto folder = file.empty() ? UserDataDir() : file.parent_path();
    return folder / "analytics-queue.jsonl";
}

// Rewrites the whole queue. This is needed whenever records leave the front; additions alone are
// appended in Record.
void WriteQueue() {
    std::string text;
    for (const auto& p : S().pending) text += p.line + "\n";
    WriteFileAtomic(QueuePath(), text);
}

void LoadQueue() {
    if (S().queueLoaded) return;
    S().queueLoaded = true;
    // A kill during a rewrite leaves its temporary behind; nothing else would remove it.
    if (int stale = RemoveStaleTemporaries(QueuePath()))
        log::Info("Analytics queue: removed " + std::to_string(stale) + " stale temporary file(s)");
    const auto text = ReadFile(QueuePath());
    if (!text) return;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        // A last line without its newline is still examined, and is kept if it is complete JSON.
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        // A torn or foreign line is dropped rather than sent.
        if (!line.empty() && nlohmann::json::accept(line)) S().pending.push_back({S().nextSeq++, std::move(line)});
        start = end + 1;
    }
    while (S().pending.size() > AnalyticsSink::kMaxPending) S().pending.pop_front();
}

void AppendToFile(const std::string& line) {
    const auto path = AnalyticsSink::FilePath();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // On an error, such as a file that does not exist yet, file_size returns the largest possible
    // value and sets ec, so the size test alone would ask for a rotation. The rename replaces an
    // earlier ".1", which leaves one old file at most.
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes && !ec) {
        auto old = path;
        old += ".1";
        std::filesystem::rename(path, old, ec);
    }
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return;  // the in-memory copy still holds it
    out << line << '\n';
}

std::string FloatText(double v) { return DoubleDefaultText(v); }

}  // namespace

std::string AnalyticsValue::ToText() const {
    switch (type) {
        case Type::Int: return std::to_string(i);
        case Type::Float: return FloatText(f);
        case Type::Text: return s;
    }
    return s;
}

const char* AnalyticsValue::TypeName() const {
    switch (type) {
        case Type::Int: return "int";
        case Type::Float: return "float";
        case Type::Text: return "text";
    }
    return "text";
}

namespace {

// Plain printable ASCII goes out as it is; anything needing an escape or a
// UTF-8 check goes through the library, so the text stays what it always was.
void AppendJsonString(std::string& out, const std::string& s) {
    for (const unsigned char c : s)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would
            // throw and lose the record.
            out += nlohmann::ordered_json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    out += '"';
    out += s;
    out += '"';
}

void AppendJsonNumber(std::string& out, double v) { out += nlohmann::ordered_json(v).dump(); }

}  // namespace

// Written by hand (a line per record, the file's hottest path); it matches the
// library's compact dump of the same object byte for byte.
std::string AnalyticsSink::ToJsonLine(const AnalyticsRecord& r) {
    std::string out;
    out.reserve(96 + 48 * r.params.size());
    out += "{\"service\":";
    AppendJsonString(out, r.service);
    out += ",\"kind\":";
    AppendJsonString(out, r.kind);
    out += ",\"name\":";
    AppendJsonString(out, r.name);
    out += ",\"time\":";
    AppendJsonNumber(out, r.time);
    out += ",\"params\":[";
    for (std::size_t k = 0; k < r.params.size(); ++k) {
        const auto& p = r.params[k];
        if (k) out += ',';
        out += "{\"key\":";
        AppendJsonString(out, p.key);
        out += ",\"type\":\"";
        out += p.value.TypeName();
        out += "\",\"value\":";
        switch (p.value.type) {
            case AnalyticsValue::Type::Int: out += std::to_string(p.value.i); break;
            case AnalyticsValue::Type::Float:
                // JSON has no NaN or infinity and the library would write null, so such a value
                // goes out as a string while its type stays "float".
                if (std::isfinite(p.value.f))
                    AppendJsonNumber(out, p.value.f);
                else
                    AppendJsonString(out, FloatText(p.value.f));
                break;
            case AnalyticsValue::Type::Text: AppendJsonString(out, p.value.s); break;
        }
        out += '}';
    }
    out += "]}";
    return out;
}

std::string AnalyticsSink::RecordsJson() {
    std::string out = "[";
    for (std::size_t i = 0; i < S().records.size(); ++i) {
        if (i) out += ",";
        out += ToJsonLine(S().records[i]);
    }
    return out + "]";
}

void AnalyticsSink::Record(AnalyticsRecord record) {
    // Zero means that the caller left the time unset.
    if (record.time == 0) record.time = Time::realtimeSinceStartup();
    // Made before the record is moved into the list below, since the file and the queue both need
    // the text.
    const std::string line = ToJsonLine(record);
    AppendToFile(line);
    auto& s = S();
    s.records.push_back(std::move(record));
    // Usually drops one record, but more after the capacity was lowered: with 15 held and a new
    // capacity of 10, the next record makes 16 and six go.
    if (s.records.size() > s.capacity) s.records.erase(s.records.begin(), s.records.begin() + (s.records.size() - s.capacity));
    if (CollectorUrl().empty()) return;
    // Must come before the push and the append below. Lines left by an earlier run then get the
    // lower numbers and go out first, and the new line is not read back from the file as a second
    // copy.
    LoadQueue();
    s.pending.push_back({s.nextSeq++, line});
    // The 1001st record pushes out the oldest, which forces a full rewrite; below the limit one
    // appended line is enough.
    if (s.pending.size() > kMaxPending) {
        s.pending.pop_front();
        if (!s.overflowWarned) log::Warning("Analytics collector queue full; dropping the oldest records");
        s.overflowWarned = true;
        WriteQueue();
    } else {
        const auto q = QueuePath();
        std::error_code ec;
        std::filesystem::create_directories(q.parent_path(), ec);
        std::ofstream out(q, std::ios::app | std::ios::binary);
        if (out) out << line << '\n';
    }
    ServiceTasks::InstallFrameHook();
}

const std::vector<AnalyticsRecord>& AnalyticsSink::Records() { return S().records; }
void AnalyticsSink::Clear() { S().records.clear(); }
// At least one record is kept. The list is not trimmed here but by the next Record.
void AnalyticsSink::SetMemoryCapacity(std::size_t records) { S().capacity = records ? records : 1; }

void AnalyticsSink::SetFilePath(std::filesystem::path path) { S().file = std::move(path); }
std::filesystem::path AnalyticsSink::FilePath() {
    // Unset and empty differ: unset gives the default path, while an empty path turns the file
    // off.
    if (!S().file) return UserDataDir() / "analytics.jsonl";
    return *S().file;
}

void AnalyticsSink::SetCollectorUrl(std::string url) { S().collector = std::move(url); }
void AnalyticsSink::SetSender(Sender sender) { S().sender = std::move(sender); }

std::size_t AnalyticsSink::PendingCount() {
    // Without a collector the disk queue is not loaded, and the count covers only what memory
    // already holds.
    if (!CollectorUrl().empty()) LoadQueue();
    return S().pending.size();
}

void AnalyticsSink::Pump() {
    auto& s = S();
    if (s.inFlight) return;
    const std::string url = CollectorUrl();
    if (url.empty()) return;
    LoadQueue();
    if (s.pending.empty()) return;
    const double now = Time::realtimeSinceStartup();
    if (now < s.nextAttempt) return;

    // With 120 records waiting, successive batches take 50, 50 and 20.
    const std::size_t n = std::min(kBatchSize, s.pending.size());
    std::string body = "[";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) body += ",";
        body += s.pending[i].line;
    }
    body += "]";
    // Remembered as a number, not a count, because Record may drop from the front while the batch
    // is out. If records 1 to 50 were sent and 1 to 5 dropped meanwhile, the callback removes 6 to
    // 50 and leaves the unsent 51 alone.
    const std::uint64_t lastSeq = s.pending[n - 1].seq;

    WebRequestOptions options;
    options.method = "POST";
    options.url = url;
    options.headers = {{"Content-Type", "application/json"}};
    options.body = std::move(body);
    options.timeoutSeconds = ServiceSettings::Get().requestTimeoutSeconds;
    // Set before sending, because a sender may answer within the call. Set afterwards, it would
    // undo the callback's false and block every later batch.
    s.inFlight = true;
    auto done = [lastSeq](const WebResponse& response) {
        auto& st = S();
        st.inFlight = false;
        const double at = Time::realtimeSinceStartup();
        if (!response.ok()) {
            // Offline or refused: keep the records, try again later.
            st.backoff = st.backoff <= 0 ? 2 : std::min(st.backoff * 2, 60.0);
            // Failures in a row wait 2, 4, 8, 16, 32 and then 60 seconds; one success clears the
            // wait.
            st.nextAttempt = at + st.backoff;
            return;
        }
        st.backoff = 0;
        st.nextAttempt = at;
        while (!st.pending.empty() && st.pending.front().seq <= lastSeq) st.pending.pop_front();
        // Brings the disk in step, or the next start would load the sent records again.
        WriteQueue();
    };
    try {
        s.request = s.sender ? s.sender(std::move(options), done) : WebRequests::Send(std::move(options), done);
    } catch (const std::exception& e) {
        s.inFlight = false;
        // The request could not be started, so the batch stays queued for a try a minute later,
        // and the backoff is left alone.
        s.nextAttempt = now + 60;
        log::Error(std::string("Analytics collector request failed: ") + e.what());
    }
}

void AnalyticsSink::Reset() {
    auto& s = S();
    // An id from a custom sender means nothing to WebRequests, so only its own requests are
    // cancelled.
    if (s.inFlight && s.request && !s.sender) WebRequests::Cancel(s.request);
    s.records.clear();
    s.capacity = 100000;
    s.file.reset();
    s.collector.reset();
    s.sender = {};
    s.pending.clear();
    // The next use reads the disk queue again. nextSeq is not reset, so an answer to an older
    // batch cannot match records queued from now on.
    s.queueLoaded = false;
    s.inFlight = false;
    s.request = 0;
    s.nextAttempt = 0;
    s.backoff = 0;
    s.overflowWarned = false;
}

}  // namespace tb
