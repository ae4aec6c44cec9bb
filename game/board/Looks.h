#pragma once
// How board objects look: a renderer component names a vector sprite and
// carries material slots whose colours tint it. Character colour skins swap
// the slots whose material is named after a body colour.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Behaviour.h"
#include "engine/render/Outline.h"

namespace tb {

struct Material {
    std::string name;  // "Blue", "Blue (limbs)", "Ink", ...
    glm::vec4 color{1.0f};
    bool operator==(const Material&) const = default;
};

// Named materials shared by every renderer (content/board/Materials.json).
class MaterialLibrary {
public:
    static void Add(Material m);
    // Null when unknown.
    static const Material* Find(std::string_view name);
    // Reads {"materials": [{"name": ..., "color": "#rrggbb"}, ...]}; false
    // with a message on a bad file (what was read before stays).
    static bool LoadJson(std::string_view text, std::string* error);
    static bool LoadDefault(std::string* error = nullptr);
    static void Clear();
};

// "#rrggbb" or "#rrggbbaa".
bool ParseHexColor(const std::string& text, glm::vec4& out);

// The first word of a material's name (trimmed, cut at the first space).
std::string MaterialFirstWord(std::string_view name);
// A slot is a skin slot when that first word is a body-colour name.
bool IsSkinSlot(const Material& m);

// Draws a vector sprite at its object, tinted by its first material.
class MeshRenderer : public Behaviour, public OutlineTarget {
public:
    std::string sprite;
    std::vector<Material> sharedMaterials;
    int sortingOrder = 0;
    glm::vec4 tint() const { return sharedMaterials.empty() ? glm::vec4(1.0f) : sharedMaterials[0].color; }
};

// The same on a rigged part (limbs of the figures).
class SkinnedMeshRenderer : public MeshRenderer {};

// Sparks that fly from a point and fade; the effect switches itself off
// when done so its pool can hand it out again.
class ParticleEffect : public Behaviour {
public:
    int count = 12;
    float lifetime = 0.6f;
    float speed = 4.0f;
    float spread = 360.0f;     // degrees around direction
    float direction = 90.0f;   // degrees, 0 along +x
    float gravity = -9.0f;
    float size = 0.12f;
    std::vector<glm::vec4> colors{{1, 1, 1, 1}};
    bool shrink = true;

    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::vec4 color{1.0f};
        float age = 0, size = 0.1f, spin = 0, angle = 0;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    float age() const { return age_; }

    void OnEnable() override;
    void Update() override;
    void Emit();

private:
    std::vector<Particle> particles_;
    float age_ = 0;
};

}  // namespace tb
