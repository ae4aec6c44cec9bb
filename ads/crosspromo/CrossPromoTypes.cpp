/*
 * Turns server answers and the stored save text into records, and records back into JSON. Each
 * parser goes through Parse, which hands on only a JSON object, and then reads fields with helpers
 * that give an empty or zero value for a missing or mistyped one. One odd field therefore does not
 * cost the whole document. UniqueHash gives the name under which an app is both recorded and
 * cached.
 */
#include "ads/crosspromo/CrossPromoTypes.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonLimits.h"
#include "engine/platform/Md5.h"

namespace tb::crosspromo {
namespace {

using Json = nlohmann::json;

std::optional<Json> Parse(std::string_view text, std::string* error) {
    // Callers may pass no error pointer, so the reason is written only when there is somewhere to
    // put it.
    auto fail = [&](const char* why) -> std::optional<Json> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Server and stored texts are outside input: bounded before parsing.
    if (const std::string limit = json_limits::Check(text); !limit.empty()) {
        if (error) *error = limit;
        return std::nullopt;
    }
    // The false turns exceptions off: a syntax error comes back as a discarded value, tested next.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    return doc;
}

std::string Text(const Json& o, const char* key) {
    auto it = o.find(key);
    // The type is tested first because get throws when the value is not a string.
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}
int Int(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return 0;
    const double d = it->get<double>();
    // Written as a negated range so that NaN fails it too. Converting a double outside int's range
    // is undefined, so 3000000000 gives 0, while 3.9 is cut to 3.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
    return int(d);
}
bool Bool(const Json& o, const char* key) {
    auto it = o.find(key);
    // Only a JSON true counts; the number 1 or the text "true" gives false.
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

CrossPromoData App(const Json& o) {
    CrossPromoData d;
    d.url_asset = Text(o, "url_asset");
    d.package_name = Text(o, "package_name");
    d.type = Int(o, "type");
    d.v = Int(o, "v");
    d.unique_hash = Text(o, "unique_hash");
    d.download_success = Bool(o, "download_success");
    d.placement_id = Text(o, "placement_id");
    return d;
}

Json ToObject(const CrossPromoData& d) {
    return Json{{"url_asset", d.url_asset},       {"package_name", d.package_name},
                {"type", d.type},                 {"v", d.v},
                {"unique_hash", d.unique_hash},   {"download_success", d.download_success},
                {"placement_id", d.placement_id}};
}

}  // namespace

std::optional<CrossPromoServerResponse> ParseServerResponse(std::string_view json, std::string* error) {
    auto doc = Parse(json, error);
    if (!doc) return std::nullopt;
    CrossPromoServerResponse r;
    r.success = Bool(*doc, "success");
    // A missing list leaves data empty, and entries that are not objects are skipped: an object, a
    // 5 and another object give two apps. The success field is passed on unjudged, so the caller
    // has to look at it.
    if (auto it = doc->find("data"); it != doc->end() && it->is_array())
        for (const Json& app : *it)
            if (app.is_object()) r.data.push_back(App(app));
    return r;
}

std::optional<CrossPromoVersionData> ParseVersion(std::string_view json, std::string* error) {
    auto doc = Parse(json, error);
    if (!doc) return std::nullopt;
    // A missing version reads as 0, the same as a 0 that was sent.
    return CrossPromoVersionData{Int(*doc, "version")};
}

std::optional<CrossPromoSaveData> ParseSaveData(std::string_view json, std::string* error) {
    auto doc = Parse(json, error);
    if (!doc) return std::nullopt;
    CrossPromoSaveData s;
    auto all = doc->find("DictionaryAllCrossPromo");
    // An object without the dictionary is a valid empty save, not an error.
    if (all == doc->end() || !all->is_object()) return s;
    for (const auto& [placement, apps] : all->items()) {
        // The placement is entered before its value is checked, so it is kept with no apps when
        // that value is not an object.
        auto& map = s.DictionaryAllCrossPromo[placement];
        if (!apps.is_object()) continue;
        for (const auto& [hash, app] : apps.items())
            if (app.is_object()) map[hash] = App(app);
    }
    return s;
}

std::string ToJson(const CrossPromoSaveData& data) {
    // Starts as an object because a default Json is null; with no placements the dictionary is
    // written as {}.
    Json all = Json::object();
    for (const auto& [placement, apps] : data.DictionaryAllCrossPromo) {
        Json map = Json::object();
        for (const auto& [hash, app] : apps) map[hash] = ToObject(app);
        all[placement] = std::move(map);
    }
    return Json{{"DictionaryAllCrossPromo", std::move(all)}}.dump();
}

std::string ToJson(const CrossPostData& data) {
    return Json{{"package_name", data.package_name}, {"operation", data.operation}}.dump();
}

// A video under "default_list" is named default_list_, the digest, then .mp4. A changed asset
// address gives a new name and so a new download, and one address under two placements is cached
// twice.
std::string UniqueHash(std::string_view placementId, const CrossPromoData& app) {
    std::string name(placementId);
    name += "_";
    name += Md5HexUpper(app.url_asset);
    if (app.isVideo()) name += ".mp4";
    return name;
}

}  // namespace tb::crosspromo
