#pragma once
// Runs the real game executable from a check program and reads what it wrote.
#include <filesystem>
#include <optional>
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

// A window check program's arguments: the game executable and the folder
// for what it writes (made if missing); nothing (and the usage printed) when
// they are not two.
struct CheckArgs {
    std::string exe;
    std::filesystem::path out;
};
std::optional<CheckArgs> ReadCheckArgs(int argc, char** argv, const char* program);

}  // namespace tb::test
