#pragma once
// The UI toolkit's component types for scene and prefab content:
//
//   {"name": "Play", "rect": {...}, "components": [
//       {"type": "Image", "sprite": "button", "color": "#FFB000"},
//       {"type": "Button", "onClick": {"controller": "UIController", "operation": "buttonMusic"}}]}
//
// Canvas, Image, Text, Button, CanvasGroup, Scrollbar. A node's
// "rect" becomes its RectTransform.
namespace tb {

// Registers the types once; later calls do nothing.
void RegisterUiContent();

}  // namespace tb
