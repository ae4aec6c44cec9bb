/*
 * Measures the shown power numbers on screen and hands them to the layout report as label items.
 * Once registered, BoardLabels stacks the labels, walks the active ones and projects both the
 * bubble and the letters through the camera. Without a camera it stops without adding items.
 */
#include "game/board/BoardLayoutLabels.h"

#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneQuery.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "engine/render/Renderer.h"
#include "engine/ui/ScreenLayout.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LabelStacking.h"

namespace tb {

namespace {

// Climbs to the root and puts each name in front, so "Label" under "Hero" under "Board" gives
// "Board/Hero/Label".
std::string PathOf(const GameObject* g) {
    std::string path;
    for (const Transform* t = &g->transform(); t; t = t->parent())
        if (const GameObject* o = t->gameObject()) path = path.empty() ? o->name() : o->name() + "/" + path;
    return path;
}

// Two opposite corners are enough because lo and hi span a flat rectangle. No box comes back if
// either corner cannot be projected.
std::optional<ScreenBox> WorldBoxOnScreen(glm::vec3 centre, glm::vec2 lo, glm::vec2 hi) {
    const glm::vec3 corners[2] = {centre + glm::vec3(lo, 0), centre + glm::vec3(hi, 0)};
    glm::vec2 pts[2];
    for (int i = 0; i < 2; ++i) {
        auto p = Driver::WorldToScreen(corners[i]);
        if (!p) return std::nullopt;
        pts[i] = *p;
    }
    return ScreenBox::Around(pts, 2);
}

void BoardLabels(std::vector<LayoutItem>& out) {
    const JoystickNumberController* joy = JoystickNumberController::instance.get();
    const PlayerCharacterController* held =
        joy && joy->isHold ? joy->playerCharacterController.get() : nullptr;
    StackBoardLabels();
    // Drawn in scene order, each over the ones before (LooksDraw).
    const std::vector<NumberValue*> labels = ActiveComponentsInScene<NumberValue>();
    // Three labels get the orders -3, -2 and -1: negative, and rising with the draw order. A
    // skipped label still uses up its number.
    int order = -int(labels.size()) - 1;
    for (NumberValue* label : labels) {
        ++order;
        if (!label->numberPos || !label->numberPos->gameObject()->activeInHierarchy() || label->valueText.empty())
            continue;
        const glm::vec3 at = LabelPosition(*label);
        const glm::vec2 half = label->bubbleSize() * 0.5f;
        const auto bubble = WorldBoxOnScreen(at, -half, half);
        const Renderer::TextInk ink = Renderer::MeasureTextInk(label->valueText, {.size = NumberValue::kTextSize});
        // Text ink is laid out y down; the world is y up.
        const auto letters = WorldBoxOnScreen(at, {ink.min.x, -ink.max.y}, {ink.max.x, -ink.min.y});
        if (!bubble || !letters) return;  // no camera
        LayoutItem item;
        item.kind = LayoutKind::Label;
        item.path = PathOf(label->gameObject());
        item.text = label->valueText;
        item.box = *bubble;
        item.ink = *letters;
        item.order = order;
        // The label usually is not the hero's own node, so the parents are searched until the held
        // hero turns up.
        for (const Transform* t = &label->transform(); t && held && !item.held; t = t->parent())
            item.held = t == &held->transform();
        out.push_back(std::move(item));
    }
}

}  // namespace

void RegisterBoardLayoutLabels() {
    static bool done = false;
    if (done) return;
    done = true;
    AddLayoutSource(&BoardLabels);
}

}  // namespace tb
