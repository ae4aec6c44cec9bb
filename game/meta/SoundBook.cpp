/*
 * Looks a name up in the parsed sound definitions and returns a clip whose samples a callback
 * synthesises later. The definitions are read on the first lookup and kept for the rest of the
 * run. Effects are searched before songs, so an effect wins when both share a name.
 */
#include "game/meta/SoundBook.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "tools/sfx/Book.h"
#include "tools/sfx/Synth.h"

namespace tb {

namespace {

const sfx::Book* Definitions() {
    static std::optional<sfx::Book> book;
    static bool tried = false;
    if (!tried) {
        // Set before reading, so a missing or malformed file is tried and logged once; later
        // lookups get null without touching the disk.
        tried = true;
        const std::string path = (ContentRoot() / "sounds" / "sounds.json").string();
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            log::Warning("no sound definitions " + path);
            return nullptr;
        }
        try {
            book = sfx::ParseBook(text.str());
        } catch (const std::exception& e) {
            log::Warning(path + ": " + e.what());
        }
    }
    return book ? &*book : nullptr;
}

// The same samples the build's sound tool writes to its files.
audio::PcmData Pcm(const std::vector<float>& samples, double peak, double loudness, int rate) {
    audio::PcmData pcm;
    pcm.channels = 1;
    pcm.sampleRate = rate;
    pcm.samples = sfx::ToPcm16(samples, peak, loudness);
    return pcm;
}

}  // namespace

std::shared_ptr<AudioClip> SynthesisedSoundClip(std::string_view name) {
    const sfx::Book* book = Definitions();
    if (!book) return nullptr;
    const int rate = book->sampleRate;
    // The callback captures the effect by reference, which holds because the book is static and is
    // never reassigned after loading.
    for (const sfx::Effect& e : book->effects)
        if (e.name == name)
            return AudioClip::Deferred(e.name, [&e, rate] {
                return Pcm(sfx::RenderEffect(e, rate), e.peak, e.loudness, rate);
            });
    for (const sfx::Song& s : book->songs)
        if (s.name == name)
            return AudioClip::Deferred(s.name, [&s, rate] {
                return Pcm(sfx::RenderSong(s, rate), s.peak, s.loudness, rate);
            });
    return nullptr;
}

}  // namespace tb
