#pragma once
// The renderer's scene component types for scene and prefab content:
//
//   {"type": "Camera", "orthographicSize": 6.4}
//   {"type": "SpriteRenderer", "sprite": "coin", "color": "#FFFFFF", "sortingOrder": 2}
//   {"type": "TextRenderer", "text": "12", "size": 0.44, "color": "#FFFFFF",
//    "outline": 0.1, "outlineColor": "#232838", "align": "Center", "valign": "Middle"}
//
// "sortingLayer" is one of Background, Default, Effects, UI, Overlay, or a
// number.
namespace tb {

// Registers the types once; later calls do nothing.
void RegisterRenderContent();

// Points the sprite library at the content folder's sprites/ (read on first
// lookup); content loaders call it before a lookup.
void EnsureContentSprites();

}  // namespace tb
