#pragma once
// Reads packed text resources by name ("ConfigureIntegrations/..."): through
// the content loader by default; tests install their own loader.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

using ResourceTextLoader = std::function<std::optional<std::string>(std::string_view name)>;

// The text of the resource, or nullopt when there is none.
std::optional<std::string> LoadResourceText(std::string_view name);
// Replaces the loader; an empty function restores the content loader.
void SetResourceTextLoader(ResourceTextLoader loader);

}  // namespace tb
