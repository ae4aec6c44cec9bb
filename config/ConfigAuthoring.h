#pragma once
// Authoring output of the configuration: the flat resource text written back
// into the content folder, or a file in the user data folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "config/ConfigureIntegration.h"

namespace tb {

// Extension of the configuration resource file.
inline constexpr std::string_view kConventionFileExtension = ".json";

// Writes data to <folder>/<nameFile>, replacing any earlier file. The folder
// is <resourceRoot>/<path> when isResources is true (authoring time), else
// <user data folder>/<path>, created when missing. False when the write
// failed (logged).
bool SaveFileToDiskCombine(std::string_view data, std::string_view path, std::string_view nameFile,
                           bool isResources, const std::filesystem::path& resourceRoot = "content");

// Builds the flat object from the configuration and writes it as the
// resource "ConfigureIntegrations/<nameFile>".
bool saveConventionData(const ConfigureIntegration& config, std::string_view nameFile,
                        const std::filesystem::path& resourceRoot = "content");

}  // namespace tb
