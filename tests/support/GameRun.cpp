/*
 * Starts the game as a child process with its output in one log file, waits for it to end, and
 * reads its report back as JSON. ReadReport also deletes the data folder named in the report's
 * log, so whatever is needed from that folder must be read before.
 */
#include "tests/support/GameRun.h"

#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace tb::test {

int RunGame(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& log) {
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so stderr joins the log that descriptor 1 already
    // points to.
    posix_spawn_file_actions_adddup2(&io, 1, 2);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, exe.c_str(), &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (err != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A child killed by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

nlohmann::json ReadReport(const std::filesystem::path& p) {
    nlohmann::json r = nlohmann::json::parse(ReadFile(p), nullptr, false);
    // A report without "log" gains a null one here, which is not an array and skips the loop.
    if (r.is_object() && r["log"].is_array())
        for (const auto& l : r["log"]) {
            const std::string t = l.value("text", ""), prefix = "fresh user data folder ";
            if (t.rfind(prefix, 0) == 0) std::filesystem::remove_all(t.substr(prefix.size()));
        }
    return r;
}

std::optional<CheckArgs> ReadCheckArgs(int argc, char** argv, const char* program) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TOWERBRAWL OUT_DIR\n", program);
        return std::nullopt;
    }
    CheckArgs given{argv[1], argv[2]};
    std::filesystem::create_directories(given.out);
    return given;
}

}  // namespace tb::test
