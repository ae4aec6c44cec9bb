/*
 * Builds the addresses of the cross-promotion server and sends its requests, handing back parsed
 * records or an error text. The public calls differ in address, method and body, and all end in
 * Request, which applies the timeout, checks the status and runs the parser. The base address is
 * read from SERVER_DOMAIN at each call, so it must be set before the first one.
 */
#include "ads/crosspromo/ServerCommunication.h"

#include <cctype>

#include "analytics/ServiceSettings.h"
#include "engine/platform/WebRequest.h"

namespace tb::crosspromo {
namespace {

// Query values are ours, but escape them anyway so no value can add a parameter.
std::string Escape(std::string_view v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : v) {
        // These characters may stand unescaped in a URL; other bytes become % and two hex digits.
        // A space is 0x20, so its halves 2 and 0 give %20. The unsigned char keeps bytes above 127
        // from giving a negative index into kHex.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

template <class T, class Parse>
void Request(WebRequestOptions options, Parse parse, std::function<void(const T&)> onSuccess,
             ServerCommunication::OnFail onFail) {
    // This failure is reported before Request returns, so onFail has to be ready to run inside the
    // caller's own call.
    if (CrossPromoConst::ServerConfig::SERVER_DOMAIN.empty()) {
        if (onFail) onFail("no cross-promotion server is set");
        return;
    }
    options.timeoutSeconds = ServiceSettings::Get().requestTimeoutSeconds;
    WebRequests::Send(std::move(options), [parse, onSuccess, onFail](const WebResponse& r) {
        if (!r.ok()) {
            // The request's own error text comes first; without one the status is reported, such
            // as "HTTP 404".
            if (onFail) onFail(r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error);
            return;
        }
        std::string error;
        auto parsed = parse(r.body, &error);
        if (!parsed) {
            if (onFail) onFail("unreadable answer: " + error);
            return;
        }
        // Reached for any answer that parses, even one whose success field is false, so onSuccess
        // still has to check that field.
        if (onSuccess) onSuccess(*parsed);
    });
}

}  // namespace

std::string ServerCommunication::ApiUrl(std::string_view api) {
    std::string path(CrossPromoConst::ServerConfig::SERVER_API_URL_FORMAT);
    // The three characters of {0} give way to the name, so "crossApps" makes /v2/crossApps. That
    // path starts with a slash, which is why slashes at the end of the domain are dropped below.
    path.replace(path.find("{0}"), 3, api);
    std::string domain = CrossPromoConst::ServerConfig::SERVER_DOMAIN;
    while (!domain.empty() && domain.back() == '/') domain.pop_back();
    return domain + path;
}

std::string ServerCommunication::CrossAppsUrl(std::string_view placement) {
    // Only the two values are escaped; the separators around them have to stay as they are.
    return ApiUrl(CrossPromoConst::ServerConfig::API_GET_CROSS_INFO) +
           "?package_name=" + Escape(ServiceSettings::Get().crossPromoPackageName) + "&operation=0&placement=" +
           Escape(placement);
}

void ServerCommunication::GetAPICrossData(const std::string& placement,
                                          std::function<void(const CrossPromoServerResponse&)> onSuccess,
                                          OnFail onFail) {
    GetCrossAdData(CrossAppsUrl(placement), std::move(onSuccess), std::move(onFail));
}

void ServerCommunication::GetCrossAdData(const std::string& url,
                                         std::function<void(const CrossPromoServerResponse&)> onSuccess,
                                         OnFail onFail) {
    WebRequestOptions o;
    o.url = url;
    // The type is named so that Request knows which record onSuccess takes; ParseServerResponse
    // has to return an optional of the same one.
    Request<CrossPromoServerResponse>(std::move(o), ParseServerResponse, std::move(onSuccess), std::move(onFail));
}

void ServerCommunication::GetCrossAdVersion(std::function<void(const CrossPromoVersionData&)> onSuccess,
                                            OnFail onFail) {
    WebRequestOptions o;
    o.url = ApiUrl(CrossPromoConst::ServerConfig::API_GET_CROSS_VERSION);
    Request<CrossPromoVersionData>(std::move(o), ParseVersion, std::move(onSuccess), std::move(onFail));
}

// Uses the same endpoint as the GET, but the package name and operation travel in a JSON body, and
// no placement is sent. The answer is read in the same way.
void ServerCommunication::PostAPICrossData(const CrossPostData& data,
                                           std::function<void(const CrossPromoServerResponse&)> onSuccess,
                                           OnFail onFail) {
    WebRequestOptions o;
    o.method = "POST";
    o.url = ApiUrl(CrossPromoConst::ServerConfig::API_GET_CROSS_INFO);
    o.headers.emplace_back("Content-Type", "application/json");
    o.body = ToJson(data);
    Request<CrossPromoServerResponse>(std::move(o), ParseServerResponse, std::move(onSuccess), std::move(onFail));
}

}  // namespace tb::crosspromo
