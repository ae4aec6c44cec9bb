#pragma once
// JSON-level access to the configuration, for code that already holds a
// parsed document (remote fetch, authoring tool, tests). Includes the JSON
// library: keep it out of widely included headers.
#include <nlohmann/json.hpp>

#include "config/ConfigureIntegration.h"

namespace tb {

// Applies the keys present in a JSON object; false (and nothing changed)
// when the value is not an object.
bool ApplyConventionObject(ConfigureIntegration& config, const nlohmann::json& object);
// Sets every field from the flat object; absent keys give zero values.
void AssignConventionObject(ConfigureIntegration& config, const nlohmann::json& object);

nlohmann::ordered_json SectionObject(const ConfigureIntegration& config, std::string_view sectionName);
nlohmann::ordered_json ConventionObject(const ConfigureIntegration& config);

}  // namespace tb
