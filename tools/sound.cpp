// sound.cpp - the game's sound effects and start-up chime, synthesised.
//
// Called by assetgen.cpp, which writes the results with WriteWav/WriteOgg.
// Every sound is built from sine partials, enveloped and filtered seeded
// noise, then given short raised-cosine fades (no clicks at either end) and
// scaled to a peak of about -3 dBFS. Pure computation: cannot fail.
#include "assetgen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kRate = 44100;
// 10^(-3/20) = 0.7079.
constexpr double kPeak = 0.7079; // -3 dBFS

// The length is truncated: 0.11 s gives 4851 samples.
std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Converts a sample index to seconds, so sample 441 is 0.01 s.
double Time(size_t i) { return static_cast<double>(i) / kRate; }

// Rises linearly over `attack`, then decays exponentially with time constant `decay`.
double Envelope(double t, double attack, double decay)
{
    // Negative times are silent, so callers can start a sound later by passing t minus its onset.
    if (t < 0) return 0;
    // The value reaches 1 exactly at t == attack, so the decay starts with no jump. With decay
    // 0.035, it is about 0.37 at 35 ms past the attack.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Both fades are raised-cosine ramps rising from 0, and the fade-out counts back from the last
// sample. Each is clamped to the buffer length, and where the fades overlap they multiply. For
// example, 0.001 s is 44 samples.
void Fades(std::vector<float>& s, double inSeconds, double outSeconds)
{
    const size_t in = std::min(s.size(), static_cast<size_t>(inSeconds * kRate));
    const size_t out = std::min(s.size(), static_cast<size_t>(outSeconds * kRate));
    for (size_t i = 0; i < in; ++i)
        s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(in)));
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *=
            static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(out)));
}

// Scales the largest absolute sample to `peak`. An all-zero buffer is left as it is, which avoids
// dividing by zero.
void Normalise(std::vector<float>& s, double peak)
{
    float top = 0;
    for (const float v : s) top = std::max(top, std::abs(v));
    if (top <= 0) return;
    const float gain = static_cast<float>(peak) / top;
    for (float& v : s) v *= gain;
}

std::vector<float> Finish(std::vector<float> s, double fadeIn, double fadeOut)
{
    // Fading before normalising measures the peak after the fades, so the result peaks at exactly
    // kPeak.
    Fades(s, fadeIn, fadeOut);
    Normalise(s, kPeak);
    return s;
}

// Robert Bristow-Johnson's biquad, recomputed when the cutoff moves.
struct Biquad {
    // The coefficients are already divided by a0, and the defaults pass input through unchanged.
    // The x/y history holds the last two inputs and outputs, and Tune never resets it, so retuning
    // every sample keeps the signal continuous.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

enum class FilterKind { LowPass, HighPass, BandPass };

void Tune(Biquad& f, FilterKind kind, double cutoff, double q)
{
    // The cutoff is clamped to the range 20 Hz to 19845 Hz (0.45 of the rate). For example, 1400
    // Hz gives w of about 0.1995 rad.
    const double w = 2 * kPi * std::clamp(cutoff, 20.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2 * q), cw = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
    case FilterKind::LowPass: b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2; break;
    case FilterKind::HighPass: b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2; break;
    // This band-pass form has a peak gain of 1 at the cutoff.
    case FilterKind::BandPass: b0 = alpha, b1 = 0, b2 = -alpha; break;
    }
    const double a0 = 1 + alpha;
    f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = -2 * cw / a0, f.a2 = (1 - alpha) / a0;
}

double Run(Biquad& f, double x)
{
    // Direct form I: the new output is built from the input, the two previous inputs and the two
    // previous outputs.
    const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    f.x2 = f.x1, f.x1 = x, f.y2 = f.y1, f.y1 = y;
    return y;
}

double Noise(Rng& rng) { return Uniform(rng, -1, 1); }

struct Partial {
    // ratio multiplies the base frequency, amplitude weights the partial, and decay is its
    // envelope time constant in seconds.
    double ratio, amplitude, decay;
};

// A struck bell or glass: inharmonic-ish partials, each with its own decay.
double Bell(double t, double freq, const std::vector<Partial>& partials, double attack)
{
    // A negative t is silent, so passing t minus the onset delays the strike.
    if (t < 0) return 0;
    double v = 0;
    for (const Partial& p : partials)
        v += p.amplitude * std::sin(2 * kPi * freq * p.ratio * t) * Envelope(t, attack, p.decay);
    return v;
}

} // namespace

std::vector<float> SynthDotEaten()
{
    std::vector<float> s = Silence(0.11);
    // The phase is summed each sample because the pitch moves, which keeps the glide continuous.
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // The pitch rises from 880 Hz at t=0 to 1760 Hz at 35 ms and stays there.
        const double freq = 880 * std::pow(2.0, std::min(t / 0.035, 1.0)); // one octave up, fast
        phase += 2 * kPi * freq / kRate;
        // The tanh term adds a little odd-harmonic edge on top of the second harmonic.
        const double tone = std::sin(phase) + 0.28 * std::sin(2 * phase) + 0.06 * std::tanh(3 * std::sin(phase));
        s[i] = static_cast<float>(tone * Envelope(t, 0.002, 0.035));
    }
    return Finish(s, 0.001, 0.01);
}

std::vector<float> SynthBonusCrossed()
{
    std::vector<float> s = Silence(0.5);
    const std::vector<Partial> glass = {{1, 1, 0.16}, {2, 0.35, 0.09}, {3, 0.18, 0.05}, {4.2, 0.08, 0.03}};
    Rng rng{303};
    struct Ping {
        double at, freq;
    };
    std::vector<Ping> pings;
    // The k-th ping is placed near 0.05 + 0.025k s, so index 13 starts near 0.375 s, plus jitter
    // from the generator.
    for (int k = 0; k < 14; ++k) pings.push_back({0.05 + 0.025 * k + Uniform(rng, 0, 0.012), Uniform(rng, 3000, 6500)});
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // The first note rings unchanged until 0.14 s, then gets an extra decay with a 0.03 s time
        // constant.
        double v = 0.8 * Bell(t, 1046.5, glass, 0.003) * (t < 0.14 ? 1.0 : std::exp(-(t - 0.14) / 0.03));
        // The second note enters 90 ms later with a 6 Hz, ±0.4% amplitude wobble.
        v += Bell(t - 0.09, 1568.0, glass, 0.003) * (1 + 0.004 * std::sin(2 * kPi * 6 * t));
        for (const Ping& p : pings)
            v += 0.12 * std::sin(2 * kPi * p.freq * (t - p.at)) * Envelope(t - p.at, 0.001, 0.018);
        s[i] = static_cast<float>(v);
    }
    return Finish(s, 0.001, 0.06);
}

std::vector<float> SynthCrash()
{
    std::vector<float> s = Silence(0.55);
    Rng rng{404};
    Biquad rumble, crackle;
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // The thud drops from 150 Hz at t=0 toward 40 Hz.
        const double thudFreq = 40 + 110 * std::exp(-t / 0.06);
        phase += 2 * kPi * thudFreq / kRate;
        const double thud = std::sin(phase) * Envelope(t, 0.002, 0.13);
        // Retuned every sample, the rumble cutoff sweeps from 5800 Hz down toward 300 Hz while the
        // filter keeps its state.
        Tune(rumble, FilterKind::LowPass, 300 + 5500 * std::exp(-t / 0.05), 0.8);
        const double body = Run(rumble, Noise(rng)) * Envelope(t, 0.001, 0.14);
        Tune(crackle, FilterKind::BandPass, 2500, 1.2);
        // When the first draw is under 0.02, the noise is scaled by 6 rather than 0.4, giving
        // sparse loud crackles.
        const double grit = (Uniform(rng, 0, 1) < 0.02 ? Noise(rng) * 6 : Noise(rng) * 0.4);
        const double spray = Run(crackle, grit) * Envelope(t, 0.001, 0.07);
        // tanh soft-clips the sum, so the loud crackles saturate instead of overshooting.
        s[i] = static_cast<float>(std::tanh(1.6 * (0.9 * thud + 1.1 * body + 0.5 * spray)));
    }
    return Finish(s, 0.0015, 0.08);
}

std::vector<float> SynthBonusLaid()
{
    std::vector<float> s = Silence(0.75);
    const std::vector<Partial> chime = {{1, 1, 0.38}, {2.0, 0.3, 0.22}, {2.76, 0.22, 0.14}, {5.4, 0.08, 0.06}};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] =
            static_cast<float>(Bell(t, 987.77, chime, 0.004) + 0.35 * Bell(t - 0.004, 1975.5, {{1, 1, 0.12}}, 0.004));
    }
    return Finish(s, 0.001, 0.12);
}

std::vector<float> SynthStep()
{
    std::vector<float> s = Silence(0.03);
    Rng rng{606};
    Biquad band;
    // The cutoffs are fixed, so the filters are tuned once, outside the loop.
    Tune(band, FilterKind::BandPass, 1400, 2.5);
    Biquad soften;
    Tune(soften, FilterKind::LowPass, 3500, 0.7);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double tone = std::sin(2 * kPi * 1000 * t) * Envelope(t, 0.0008, 0.007);
        const double tap = Run(band, Noise(rng)) * Envelope(t, 0.0005, 0.004);
        // The tone and the tap are summed, then low-passed together.
        s[i] = static_cast<float>(Run(soften, tone + 0.8 * tap));
    }
    return Finish(s, 0.0005, 0.008);
}

std::vector<float> SynthMenuClick()
{
    std::vector<float> s = Silence(0.045);
    Rng rng{98};
    Biquad band;
    Tune(band, FilterKind::BandPass, 4200, 1.5);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double snap = Run(band, Noise(rng)) * Envelope(t, 0.0003, 0.003);
        const double tick = std::sin(2 * kPi * 2300 * t) * Envelope(t, 0.0005, 0.006);
        const double body = std::sin(2 * kPi * 620 * t) * Envelope(t, 0.001, 0.009);
        s[i] = static_cast<float>(1.4 * snap + 0.7 * tick + 0.35 * body);
    }
    return Finish(s, 0.0003, 0.01);
}

void SynthStartChime(std::vector<float>& left, std::vector<float>& right)
{
    constexpr double kLength = 1.6;
    left = Silence(kLength);
    right = Silence(kLength);
    struct Note {
        double at, freq, pan, gain;
    };
    // C major ninth, climbing, then the octave above on top.
    const std::array<Note, 7> notes = {Note{0.00, 523.25, -0.55, 0.85}, Note{0.075, 659.26, -0.35, 0.8},
                                       Note{0.15, 783.99, -0.15, 0.8},  Note{0.225, 987.77, 0.1, 0.7},
                                       Note{0.30, 1174.66, 0.3, 0.65},  Note{0.375, 1567.98, 0.5, 0.6},
                                       Note{0.45, 2093.0, 0.15, 0.45}};
    const std::vector<Partial> pluck = {
        {1, 1, 0.55}, {2.0, 0.4, 0.3}, {3.0, 0.16, 0.16}, {4.01, 0.09, 0.1}, {6.2, 0.03, 0.04}};
    for (size_t i = 0; i < left.size(); ++i) {
        const double t = Time(i);
        double l = 0, r = 0;
        for (const Note& n : notes) {
            // Two voices a few cents apart give a gentle shimmer.
            const double v =
                n.gain *
                (Bell(t - n.at, n.freq * 0.9985, pluck, 0.004) + Bell(t - n.at, n.freq * 1.0015, pluck, 0.004)) / 2;
            // Equal-power panning: pan -0.55 gives gains of 0.880 left and 0.474 right, whose
            // squares sum to 1.
            l += v * std::sqrt((1 - n.pan) / 2);
            r += v * std::sqrt((1 + n.pan) / 2);
        }
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
    }
    // A small room: four feedback combs and two all-passes per side (Schroeder),
    // with different lengths left and right for width.
    const auto reverb = [](const std::vector<float>& dry, const std::array<int, 6>& lengths) {
        // Each comb's output is the input from its line length earlier. For example, 1116 samples
        // is about 25 ms. The output passes through a one-pole low-pass before being fed back at
        // 0.78, so high frequencies die first.
        std::vector<float> wet(dry.size(), 0.0f);
        for (int c = 0; c < 4; ++c) {
            std::vector<float> line(static_cast<size_t>(lengths[c]), 0.0f);
            size_t pos = 0;
            double damp = 0;
            for (size_t i = 0; i < dry.size(); ++i) {
                const double out = line[pos];
                damp = out * 0.6 + damp * 0.4;
                line[pos] = static_cast<float>(dry[i] + damp * 0.78);
                pos = (pos + 1) % line.size();
                // The four combs are averaged at 0.25 each.
                wet[i] += static_cast<float>(out * 0.25);
            }
        }
        // The two all-passes in series, each with gain 0.5, smear the echoes.
        for (int a = 4; a < 6; ++a) {
            std::vector<float> line(static_cast<size_t>(lengths[a]), 0.0f);
            size_t pos = 0;
            for (float& v : wet) {
                const double delayed = line[pos];
                const double in = v + delayed * 0.5;
                line[pos] = static_cast<float>(in);
                v = static_cast<float>(delayed - in * 0.5);
                pos = (pos + 1) % line.size();
            }
        }
        // The reverb tail is cut at the dry length, and the 0.25 s fade-out below softens that
        // end.
        return wet;
    };
    const std::vector<float> wetL = reverb(left, {1116, 1188, 1277, 1356, 556, 441});
    const std::vector<float> wetR = reverb(right, {1139, 1211, 1300, 1379, 579, 464});
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] += 0.35f * wetL[i];
        right[i] += 0.35f * wetR[i];
    }
    Fades(left, 0.002, 0.25);
    Fades(right, 0.002, 0.25);
    // One gain for both sides keeps the left-right balance.
    float top = 0;
    for (size_t i = 0; i < left.size(); ++i) top = std::max({top, std::abs(left[i]), std::abs(right[i])});
    // A little under -3 dBFS: the lossy encoder can overshoot the source peak.
    const float gain = static_cast<float>(0.63 / top);
    for (size_t i = 0; i < left.size(); ++i) left[i] *= gain, right[i] *= gain;
}
