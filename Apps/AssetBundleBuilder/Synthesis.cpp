#include "Apps/AssetBundleBuilder/Synthesis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace AssetSynthesis {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

/// xorshift64*: a small generator whose sequence is the same everywhere.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed | 1u) {}
    /// Uniform in [-1, 1).
    double next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const std::uint64_t value = state_ * 0x2545F4914F6CDD1DULL;
        return static_cast<double>(value >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

  private:
    std::uint64_t state_;
};

/// A band-pass biquad (constant peak gain), as in the usual cookbook form.
class BandPass {
  public:
    BandPass(double centre, double q)
    {
        const double w = twoPi * centre / sampleRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2.0 * std::cos(w) / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double process(double x)
    {
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double b0_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

/// The loop of a sustained tone: a whole number of cycles of the fundamental in a whole number
/// of frames. Every partial is then put on a multiple of sampleRate / frames, so the sum repeats
/// exactly after `frames` and the seam has no jump.
struct LoopGrid {
    std::int64_t cycles;
    std::int64_t frames;
    double binFrequency() const { return sampleRate / static_cast<double>(frames); }
    /// The nearest frequency of the grid (never 0).
    double snap(double frequency) const
    {
        return std::max(1.0, std::round(frequency / binFrequency())) * binFrequency();
    }
};

LoopGrid loopGrid(double fundamental, double seconds)
{
    const auto cycles = std::max<std::int64_t>(1, std::llround(fundamental * seconds));
    const auto frames = std::llround(static_cast<double>(cycles) * sampleRate / fundamental);
    return {cycles, frames};
}

/// A sine partial rendered by a rotating phasor: cheap, and exact enough over a few seconds.
struct Partial {
    double frequency;
    double amplitude;
    double decayPerFrame; // amplitude factor per frame until the hold frame
};

void addPartials(std::vector<double> &out, const std::vector<Partial> &partials, std::int64_t holdFrame,
                 double startPhase = 0.0)
{
    const auto length = static_cast<std::int64_t>(out.size());
    for (const auto &p : partials) {
        const double w = twoPi * p.frequency / sampleRate;
        const double c = std::cos(w), s = std::sin(w);
        double re = std::cos(startPhase), im = std::sin(startPhase);
        double a = p.amplitude;
        for (std::int64_t n = 0; n < length; ++n) {
            out[static_cast<std::size_t>(n)] += a * im;
            const double r = re * c - im * s;
            im = re * s + im * c;
            re = r;
            if (n < holdFrame) {
                a *= p.decayPerFrame;
            }
        }
    }
}

double decayFactor(double decibelsPerSecond)
{
    return std::pow(10.0, -decibelsPerSecond / 20.0 / sampleRate);
}

/// Scales to the peak, fades out the frames after the loop end and converts to float.
Sound finish(std::vector<double> &signal, std::int64_t loopStart, std::int64_t loopEnd, double targetPeak)
{
    const auto tail = static_cast<double>(signal.size()) - 1.0 - static_cast<double>(loopEnd);
    for (std::size_t n = static_cast<std::size_t>(loopEnd) + 1; n < signal.size(); ++n) {
        const double x = (static_cast<double>(n) - static_cast<double>(loopEnd)) / tail;
        signal[n] *= 0.5 * (1.0 + std::cos(std::numbers::pi * x));
    }
    double peak = 0.0;
    for (double v : signal) {
        peak = std::max(peak, std::abs(v));
    }
    Sound sound;
    sound.frames.reserve(signal.size());
    const double gain = peak > 0 ? targetPeak / peak : 0.0;
    for (double v : signal) {
        sound.frames.push_back(static_cast<float>(v * gain));
    }
    sound.loopStart = loopStart;
    sound.loopEnd = loopEnd;
    return sound;
}

std::int64_t frames(double seconds)
{
    return std::llround(seconds * sampleRate);
}

} // namespace

double noteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

Sound pianoTone(int rootNote, Strike strike)
{
    const double f0 = noteFrequency(rootNote);
    // 0 at the bottom of the keyboard, 1 at the top.
    const double height = std::clamp((rootNote - 21) / 87.0, 0.0, 1.0);
    const double stiffness = std::pow(10.0, -3.8 + 1.8 * height);
    const double fundamentalDecay = 10.0 * std::pow(2.0, 2.5 * height); // dB/s: long bass, short treble
    // The tone sustains from here: late in the bass, and in the treble before it fades too far.
    const auto hold = frames(std::min(1.3 - 0.7 * height, 24.0 / fundamentalDecay));
    const auto grid = loopGrid(f0, 0.3);
    const auto tail = frames(0.15);

    const bool hard = strike == Strike::hard;
    const double brightness = hard ? 6000.0 : 2200.0; // felt hardens with force
    const double slope = hard ? 0.9 : 1.4;
    const double strikePoint = 0.12; // fraction of the string length
    const double highest = std::min(0.45 * sampleRate, 3.0 * brightness);

    std::vector<Partial> partials;
    for (int n = 1; n <= 60; ++n) {
        const double f = n * f0 * std::sqrt(1.0 + stiffness * n * n);
        if (f > highest) {
            break;
        }
        const double amplitude = std::abs(std::sin(std::numbers::pi * n * strikePoint)) / std::pow(n, slope) *
                                 std::exp(-f / brightness);
        const double decay = fundamentalDecay * (1.0 + 0.2 * (n - 1)) + 4.0 * f / 1000.0;
        partials.push_back(
            {n == 1 ? grid.cycles * grid.binFrequency() : grid.snap(f), amplitude, decayFactor(decay)});
    }

    const auto loopStart = hold;
    const auto loopEnd = hold + grid.frames;
    std::vector<double> signal(static_cast<std::size_t>(loopEnd + tail + 1), 0.0);
    addPartials(signal, partials, hold);

    // The hammer meets the string over a millisecond or two, softer strikes more slowly.
    const double attack = (hard ? 0.0008 : 0.002) * sampleRate;
    for (std::size_t n = 0; n < signal.size(); ++n) {
        signal[n] *= 1.0 - std::exp(-static_cast<double>(n) / attack);
    }
    // The felt thump: band-passed noise around the lower partials, gone within tens of ms.
    Noise noise(0x51A7ULL * static_cast<std::uint64_t>(rootNote) + (hard ? 7 : 3));
    BandPass thump(std::clamp(3.0 * f0, 200.0, 2500.0), 1.2);
    const double thumpLevel = hard ? 0.12 : 0.04;
    const double thumpTime = (hard ? 0.010 : 0.007) * sampleRate;
    for (std::int64_t n = 0; n < frames(0.12); ++n) {
        const double env = std::exp(-static_cast<double>(n) / thumpTime);
        signal[static_cast<std::size_t>(n)] += thumpLevel * env * thump.process(noise.next());
    }
    return finish(signal, loopStart, loopEnd, hard ? 0.5 : 0.4);
}

Sound padTone(int rootNote)
{
    const double f0 = noteFrequency(rootNote);
    const auto grid = loopGrid(f0, 1.0);
    const auto swell = frames(0.3);
    const auto tail = frames(0.2);
    const double highest = std::min(0.45 * sampleRate, 7000.0);

    std::vector<double> signal(static_cast<std::size_t>(swell + grid.frames + tail + 1), 0.0);
    // The centre voice on the note, two quieter ones a loop cycle sharp and flat: a slow beat.
    struct Voice {
        std::int64_t cycles;
        double level;
        double phase;
    };
    const Voice voices[] = {
        {grid.cycles, 1.0, 0.0}, {grid.cycles - 1, 0.6, 1.9}, {grid.cycles + 1, 0.6, 4.1}};
    for (const auto &voice : voices) {
        if (voice.cycles < 1) {
            continue;
        }
        const double f = static_cast<double>(voice.cycles) * grid.binFrequency();
        std::vector<Partial> harmonics;
        for (int h = 1; h <= 40 && h * f <= highest; ++h) {
            harmonics.push_back({h * f, voice.level / h * std::exp(-h * f / 1500.0), 1.0});
        }
        addPartials(signal, harmonics, 0, voice.phase);
    }
    for (std::int64_t n = 0; n < swell; ++n) {
        const double x = static_cast<double>(n) / static_cast<double>(swell);
        signal[static_cast<std::size_t>(n)] *= 0.5 * (1.0 - std::cos(std::numbers::pi * x));
    }
    return finish(signal, swell, swell + grid.frames, 0.3);
}

namespace {

/// A burst of noise through a band-pass, with a decaying resonance under it: the parts of one
/// mechanical event.
struct Event {
    double at;         // seconds
    double noiseLevel; // of the band-passed noise
    double noiseCentre;
    double noiseQ;
    double noiseTime; // decay time constant, seconds
    double toneLevel; // of the damped resonance (wood, felt on metal)
    double toneFrequency;
    double toneTime;
};

Sound actionNoise(std::uint64_t seed, std::int64_t loopLength, std::initializer_list<Event> events)
{
    std::vector<double> signal(static_cast<std::size_t>(loopLength + 1), 0.0);
    Noise noise(seed);
    for (const auto &e : events) {
        BandPass band(e.noiseCentre, e.noiseQ);
        const auto start = frames(e.at);
        const auto length =
            std::min<std::int64_t>(frames(8.0 * std::max(e.noiseTime, e.toneTime)), loopLength - start);
        for (std::int64_t n = 0; n < length; ++n) {
            const double t = static_cast<double>(n) / sampleRate;
            const double onset = 1.0 - std::exp(-t / 0.0005);
            const double burst = e.noiseLevel * std::exp(-t / e.noiseTime) * band.process(noise.next());
            const double ring =
                e.toneLevel * std::exp(-t / e.toneTime) * std::sin(twoPi * e.toneFrequency * t);
            signal[static_cast<std::size_t>(start + n)] += onset * (burst + ring);
        }
    }
    // A faint bed of felt and air keeps the loop from dropping to digital silence.
    BandPass bed(500.0, 0.5);
    for (std::size_t n = 0; n < signal.size(); ++n) {
        signal[n] += 0.002 * bed.process(noise.next());
    }
    // Both ends fade to silence, so the loop of the whole recording joins without a click.
    const auto fade = frames(0.02);
    for (std::int64_t n = 0; n < fade; ++n) {
        const double g = static_cast<double>(n) / static_cast<double>(fade);
        signal[static_cast<std::size_t>(n)] *= g;
        signal[static_cast<std::size_t>(loopLength - n)] *= g;
    }
    signal.front() = 0.0;
    signal.back() = 0.0;
    return finish(signal, 0, loopLength, 0.25);
}

} // namespace

std::vector<ActionNoise> actionNoises(std::int64_t loopLength)
{
    // Low and mid content only: the noise layer plays these up to two octaves above their roots.
    return {
        {"1 key down", actionNoise(11, loopLength,
                                   {{0.005, 0.5, 900, 0.8, 0.004, 0.8, 95, 0.025},
                                    {0.012, 0.2, 300, 1.0, 0.010, 0.0, 1, 1}})},
        {"2 key release", actionNoise(12, loopLength,
                                      {{0.005, 0.3, 700, 0.7, 0.006, 0.5, 120, 0.018},
                                       {0.030, 0.15, 450, 0.6, 0.020, 0.0, 1, 1}})},
        {"3 hammer knock", actionNoise(13, loopLength,
                                       {{0.004, 0.6, 1400, 1.5, 0.002, 0.6, 180, 0.012},
                                        {0.004, 0.0, 1, 1, 1, 0.4, 420, 0.008}})},
        {"4 damper lift", actionNoise(14, loopLength, {{0.006, 0.4, 400, 0.6, 0.040, 0.2, 70, 0.030}})},
        {"5 damper fall", actionNoise(15, loopLength,
                                      {{0.005, 0.3, 350, 0.7, 0.030, 0.6, 65, 0.040},
                                       {0.020, 0.2, 800, 0.9, 0.015, 0.0, 1, 1}})},
        {"6 pedal mechanism", actionNoise(16, loopLength,
                                          {{0.008, 0.4, 250, 0.8, 0.050, 0.7, 48, 0.060},
                                           {0.060, 0.15, 600, 1.2, 0.020, 0.0, 1, 1}})},
    };
}

} // namespace AssetSynthesis
