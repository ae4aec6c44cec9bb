#include "ads/AdsHost.h"

#include <fstream>
#include <sstream>

#include "app/StaticVar.h"
#include "engine/core/Log.h"

namespace tb {

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

AdsHost MakeDefault() {
    AdsHost h;
    h.iosBuild = StaticVar::GetPlatform() == PlatformType::IOS;
    h.configuredKeys = [](SupportedAdvertisers) { return NetworkKeyOverrides{}; };
    h.loadResource = [](std::string_view name) -> std::optional<std::string> {
        std::string text = StaticVar::loadText(name);
        if (text.empty()) return std::nullopt;
        return text;
    };
    h.fetchText = [](const std::string& url, std::function<void(std::optional<std::string>)> done) {
        constexpr std::string_view kFile = "file://";
        if (url.rfind(kFile, 0) == 0) {
            done(ReadFile(url.substr(kFile.size())));
            return;
        }
        log::Warning("==> No web client for " + url);
        done(std::nullopt);
    };
    return h;
}

}  // namespace

AdsHost& AdsHost::Get() {
    static AdsHost host = MakeDefault();
    return host;
}

void AdsHost::Reset() { Get() = MakeDefault(); }

}  // namespace tb
