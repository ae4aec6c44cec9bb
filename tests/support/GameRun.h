#pragma once
// Runs the real game executable from a check program and reads what it wrote.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb::test {

// Runs exe with args, its output going to log; the exit code, or -1 when it
// could not be started or did not exit normally.
int RunGame(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& log);
std::string ReadFile(const std::filesystem::path& p);
// The report a run wrote (a discarded value when missing or broken); the
// fresh data folder the run made is removed.
nlohmann::json ReadReport(const std::filesystem::path& p);

// A check program's list of checks: each prints "ok" or "FAIL" and its
// description; the failures are counted.
class Checks {
public:
    void operator()(const std::string& what, bool ok);
    int failures() const { return failures_; }
    // Prints the summary line; the program's exit code.
    int Finish() const;

private:
    int failures_ = 0;
};

}  // namespace tb::test
