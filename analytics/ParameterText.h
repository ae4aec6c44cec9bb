#pragma once
// How a Parameter travels to each service: typed for the analytics service,
// as text for the attribution service.
#include <optional>
#include <string>

#include "analytics/AnalyticsSink.h"
#include "analytics/Parameter.h"

namespace tb {

// The float's shortest text that reads back as the same float ("0.0025").
std::string FloatDefaultText(float value);
std::string DoubleDefaultText(double value);
// Typed by the first set flag (int, float, text); nullopt when none is set.
std::optional<AnalyticsValue> TypedValue(const Parameter& p);
// The same value as text; nullopt when no flag is set.
std::optional<std::string> TextValue(const Parameter& p);

}  // namespace tb
