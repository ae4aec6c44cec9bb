/*
 * Fetches resource text through a replaceable loader kept in a function-local static, which stays
 * empty, meaning the content loader is used, until one is installed.
 */
#include "config/ConfigResource.h"

#include "engine/content/Content.h"

namespace tb {
namespace {

ResourceTextLoader& LoaderSlot() {
    static ResourceTextLoader loader;
    return loader;
}

}  // namespace

std::optional<std::string> LoadResourceText(std::string_view name) {
    if (LoaderSlot()) return LoaderSlot()(name);
    return LoadText(name);
}

void SetResourceTextLoader(ResourceTextLoader loader) { LoaderSlot() = std::move(loader); }

}  // namespace tb
