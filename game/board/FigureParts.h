#pragma once
// Draws a board figure (a rig of looks) on a UI rectangle, in the order the
// board's world pass would draw its parts.
#include <glm/mat4x4.hpp>

#include "engine/render/Renderer.h"

namespace tb {

class Transform;

// root: the figure's frame; withRoot: whether root's own looks belong to the
// figure (else only its children's). figureToFrame: figure units, y up, into
// the graphic's drawing frame, y down. Each part's tint is multiplied by base.
void DrawFigureParts(Renderer& r, const Draw& d, Transform& root, bool withRoot, const glm::mat4& figureToFrame,
                     Color base);

}  // namespace tb
