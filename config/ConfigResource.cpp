#include "config/ConfigResource.h"

#include <fstream>
#include <sstream>

namespace tb {
namespace {

std::filesystem::path& RootSlot() {
    static std::filesystem::path root = "content";
    return root;
}

ResourceTextLoader& LoaderSlot() {
    static ResourceTextLoader loader;
    return loader;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::optional<std::string> LoadFromFiles(std::string_view name) {
    // Resource names are fixed by the game; still refuse anything that could
    // leave the content folder.
    std::filesystem::path rel{std::string(name)};
    if (name.empty() || rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    const std::filesystem::path base = RootSlot() / rel;
    if (auto text = ReadWhole(base.string() + ".json")) return text;
    return ReadWhole(base);
}

}  // namespace

std::optional<std::string> LoadResourceText(std::string_view name) {
    if (LoaderSlot()) return LoaderSlot()(name);
    return LoadFromFiles(name);
}

void SetResourceTextLoader(ResourceTextLoader loader) { LoaderSlot() = std::move(loader); }

void SetResourceRoot(std::filesystem::path root) { RootSlot() = std::move(root); }
std::filesystem::path ResourceRoot() { return RootSlot(); }

}  // namespace tb
