#pragma once
// Vector sprites: named drawings made of flat shapes, loaded from JSON files
// (content/sprites/NAME.json; the format is in content/art/README.md).
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Renderer.h"

namespace tb {

struct SpriteShape {
    enum class Kind { Rect, Circle, Ellipse, Arc, Polygon, Line };
    Kind kind = Kind::Rect;
    glm::vec2 center{0.0f};
    glm::vec2 size{1.0f};  // rect size, ellipse radii
    float radius = 0.0f;   // rect corners, circle, arc outer radius
    float inner = 0.0f;    // arc inner radius
    float start = 0.0f, sweep = 360.0f;
    std::vector<glm::vec2> points;
    float width = 0.1f;  // line width
    bool closed = false;
    Fill fill{colors::White};
    float outlineWidth = 0.0f;
    Color outlineColor = colors::Black;
    bool tint = true;  // false keeps the colours under a tint (eyes, highlights)
};

class Sprite {
public:
    std::string name;
    std::vector<SpriteShape> shapes;
    glm::vec2 boxMin{-0.5f}, boxMax{0.5f};  // the box fitted by DrawSpriteInRect
    // Where its shapes reach, strokes included (set by Parse); empty when unknown.
    glm::vec2 reachMin{1e30f}, reachMax{-1e30f};

    // Parses one sprite document. False with a message naming the field.
    static bool Parse(std::string_view json, const std::string& name, Sprite* out, std::string* error);
    // The same through a parsed document, which Parse falls back on for the
    // texts it does not read straight into shapes (and for the messages).
    static bool ParseDocument(std::string_view json, const std::string& name, Sprite* out, std::string* error);
};

class SpriteLibrary;

// A library sprite by name, read from its file when first drawn or measured:
// a scene names many sprites that a run without a window never draws.
class SpriteRef {
public:
    SpriteRef() = default;
    SpriteRef(const Sprite* sprite) : sprite_(sprite) {}

    // A sprite is named and, as far as is known yet, there.
    explicit operator bool() const { return sprite_ || library_; }
    // The sprite, read now if it was not; null when its file turns out
    // broken (logged once, as by SpriteLibrary::Find).
    const Sprite* get() const;

private:
    friend class SpriteLibrary;
    mutable const Sprite* sprite_ = nullptr;
    // Still to read: the name in the library's folder.
    mutable const SpriteLibrary* library_ = nullptr;
    mutable std::string name_;
};

class SpriteLibrary {
public:
    static SpriteLibrary& Get();

    // NAME.json defines sprite NAME. A bad file is skipped with a logged
    // error; the others still load. Returns the number loaded.
    int LoadDirectory(const std::string& dir);
    // The folder's sprites are read when first asked for, so a start pays
    // only for the drawings it shows.
    void SetDirectory(std::string dir);
    const std::string& directory() const { return directory_; }
    bool LoadFile(const std::string& path, std::string* error = nullptr);
    void Add(Sprite sprite);
    // Null (and one logged warning per name) for an unknown sprite.
    const Sprite* Find(std::string_view name) const;
    // The same without reading a file of the folder yet: only whether it is
    // there is looked at now, so an unknown name is told at once.
    SpriteRef Refer(std::string_view name) const;
    // Sprites read so far.
    size_t size() const { return sprites_.size(); }
    void Clear() {
        sprites_.clear();
        tried_.clear();
        present_.clear();
    }

private:
    const Sprite* ReadFromDirectory(std::string_view name) const;
    // The folder's file for a name not looked for yet; empty when none.
    std::string FileFor(std::string_view name) const;
    // Filled on demand by the const lookups.
    mutable std::map<std::string, Sprite, std::less<>> sprites_;
    mutable std::set<std::string, std::less<>> tried_;  // names looked for in the folder
    mutable std::set<std::string, std::less<>> present_;  // names whose file was seen there, not read yet
    std::string directory_;
};

}  // namespace tb
