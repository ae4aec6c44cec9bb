/*
 * Makes a uniquely named folder under the system's temp path; path() and operator/ name places in
 * it, and copying is off so that one object owns the removal.
 */
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tb::test {

// A fresh folder removed with everything in it at scope end.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "tb-test-XXXXXX").string();
        if (::mkdtemp(templ.data())) path_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        // The path is empty when mkdtemp failed, so nothing is removed then. The error code keeps
        // the destructor from throwing.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tb::test
