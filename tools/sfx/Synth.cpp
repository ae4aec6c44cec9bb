/*
 * Renders layered sounds to mono float samples and converts them to 16-bit PCM. RenderEffect and
 * RenderSong both place layers through renderLayer, which calls renderOnce for each repeat, and
 * renderOnce adds into the caller's buffer, so layers mix by summing. Echo, reverb and the DC
 * filter then run in that order over the finished mix. Nothing limits the float mix on the way;
 * ToPcm16 sets the final level. Oscillator, filter and noise state is local to each sounding, so
 * the same input renders the same samples.
 */
#include "tools/sfx/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace tb::sfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Floor, not truncation, keeps negative input in 0..1: frac(-0.25) is 0.75. Phase modulation
// relies on this when it pushes the phase below zero.
double frac(double x) {
    return x - std::floor(x);
}

// Deterministic noise so every build renders the same files.
struct Rng {
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {
        // The shifts in next() map zero to zero, so a zero state would return -1 forever.
        if (!s) s = 1;
    }
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) / 2147483648.0 - 1.0;
    }
};

// Band-limited step correction for the saw and square edges.
double polyBlep(double t, double dt) {
    if (dt <= 0.0) return 0.0;
    // Just after the wrap the correction climbs from -1 at t = 0 to 0 at t = dt; just before it,
    // from 0 to 1. Subtracted from a saw, both sides of the jump meet at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Topology-preserving state-variable filter; cutoff may change every sample.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double process(double v0, double fc, double q, FilterType type, int sr) {
        // tan() runs to infinity at half the sample rate, so the cutoff stops short of it: 9922.5
        // Hz at 22050.
        fc = std::clamp(fc, 10.0, 0.45 * sr);
        const double g = std::tan(kPi * fc / sr);
        const double k = 1.0 / std::max(q, 0.05);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = v0 - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        // The two integrator states carry the filter from sample to sample. They are updated only
        // after v1 and v2 are computed from the old values, and each filter in a chain needs its
        // own Svf.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        switch (type) {
            case FilterType::Lowpass:
                return v2;
            case FilterType::Highpass:
                return v0 - k * v1 - v2;
            case FilterType::Bandpass:
                // Scaling by k, the inverse of q, holds the gain at the centre frequency at 1
                // whatever the q.
                return k * v1;
        }
        return v2;
    }
};

// A target of zero or less means no sweep. The default path moves by equal ratios: 400 to 100 is
// at 200 halfway, where a linear sweep is at 250. Past u = 1 the target holds.
double sweep(double from, double to, double u, bool linear) {
    if (to <= 0.0) return from;
    u = std::clamp(u, 0.0, 1.0);
    if (linear || from <= 0.0) return from + (to - from) * u;
    return from * std::pow(to / from, u);
}

// Rises linearly to 1, then falls to the sustain level. With sustain 0 and curve 2, the level
// halfway through the decay is 0.25.
double attackDecay(const Envelope& e, double t) {
    if (t < e.attack) return e.attack > 0.0 ? t / e.attack : 1.0;
    const double d = e.decay > 0.0 ? (t - e.attack) / e.decay : 1.0;
    return e.sustain + (1.0 - e.sustain) * std::pow(std::max(0.0, 1.0 - d), e.curve);
}

// The release starts from the level reached when the gate closes, so a gate shorter than the
// attack causes no jump: attack 0.1 and gate 0.05 release from 0.5.
double envelope(const Envelope& e, double gate, double t) {
    if (t < gate) return attackDecay(e, t);
    const double atGate = attackDecay(e, gate);
    if (e.release <= 0.0) return 0.0;
    return atGate * std::pow(std::max(0.0, 1.0 - (t - gate) / e.release), e.curve);
}

// Latest moment the last repeat can sound, with jitter at its furthest. Three repeats 0.1 apart
// with duration 0.2 and release 0.05 end at 0.45 s.
double layerEnd(const Layer& l) {
    return l.start + (l.repeat - 1) * l.repeatInterval + std::abs(l.repeatJitter) + l.duration +
           l.env.release;
}

// One sounding of a layer added into out from startSec; wrap folds what runs
// past the end back to the start (music loops).
void renderOnce(const Layer& l, double startSec, double freqMul, double gainMul, int sr,
                std::vector<float>& out, bool wrap, std::uint32_t seed) {
    // The wrapping index below takes a remainder by out.size(), which must not be zero.
    if (out.empty()) return;
    const double gate = l.duration;
    const std::size_t n = std::size_t((gate + l.env.release) * sr) + 1;
    // Signed, because jitter can place a repeat before the start of the buffer.
    const long long offset = std::llround(startSec * sr);
    Rng rng(seed);
    std::vector<Svf> filters(l.filters.size());
    std::vector<Svf> formants(l.formants.size());
    double phase = 0.0, modPhase = 0.0, noisePhase = 0.0, noiseA = rng.next(), noiseB = rng.next();
    const double sweepTime = l.sweepTime > 0.0 ? l.sweepTime : gate;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / sr;
        // freqMul scales the result of the sweep, so a transposed note keeps the sweep's ratio.
        double f = sweep(l.freq, l.freqEnd, t / sweepTime, l.linearSweep) * freqMul;
        if (l.vibratoDepth > 0.0 && t > l.vibratoDelay) {
            // Vibrato swells in over 0.15 s after its delay. Depth is in semitones, so a depth of
            // 1 peaks at a factor of 2^(1/12), about 1.059.
            const double fadeIn = std::min((t - l.vibratoDelay) / 0.15, 1.0);
            f *= std::pow(2.0, l.vibratoDepth * fadeIn * std::sin(2.0 * kPi * l.vibratoRate * t) / 12.0);
        }
        const double dt = f / sr;
        double p = phase;
        if (l.fmRatio > 0.0) {
            const double index =
                l.fmIndexEnd >= 0.0 ? sweep(l.fmIndex, l.fmIndexEnd, t / gate, true) : l.fmIndex;
            // The index is in radians and is divided down to cycles. Only the local p is shifted;
            // phase itself advances unmodulated, so the modulation never builds up into a pitch
            // drift.
            p = frac(phase + index * std::sin(2.0 * kPi * modPhase) / (2.0 * kPi));
            modPhase = frac(modPhase + dt * l.fmRatio);
        }
        double x = 0.0;
        switch (l.wave) {
            case Wave::Sine:
                x = std::sin(2.0 * kPi * p);
                break;
            case Wave::Triangle:
                x = 4.0 * std::abs(p - 0.5) - 1.0;
                break;
            case Wave::Saw:
                x = 2.0 * p - 1.0 - polyBlep(p, dt);
                break;
            case Wave::Square:
                // The second correction shifts the phase so that the falling edge at duty lands on
                // 0, where polyBlep expects an edge.
                x = (p < l.duty ? 1.0 : -1.0) + polyBlep(p, dt) - polyBlep(frac(p - l.duty + 1.0), dt);
                break;
            case Wave::Noise:
                x = rng.next();
                break;
            case Wave::SteppedNoise:
                // Draws a new random value once per cycle of f and glides linearly between the
                // last two, so f sets how coarse the noise is. The loop covers f above the sample
                // rate.
                noisePhase += dt;
                while (noisePhase >= 1.0) {
                    noisePhase -= 1.0;
                    noiseA = noiseB;
                    noiseB = rng.next();
                }
                x = noiseA + (noiseB - noiseA) * noisePhase;
                break;
        }
        phase = frac(phase + dt);
        for (std::size_t k = 0; k < filters.size(); ++k) {
            const Filter& fl = l.filters[k];
            const double fc = sweep(fl.cutoff, fl.cutoffEnd, t / gate, false);
            x = filters[k].process(x, fc, fl.q, fl.type, sr);
        }
        if (!formants.empty()) {
            double sum = 0.0;
            for (std::size_t k = 0; k < formants.size(); ++k)
                sum += l.formants[k].gain *
                       formants[k].process(x, l.formants[k].freq, l.formants[k].q, FilterType::Bandpass, sr);
            x = sum;
        }
        // Dividing by tanh(1 + drive) keeps a full-scale input at full scale while lifting quieter
        // parts: with drive 1, 0.5 becomes about 0.79. It runs before the envelope, so the
        // distortion does not thin out as the sound fades.
        if (l.drive > 0.0) x = std::tanh(x * (1.0 + l.drive)) / std::tanh(1.0 + l.drive);
        double a = envelope(l.env, gate, t) * l.volume * gainMul;
        if (l.tremoloDepth > 0.0)
            a *= 1.0 - l.tremoloDepth * 0.5 * (1.0 - std::cos(2.0 * kPi * l.tremoloRate * t));
        long long at = offset + (long long)i;
        if (wrap) {
            // The remainder keeps the sign of a negative position, hence the correction: in a loop
            // of 1000, -3 becomes 997 and 1003 becomes 3.
            at %= (long long)out.size();
            if (at < 0) at += (long long)out.size();
        } else if (at < 0) {
            // Samples before the start are dropped only here, after the oscillators and filters
            // have advanced, so the audible part begins in mid-sound.
            continue;
        } else if (at >= (long long)out.size()) {
            break;
        }
        out[std::size_t(at)] += float(x * a);
    }
}

void renderLayer(const Layer& l, double startSec, double freqMul, double gainMul, int sr,
                 std::vector<float>& out, bool wrap) {
    Rng jitter(l.seed * 7u + 3u);
    double gain = gainMul, fm = freqMul;
    for (int r = 0; r < std::max(1, l.repeat); ++r) {
        // The first sounding is never jittered and stays at its set time.
        const double j = l.repeatJitter > 0.0 && r > 0 ? jitter.next() * l.repeatJitter : 0.0;
        // Each repeat gets its own seed, so repeated noise bursts differ from each other but not
        // from one run to the next.
        renderOnce(l, startSec + l.start + r * l.repeatInterval + j, fm, gain, sr, out, wrap,
                   l.seed + std::uint32_t(r) * 977u);
        gain *= l.repeatGain;
        fm *= l.repeatPitch;
    }
}

void applyEcho(const Echo& e, std::vector<float>& s, int sr) {
    if (e.delay <= 0.0 || e.mix <= 0.0) return;
    // At least one sample, so the ring buffer and its remainder stay valid for tiny delays.
    const std::size_t d = std::max<std::size_t>(1, std::size_t(e.delay * sr));
    std::vector<float> line(d, 0.0f);
    std::size_t at = 0;
    for (float& x : s) {
        const float delayed = line[at];
        // The line must take x before the next statement overwrites it, or the mix would feed back
        // too. A single 1 with feedback and mix at 0.3 returns as 0.3, then 0.09.
        line[at] = float(x + e.feedback * delayed);
        x = float(x + e.mix * delayed);
        at = (at + 1) % d;
    }
}

void applyReverb(const Reverb& r, std::vector<float>& s, int sr) {
    if (r.mix <= 0.0) return;
    const double scale = sr / 44100.0;
    // Lengths are in samples at 44100 and are scaled to the actual rate: 1116 becomes 559 at
    // 22050. Four combs run in parallel, then two allpasses in series smear their sum.
    const int combLengths[] = {1116, 1188, 1277, 1356};
    const int allpassLengths[] = {556, 441};
    struct Comb {
        std::vector<float> buf;
        std::size_t at = 0;
        float store = 0.0f;
    };
    std::vector<Comb> combs;
    for (int len : combLengths) combs.push_back({std::vector<float>(std::size_t(len * scale) + 1, 0.0f)});
    std::vector<Comb> allpasses;
    for (int len : allpassLengths)
        allpasses.push_back({std::vector<float>(std::size_t(len * scale) + 1, 0.0f)});
    // Size maps to 0.7..0.98, below 1 so that the combs die away.
    const float feedback = float(0.7 + 0.28 * std::clamp(r.size, 0.0, 1.0));
    const float damp = float(std::clamp(r.damping, 0.0, 1.0));
    for (float& x : s) {
        const float in = x * 0.25f;
        float wet = 0.0f;
        for (Comb& c : combs) {
            const float y = c.buf[c.at];
            // A one-pole lowpass inside the feedback loop makes high frequencies fade sooner than
            // low ones.
            c.store = y * (1.0f - damp) + c.store * damp;
            c.buf[c.at] = in + c.store * feedback;
            c.at = (c.at + 1) % c.buf.size();
            wet += y;
        }
        for (Comb& a : allpasses) {
            const float y = a.buf[a.at];
            a.buf[a.at] = wet + y * 0.5f;
            a.at = (a.at + 1) % a.buf.size();
            wet = y - wet;
        }
        x = float(x + r.mix * wet);
    }
}

// Removes any DC offset (noise through drive, asymmetric waves).
void dcBlock(std::vector<float>& s) {
    double prevIn = 0.0, prevOut = 0.0;
    for (float& x : s) {
        // A constant input shrinks by 0.998 per sample towards zero, while audible frequencies
        // pass nearly unchanged. prevIn must take x before it is replaced.
        const double y = x - prevIn + 0.998 * prevOut;
        prevIn = x;
        prevOut = y;
        x = float(y);
    }
}

double tailSeconds(const Echo& e, const Reverb& r) {
    double tail = 0.0;
    // Counts the passes until the echo falls to 2 %: delay 0.2 with feedback 0.5 needs about 5.6,
    // giving 1.33 s. Feedback outside 0..1 has no such count.
    if (e.delay > 0.0 && e.mix > 0.0 && e.feedback > 0.0 && e.feedback < 1.0)
        tail = std::min(2.0, e.delay * (1.0 + std::log(0.02) / std::log(e.feedback)));
    if (r.mix > 0.0) tail = std::max(tail, 0.4 + 1.6 * r.size);
    return tail;
}

struct Note {
    std::vector<double> freqs;  // empty: a drum hit at the instrument's pitch
    double velocity = 1.0;
};

// A drum hit leaves freqs empty, which RenderSong uses to tell it from a note. One bad part
// rejects a whole chord, and an empty token fails too.
bool parseToken(const std::string& token, Note& note) {
    if (token == "x") {
        note.velocity = 0.7;
        return true;
    }
    if (token == "X") {
        note.velocity = 1.0;
        return true;
    }
    std::stringstream parts(token);
    std::string part;
    while (std::getline(parts, part, '+')) {
        const double f = NoteFrequency(part);
        if (f <= 0.0) return false;
        note.freqs.push_back(f);
    }
    return !note.freqs.empty();
}

}  // namespace

double NoteFrequency(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return -1.0;
    const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1.0;
    int semi = semis[letter - 'A'];
    std::size_t at = 1;
    if (name[at] == '#')
        ++semi, ++at;
    else if (name[at] == 'b')
        --semi, ++at;
    if (at >= name.size()) return -1.0;
    int octave = 0;
    bool negative = false;
    if (name[at] == '-') negative = true, ++at;
    if (at >= name.size()) return -1.0;
    for (; at < name.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(name[at]))) return -1.0;
        octave = octave * 10 + (name[at] - '0');
    }
    if (negative) octave = -octave;
    // An accidental may push semi to -1 or 12 and the sum still holds: Cb4 gives 59, the same as
    // B3. C4 is 60 and A4 is 69, the 440 Hz reference.
    const int midi = 12 * (octave + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<float> RenderEffect(const Effect& effect, int sampleRate) {
    double length = effect.length;
    // A set length is an upper limit that cuts off whatever runs past it; otherwise the latest
    // layer end plus the effect tails decides.
    if (length <= 0.0) {
        for (const Layer& l : effect.layers) length = std::max(length, layerEnd(l));
        length += tailSeconds(effect.echo, effect.reverb);
    }
    std::vector<float> s(std::size_t(length * sampleRate) + 1, 0.0f);
    for (const Layer& l : effect.layers) renderLayer(l, 0.0, 1.0, 1.0, sampleRate, s, false);
    applyEcho(effect.echo, s, sampleRate);
    applyReverb(effect.reverb, s, sampleRate);
    dcBlock(s);
    // Tails of echo and reverb end where they fall 60 dB under the peak.
    float peak = 0.0f;
    for (float x : s) peak = std::max(peak, std::abs(x));
    std::size_t end = s.size();
    while (end > 1 && std::abs(s[end - 1]) < peak * 0.001f) --end;
    // Keeps 10 ms beyond the last sample above the threshold. A silent buffer is not trimmed,
    // since no sample is below a threshold of zero.
    s.resize(std::min(s.size(), end + std::size_t(0.01 * sampleRate)));
    // A short fade so a cut tail never clicks.
    const std::size_t fade = std::min<std::size_t>(s.size(), std::size_t(0.012 * sampleRate));
    for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= float(i) / float(fade);
    return s;
}

std::vector<float> RenderSong(const Song& song, int sampleRate) {
    const int steps = song.bars * song.beatsPerBar * song.stepsPerBeat;
    // Four bars of four beats at 120 bpm last 8 s, or 176400 samples at 22050. Step times come
    // from this unrounded length, so rounding does not add up over the loop.
    const double loopSeconds = song.bars * song.beatsPerBar * 60.0 / song.bpm;
    const std::size_t n = std::size_t(std::llround(loopSeconds * sampleRate));
    if (steps <= 0 || n == 0) throw std::runtime_error(song.name + ": empty loop");
    const double stepSeconds = loopSeconds / steps;
    std::vector<float> loop(n, 0.0f);
    for (const Track& track : song.tracks) {
        const auto& tokens = track.steps;
        if (tokens.empty()) continue;
        // A pattern repeats over the loop, so it has to fit it a whole number of times.
        if (steps % int(tokens.size()) != 0)
            throw std::runtime_error(song.name + ": a track of " + std::to_string(tokens.size()) +
                                     " steps does not divide the loop's " + std::to_string(steps));
        const double transpose = std::pow(2.0, track.transpose / 12.0);
        for (int s = 0; s < steps; ++s) {
            const std::string& token = tokens[std::size_t(s) % tokens.size()];
            // A hold is skipped here because the note before it has already counted it in held.
            // That count wraps round the pattern, so a leading "-" extends the pattern's last
            // note.
            if (token == "." || token == "-") continue;
            Note note;
            if (!parseToken(token, note)) throw std::runtime_error(song.name + ": bad step '" + token + "'");
            int held = 1;
            while (held < steps && tokens[std::size_t(s + held) % tokens.size()] == "-") ++held;
            const double length = track.length > 0.0 ? track.length : held * stepSeconds * track.gate;
            // Swing delays the odd steps, counted from 0: with 0.5, step 3 starts at 3.5 steps.
            const double start = (s + (s % 2 ? song.swing : 0.0)) * stepSeconds;
            // Layers keep their intervals to the first one: with layers at 440 and 880, a 220 Hz
            // note sounds 220 and 440. The instrument must have a layer, and its first frequency
            // must not be zero.
            const double reference = track.instrument.front().freq;
            // Copied by value, so setting the duration leaves the track's instrument untouched.
            for (Layer l : track.instrument) {
                l.duration = length;
                if (note.freqs.empty()) {
                    renderLayer(l, start, transpose, track.volume * note.velocity, sampleRate, loop, true);
                    continue;
                }
                // Keeps a chord about as loud as one note: four notes play at half gain each.
                const double chordGain = 1.0 / std::sqrt(double(note.freqs.size()));
                for (double f : note.freqs)
                    renderLayer(l, start, f * transpose / reference, track.volume * chordGain, sampleRate,
                                loop, true);
            }
        }
    }
    // Effects run over two copies and keep the second, so the tails of the
    // loop's end are heard at its start.
    std::vector<float> twice(loop);
    // The first copy only fills the delay lines and filter state that the second one starts with.
    twice.insert(twice.end(), loop.begin(), loop.end());
    applyEcho(song.echo, twice, sampleRate);
    applyReverb(song.reverb, twice, sampleRate);
    dcBlock(twice);
    return std::vector<float>(twice.begin() + std::ptrdiff_t(n), twice.end());
}

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples, double peak, double loudness) {
    float maxAbs = 0.0f;
    double sum = 0.0;
    for (float x : samples) {
        maxAbs = std::max(maxAbs, std::abs(x));
        sum += double(x) * x;
    }
    std::vector<std::int16_t> out(samples.size(), 0);
    // Also catches empty input, and keeps both divisions below away from zero.
    if (maxAbs <= 0.0f) return out;
    double scale = std::clamp(peak, 0.0, 0.99) / maxAbs;
    const double rms = std::sqrt(sum / double(samples.size()));
    // The smaller scale wins. With a peak of 0.5 and an RMS of 0.25, a target of 0.89 allows 1.78,
    // but -14 dBFS allows only about 0.8.
    scale = std::min(scale, std::pow(10.0, loudness / 20.0) / rms);
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = std::int16_t(std::lround(std::clamp(samples[i] * scale, -1.0, 1.0) * 32767.0));
    return out;
}

}  // namespace tb::sfx
