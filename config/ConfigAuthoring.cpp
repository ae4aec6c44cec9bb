/*
 * Writes configuration text to disk: saveConventionData turns the configuration into flat JSON and
 * passes it to SaveFileToDiskCombine, which builds the target path and does the write.
 */
#include "config/ConfigAuthoring.h"

#include "engine/core/Log.h"
#include "engine/platform/UserData.h"

namespace tb {

bool SaveFileToDiskCombine(std::string_view data, std::string_view path, std::string_view nameFile,
                           bool isResources, const std::filesystem::path& resourceRoot) {
    const std::filesystem::path folder =
        (isResources ? resourceRoot : UserDataDir()) / std::filesystem::path(std::string(path));
    // The error_code overload does not throw when the folder cannot be made; the returned result
    // rests on the write alone.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto target = folder / std::filesystem::path(std::string(nameFile));
    if (!WriteFileAtomic(target, data)) {
        log::Error("Could not write " + target.string());
        return false;
    }
    return true;
}

// nameFile comes without an extension: "Main" ends up in
// <resourceRoot>/ConfigureIntegrations/Main.json.
bool saveConventionData(const ConfigureIntegration& config, std::string_view nameFile,
                        const std::filesystem::path& resourceRoot) {
    return SaveFileToDiskCombine(config.conventionDataToJson(), "ConfigureIntegrations",
                                 std::string(nameFile) + std::string(kConventionFileExtension), true, resourceRoot);
}

}  // namespace tb
