#pragma once
namespace tb {
// Content type "ShopController", its button operations, the home menu's way
// in ("MetaScreens" / "openShop") and the menu figures' self-dressing
// operation (once).
void RegisterShopContent();
}  // namespace tb
