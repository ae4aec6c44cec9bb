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

}  // namespace tb::test
