/*
 * Turns a tempo and a beat count into clicks at exact frames of the sampler's output. The control
 * side works out the beats' sample positions in control_, publishes a copy for the render thread
 * and loops the timeline over the same bar length. During a render the timeline hands stretches of
 * the bar to clicks(), which sends the sampler a note for each beat inside the stretch. clicks()
 * never touches control_, which has no lock; it reads the published bar and atomics. hasSound_
 * mutes it while neither sound file exists.
 */
#include "Sonorix/Sequencing/SXSamplerMetronome.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/AudioToolbox/MusicDevice.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXPresetManager.hpp"
#include "Sonorix/Sequencing/SXTimeline.hpp"
#include "Sonorix/Taps/SXTimelineTap.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

constexpr std::uint8_t kBeatKey = 0;
constexpr std::uint8_t kDownBeatKey = 1;
// At this rate the beep lasts about 39 ms, its fade-in 4 ms and its fade-out 30 ms. Both fades
// must fit into kBeepFrames: 176 + 1323 = 1499 leaves 220 of the 1719 samples at full level
// between them.
constexpr double kBeepRate = 44100;
constexpr AVAudioFrameCount kBeepFrames = 1719;
constexpr int kFadeIn = 176;
constexpr int kFadeOut = 1323;

bool fileExists(const std::optional<std::filesystem::path> &url)
{
    std::error_code error;
    return url && std::filesystem::exists(*url, error);
}

void logIfMissing(const std::optional<std::filesystem::path> &url)
{
    if (url && !fileExists(url)) {
        NSLog("File doesn't exist at " + url->string());
    }
}

} // namespace

std::shared_ptr<SXSamplerMetronome> SXSamplerMetronome::make(const std::optional<URL> &sound,
                                                             const std::optional<URL> &downBeatSound)
{
    return std::make_shared<SXSamplerMetronome>(sound, downBeatSound);
}

// The order matters: the bar arithmetic needs sampleRate_, and setTempoAndBeats() works through
// the tap's timeline, so both come before it. sampleRate_ is read once here, and tempo and beat
// positions are reckoned with it from then on.
SXSamplerMetronome::SXSamplerMetronome(const std::optional<URL> &sound, const std::optional<URL> &downBeatSound)
    : sound_(sound), downBeatSound_(downBeatSound)
{
    const auto unit = audioUnit();
    renderUnit_ = unit.get();
    sampleRate_ = (*unit->outputBusses())[0]->format().sampleRate();
    logIfMissing(sound_);
    logIfMissing(downBeatSound_);
    if (!setPresetWithSound(sound_, downBeatSound_)) {
        loadDefaultSounds();
    }
    tap_ = SXTimelineTap::make(unit, [this](SXTimeline *, AudioTimeStamp *stamp, std::uint32_t offset,
                                            std::uint32_t frames, AudioBufferList *) {
        clicks(*stamp, offset, frames);
    });
    tap_->setPreRender(true);
    setTempoAndBeats(120, 4, stampOf(std::nullopt));
}

SXSamplerMetronome::~SXSamplerMetronome() = default;

// NaN is taken as 0 because clamp would let it through and converting it to an integer is
// undefined. The fraction is cut off: 0.5 becomes 127 and reads back as about 0.498.
std::uint8_t SXSamplerMetronome::volumeByte(float volume)
{
    // Clamped: a volume above 1 would wrap to a near-silent byte.
    return std::uint8_t(std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f) * 255.0f);
}

AudioTimeStamp SXSamplerMetronome::stampOf(const std::optional<AVAudioTime> &at)
{
    if (at) {
        return at->audioTimeStamp();
    }
    AudioTimeStamp now;
    now.mHostTime = HostClock::now();
    now.mFlags = kAudioTimeStampHostTimeValid;
    return now;
}

double SXSamplerMetronome::tempo() const
{
    return control_.beatsPerSample * sampleRate_ * 60.0;
}

void SXSamplerMetronome::setTempo(double tempo, const std::optional<AVAudioTime> &at)
{
    setTempoAndBeats(tempo, control_.beatCount, stampOf(at));
}

int SXSamplerMetronome::beatCount() const
{
    return control_.beatCount;
}

void SXSamplerMetronome::setBeatCount(int beatCount, const std::optional<AVAudioTime> &at)
{
    if (beatCount > kMaxBeats) {
        NSLog("Beats must be <= 32");
        return;
    }
    if (beatCount < 0) {
        NSLog("Beats must be >= 0");
        return;
    }
    setTempoAndBeats(tempo(), beatCount, stampOf(at));
}

void SXSamplerMetronome::setTempoAndBeats(double tempo, int beatCount, const std::optional<AVAudioTime> &at)
{
    if (beatCount < 0 || beatCount > kMaxBeats) {
        NSLog(beatCount < 0 ? "Beats must be >= 0" : "Beats must be <= 32");
        return;
    }
    // stampOf() returns a plain AudioTimeStamp, which selects the private overload; passing `at`
    // itself would call this method again without end.
    setTempoAndBeats(tempo, beatCount, stampOf(at));
}

// Carries the position over in beats, since its sample count changes with the tempo. At 44100 Hz a
// beat lasts 22050 samples at 120 and 44100 at 60, so position 33075 (beat 1.5) becomes 66150.
// `at` is a copy because the timeline functions write to it.
void SXSamplerMetronome::setTempoAndBeats(double tempo, int beatCount, AudioTimeStamp at)
{
    SXTimeline *timeline = tap_->timeline();
    const double old = control_.beatsPerSample;
    control_.beatsPerSample = tempo / 60.0 / sampleRate_;
    control_.beatCount = beatCount;
    const double barLength = double(beatCount) / control_.beatsPerSample;
    const double x = SXTimelineTimeAtTime(timeline, &at);
    // The same beat position at the new tempo; past the new bar's end it moves back a bar.
    double y = old == 0 ? 0 : old * x / control_.beatsPerSample;
    if (y > barLength) {
        y -= barLength;
    }
    control_.triggers.fill(0);
    for (int i = 0; i < beatCount; ++i) {
        control_.triggers[std::size_t(i)] = double(i) / control_.beatsPerSample;
    }
    published_.publish(std::make_unique<Bar>(control_));
    // A running timeline gets position and loop in one message, so that a render cannot see one
    // without the other. The loop end is cut to whole samples: 4 beats at 130 and 44100 Hz last
    // 81415.38 and loop at 81415. A count of 0 gives length 0, which means no loop.
    if (SXTimelineIsStarted(timeline)) {
        SXTimelineSetState(timeline, std::int64_t(y), 0, std::uint32_t(barLength), &at);
    } else {
        SXTimelineSetTime(timeline, std::int64_t(y));
        SXTimelineSetLoop(timeline, 0, barLength);
    }
}

double SXSamplerMetronome::beatTime(const std::optional<AVAudioTime> &at) const
{
    AudioTimeStamp stamp = stampOf(at);
    return SXTimelineTimeAtTime(tap_->timeline(), &stamp) * control_.beatsPerSample;
}

// With a time, the timeline is set running from that position even if it was stopped; without one,
// a stopped timeline just remembers it. The position is cut to whole samples.
void SXSamplerMetronome::setBeatTime(double beats, const std::optional<AVAudioTime> &at)
{
    const auto position = std::int64_t(beats / control_.beatsPerSample);
    if (at) {
        const AudioTimeStamp stamp = at->audioTimeStamp();
        SXTimelineSetTimeAtTime(tap_->timeline(), position, &stamp);
    } else {
        SXTimelineSetTime(tap_->timeline(), position);
    }
}

bool SXSamplerMetronome::isPlaying() const
{
    return SXTimelineIsStarted(tap_->timeline());
}

void SXSamplerMetronome::play(const std::optional<AVAudioTime> &at)
{
    if (at) {
        AudioTimeStamp stamp = at->audioTimeStamp();
        SXTimelineStartAtTime(tap_->timeline(), &stamp);
    } else {
        SXTimelineStart(tap_->timeline());
    }
}

void SXSamplerMetronome::stop()
{
    SXTimelineStop(tap_->timeline());
}

// Does not fall back to the beeps: when neither stored file exists the metronome goes silent. The
// beeps are not kept in sound_ or downBeatSound_, so one usable file set here replaces both of
// them.
void SXSamplerMetronome::setSound(const std::optional<URL> &sound)
{
    sound_ = sound;
    logIfMissing(sound_);
    setPresetWithSound(sound_, downBeatSound_);
}

void SXSamplerMetronome::setDownBeatSound(const std::optional<URL> &sound)
{
    downBeatSound_ = sound;
    logIfMissing(downBeatSound_);
    setPresetWithSound(sound_, downBeatSound_);
}

// The order of the list decides the keys, so a missing file is replaced by the other one rather
// than left out. When neither exists, hasSound_ is cleared and the earlier preset is left in
// place.
bool SXSamplerMetronome::setPresetWithSound(const std::optional<URL> &sound, const std::optional<URL> &downBeatSound)
{
    const bool beat = fileExists(sound);
    const bool downBeat = fileExists(downBeatSound);
    hasSound_.store(beat || downBeat);
    if (!beat && !downBeat) {
        return false;
    }
    const std::string first = beat ? sound->string() : downBeatSound->string();
    const std::string second = downBeat ? downBeatSound->string() : first;
    ::setPreset(*this, SXPresetManager::presetWithFilePaths({first, second}, true));
    return true;
}

void SXSamplerMetronome::loadDefaultSounds()
{
    const AVAudioFormat format(AVAudioCommonFormat::pcmFormatFloat32, kBeepRate, 1, false);
    const AVAudioFormat fileFormat(AVAudioCommonFormat::pcmFormatFloat32, kBeepRate, 1, true);
    const auto buffer = AVAudioPCMBuffer::make(format, kBeepFrames);
    const std::filesystem::path folder = NSTemporaryDirectory();
    const auto write = [&](const std::filesystem::path &url, float frequency, float amplitude) {
        float *x = buffer->floatChannelData()[0];
        for (int k = 0; k < int(kBeepFrames); ++k) {
            x[k] = amplitude * std::sin(std::numbers::pi_v<float> * float(k) / (float(kBeepRate) / frequency));
        }
        for (int k = 0; k < kFadeIn; ++k) {
            x[k] *= float(k) / float(kFadeIn);
        }
        const int fadeStart = int(kBeepFrames) - kFadeOut;
        for (int j = 0; j < kFadeOut; ++j) {
            const float fade = 1.0f - float(j) / float(kFadeOut);
            x[fadeStart + j] *= fade * fade;
        }
        buffer->setFrameLength(kBeepFrames);
        // Written beside the shared name and renamed into place, so that another metronome (in
        // this process or another) loading the same file never reads it half written.
        static std::atomic<unsigned> serial{0};
        const auto partial = folder / (url.stem().string() + "-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(serial.fetch_add(1)) + url.extension().string());
        try {
            {
                // The inner block ends the file object's life before the rename, so that the
                // shared name is given to a finished file.
                AVAudioFile file(AVAudioFile::ForWriting{}, partial, audioSettings(fileFormat));
                file.write(*buffer);
            }
            std::error_code error;
            std::filesystem::rename(partial, url, error);
            if (error) {
                std::filesystem::remove(partial, error);
                NSLog("Cannot write " + url.string());
            }
        } catch (const NSError &error) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            NSLog(error.description());
        }
    };
    const auto high = folder / "highBeep.caf";
    const auto low = folder / "lowBeep.caf";
    write(high, 2093.0f, 1.0f);
    write(low, 1046.5f, 0.75f);
    setPresetWithSound(low, high);
}

double SXSamplerMetronome::trigger(int beat) const
{
    return beat >= 0 && beat < kMaxBeats ? control_.triggers[std::size_t(beat)] : 0;
}

std::uint32_t SXSamplerMetronome::loopEnd() const
{
    return tap_->timeline()->loopEnd;
}

void SXSamplerMetronome::clicks(const AudioTimeStamp &stretch, std::uint32_t offset, std::uint32_t frames) noexcept
{
    if (!hasSound_.load(std::memory_order_acquire)) {
        return;
    }
    // The bar from current() is used only up to endCycle(), so every path after this call has to
    // reach it.
    published_.beginCycle();
    const Bar *bar = published_.current();
    if (bar != nullptr) {
        const double t = stretch.mSampleTime;
        for (int i = 0; i < bar->beatCount; ++i) {
            const double at = bar->triggers[std::size_t(i)];
            // Half open, so a beat on the border of two stretches clicks once, in the later one.
            // With t = 22000, 512 frames and offset 0, beat 1 at 22050 is sent for frame 50.
            if (t <= at && at < t + double(frames)) {
                const bool down = i == 0;
                // 0x90 is a MIDI note-on for the first channel. No note-off follows, as the preset
                // plays its sounds as one-shots. A volume of 0 gives velocity 0, which MIDI treats
                // as a note-off, so no click starts.
                MusicDeviceMIDIEvent(renderUnit_, 0x90, down ? kDownBeatKey : kBeatKey,
                                     velocity(down ? downBeatVolume_.load(std::memory_order_relaxed)
                                                   : beatVolume_.load(std::memory_order_relaxed)),
                                     std::uint32_t(at - t + double(offset)));
            }
        }
    }
    published_.endCycle();
}
