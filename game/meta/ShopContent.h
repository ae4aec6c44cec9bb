#pragma once
namespace tb {
// Content types "ShopController" and "ShopPager", the shop's button
// operations and the home menu's way in ("MetaScreens" / "openShop") (once).
void RegisterShopContent();
}  // namespace tb
