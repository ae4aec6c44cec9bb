/*
 * Turns the JSON text of sound definitions into a Book of effects and songs, checking fields as it
 * reads them. ParseBook checks the root, hands the named instruments to a Parser, then has it
 * build each effect and song. Both go through Parser::layer, which resolves instrument names and
 * fills absent fields from the defaults of the target structs. Failed checks go through bad(),
 * which throws with the path of the faulty entry, so the first mistake ends the parse and no
 * partial Book comes back.
 */
#include "tools/sfx/Book.h"

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tb::sfx {

namespace {

using nlohmann::json;

// Being noreturn lets functions such as waveOf end on a call to it without a return value. A
// message reads like "effects.hit.layers[0]: duration must be above 0".
[[noreturn]] void bad(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Unknown fields are mistakes (a typo would silently fall back to a default).
void onlyFields(const json& j, const std::string& where, const std::set<std::string>& allowed) {
    // Callers run this before reading fields, so after it they can rely on j being an object.
    if (!j.is_object()) bad(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!allowed.count(it.key())) bad(where, "unknown field '" + it.key() + "'");
}

double number(const json& j, const char* key, double fallback, const std::string& where) {
    // The test must come first, because operator[] on a const json may not be used with an absent
    // key. A key that is present but null is not absent: it fails the number test below.
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) bad(where, std::string("'") + key + "' must be a number");
    return j[key].get<double>();
}

double frequency(const json& j, const char* key, double fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    if (j[key].is_string()) {
        const double f = NoteFrequency(j[key].get<std::string>());
        // A result of 0 or less from NoteFrequency is taken to mean that the text is no note.
        if (f <= 0.0) bad(where, std::string("'") + key + "' is not a note: " + j[key].get<std::string>());
        return f;
    }
    // A plain number is taken as it is; layer() checks the range of "freq" once the whole layer is
    // read.
    return number(j, key, fallback, where);
}

// The names are case-sensitive and part of the file format, so a new Wave value can be used in
// definitions only after it gets a line here.
Wave waveOf(const std::string& name, const std::string& where) {
    if (name == "sine") return Wave::Sine;
    if (name == "triangle") return Wave::Triangle;
    if (name == "saw") return Wave::Saw;
    if (name == "square") return Wave::Square;
    if (name == "noise") return Wave::Noise;
    if (name == "steppedNoise") return Wave::SteppedNoise;
    bad(where, "unknown wave '" + name + "'");
}

Filter parseFilter(const json& j, const std::string& where) {
    onlyFields(j, where, {"type", "cutoff", "cutoffEnd", "q"});
    Filter f;
    const std::string type = j.value("type", "lowpass");
    if (type == "lowpass")
        f.type = FilterType::Lowpass;
    else if (type == "highpass")
        f.type = FilterType::Highpass;
    else if (type == "bandpass")
        f.type = FilterType::Bandpass;
    else
        bad(where, "unknown filter type '" + type + "'");
    // The struct's own value is passed as the fallback, so defaults live in one place and an
    // absent field leaves them unchanged.
    f.cutoff = number(j, "cutoff", f.cutoff, where);
    f.cutoffEnd = number(j, "cutoffEnd", f.cutoffEnd, where);
    f.q = number(j, "q", f.q, where);
    if (f.cutoff <= 0.0) bad(where, "cutoff must be above 0");
    return f;
}

Echo parseEcho(const json& j, const std::string& where) {
    onlyFields(j, where, {"delay", "feedback", "mix"});
    Echo e;
    // Unlike the other two fields, the delay falls back to 0.2 and not to the struct's value, so
    // an empty "echo" object still gets that delay.
    e.delay = number(j, "delay", 0.2, where);
    e.feedback = number(j, "feedback", e.feedback, where);
    e.mix = number(j, "mix", e.mix, where);
    // 0 is allowed and 1 is not: at 1 each repeat would be as loud as the one before and the echo
    // would never fade.
    if (e.feedback < 0.0 || e.feedback >= 1.0) bad(where, "feedback must be in 0..1");
    return e;
}

Reverb parseReverb(const json& j, const std::string& where) {
    onlyFields(j, where, {"mix", "size", "damping"});
    Reverb r;
    // Writing "reverb" at all, even as an empty object, gives a mix of 0.3 unless the field says
    // otherwise.
    r.mix = number(j, "mix", 0.3, where);
    r.size = number(j, "size", r.size, where);
    r.damping = number(j, "damping", r.damping, where);
    return r;
}

// Holds its own copy of the instruments and resolves them on demand. An instrument's fields are
// checked when a layer or track uses it, so mistakes are reported at the place of use and an
// unused instrument is not examined.
class Parser {
  public:
    explicit Parser(const json& root) {
        if (root.contains("instruments")) {
            if (!root["instruments"].is_object()) bad("instruments", "expected an object");
            instruments_ = root["instruments"];
        }
    }

    // A layer may start from a named instrument ("base") and change fields.
    Layer layer(const json& given, const std::string& where, int depth = 0) {
        if (!given.is_object()) bad(where, "expected an object");
        // A copy, because the "base" key is erased below while the caller's json must stay as it
        // is.
        json j = given;
        if (j.contains("base")) {
            // Calls at depth 0 to 8 may each follow one base, so a chain of nine works. Two
            // instruments that name each other reach depth 9 and stop here instead of recursing
            // without end.
            if (depth > 8) bad(where, "instrument bases loop");
            const std::string base = j["base"].is_string() ? j["base"].get<std::string>() : "";
            if (!instruments_.contains(base)) bad(where, "unknown instrument '" + base + "'");
            json merged = instruments_[base];
            // The layer's own "base" goes first, so that the merge keeps the instrument's "base",
            // if it has one, for the next round. Left in, it would overwrite that one and the same
            // instrument would be looked up again until the depth limit.
            j.erase("base");
            // The layer's fields win: an instrument with freq 200 and volume 0.5 under a layer
            // with freq 300 gives freq 300 and volume 0.5. Only top-level keys are merged, so a
            // layer's "filter" replaces the instrument's filter as a whole.
            merged.update(j);
            return layer(merged, where, depth + 1);
        }
        // Reached only when no base is left, which is why "base" is not in the list. Fields that
        // came from instruments are checked here as well.
        onlyFields(j, where, {"wave",        "freq",         "freqEnd",        "sweepTime",    "sweep",
                              "duty",        "start",        "duration",       "volume",       "attack",
                              "decay",       "sustain",      "release",        "curve",        "fmRatio",
                              "fmIndex",     "fmIndexEnd",   "vibratoRate",    "vibratoDepth", "vibratoDelay",
                              "tremoloRate", "tremoloDepth", "filter",         "formants",     "drive",
                              "seed",        "repeat",       "repeatInterval", "repeatGain",   "repeatPitch",
                              "repeatJitter"});
        Layer l;
        if (j.contains("wave")) {
            if (!j["wave"].is_string()) bad(where, "'wave' must be a text");
            l.wave = waveOf(j["wave"].get<std::string>(), where);
        }
        l.freq = frequency(j, "freq", l.freq, where);
        l.freqEnd = frequency(j, "freqEnd", l.freqEnd, where);
        l.sweepTime = number(j, "sweepTime", l.sweepTime, where);
        if (j.contains("sweep")) {
            const std::string s = j["sweep"].is_string() ? j["sweep"].get<std::string>() : "";
            if (s != "linear" && s != "exp") bad(where, "'sweep' must be \"linear\" or \"exp\"");
            l.linearSweep = s == "linear";
        }
        l.duty = number(j, "duty", l.duty, where);
        l.start = number(j, "start", l.start, where);
        l.duration = number(j, "duration", l.duration, where);
        l.volume = number(j, "volume", l.volume, where);
        l.env.attack = number(j, "attack", l.env.attack, where);
        l.env.decay = number(j, "decay", l.env.decay, where);
        l.env.sustain = number(j, "sustain", l.env.sustain, where);
        l.env.release = number(j, "release", l.env.release, where);
        l.env.curve = number(j, "curve", l.env.curve, where);
        l.fmRatio = number(j, "fmRatio", l.fmRatio, where);
        l.fmIndex = number(j, "fmIndex", l.fmIndex, where);
        l.fmIndexEnd = number(j, "fmIndexEnd", l.fmIndexEnd, where);
        l.vibratoRate = number(j, "vibratoRate", l.vibratoRate, where);
        l.vibratoDepth = number(j, "vibratoDepth", l.vibratoDepth, where);
        l.vibratoDelay = number(j, "vibratoDelay", l.vibratoDelay, where);
        l.tremoloRate = number(j, "tremoloRate", l.tremoloRate, where);
        l.tremoloDepth = number(j, "tremoloDepth", l.tremoloDepth, where);
        if (j.contains("filter")) {
            const json& f = j["filter"];
            // One filter may be written without a list. Either way the filters keep their written
            // order, and only the list form puts an index in the error path.
            if (f.is_array()) {
                for (std::size_t i = 0; i < f.size(); ++i)
                    l.filters.push_back(parseFilter(f[i], where + ".filter[" + std::to_string(i) + "]"));
            } else {
                l.filters.push_back(parseFilter(f, where + ".filter"));
            }
        }
        if (j.contains("formants")) {
            const json& f = j["formants"];
            if (!f.is_array()) bad(where, "'formants' must be a list of [freq, gain, q]");
            for (const json& one : f) {
                // The size is tested before the elements, so the indexing that follows stays
                // within the list.
                if (!one.is_array() || one.size() != 3 || !one[0].is_number() || !one[1].is_number() ||
                    !one[2].is_number())
                    bad(where, "'formants' must be a list of [freq, gain, q]");
                l.formants.push_back({one[0].get<double>(), one[1].get<double>(), one[2].get<double>()});
            }
        }
        l.drive = number(j, "drive", l.drive, where);
        // Passing through double loses nothing, since a double holds every 32-bit integer exactly.
        l.seed = std::uint32_t(number(j, "seed", l.seed, where));
        // The cast drops the fraction before the range check: 2.9 counts as 2, and 0.9 becomes 0
        // and is refused.
        l.repeat = int(number(j, "repeat", l.repeat, where));
        l.repeatInterval = number(j, "repeatInterval", l.repeatInterval, where);
        l.repeatGain = number(j, "repeatGain", l.repeatGain, where);
        l.repeatPitch = number(j, "repeatPitch", l.repeatPitch, where);
        l.repeatJitter = number(j, "repeatJitter", l.repeatJitter, where);
        // Checked on the merged layer, so a bad value is caught whether it came from the layer or
        // its instrument. Plain noise may have a freq of 0; steppedNoise may not.
        if (l.freq <= 0.0 && l.wave != Wave::Noise) bad(where, "freq must be above 0");
        if (l.duration <= 0.0) bad(where, "duration must be above 0");
        if (l.env.attack < 0.0 || l.env.decay < 0.0 || l.env.release < 0.0)
            bad(where, "negative envelope time");
        if (l.repeat < 1 || l.repeat > 64) bad(where, "repeat must be 1..64");
        return l;
    }

    Effect effect(const std::string& name, const json& j) {
        const std::string where = "effects." + name;
        // "about" is accepted here but not read, which leaves room for a note in the definitions.
        onlyFields(j, where, {"length", "peak", "loudness", "layers", "echo", "reverb", "about"});
        Effect e;
        e.name = name;
        e.length = number(j, "length", e.length, where);
        e.peak = number(j, "peak", e.peak, where);
        e.loudness = number(j, "loudness", e.loudness, where);
        // The tests run left to right, so the list is looked into only once it is known to exist
        // and be a list.
        if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
            bad(where, "needs a list of layers");
        for (std::size_t i = 0; i < j["layers"].size(); ++i)
            e.layers.push_back(layer(j["layers"][i], where + ".layers[" + std::to_string(i) + "]"));
        // Without the key the effect keeps the struct's default echo; parseEcho's own 0.2 delay
        // applies only when an echo is written.
        if (j.contains("echo")) e.echo = parseEcho(j["echo"], where + ".echo");
        if (j.contains("reverb")) e.reverb = parseReverb(j["reverb"], where + ".reverb");
        return e;
    }

    Song song(const std::string& name, const json& j) {
        const std::string where = "music." + name;
        onlyFields(j, where,
                   {"bpm", "bars", "beatsPerBar", "stepsPerBeat", "swing", "peak", "loudness", "tracks",
                    "echo", "reverb", "about"});
        Song s;
        s.name = name;
        s.bpm = number(j, "bpm", s.bpm, where);
        s.bars = int(number(j, "bars", s.bars, where));
        s.beatsPerBar = int(number(j, "beatsPerBar", s.beatsPerBar, where));
        s.stepsPerBeat = int(number(j, "stepsPerBeat", s.stepsPerBeat, where));
        s.swing = number(j, "swing", s.swing, where);
        s.peak = number(j, "peak", s.peak, where);
        s.loudness = number(j, "loudness", s.loudness, where);
        if (s.bpm < 20.0 || s.bpm > 300.0) bad(where, "bpm must be 20..300");
        // Tested after the casts to int, so a value such as 0.5 has already become 0 and is
        // refused.
        if (s.bars < 1 || s.beatsPerBar < 1 || s.stepsPerBeat < 1)
            bad(where, "bars, beats and steps must be above 0");
        if (!j.contains("tracks") || !j["tracks"].is_array() || j["tracks"].empty())
            bad(where, "needs a list of tracks");
        for (std::size_t i = 0; i < j["tracks"].size(); ++i) {
            const std::string at = where + ".tracks[" + std::to_string(i) + "]";
            const json& t = j["tracks"][i];
            onlyFields(t, at, {"instrument", "steps", "volume", "transpose", "gate", "length", "about"});
            Track track;
            if (!t.contains("instrument")) bad(at, "needs an instrument");
            const json& inst = t["instrument"];
            // A single instrument is wrapped into a list of one, so a track with one sound and a
            // track with several stacked layers share the loop below.
            const json parts = inst.is_array() ? inst : json::array({inst});
            for (std::size_t k = 0; k < parts.size(); ++k) {
                const std::string w = at + ".instrument[" + std::to_string(k) + "]";
                // A bare name such as "bass" becomes {"base": "bass"} and takes the same lookup
                // and checks as a layer written out in full.
                track.instrument.push_back(parts[k].is_string() ? layer(json{{"base", parts[k]}}, w)
                                                                : layer(parts[k], w));
            }
            // Catches an empty list, which has the key but gives the loop nothing to add.
            if (track.instrument.empty()) bad(at, "needs an instrument");
            if (!t.contains("steps") || !t["steps"].is_string()) bad(at, "needs 'steps' as a text");
            // Tokens are split at white space and kept as text: "C4*2 | E4" gives the steps C4,
            // C4, E4. Whether a token is a note is not checked here.
            std::stringstream words(t["steps"].get<std::string>());
            // "|" marks bars for the reader; "TOKEN*N" is the token N times.
            for (std::string w; words >> w;) {
                if (w == "|") continue;
                int times = 1;
                if (const auto star = w.find('*'); star != std::string::npos) {
                    try {
                        times = std::stoi(w.substr(star + 1));
                    } catch (const std::exception&) {
                        // stoi throws when no number follows the star or when it is too large.
                        // Both become 0, so the one range check below reports them together with
                        // real numbers out of range.
                        times = 0;
                    }
                    if (times < 1 || times > 4096) bad(at, "bad repeat in step '" + w + "'");
                    // Cut only after the check, so that the error message can show the token as it
                    // was written.
                    w = w.substr(0, star);
                }
                for (int k = 0; k < times; ++k) track.steps.push_back(w);
            }
            // A text of nothing but spaces and bar marks passes the test for "steps" and is
            // stopped here.
            if (track.steps.empty()) bad(at, "no steps");
            track.volume = number(t, "volume", track.volume, at);
            // The fraction is cut toward zero: 1.5 becomes 1 and -1.5 becomes -1.
            track.transpose = int(number(t, "transpose", track.transpose, at));
            track.gate = number(t, "gate", track.gate, at);
            track.length = number(t, "length", track.length, at);
            s.tracks.push_back(std::move(track));
        }
        if (j.contains("echo")) s.echo = parseEcho(j["echo"], where + ".echo");
        if (j.contains("reverb")) s.reverb = parseReverb(j["reverb"], where + ".reverb");
        return s;
    }

  private:
    // Starts as an empty object, so without an "instruments" section every lookup ends in the
    // "unknown instrument" error.
    json instruments_ = json::object();
};

}  // namespace

Book ParseBook(const std::string& jsonText) {
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        // Rethrown as runtime_error, the type bad() uses, so callers can handle syntax errors and
        // bad fields alike.
        throw std::runtime_error(std::string("not valid JSON: ") + e.what());
    }
    // Must come before the Parser is made, since its constructor looks up keys and needs the root
    // to be an object.
    onlyFields(root, "definitions", {"sampleRate", "instruments", "effects", "music", "about"});
    Parser parser(root);
    Book book;
    book.sampleRate = int(number(root, "sampleRate", book.sampleRate, "definitions"));
    // Both limits are allowed values.
    if (book.sampleRate < 8000 || book.sampleRate > 96000) bad("sampleRate", "must be 8000..96000");
    if (root.contains("effects")) {
        if (!root["effects"].is_object()) bad("effects", "expected an object");
        // This json type keeps its keys sorted, so effects, and songs below, come out in order of
        // name and not in the order of the text.
        for (auto it = root["effects"].begin(); it != root["effects"].end(); ++it)
            book.effects.push_back(parser.effect(it.key(), it.value()));
    }
    if (root.contains("music")) {
        if (!root["music"].is_object()) bad("music", "expected an object");
        for (auto it = root["music"].begin(); it != root["music"].end(); ++it)
            book.songs.push_back(parser.song(it.key(), it.value()));
    }
    return book;
}

}  // namespace tb::sfx
