#pragma once
// The tally of a check program: each check printed as ok or FAIL, the
// failures counted, and the exit code at the end.
#include <cstdio>
#include <string>

namespace tb::test {

inline int& CheckFailures() {
    static int failures = 0;
    return failures;
}

inline void Check(const std::string& what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++CheckFailures();
}

// Prints the sum; the program's exit code.
inline int FinishChecks() {
    std::printf("%s: %d failure(s)\n", CheckFailures() ? "FAILED" : "passed", CheckFailures());
    return CheckFailures() ? 1 : 0;
}

}  // namespace tb::test
