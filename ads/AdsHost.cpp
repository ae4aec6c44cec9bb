#include "ads/AdsHost.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

#ifndef TB_ADS_IOS
#define TB_ADS_IOS 0
#endif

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
    h.iosBuild = TB_ADS_IOS != 0;
    h.configuredKeys = [](SupportedAdvertisers) { return NetworkKeyOverrides{}; };
    h.loadResource = [](std::string_view name) -> std::optional<std::string> {
        std::string base = "content/" + std::string(name);
        if (auto text = ReadFile(base + ".json")) return text;
        return ReadFile(base);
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
