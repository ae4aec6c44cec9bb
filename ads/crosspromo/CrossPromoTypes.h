#pragma once
// Constants and records of cross promotion (the JSON field names are the
// server's and the stored data's).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb::crosspromo {

struct CrossPromoConst {
    struct Common {
        static constexpr std::string_view FolderSavePath = "TarnCrossPromo";
        static constexpr int MaxConcurrentDownloads = 2;
    };
    struct ServerConfig {
        // The base address: the deployment setting, replaced by the stored
        // domain at start-up when one is stored.
        static inline std::string SERVER_DOMAIN;
        static constexpr std::string_view SERVER_API_URL_FORMAT = "/v2/{0}";
        static constexpr std::string_view API_GET_CROSS_VERSION = "version";
        static constexpr std::string_view API_GET_CROSS_INFO = "crossApps";
    };
    struct PlacementDefault {
        static constexpr std::string_view DefaultList = "default_list";
        static constexpr std::string_view DefaultFrame = "default_frame";
    };
};

struct CrossPromoData {
    std::string url_asset;
    std::string package_name;
    int type = 0;  // > 0: a video
    int v = 0;
    std::string unique_hash;
    bool download_success = false;
    std::string placement_id;

    bool isVideo() const { return type > 0; }
};

struct CrossPromoServerResponse {
    bool success = false;
    std::vector<CrossPromoData> data;
};

struct CrossPromoVersionData {
    int version = 0;
};

struct CrossPostData {
    std::string package_name;
    int operation = 0;
};

struct AdInfo {
    std::string package_name;
    std::string placement_id;
    int type = 0;
};

// Placement id → (unique hash → app).
struct CrossPromoSaveData {
    std::map<std::string, std::map<std::string, CrossPromoData>> DictionaryAllCrossPromo;
};

// Parsing never throws: a malformed text gives nothing (and says why).
std::optional<CrossPromoServerResponse> ParseServerResponse(std::string_view json, std::string* error = nullptr);
std::optional<CrossPromoVersionData> ParseVersion(std::string_view json, std::string* error = nullptr);
std::optional<CrossPromoSaveData> ParseSaveData(std::string_view json, std::string* error = nullptr);
std::string ToJson(const CrossPromoSaveData& data);
std::string ToJson(const CrossPostData& data);

// The cache file name of an app under a placement: placement, "_", the
// uppercase MD5 of the asset address, and ".mp4" for a video. Never server
// text, so it always stays inside the cache folder.
std::string UniqueHash(std::string_view placementId, const CrossPromoData& app);

}  // namespace tb::crosspromo
