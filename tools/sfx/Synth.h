#pragma once
// A small offline synthesiser: layered oscillators and noise with envelopes,
// pitch sweeps, filters, FM, repeats, echo and reverb, plus a step sequencer
// that renders music as seamless loops.
#include <cstdint>
#include <string>
#include <vector>

namespace tb::sfx {

enum class Wave { Sine, Triangle, Saw, Square, Noise, SteppedNoise };
enum class FilterType { Lowpass, Highpass, Bandpass };

struct Envelope {
    double attack = 0.002;
    double decay = 0.1;
    double sustain = 0.0;  // level held until the gate closes
    double release = 0.05;
    double curve = 2.0;  // >1 falls faster at first (percussive)
};

struct Filter {
    FilterType type = FilterType::Lowpass;
    double cutoff = 2000.0;
    double cutoffEnd = -1.0;  // swept over the layer's duration when set
    double q = 0.707;
};

struct Formant {
    double freq = 800.0;
    double gain = 1.0;
    double q = 8.0;
};

struct Layer {
    Wave wave = Wave::Sine;
    double freq = 440.0;
    double freqEnd = -1.0;    // pitch sweep target when set
    double sweepTime = -1.0;  // seconds; the whole duration when negative
    bool linearSweep = false;
    double duty = 0.5;  // square wave
    double start = 0.0;
    double duration = 0.2;  // gate length; the release comes after it
    double volume = 1.0;
    Envelope env;
    // Phase modulation by a sine at freq * fmRatio.
    double fmRatio = 0.0;
    double fmIndex = 0.0;
    double fmIndexEnd = -1.0;
    double vibratoRate = 0.0;
    double vibratoDepth = 0.0;  // semitones
    double vibratoDelay = 0.0;
    double tremoloRate = 0.0;
    double tremoloDepth = 0.0;      // 0..1
    std::vector<Filter> filters;    // in series
    std::vector<Formant> formants;  // in parallel, replace the dry sound
    double drive = 0.0;             // soft saturation
    std::uint32_t seed = 1;
    // The layer played count times, interval apart, each one scaled.
    int repeat = 1;
    double repeatInterval = 0.1;
    double repeatGain = 1.0;    // volume factor per repeat
    double repeatPitch = 1.0;   // frequency factor per repeat
    double repeatJitter = 0.0;  // random timing, seconds
};

struct Echo {
    double delay = 0.0;  // 0: off
    double feedback = 0.3;
    double mix = 0.3;
};

struct Reverb {
    double mix = 0.0;   // 0: off
    double size = 0.5;  // 0..1 room size
    double damping = 0.4;
};

struct Effect {
    std::string name;
    double length = -1.0;  // seconds; from the layers when negative
    double peak = 0.89;
    double loudness = -14.0;  // RMS ceiling in dBFS, so sustained sounds sit level with short ones
    std::vector<Layer> layers;
    Echo echo;
    Reverb reverb;
};

// Step tokens: a note ("C4"), a chord ("C4+E4+G4"), a hit at the
// instrument's own pitch ("x" soft, "X" loud), "-" holds the note before,
// "." rests.
struct Track {
    std::vector<Layer> instrument;   // sounded together; the first sets the pitch
    std::vector<std::string> steps;  // one token per step, repeated over the loop
    double volume = 1.0;
    int transpose = 0;     // semitones
    double gate = 0.9;     // share of the held steps the note sounds
    double length = -1.0;  // fixed note length in seconds (drums) instead of the gate
};

struct Song {
    std::string name;
    double bpm = 120.0;
    int bars = 4;
    int beatsPerBar = 4;
    int stepsPerBeat = 4;
    double swing = 0.0;  // delay of every second step, share of a step
    double peak = 0.7;
    double loudness = -16.0;
    std::vector<Track> tracks;
    Echo echo;
    Reverb reverb;
};

// MIDI-style note name ("C4", "F#3", "Bb5") to Hz; negative when not a note.
double NoteFrequency(const std::string& name);

// Mono samples in -1..1 at the given rate.
std::vector<float> RenderEffect(const Effect& effect, int sampleRate);
// Exactly one loop; the end joins the start without a seam (tails and
// echoes wrap around). Throws std::runtime_error on a bad step token.
std::vector<float> RenderSong(const Song& song, int sampleRate);

// Scales to the peak, or lower when the RMS would pass the loudness
// ceiling (dBFS), and converts. A silent buffer stays silent.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples, double peak, double loudness = 0.0);

}  // namespace tb::sfx
