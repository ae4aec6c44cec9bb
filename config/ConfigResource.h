#pragma once
// Reads packed text resources by name ("ConfigureIntegrations/..."). Until the
// content loader provides one, names resolve to files under the content
// folder; the loader can be replaced (content loader, tests).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

using ResourceTextLoader = std::function<std::optional<std::string>(std::string_view name)>;

// The text of the resource, or nullopt when there is none.
std::optional<std::string> LoadResourceText(std::string_view name);
// Replaces the loader; an empty function restores the file loader.
void SetResourceTextLoader(ResourceTextLoader loader);

// File loader: <root>/<name>.json, then <root>/<name>. The root defaults to
// "content" under the working folder.
void SetResourceRoot(std::filesystem::path root);
std::filesystem::path ResourceRoot();

}  // namespace tb
