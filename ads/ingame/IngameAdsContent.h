#pragma once
namespace tb {
// Content types of the in-game ad placements and their operations.
void RegisterIngameAdsContent();
}
