/*
 * Keeps a shared table of named material colours, filled from JSON, and runs a simple particle
 * burst. Materials are parsed, checked and stored by name, then looked up by that name; the first
 * word of a name decides whether it is a skin slot. A burst starts whenever its effect is enabled,
 * moves its particles each frame and switches its own object off when its time is up.
 */
#include "game/board/Looks.h"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/data/StaticKeyEnum.h"

namespace tb {

namespace {

// Built on first use, so it is ready even for calls made during static initialisation. The
// transparent comparison lets Find search by string_view without building a string.
std::map<std::string, Material, std::less<>>& materials() {
    static std::map<std::string, Material, std::less<>> m;
    return m;
}

}  // namespace

// Accepts #rrggbb and #rrggbbaa in either case, with alpha 255 when it is absent. For "#ff8000"
// the three pairs give 255, 128 and 0, so out becomes about (1, 0.502, 0, 1). On failure out is
// left untouched.
bool ParseHexColor(const std::string& text, glm::vec4& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        unsigned x = 0;
        for (size_t k = 0; k < 2; ++k) {
            const char c = text[1 + i * 2 + k];
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                                     : -1;
            if (d < 0) return false;
            x = x * 16 + static_cast<unsigned>(d);
        }
        v[i] = x;
    }
    out = glm::vec4(v[0], v[1], v[2], v[3]) / 255.0f;
    return true;
}

// A later material replaces an earlier one of the same name.
void MaterialLibrary::Add(Material m) { materials()[m.name] = std::move(m); }

// The pointer leads into the table: it survives further Add calls but not Clear.
const Material* MaterialLibrary::Find(std::string_view name) {
    auto it = materials().find(name);
    return it == materials().end() ? nullptr : &it->second;
}

// Entries are stored as they are read, so those before a bad one stay in the table when this
// returns false.
bool MaterialLibrary::LoadJson(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "Materials: " + why;
        return false;
    };
    if (std::string limit = json_limits::Check(text); !limit.empty()) return fail("refused: " + limit);
    // The false argument turns parse exceptions off; bad text comes back as a discarded value,
    // tested next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("materials") || !j["materials"].is_array())
        return fail("expected an object with a \"materials\" list");
    for (auto& m : j["materials"]) {
        if (!m.is_object() || !m.contains("name") || !m["name"].is_string() || !m.contains("color") ||
            !m["color"].is_string())
            return fail("a material needs a name and a colour");
        Material out{m["name"].get<std::string>(), {}};
        if (!ParseHexColor(m["color"].get<std::string>(), out.color))
            return fail("material " + out.name + ": colour must be #rrggbb or #rrggbbaa");
        Add(std::move(out));
    }
    return true;
}

bool MaterialLibrary::LoadDefault(std::string* error) {
    auto text = LoadText("board/Materials.json");
    if (!text) {
        if (error) *error = "Materials: board/Materials.json is missing";
        return false;
    }
    return LoadJson(*text, error);
}

void MaterialLibrary::Clear() { materials().clear(); }

// Trims both ends, then cuts at the first space: "  Hair 01 " gives "Hair". Without a space the
// whole trimmed name is returned.
std::string MaterialFirstWord(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && std::isspace(static_cast<unsigned char>(name[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(name[e - 1]))) --e;
    std::string_view t = name.substr(b, e - b);
    return std::string(t.substr(0, t.find(' ')));
}

bool IsSkinSlot(const Material& m) { return FromText<SkinId>(MaterialFirstWord(m.name)).has_value(); }

// --- ParticleEffect -------------------------------------------------------------

void ParticleEffect::OnEnable() { Emit(); }

// Replaces any particles still flying. A direction of 90 with a spread of 40 gives angles from 70
// to 110 degrees.
void ParticleEffect::Emit() {
    age_ = 0;
    particles_.clear();
    const glm::vec3 origin = transform().position();
    for (int i = 0; i < count; ++i) {
        Particle p;
        const float a = glm::radians(direction + Random::Range(-spread * 0.5f, spread * 0.5f));
        const float s = speed * Random::Range(0.45f, 1.0f);
        p.position = origin;
        p.velocity = {std::cos(a) * s, std::sin(a) * s, 0.0f};
        // Colours are dealt out in turn, not at random; an empty list gives white.
        p.color = colors.empty() ? glm::vec4(1.0f) : colors[static_cast<size_t>(i) % colors.size()];
        p.size = size * Random::Range(0.6f, 1.3f);
        p.spin = Random::Range(-360.0f, 360.0f);
        particles_.push_back(p);
    }
}

void ParticleEffect::Update() {
    const float dt = Time::deltaTime();
    age_ += dt;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    // Switching the object off ends the burst, and enabling it again starts a new one through
    // OnEnable.
    if (age_ >= lifetime) gameObject()->SetActive(false);
}

}  // namespace tb
