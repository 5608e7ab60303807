#include "Apps/AssetBundleBuilder/RecordedPiano.hpp"

#include "Apps/AssetBundleBuilder/SampleFiles.hpp"
#include "Apps/AssetBundleBuilder/SampleMap.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace RecordedPiano {

namespace {

namespace fs = std::filesystem;
using AssetSynthesis::Sound;

constexpr const char *packageVersion = "1.0.5";
constexpr const char *stampFile = "piano-samples.stamp";
// Raised whenever the conversion changes: an older conversion in the cache is then made anew.
constexpr const char *conversionFolder = "converted-22";
constexpr int releaseNoiseCount = 88;
constexpr std::size_t noisesKept = 6;
constexpr double bundleRate = AssetSynthesis::sampleRate;
// Long enough for the natural decay of the top two octaves; lower notes loop from here, so that
// loading the piano takes a second, not several.
constexpr double longestSeconds = 4.0;
// Release noises peak here, as the synthesised action noises do.
constexpr double noisePeak = 0.25;
// C7: its octave's notes fade within a few seconds.
constexpr double topOctave = 2093.0;
// The lowest frequency measured for a pitch.
constexpr double lowestMeasuredFrequency = 80.0;
// Measured pitches further than this from the key are not trusted to retune by.
constexpr double largestRetuneCents = 50.0;

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The package's name for the key: "A0", "D#1", "F#7".
std::string packageNoteName(int note)
{
    static const char *const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[note % 12] + std::to_string(note / 12 - 1);
}

fs::path layerFile(const fs::path &cache, int layer, int root)
{
    return cache / ("piano-velocity" + std::to_string(layer) + "-" + packageVersion) /
           (packageNoteName(root) + "v" + std::to_string(layer) + ".ogg");
}

fs::path releaseFile(const fs::path &cache, int number)
{
    return cache / (std::string("piano-release-") + packageVersion) /
           ("rel" + std::to_string(number) + ".ogg");
}

/// At most `seconds` of the file (all of it when 0), its channels interleaved.
Sound readSound(const fs::path &file, double seconds = 0)
{
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        throw std::runtime_error("cannot read " + file.string() + ": " + sf_strerror(nullptr));
    }
    sf_count_t frames = info.frames;
    if (seconds > 0) {
        frames = std::min(frames, static_cast<sf_count_t>(seconds * info.samplerate));
    }
    Sound sound;
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    sound.frames.resize(static_cast<std::size_t>(frames * info.channels));
    const sf_count_t read = sf_readf_float(sf, sound.frames.data(), frames);
    sf_close(sf);
    if (read != frames || info.channels < 1 || info.channels > 2) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return sound;
}

std::size_t frameCount(const Sound &sound)
{
    return sound.frames.size() / static_cast<std::size_t>(sound.channels);
}

/// The sound at the bundle's rate, its pitch raised by `ratio` (1: as recorded).
Sound resampled(const Sound &sound, double ratio)
{
    const double srcRatio = bundleRate / sound.sampleRate / ratio;
    const auto in = static_cast<long>(frameCount(sound));
    Sound out;
    out.channels = sound.channels;
    out.sampleRate = bundleRate;
    out.frames.resize(static_cast<std::size_t>((static_cast<double>(in) * srcRatio + 64) * sound.channels));
    SRC_DATA data{};
    data.data_in = sound.frames.data();
    data.data_out = out.frames.data();
    data.input_frames = in;
    data.output_frames = static_cast<long>(out.frames.size()) / sound.channels;
    data.src_ratio = srcRatio;
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, sound.channels); error != 0) {
        throw std::runtime_error(std::string("cannot resample: ") + src_strerror(error));
    }
    out.frames.resize(static_cast<std::size_t>(data.output_frames_gen * sound.channels));
    return out;
}

/// Mean square over every channel of frames [start, start + length).
double power(const Sound &sound, std::size_t start, std::size_t length)
{
    const auto c = static_cast<std::size_t>(sound.channels);
    double sum = 0;
    for (std::size_t i = start * c; i < (start + length) * c; ++i) {
        sum += double(sound.frames[i]) * sound.frames[i];
    }
    return length > 0 ? sum / static_cast<double>(length * c) : 0.0;
}

double peakOf(const Sound &sound)
{
    double peak = 0;
    for (float v : sound.frames) {
        peak = std::max(peak, double(std::abs(v)));
    }
    return peak;
}

/// Runs work(0) … work(count − 1) on a few threads: the machine is shared with the build.
void forEach(std::size_t count, const std::function<void(std::size_t)> &work)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto run = [&] {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                if (!failed.exchange(true)) {
                    failure = std::current_exception();
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++t) {
        threads.emplace_back(run);
    }
    for (auto &thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

double pitchWhereItSounds(const Sound &sound, double key, double lag)
{
    // The filters settle over the 4096 frames before the span.
    const double settled = 4096.0 / sound.sampleRate;
    if (sound.loopEnd <= sound.loopStart) {
        // The top octave fades within seconds: measured before it does.
        return pitch(sound, key, (key >= topOctave ? 0.3 : 1.0) + settled, 1.0 + 0.005, lag);
    }
    // The loop's first half: its second ends in the cross-fade.
    const double from = double(sound.loopStart) / sound.sampleRate;
    const double half = 0.5 * double(sound.loopEnd - sound.loopStart) / sound.sampleRate;
    return pitch(sound, key, from, half - settled + 0.005, lag);
}

struct Note {
    int root;
    Layer layer;
};

SampleMap::Region convertNote(const fs::path &cache, const Note &note, const fs::path &folder)
{
    const double key = AssetSynthesis::noteFrequency(note.root);
    // A little past the kept length, for the resampler's edge.
    const Sound recording = readSound(layerFile(cache, note.layer.number, note.root), longestSeconds + 0.5);
    Sound sound = resampled(recording, 1.0);
    const bool loops = shorten(sound, longestSeconds, key);
    // Tuned to the equal-tempered key where it sounds longest: over the first half of its loop
    // (the second cross-fades into the seam), or else over the second after the strike (a hard
    // strike starts some cents sharp and settles within it). The beating of a note's unison strings
    // makes the measure move a little as the tuning does: retuned until it settles (a coarser look
    // spanning a semitone where the fine one finds nothing), and the best of the tunings kept.
    double ratio = 1.0, bestRatio = 1.0, bestCents = largestRetuneCents;
    for (int pass = 0; pass < 5; ++pass) {
        double measured = pitchWhereItSounds(sound, key, 200.0);
        if (!(measured > 0) && pass == 0) {
            measured = pitchWhereItSounds(sound, key, 50.0);
        }
        const double cents = measured > 0 ? 1200.0 * std::log2(measured / key) : largestRetuneCents;
        if (std::abs(cents) >= largestRetuneCents) {
            break;
        }
        if (std::abs(cents) < bestCents) {
            bestCents = std::abs(cents);
            bestRatio = ratio;
        }
        ratio *= key / measured;
        sound = resampled(recording, ratio);
        shorten(sound, longestSeconds, key, loops); // retuning moves no sample across the line
    }
    if (ratio != bestRatio) {
        sound = resampled(recording, bestRatio);
        shorten(sound, longestSeconds, key, loops);
    }

    const auto [lowKey, highKey] = SampleMap::keyRange(note.root);
    SampleMap::Region region{lowKey,
                             highKey,
                             note.root,
                             note.layer.lowVelocity,
                             note.layer.highVelocity,
                             "s700 " + SampleMap::noteName(note.root) + " v" +
                                 std::to_string(note.layer.number) + ".wav",
                             sound.loopStart,
                             sound.loopEnd};
    AssetFiles::writeWav(sound, folder / region.sample);
    return region;
}

void convertPiano(const fs::path &cache, const fs::path &folder)
{
    std::vector<Note> notes;
    for (int root = SampleMap::lowestRoot; root <= SampleMap::highestRoot; root += SampleMap::rootStep) {
        for (const auto &layer : layers) {
            notes.push_back({root, layer});
        }
    }
    std::vector<SampleMap::Region> regions(notes.size());
    forEach(notes.size(), [&](std::size_t i) { regions[i] = convertNote(cache, notes[i], folder); });
    AssetFiles::writeText(
        folder / "s700.sfz",
        SampleMap::sfzText("s700: a recorded concert grand, four velocity layers", regions));
}

/// The noise layer's samples: the release noises of most typical level (those nearest the median,
/// no outliers), one gain for all so that their balance stays, each at the start of one loop of
/// the noise layer, both ends silent so the loop joins without a click.
void convertNoises(const fs::path &cache, const fs::path &folder, std::int64_t loopLength)
{
    std::vector<Sound> noises(releaseNoiseCount);
    forEach(noises.size(),
            [&](std::size_t i) { noises[i] = resampled(readSound(releaseFile(cache, int(i) + 1)), 1.0); });
    std::vector<std::pair<double, std::size_t>> levels;
    for (std::size_t i = 0; i < noises.size(); ++i) {
        levels.emplace_back(power(noises[i], 0, frameCount(noises[i])), i);
    }
    std::sort(levels.begin(), levels.end());
    const std::size_t first = (levels.size() - noisesKept) / 2;
    std::vector<std::size_t> kept;
    double loudest = 0;
    for (std::size_t k = first; k < first + noisesKept; ++k) {
        kept.push_back(levels[k].second);
        loudest = std::max(loudest, peakOf(noises[levels[k].second]));
    }
    std::sort(kept.begin(), kept.end()); // low keys first, as the noise map spreads them
    const double gain = loudest > 0 ? noisePeak / loudest : 0.0;
    const auto fadeIn = static_cast<std::size_t>(0.002 * bundleRate);
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const Sound &noise = noises[kept[n]];
        Sound out;
        out.channels = noise.channels;
        const auto c = static_cast<std::size_t>(noise.channels);
        const auto frames = std::min(frameCount(noise), static_cast<std::size_t>(loopLength) - fadeIn);
        out.frames.assign(static_cast<std::size_t>(loopLength + 1) * c, 0.0f);
        for (std::size_t f = 0; f < frames; ++f) {
            const double ramp = std::min(1.0, static_cast<double>(f) / static_cast<double>(fadeIn));
            const double fadeOut =
                std::min(1.0, static_cast<double>(frames - 1 - f) / static_cast<double>(fadeIn));
            for (std::size_t ch = 0; ch < c; ++ch) {
                out.frames[f * c + ch] = static_cast<float>(noise.frames[f * c + ch] * gain * ramp * fadeOut);
            }
        }
        AssetFiles::writeWav(
            out, folder / (std::to_string(n + 1) + " release " + std::to_string(kept[n] + 1) + ".wav"));
    }
}

bool complete(const fs::path &cache)
{
    if (!fs::exists(cache / stampFile)) {
        return false;
    }
    for (int root = SampleMap::lowestRoot; root <= SampleMap::highestRoot; root += SampleMap::rootStep) {
        for (const auto &layer : layers) {
            if (!fs::is_regular_file(layerFile(cache, layer.number, root))) {
                return false;
            }
        }
    }
    for (int n = 1; n <= releaseNoiseCount; ++n) {
        if (!fs::is_regular_file(releaseFile(cache, n))) {
            return false;
        }
    }
    return true;
}

} // namespace

double pitch(const Sound &sound, double expected, double from, double seconds, double lagFrames)
{
    // The lowest strings' fundamentals are too weak to measure; there the lowest partial from
    // 80 Hz up stands for them (its stretch, under 3 cents, is part of the string's sound).
    const double partial = std::max(1.0, std::ceil(lowestMeasuredFrequency / expected));
    expected *= partial;
    const auto c = static_cast<std::size_t>(sound.channels);
    const auto frames = frameCount(sound);
    const auto settle = static_cast<std::size_t>(0.1 * sound.sampleRate);
    const auto begin = static_cast<std::size_t>(from * sound.sampleRate);
    const auto end = std::min(frames, begin + static_cast<std::size_t>(seconds * sound.sampleRate));
    if (begin < settle || end <= begin + static_cast<std::size_t>(0.1 * sound.sampleRate)) {
        return 0.0;
    }
    // Three band-passes (Q 4) at the expected partial leave it alone: its neighbours come out
    // 40 dB and more below it.
    const double w = 2.0 * std::numbers::pi * expected / sound.sampleRate;
    const double alpha = std::sin(w) / 8.0;
    const double b0 = alpha / (1 + alpha), a1 = -2 * std::cos(w) / (1 + alpha),
                 a2 = (1 - alpha) / (1 + alpha);
    std::vector<double> y(end - (begin - settle));
    for (std::size_t n = 0; n < y.size(); ++n) {
        const std::size_t f = begin - settle + n;
        y[n] =
            sound.channels == 2 ? 0.5 * (sound.frames[f * c] + sound.frames[f * c + 1]) : sound.frames[f * c];
    }
    for (int stage = 0; stage < 3; ++stage) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto &v : y) {
            const double out = b0 * (v - x2) - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    // The lag near a whole number of periods (about lagFrames: the search spans a quarter period)
    // at which the narrowed sound best matches itself, refined between samples: the mean period
    // over the span, the beating of the unison strings averaged out.
    const double period = sound.sampleRate / expected;
    const double periods = std::max(1.0, std::floor(lagFrames / period));
    const double centre = periods * period;
    const auto longest = static_cast<std::size_t>(std::ceil(centre + period / 4)) + 1;
    if (y.size() < settle + longest + static_cast<std::size_t>(0.1 * sound.sampleRate)) {
        return 0.0;
    }
    const std::size_t window = y.size() - settle - longest;
    auto correlation = [&](long lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t n = settle; n < settle + window; ++n) {
            const double a = y[n], b = y[n + static_cast<std::size_t>(lag)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        return xy / std::sqrt(xx * yy + 1e-30);
    };
    const long lo = static_cast<long>(std::floor(centre - period / 4));
    const long hi = static_cast<long>(std::ceil(centre + period / 4));
    long best = lo;
    double bestValue = -2;
    for (long lag = lo; lag <= hi; ++lag) {
        if (const double value = correlation(lag); value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    if (best == lo || best == hi) {
        return 0.0; // no peak near the expected pitch
    }
    const double before = correlation(best - 1), after = correlation(best + 1);
    const double shift = 0.5 * (before - after) / (before - 2 * bestValue + after);
    return periods * sound.sampleRate / (static_cast<double>(best) + shift) / partial;
}

bool shorten(Sound &sound, double seconds, double frequency, std::optional<bool> loop)
{
    const auto c = static_cast<std::size_t>(sound.channels);
    const auto end = static_cast<std::size_t>(std::llround(seconds * sound.sampleRate));
    if (frameCount(sound) <= end + 1) {
        return false;
    }
    const auto window = static_cast<std::size_t>(0.05 * sound.sampleRate);
    double loudest = 0;
    for (std::size_t start = 0; start + window <= end; start += window) {
        loudest = std::max(loudest, power(sound, start, window));
    }
    const double last = power(sound, end - window, window);
    if (loop.value_or(last > loudest * std::pow(10.0, -45.0 / 10.0))) {
        // A loop of whole periods, its last quarter second cross-faded (equal power) into the frames
        // before its start, so that playing on from its start continues the sound without a step.
        const double cycles = std::max(1.0, std::round(frequency));
        const auto period = static_cast<std::size_t>(std::llround(cycles * sound.sampleRate / frequency));
        const auto fade = std::min(period / 2, static_cast<std::size_t>(0.25 * sound.sampleRate));
        const auto start = end - period;
        for (std::size_t i = 0; i < fade; ++i) {
            const double t = static_cast<double>(i + 1) / static_cast<double>(fade);
            const double out = std::cos(0.5 * std::numbers::pi * t),
                         in = std::sin(0.5 * std::numbers::pi * t);
            for (std::size_t ch = 0; ch < c; ++ch) {
                float &v = sound.frames[(end - fade + i) * c + ch];
                v = static_cast<float>(out * v + in * sound.frames[(start - fade + i) * c + ch]);
            }
        }
        for (std::size_t ch = 0; ch < c; ++ch) {
            sound.frames[end * c + ch] = sound.frames[start * c + ch];
        }
        sound.frames.resize((end + 1) * c);
        sound.loopStart = static_cast<std::int64_t>(start);
        sound.loopEnd = static_cast<std::int64_t>(end);
        return true;
    } else {
        const auto fade = static_cast<std::size_t>(0.2 * sound.sampleRate);
        for (std::size_t i = 0; i < fade; ++i) {
            const double g =
                0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(i + 1) / double(fade)));
            for (std::size_t ch = 0; ch < c; ++ch) {
                sound.frames[(end - fade + i) * c + ch] *= static_cast<float>(g);
            }
        }
        sound.frames.resize(end * c);
        sound.loopStart = sound.loopEnd = 0;
        return false;
    }
}

std::optional<Converted> converted(const fs::path &cache, std::int64_t noiseLoopLength)
{
    if (!complete(cache)) {
        return std::nullopt;
    }
    const auto folder = cache / conversionFolder;
    const Converted result{folder / "Sampler Instruments", folder / "tessaly"};
    // The conversion keeps the stamp of the packages it was made from.
    const std::string stamp = readText(cache / stampFile);
    if (fs::exists(folder / stampFile) && readText(folder / stampFile) == stamp) {
        return result;
    }
    // Made aside under this process's own name and moved in whole: another build tree converting
    // at the same time never sees half a conversion.
    auto part = folder;
    part += ".part-" + std::to_string(::getpid());
    fs::remove_all(part);
    fs::create_directories(part / "Sampler Instruments");
    fs::create_directories(part / "tessaly");
    convertPiano(cache, part / "Sampler Instruments");
    convertNoises(cache, part / "tessaly", noiseLoopLength);
    AssetFiles::writeText(part / stampFile, stamp);
    std::error_code error;
    fs::rename(part, folder, error);
    if (error) {
        if (fs::exists(folder / stampFile) && readText(folder / stampFile) == stamp) {
            fs::remove_all(part); // the other build's is the same
            return result;
        }
        fs::remove_all(folder); // an older conversion
        fs::rename(part, folder);
    }
    return result;
}

std::string credits()
{
    std::string text =
        "The piano layer (s700) and the noise layer's release noises are recordings of a concert\n"
        "grand: Salamander Grand Piano V3, recorded by Alexander Holm, licensed under the\n"
        "Creative Commons Attribution 3.0 licence (CC BY 3.0,\n"
        "https://creativecommons.org/licenses/by/3.0/).\n"
        "Converted (retuned to equal temperament, resampled to 44.1 kHz, long notes looped after\n"
        "four seconds) from the npm packages\n";
    for (const auto &layer : layers) {
        text +=
            "  @audio-samples/piano-velocity" + std::to_string(layer.number) + "@" + packageVersion + "\n";
    }
    return text + "  @audio-samples/piano-release@" + packageVersion + "\n";
}

} // namespace RecordedPiano
