/*
 * Downloads addresses into files, a limited number at a time, the rest waiting in order. Queue
 * appends a job and Pump starts jobs while there is room; when an answer arrives, its callback
 * takes the job out of running, stores the body, reports the result and pumps again. One State is
 * shared by all of this.
 */
#include "engine/platform/FileDownloads.h"

#include <deque>
#include <system_error>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/platform/UserData.h"
#include "engine/platform/WebRequest.h"

namespace tb {
namespace {

struct Job {
    std::string url;
    std::filesystem::path target;
    std::size_t maxBytes = 0;
    std::function<void(const FileDownloadResult&)> done;
};

struct State {
    std::deque<Job> waiting;
    std::unordered_map<WebRequestId, Job> running;
    int maxConcurrent = 2;
    unsigned generation = 0;  // bumps on CancelAll so late answers are dropped
};

State& S() {
    static State s;
    return s;
}

void Pump();

void Finish(Job& job, FileDownloadResult result) {
    if (!result.ok) log::Warning("Download of " + job.url + " failed: " + result.error);
    if (job.done) job.done(result);
}

FileDownloadResult Store(const Job& job, const WebResponse& r) {
    // A transport error text wins; without one the status is reported, as in "HTTP 404".
    if (!r.ok()) return {false, r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error};
    if (r.body.size() > job.maxBytes)
        return {false, "answer of " + std::to_string(r.body.size()) + " bytes is over the limit of " +
                           std::to_string(job.maxBytes)};
    std::error_code ec;
    // The error code is not examined, since a folder that could not be made shows up as a failed
    // write just below.
    std::filesystem::create_directories(job.target.parent_path(), ec);
    // Written under a temporary name and renamed over the target.
    if (!WriteFileAtomic(job.target, r.body)) return {false, "cannot write " + job.target.filename().string()};
    FlushUserData();
    return {true, {}};
}

void Start(Job job) {
    State& s = S();
    WebRequestOptions options;
    options.url = job.url;
    const unsigned generation = s.generation;
    // The id is only known after Send returns; completions never run inside Send.
    auto id = std::make_shared<WebRequestId>(0);
    *id = WebRequests::Send(options, [id, generation](const WebResponse& r) {
        State& st = S();
        // A request sent under generation 0 finds 1 after CancelAll and stops here, before its id
        // is looked up among newer jobs.
        if (generation != st.generation) return;
        auto it = st.running.find(*id);
        if (it == st.running.end()) return;
        // The job leaves the map before Finish runs, so its slot is already free if done queues
        // another download.
        Job finished = std::move(it->second);
        st.running.erase(it);
        Finish(finished, Store(finished, r));
        Pump();
    });
    s.running.emplace(*id, std::move(job));
}

void Pump() {
    State& s = S();
    while (!s.waiting.empty() && int(s.running.size()) < s.maxConcurrent) {
        Job job = std::move(s.waiting.front());
        s.waiting.pop_front();
        Start(std::move(job));
    }
}

}  // namespace

void FileDownloads::Queue(std::string url, std::filesystem::path target, std::size_t maxBytes,
                          std::function<void(const FileDownloadResult&)> done) {
    S().waiting.push_back({std::move(url), std::move(target), maxBytes, std::move(done)});
    Pump();
}

void FileDownloads::SetMaxConcurrent(int n) {
    // A limit below 1 would leave Pump unable to start anything. Lowering the limit lets running
    // jobs go on; raising it starts waiting ones at once.
    S().maxConcurrent = n < 1 ? 1 : n;
    Pump();
}

int FileDownloads::maxConcurrent() { return S().maxConcurrent; }
int FileDownloads::active() { return int(S().running.size()); }
int FileDownloads::queued() { return int(S().waiting.size()); }

void FileDownloads::CancelAll() {
    State& s = S();
    for (auto& [id, job] : s.running) WebRequests::Cancel(id);
    s.running.clear();
    s.waiting.clear();
    ++s.generation;
}

// Looks at the folder's own entries only, not at subfolders. A temporary file still being written
// matches too, so call this while no write is under way there.
void FileDownloads::RemoveStalePartials(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The temporary names of WriteFileAtomic: ".<name>.tmp<n>".
        if (name.size() > 1 && name[0] == '.' && name.find(".tmp") != std::string::npos) {
            // A separate error code keeps one failed removal from ending the loop, which stops
            // when ec is set.
            std::error_code rm;
            std::filesystem::remove(it->path(), rm);
        }
    }
}

}  // namespace tb
