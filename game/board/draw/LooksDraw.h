#pragma once
// Draws the looks of a scene subtree: every active renderer's vector sprite
// at its object's world pose, particle effects, and power-number bubbles.
namespace tb {

class Renderer;
class Transform;

void DrawLooks(Renderer& r, Transform* root);

}  // namespace tb
