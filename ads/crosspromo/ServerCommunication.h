#pragma once
// Requests to the cross-promotion server: the app list of a placement, the
// data version, and the post variant of the app list.
#include <functional>
#include <string>
#include <string_view>

#include "ads/crosspromo/CrossPromoTypes.h"

namespace tb::crosspromo {

class ServerCommunication {
public:
    using OnFail = std::function<void(const std::string& error)>;

    // SERVER_DOMAIN + "/v2/{api}".
    static std::string ApiUrl(std::string_view api);
    // The app-list address of a placement (package name, operation 0).
    static std::string CrossAppsUrl(std::string_view placement);

    static void GetAPICrossData(const std::string& placement, std::function<void(const CrossPromoServerResponse&)> onSuccess,
                                OnFail onFail);
    static void GetCrossAdVersion(std::function<void(const CrossPromoVersionData&)> onSuccess, OnFail onFail);
    // The app list from a ready-made address (used by GetAPICrossData).
    static void GetCrossAdData(const std::string& url, std::function<void(const CrossPromoServerResponse&)> onSuccess,
                               OnFail onFail);
    static void PostAPICrossData(const CrossPostData& data,
                                 std::function<void(const CrossPromoServerResponse&)> onSuccess, OnFail onFail);
};

}  // namespace tb::crosspromo
