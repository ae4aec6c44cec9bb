/*
 * Turns JSON sprite files into Sprite objects and keeps them by name. Sprite::Parse first tries
 * QuickSprite, a direct scan of the text; whatever that refuses goes to ParseDocument, which
 * builds a JSON document and words the error. Both paths have to fill in the same defaults and
 * apply the same rules, so a change to the format belongs in both. SpriteLibrary reads files ahead
 * of use through LoadFile and LoadDirectory, or at the first Find of a name in the folder given to
 * SetDirectory. SpriteRef puts that read off until get is called.
 */
#include "engine/render/Sprite.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/FastJson.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

using nlohmann::json;

// Thrown by Fail from any depth of the document path and caught in ParseDocument, so the helpers
// below return plain values and need no error results.
struct ParseError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ParseError{where + ": " + what}; }

// The fallback stands in only for an absent member; one that is present with another type, null
// included, fails.
float Number(const json& o, const char* key, const std::string& where, float fallback, bool required = false) {
    auto it = o.find(key);
    if (it == o.end()) {
        if (required) Fail(where, std::string("missing \"") + key + "\"");
        return fallback;
    }
    if (!it->is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
    return it->get<float>();
}

glm::vec2 Vec2(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(where, "expected [x, y]");
    return {v[0].get<float>(), v[1].get<float>()};
}

glm::vec2 Vec2Field(const json& o, const char* key, const std::string& where, glm::vec2 fallback,
                    bool required = false) {
    auto it = o.find(key);
    if (it == o.end()) {
        if (required) Fail(where, std::string("missing \"") + key + "\"");
        return fallback;
    }
    return Vec2(*it, where + "." + key);
}

Color ColorValue(const json& v, const std::string& where) {
    Color c;
    if (!v.is_string() || !Color::Parse(v.get<std::string>(), &c)) Fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    return c;
}

// A string is a solid colour. An object is a gradient with both ends required; without an angle it
// gets 90 degrees, which runs from -y to +y.
Fill FillValue(const json& v, const std::string& where) {
    if (v.is_string()) return Fill(ColorValue(v, where));
    if (!v.is_object()) Fail(where, "expected a colour or {\"from\", \"to\", \"angle\"}");
    if (!v.contains("from") || !v.contains("to")) Fail(where, "a gradient needs \"from\" and \"to\"");
    return Fill::Linear(ColorValue(v["from"], where + ".from"), ColorValue(v["to"], where + ".to"),
                        Number(v, "angle", where, 90.0f));
}

std::vector<glm::vec2> Points(const json& o, const std::string& where, size_t minimum) {
    auto it = o.find("points");
    if (it == o.end() || !it->is_array()) Fail(where, "missing \"points\"");
    std::vector<glm::vec2> pts;
    for (size_t i = 0; i < it->size(); ++i) pts.push_back(Vec2((*it)[i], where + ".points[" + std::to_string(i) + "]"));
    if (pts.size() < minimum) Fail(where, "needs at least " + std::to_string(minimum) + " points");
    return pts;
}

// Grows the box lo..hi to hold p. Callers start with lo at 1e30 and hi at -1e30, so the first
// point replaces both.
void Extend(glm::vec2& lo, glm::vec2& hi, glm::vec2 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
}

// Reads one shape by its type. The where text grows with each level, so a number given as the fill
// of the third shape of "tile" is reported under "tile.shapes[2].fill".
SpriteShape ShapeValue(const json& o, const std::string& where) {
    if (!o.is_object()) Fail(where, "a shape must be an object");
    auto type = o.find("type");
    if (type == o.end() || !type->is_string()) Fail(where, "missing \"type\"");
    const std::string t = type->get<std::string>();
    SpriteShape s;
    s.center = Vec2Field(o, "center", where, {0, 0});
    if (t == "rect") {
        s.kind = SpriteShape::Kind::Rect;
        s.size = Vec2Field(o, "size", where, {0, 0}, true);
        s.radius = Number(o, "radius", where, 0.0f);
    } else if (t == "circle") {
        s.kind = SpriteShape::Kind::Circle;
        s.radius = Number(o, "radius", where, 0.0f, true);
    } else if (t == "ellipse") {
        s.kind = SpriteShape::Kind::Ellipse;
        // For an ellipse, size holds the two radii, not the full extent; Bounds relies on this and
        // does not halve it.
        s.size = Vec2Field(o, "radii", where, {0, 0}, true);
    } else if (t == "arc") {
        s.kind = SpriteShape::Kind::Arc;
        s.radius = Number(o, "radius", where, 0.0f, true);
        s.inner = Number(o, "inner", where, 0.0f);
        s.start = Number(o, "start", where, 0.0f);
        s.sweep = Number(o, "sweep", where, 360.0f);
    } else if (t == "polygon") {
        s.kind = SpriteShape::Kind::Polygon;
        s.points = Points(o, where, 3);
    } else if (t == "line") {
        s.kind = SpriteShape::Kind::Line;
        s.points = Points(o, where, 2);
        s.width = Number(o, "width", where, 0.1f);
        // A value that is not a boolean makes the JSON library throw its own exception, which
        // ParseDocument catches apart from ParseError.
        s.closed = o.value("closed", false);
    } else {
        Fail(where, "unknown shape type \"" + t + "\" (rect, circle, ellipse, arc, polygon, line)");
    }
    // The check runs for every kind, so the width a SpriteShape starts with must be above 0 or
    // shapes other than lines would fail here. A line of width 0 is refused as well.
    if (s.size.x < 0 || s.size.y < 0 || s.radius < 0 || s.inner < 0 || s.width <= 0)
        Fail(where, "sizes must not be negative");
    auto fill = o.find("fill");
    if (fill == o.end()) Fail(where, "missing \"fill\"");
    s.fill = FillValue(*fill, where + ".fill");
    if (auto ol = o.find("outline"); ol != o.end()) {
        if (!ol->is_object()) Fail(where, "\"outline\" must be {\"width\", \"color\"}");
        s.outlineWidth = Number(*ol, "width", where + ".outline", 0.0f, true);
        if (!ol->contains("color")) Fail(where + ".outline", "missing \"color\"");
        s.outlineColor = ColorValue((*ol)["color"], where + ".outline.color");
    }
    if (auto tint = o.find("tint"); tint != o.end()) {
        if (!tint->is_boolean()) Fail(where, "\"tint\" must be true or false");
        s.tint = tint->get<bool>();
    }
    return s;
}

// Extends the box by the shape's geometry, without the stroke of a line. A rect at (1, 0) of size
// (2, 4) gives (0, -2) to (2, 2). An arc counts as its full circle, whatever its sweep.
void Bounds(const SpriteShape& s, glm::vec2& lo, glm::vec2& hi) {
    switch (s.kind) {
        case SpriteShape::Kind::Rect:
            Extend(lo, hi, s.center - s.size * 0.5f);
            Extend(lo, hi, s.center + s.size * 0.5f);
            break;
        case SpriteShape::Kind::Circle:
        case SpriteShape::Kind::Arc:
            Extend(lo, hi, s.center - glm::vec2(s.radius));
            Extend(lo, hi, s.center + glm::vec2(s.radius));
            break;
        case SpriteShape::Kind::Ellipse:
            Extend(lo, hi, s.center - s.size);
            Extend(lo, hi, s.center + s.size);
            break;
        case SpriteShape::Kind::Polygon:
        case SpriteShape::Kind::Line:
            for (glm::vec2 p : s.points) Extend(lo, hi, p);
            break;
    }
}

// Grows lo..hi to where the shape's drawing reaches, strokes included.
void ShapeReach(const SpriteShape& s, glm::vec2& lo, glm::vec2& hi) {
    // The shape is measured in a box of its own first. Padding lo..hi directly would widen what
    // earlier shapes put there, once more for each line.
    glm::vec2 a(1e30f), b(-1e30f);
    Bounds(s, a, b);
    // Mitred joins reach out to four half widths.
    const float grow = s.kind == SpriteShape::Kind::Line ? 2.0f * std::abs(s.width) : 0.0f;
    lo = glm::min(lo, a - grow);
    hi = glm::max(hi, b + grow);
}

// Reads a sprite straight from its text, without a document in between. It
// takes only what the document path takes the same way: on anything else (a
// repeated or unexpected member, a broken rule, bad JSON) it gives up, and
// the document path reads the text or says what is wrong.
class QuickSprite : fast_json::detail::Scanner {
public:
    explicit QuickSprite(std::string_view text) : Scanner(text.data(), text.data() + text.size()) {}

    // Fills s as it goes, so after false s may hold some of the shapes and has to be thrown away;
    // Parse passes a local Sprite for that reason. The first number given to members is the
    // nesting level: 1 for the file's object, 2 for the shapes array, 3 for a shape, 4 for its
    // fill or outline.
    bool read(Sprite& s) {
        skipBom();
        unsigned seen = 0;
        float box[4] = {0, 0, 0, 0};
        if (!members(1, kMaxDepth, [&](const std::string& key) {
                if (key == "shapes") return once(seen, 1) && items([&] {
                    SpriteShape shape;
                    if (!readShape(shape)) return false;
                    s.shapes.push_back(std::move(shape));
                    return true;
                });
                if (key == "box") {
                    int n = 0;
                    return once(seen, 2) && items([&] {
                        Number v;
                        // A fifth number is refused before it could be written past box[3]; the n
                        // == 4 after the loop refuses fewer than four.
                        if (n == 4 || !number(v)) return false;
                        box[n++] = v.as<float>();
                        return true;
                    }) && n == 4;
                }
                return skipValue(1, kMaxDepth);
            }))
            return false;
        skipSpace();
        // Text after the closing brace is refused, and so is a sprite with no shapes, whether the
        // member is missing or its list is empty.
        if (!atEnd() || s.shapes.empty()) return false;
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (const SpriteShape& shape : s.shapes) {
            Bounds(shape, lo, hi);
            ShapeReach(shape, s.reachMin, s.reachMax);
        }
        // Bit 2 says that a box was given. It replaces the box measured from the shapes, while
        // reachMin and reachMax keep the measured extent.
        if (seen & 2) {
            lo = {box[0], box[1]};
            hi = {box[2], box[3]};
            if (hi.x <= lo.x || hi.y <= lo.y) return false;
        }
        s.boxMin = lo;
        s.boxMax = hi;
        return true;
    }

private:
    using Number = fast_json::detail::Number;
    static constexpr int kMaxDepth = json_limits::kMaxDepth;

    bool vec2(glm::vec2& out) {
        Number x, y;
        if (!take('[') || !numberValue(x) || !take(',') || !numberValue(y) || !take(']')) return false;
        out = {x.as<float>(), y.as<float>()};
        return true;
    }

    bool colour(Color& out) {
        std::string text;
        return peek() == '"' && string(text) && Color::Parse(text, &out);
    }

    bool flag(bool& out) {
        if (literal("true", 4)) out = true;
        else if (literal("false", 5)) out = false;
        else return false;
        return true;
    }

    // Mirrors FillValue: a string is a solid colour, anything else has to be an object with both
    // ends.
    bool fill(Fill& out) {
        if (peek() == '"') {
            Color c;
            if (!colour(c)) return false;
            out = Fill(c);
            return true;
        }
        unsigned seen = 0;
        Color from, to;
        Number angle;
        // Preset to 90 so that a missing angle converts to the same default as in FillValue.
        angle.kind = Number::Kind::Float;
        angle.d = 90.0;
        if (!members(4, kMaxDepth, [&](const std::string& key) {
                if (key == "from") return once(seen, 1) && colour(from);
                if (key == "to") return once(seen, 2) && colour(to);
                if (key == "angle") return once(seen, 4) && number(angle);
                return skipValue(4, kMaxDepth);
            }))
            return false;
        // Bits 1 and 2 stand for both ends, and the angle's bit 4 is optional. With "from" and
        // "angle" alone seen is 5, and 5 & 3 is 1, so the fill is refused.
        if ((seen & 3) != 3) return false;
        out = Fill::Linear(from, to, angle.as<float>());
        return true;
    }

    // The members every kind may have, each read by its own rule; those a
    // kind does not use are still read (and must be right) but not applied.
    enum Member : unsigned {
        // Each value is a bit of its own, since readShape collects them in one mask; a further
        // member would take 16384.
        kType = 1, kCenter = 2, kSize = 4, kRadii = 8, kRadius = 16, kInner = 32, kStart = 64, kSweep = 128,
        kPoints = 256, kWidth = 512, kClosed = 1024, kFill = 2048, kOutline = 4096, kTint = 8192
    };

    // Members may come in any order, with "type" last if need be, so all are read into locals and
    // applied once the type is known. A member the kind does not use can still make this fail: a
    // circle with "size": "big" is refused here, yet ShapeValue never looks at that size, so the
    // sprite loads through the document path.
    bool readShape(SpriteShape& s) {
        unsigned seen = 0;
        std::string type;
        glm::vec2 center(0.0f), size(0.0f), radii(0.0f);
        Number radius, inner, start, sweep, width;
        std::vector<glm::vec2> points;
        bool closed = false, tint = true;
        Fill paint{colors::White};
        Number outlineWidth;
        Color outlineColour = colors::Black;
        const bool ok = members(3, kMaxDepth, [&](const std::string& key) {
            if (key == "type") return once(seen, kType) && peek() == '"' && string(type);
            if (key == "center") return once(seen, kCenter) && vec2(center);
            if (key == "size") return once(seen, kSize) && vec2(size);
            if (key == "radii") return once(seen, kRadii) && vec2(radii);
            if (key == "radius") return once(seen, kRadius) && number(radius);
            if (key == "inner") return once(seen, kInner) && number(inner);
            if (key == "start") return once(seen, kStart) && number(start);
            if (key == "sweep") return once(seen, kSweep) && number(sweep);
            if (key == "width") return once(seen, kWidth) && number(width);
            if (key == "closed") return once(seen, kClosed) && flag(closed);
            if (key == "tint") return once(seen, kTint) && flag(tint);
            if (key == "fill") return once(seen, kFill) && fill(paint);
            if (key == "points") return once(seen, kPoints) && items([&] {
                glm::vec2 p;
                if (!vec2(p)) return false;
                points.push_back(p);
                return true;
            });
            if (key == "outline") {
                // The outline has a mask of its own; 3 means that both width and color were there.
                unsigned in = 0;
                return once(seen, kOutline) && members(4, kMaxDepth, [&](const std::string& k) {
                    if (k == "width") return once(in, 1) && number(outlineWidth);
                    if (k == "color") return once(in, 2) && colour(outlineColour);
                    return skipValue(4, kMaxDepth);
                }) && in == 3;
            }
            return skipValue(3, kMaxDepth);
        });
        if (!ok || !(seen & kType) || !(seen & kFill)) return false;
        const auto has = [&](unsigned m) { return (seen & m) != 0; };
        // Gives the fallback for a number that was not in the text. These fallbacks have to match
        // those in ShapeValue: 0 for radius, inner and start, 360 for sweep, 0.1 for a line's
        // width.
        const auto value = [&](unsigned m, const Number& n, float fallback) { return has(m) ? n.as<float>() : fallback; };
        s.center = center;
        if (type == "rect") {
            if (!has(kSize)) return false;
            s.kind = SpriteShape::Kind::Rect;
            s.size = size;
            s.radius = value(kRadius, radius, 0.0f);
        } else if (type == "circle") {
            if (!has(kRadius)) return false;
            s.kind = SpriteShape::Kind::Circle;
            s.radius = radius.as<float>();
        } else if (type == "ellipse") {
            if (!has(kRadii)) return false;
            s.kind = SpriteShape::Kind::Ellipse;
            s.size = radii;
        } else if (type == "arc") {
            if (!has(kRadius)) return false;
            s.kind = SpriteShape::Kind::Arc;
            s.radius = radius.as<float>();
            s.inner = value(kInner, inner, 0.0f);
            s.start = value(kStart, start, 0.0f);
            s.sweep = value(kSweep, sweep, 360.0f);
        } else if (type == "polygon" || type == "line") {
            const bool line = type == "line";
            // A line needs two points and a polygon three, the same minimums ShapeValue hands to
            // Points.
            if (!has(kPoints) || points.size() < (line ? 2u : 3u)) return false;
            s.kind = line ? SpriteShape::Kind::Line : SpriteShape::Kind::Polygon;
            s.points = std::move(points);
            if (line) {
                s.width = value(kWidth, width, 0.1f);
                s.closed = closed;
            }
        } else {
            return false;
        }
        // The same rule as in ShapeValue, again for every kind. Returning false sends the text to
        // the document path, which reports the shape by its index.
        if (s.size.x < 0 || s.size.y < 0 || s.radius < 0 || s.inner < 0 || s.width <= 0) return false;
        s.fill = paint;
        if (has(kOutline)) {
            s.outlineWidth = outlineWidth.as<float>();
            s.outlineColor = outlineColour;
        }
        // ShapeValue leaves the SpriteShape's own value when "tint" is absent, while this writes
        // true, so the two paths agree only as long as that default is true.
        s.tint = tint;
        return true;
    }
};

}  // namespace

// Leaves *out alone unless it succeeds; a null out just checks the text. Text above the size limit
// goes straight to ParseDocument.
bool Sprite::Parse(std::string_view text, const std::string& name, Sprite* out, std::string* error) {
    if (text.size() <= json_limits::kMaxBytes) {
        Sprite quick;
        quick.name = name;
        if (QuickSprite(text).read(quick)) {
            if (out) *out = std::move(quick);
            return true;
        }
    }
    return ParseDocument(text, name, out, error);
}

// Builds a whole JSON document and checks it member by member. Nothing reaches *out before every
// shape and the box have passed, and the first broken rule ends the reading.
bool Sprite::ParseDocument(std::string_view text, const std::string& name, Sprite* out, std::string* error) {
    try {
        json doc;
        if (!fast_json::ParseWithinLimits(text, doc, json_limits::kMaxBytes, json_limits::kMaxDepth)) {
            // The fast parser only says that it failed. The limits are asked first, so that
            // oversized or too deeply nested text is refused before json::parse sees it. Should
            // json::parse accept the text after all, reading goes on with its document.
            if (std::string limit = json_limits::Check(text); !limit.empty()) Fail(name, "refused: " + limit);
            doc = json::parse(text);  // says what is wrong
        }
        if (!doc.is_object()) Fail(name, "a sprite file must hold an object");
        auto shapes = doc.find("shapes");
        if (shapes == doc.end() || !shapes->is_array() || shapes->empty()) Fail(name, "missing \"shapes\"");
        Sprite s;
        s.name = name;
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (size_t i = 0; i < shapes->size(); ++i) {
            s.shapes.push_back(ShapeValue((*shapes)[i], name + ".shapes[" + std::to_string(i) + "]"));
            Bounds(s.shapes.back(), lo, hi);
            ShapeReach(s.shapes.back(), s.reachMin, s.reachMax);
        }
        // A given box wins over the measured one, but it needs a positive width and height: [0, 0,
        // 0, 5] is refused because maxX equals minX. The reach is not affected.
        if (auto box = doc.find("box"); box != doc.end()) {
            if (!box->is_array() || box->size() != 4 || !std::all_of(box->begin(), box->end(), [](const json& v) { return v.is_number(); }))
                Fail(name, "\"box\" must be [minX, minY, maxX, maxY]");
            lo = {(*box)[0].get<float>(), (*box)[1].get<float>()};
            hi = {(*box)[2].get<float>(), (*box)[3].get<float>()};
            if (hi.x <= lo.x || hi.y <= lo.y) Fail(name, "\"box\" is empty");
        }
        s.boxMin = lo;
        s.boxMax = hi;
        if (out) *out = std::move(s);
        return true;
    } catch (const ParseError& e) {
        // The message already begins with the sprite's name and the path to the member.
        if (error) *error = e.message;
    } catch (const json::exception& e) {
        // The JSON library does not know which sprite it was reading, so the name is put in front.
        if (error) *error = name + ": " + e.what();
    }
    return false;
}

SpriteLibrary& SpriteLibrary::Get() {
    static SpriteLibrary lib;
    return lib;
}

namespace {
// The sprite is named after the file without folder and extension: "art/star.json" becomes "star".
// Errors get the path in front.
bool ReadSpriteFile(const std::string& path, Sprite* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    if (!Sprite::Parse(ss.str(), std::filesystem::path(path).stem().string(), out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}
}  // namespace

bool SpriteLibrary::LoadFile(const std::string& path, std::string* error) {
    Sprite s;
    if (!ReadSpriteFile(path, &s, error)) return false;
    Add(std::move(s));
    return true;
}

// Loads the .json files lying directly in dir, not those in subfolders. A file that fails is
// logged and left out of the count, and the rest still load.
int SpriteLibrary::LoadDirectory(const std::string& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        log::Error("sprites: cannot list " + dir + ": " + ec.message());
        return 0;
    }
    // directory_iterator gives no particular order; sorting keeps loading and log lines the same
    // from run to run.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& f : files) {
        std::string error;
        if (LoadFile(f.string(), &error))
            ++loaded;
        else
            log::Error("sprites: " + error);
    }
    return loaded;
}

// A sprite of the same name is assigned over in place, so pointers that Find gave out for it then
// show the new content.
void SpriteLibrary::Add(Sprite sprite) {
    std::string key = sprite.name;
    sprites_[key] = std::move(sprite);
}

// tried_ and present_ describe the old folder, so they are emptied when it changes; loaded sprites
// stay. A SpriteRef not yet resolved looks in the new folder.
void SpriteLibrary::SetDirectory(std::string dir) {
    if (dir == directory_) return;
    directory_ = std::move(dir);
    tried_.clear();
    present_.clear();
}

// Gives the path of a readable candidate, or an empty string if there is no folder or name, the
// name was tried before, or no regular file is there. With folder "art" and name "star" it is
// "art/star.json". The file is not opened, so its content may still turn out to be wrong.
std::string SpriteLibrary::FileFor(std::string_view name) const {
    if (directory_.empty() || name.empty() || tried_.count(name)) return {};
    // A name is a file name in the folder, never a path out of it.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        // isalnum is undefined for negative values, which a plain char can have for bytes above
        // 127, hence the cast. Dots and slashes are refused.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ';
    });
    if (!plain) return {};
    std::string path = directory_;
    if (path.back() != '/') path += '/';
    path.append(name).append(".json");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return path;
}

// Reads a named sprite at most once per folder setting. Although const, it fills the library's
// caches, so a lookup can change sprites_, tried_ and present_.
const Sprite* SpriteLibrary::ReadFromDirectory(std::string_view name) const {
    // This has to come before the insert into tried_, because FileFor returns nothing for a name
    // listed there.
    const std::string path = FileFor(name);
    if (!directory_.empty() && !name.empty()) tried_.insert(std::string(name));
    // present_ holds names whose file was seen but not read; from here on the name is settled one
    // way or the other.
    if (auto seen = present_.find(name); seen != present_.end()) present_.erase(seen);
    if (path.empty()) return nullptr;
    Sprite s;
    std::string error;
    if (!ReadSpriteFile(path, &s, &error)) {
        log::Error("sprites: " + error);
        return nullptr;
    }
    return &(sprites_[std::string(name)] = std::move(s));
}

// Gives a reference without reading the file. A loaded sprite is referred to directly; for others
// only the presence of the file is checked, and present_ spares that check the next time.
SpriteRef SpriteLibrary::Refer(std::string_view name) const {
    if (auto it = sprites_.find(name); it != sprites_.end()) return &it->second;
    if (!present_.count(name)) {
        if (FileFor(name).empty()) return Find(name);  // unknown: null and told now
        present_.insert(std::string(name));
    }
    SpriteRef ref;
    // A set library_ marks the reference as unresolved. It is a plain pointer, so the library must
    // live until the first get.
    ref.library_ = this;
    ref.name_ = std::string(name);
    return ref;
}

// The first call looks the sprite up, which may read its file; later calls return the stored
// pointer. A null result is stored too and not looked up again.
const Sprite* SpriteRef::get() const {
    if (library_) {
        sprite_ = library_->Find(name_);
        library_ = nullptr;
        name_.clear();
    }
    return sprite_;
}

// Looks among the loaded sprites, then in the folder. A name that failed stays in tried_, so
// asking for it again does not touch the disk until the folder changes.
const Sprite* SpriteLibrary::Find(std::string_view name) const {
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return &it->second;
    if (const Sprite* read = ReadFromDirectory(name)) return read;
    // One set for the whole run, which SetDirectory does not empty: each missing name is warned
    // about once, even if it is also missing from a later folder.
    static std::set<std::string, std::less<>> warned;
    if (warned.insert(std::string(name)).second) log::Warning("sprites: no sprite named \"" + std::string(name) + "\"");
    return nullptr;
}

}  // namespace tb
