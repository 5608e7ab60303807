/*
 * Holds the library's process-wide settings and applies the ones that concern the audio session.
 * Simple values are atomics generated from one macro list, while the audio format sits behind a
 * mutex with its sample rate copied into an atomic for render threads. Most setters only store;
 * computedSessionCategory and computedSessionOptions turn the stored flags into a session request,
 * and setSession sends such a request along with the buffer duration and activates the session.
 * Format changes also go to the session at once as a preferred rate.
 */
#include "Sonorix/Internals/SXSettings.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

using BufferLength = SXSettings::BufferLength;
using CategoryOptions = AVAudioSession::CategoryOptions;

// Every stored setting: type, member and default; the record and the reset both read this list.
#define SX_STORED_VALUES(X)                                                                                  \
    X(bool, audioInputEnabled, false)                                                                        \
    X(double, rampDuration, 0.0002)                                                                          \
    X(bool, notificationsEnabled, false)                                                                     \
    X(BufferLength, bufferLength, BufferLength::samples1024)                                                 \
    X(BufferLength, recordingBufferLength, BufferLength::samples1024)                                        \
    X(bool, fixTruncatedRecordings, false)                                                                   \
    X(bool, enableLogging, true)                                                                             \
    X(bool, allowHaptics, false)                                                                             \
    X(bool, disableCategoryManagement, false)                                                                \
    X(bool, disableDeactivationOnStop, false)                                                                \
    X(bool, enableRouteChangeHandling, true)                                                                 \
    X(bool, enableCategoryChangeHandling, true)                                                              \
    X(bool, playbackWhileMuted, false)                                                                       \
    X(bool, mixWithOthers, true)                                                                             \
    X(bool, defaultToSpeaker, false)                                                                         \
    X(bool, useBluetooth, false)                                                                             \
    X(bool, allowAirPlay, false)                                                                             \
    X(std::uint64_t, bluetoothOptions, 0)                                                                    \
    X(bool, enableEchoCancellation, false)

struct Values {
// Each list entry becomes one member, for example std::atomic<bool> mixWithOthers{true}; a new
// setting is added to the list and so gets its declaration and its reset together.
#define SX_DECLARE(type, member, initial) std::atomic<type> member{initial};
    SX_STORED_VALUES(SX_DECLARE)
#undef SX_DECLARE
};

Values &values()
{
    // Allocated once and never deleted, so a thread or static destructor that still runs while the
    // process exits can read the settings.
    static Values *shared = new Values;
    return *shared;
}

// The format is the one setting too wide for an atomic; render threads read only its rate,
// mirrored in an atomic beside it.
std::mutex formatMutex;
// Empty until the first read or assignment. Until then currentRate already holds 44100, the rate
// of the default format, so both answers agree.
std::optional<AVAudioFormat> currentFormat;
std::atomic<double> currentRate{44100.0};

// Relaxed order keeps each value whole but promises nothing between settings: a thread that reads
// two of them while another changes both may see one new and one old.
template <class T> T load(const std::atomic<T> &value)
{
    return value.load(std::memory_order_relaxed);
}
template <class T> void store(std::atomic<T> &value, T v)
{
    value.store(v, std::memory_order_relaxed);
}

void logFailure(const std::string &text)
{
    SXLog({text}, SXLogCategory::settings(), OSLogType::error);
}

void assignFormat(const AVAudioFormat &format)
{
    {
        // The format and its mirrored rate change under one lock, so two writers cannot leave them
        // from different formats. The lock is released before the session is called, and a session
        // that rejects the rate only causes a log entry: the new format stays.
        std::lock_guard guard(formatMutex);
        currentFormat = format;
        currentRate.store(format.sampleRate(), std::memory_order_relaxed);
    }
    try {
        SXSettings::session().setPreferredSampleRate(format.sampleRate());
    } catch (const NSError &error) {
        logFailure("Could not set preferred sample rate to " + Foundation::describe(format.sampleRate()) +
                   " " + error.localizedDescription());
    }
}

void assignStandardFormat(double sampleRate, std::uint32_t channels)
{
    // The caller is not told when no format results; reading sampleRate() or channelCount()
    // afterwards shows whether the change took.
    if (auto format = AVAudioFormat::standard(sampleRate, channels)) {
        assignFormat(*format);
        return;
    }
    // No format has this shape; keeping the working one beats handing every connection an
    // empty format.
    logFailure("Could not make an audio format with sample rate " + Foundation::describe(sampleRate) +
               " and " + std::to_string(channels) + " channels");
}

template <class E> std::optional<E> fromRawValue(int rawValue, int first, int last)
{
    // Both bounds are included. The check comes before the cast so that no enumeration value
    // outside the given range is made from a raw number.
    if (rawValue < first || rawValue > last) {
        return std::nullopt;
    }
    return static_cast<E>(rawValue);
}

} // namespace

// MARK: - Enumerations

std::optional<BufferLength> SXSettings::bufferLengthFromRawValue(int rawValue)
{
    return fromRawValue<BufferLength>(rawValue, 5, 12);
}

std::uint32_t SXSettings::samplesCount(BufferLength length)
{
    // The raw value is the exponent of a power of two: 10 gives 1024 samples, and the accepted raw
    // values 5 to 12 give 32 to 4096.
    return 1u << static_cast<int>(length);
}

double SXSettings::duration(BufferLength length)
{
    // 1024 samples at 44100 Hz last about 0.0232 s; the result uses the current format's rate, so
    // it changes with it.
    return static_cast<double>(samplesCount(length)) / sampleRate();
}

std::optional<SXSettings::RampType> SXSettings::rampTypeFromRawValue(int rawValue)
{
    return fromRawValue<SXSettings::RampType>(rawValue, 0, 3);
}

std::optional<SXSettings::SessionCategory> SXSettings::sessionCategoryFromRawValue(int rawValue)
{
    return fromRawValue<SXSettings::SessionCategory>(rawValue, 0, 6);
}

const std::string &SXSettings::avCategory(SessionCategory category)
{
    switch (category) {
    case SessionCategory::ambient:
        return AVAudioSessionCategoryAmbient;
    case SessionCategory::soloAmbient:
        return AVAudioSessionCategorySoloAmbient;
    case SessionCategory::playback:
        return AVAudioSessionCategoryPlayback;
    case SessionCategory::record:
        return AVAudioSessionCategoryRecord;
    case SessionCategory::playAndRecord:
        return AVAudioSessionCategoryPlayAndRecord;
    case SessionCategory::soloAmbientAlias:
        return AVAudioSessionCategorySoloAmbient;
    case SessionCategory::multiRoute:
        return AVAudioSessionCategoryMultiRoute;
    }
    // Reached only for a value that matches none of the cases above, such as one cast from an
    // arbitrary integer.
    return AVAudioSessionCategoryAmbient;
}

std::string SXSettings::description(SessionCategory category)
{
    return avCategory(category);
}

// MARK: - Audio format

AVAudioFormat SXSettings::defaultAudioFormat()
{
    static const AVAudioFormat format(44100.0, 2);
    return format;
}

AVAudioFormat SXSettings::audioFormat()
{
    // formatMutex is not recursive, so code that holds it must not call this or the getters built
    // on it, sampleRate() and channelCount().
    std::lock_guard guard(formatMutex);
    if (!currentFormat) {
        currentFormat = defaultAudioFormat(); // first use: no session call
    }
    return *currentFormat;
}

void SXSettings::setAudioFormat(const AVAudioFormat &format)
{
    assignFormat(format);
}

double SXSettings::sampleRate()
{
    return audioFormat().sampleRate();
}

double SXSettings::renderSampleRate() noexcept
{
    // Takes no lock, so a render thread never waits for a format change; it may see the earlier
    // rate for a moment.
    return currentRate.load(std::memory_order_relaxed);
}

void SXSettings::setSampleRate(double sampleRate)
{
    // Keeps the current channel count: going from 44100 to 48000 Hz with 2 channels asks for a
    // 48000 Hz stereo format.
    assignStandardFormat(sampleRate, channelCount());
}

std::uint32_t SXSettings::channelCount()
{
    return audioFormat().channelCount();
}

void SXSettings::setChannelCount(std::uint32_t channelCount)
{
    assignStandardFormat(sampleRate(), channelCount);
}

// MARK: - Stored settings

#define SX_SETTING(type, getter, setter, member)                                                             \
    type SXSettings::getter()                                                                                \
    {                                                                                                        \
        return load(values().member);                                                                        \
    }                                                                                                        \
    void SXSettings::setter(type value)                                                                      \
    {                                                                                                        \
        store(values().member, value);                                                                       \
    }

// These setters store and do nothing else. A changed bufferLength, for instance, reaches the
// session the next time setSession runs.
SX_SETTING(bool, audioInputEnabled, setAudioInputEnabled, audioInputEnabled)
SX_SETTING(double, rampDuration, setRampDuration, rampDuration)
SX_SETTING(bool, notificationsEnabled, setNotificationsEnabled, notificationsEnabled)
SX_SETTING(BufferLength, bufferLength, setBufferLength, bufferLength)
SX_SETTING(BufferLength, recordingBufferLength, setRecordingBufferLength, recordingBufferLength)
SX_SETTING(bool, fixTruncatedRecordings, setFixTruncatedRecordings, fixTruncatedRecordings)
SX_SETTING(bool, enableLogging, setEnableLogging, enableLogging)
SX_SETTING(bool, disableAVAudioSessionCategoryManagement, setDisableAVAudioSessionCategoryManagement,
           disableCategoryManagement)
SX_SETTING(bool, disableAudioSessionDeactivationOnStop, setDisableAudioSessionDeactivationOnStop,
           disableDeactivationOnStop)
SX_SETTING(bool, enableRouteChangeHandling, setEnableRouteChangeHandling, enableRouteChangeHandling)
SX_SETTING(bool, enableCategoryChangeHandling, setEnableCategoryChangeHandling, enableCategoryChangeHandling)
SX_SETTING(bool, playbackWhileMuted, setPlaybackWhileMuted, playbackWhileMuted)
SX_SETTING(bool, mixWithOthers, setMixWithOthers, mixWithOthers)
SX_SETTING(bool, defaultToSpeaker, setDefaultToSpeaker, defaultToSpeaker)
SX_SETTING(bool, useBluetooth, setUseBluetooth, useBluetooth)
SX_SETTING(bool, allowAirPlay, setAllowAirPlay, allowAirPlay)
SX_SETTING(bool, enableEchoCancellation, setEnableEchoCancellation, enableEchoCancellation)

#undef SX_SETTING

CategoryOptions SXSettings::bluetoothOptions()
{
    return {load(values().bluetoothOptions)};
}

void SXSettings::setBluetoothOptions(CategoryOptions value)
{
    store(values().bluetoothOptions, value.rawValue);
}

bool SXSettings::allowHapticsAndSystemSoundsDuringRecording()
{
    return load(values().allowHaptics);
}

void SXSettings::setAllowHapticsAndSystemSoundsDuringRecording(bool value)
{
    // Stored before the session is asked, so if that call fails the wish is kept and setSession
    // sends it again.
    store(values().allowHaptics, value);
    try {
        session().setAllowHapticsAndSystemSoundsDuringRecording(value);
    } catch (const NSError &error) {
        logFailure("Could not set allow haptics to " + std::string(value ? "true" : "false") +
                   error.localizedDescription());
    }
}

// MARK: - Audio session

AVAudioSession &SXSettings::session()
{
    return AVAudioSession::sharedInstance();
}

double SXSettings::ioBufferDuration()
{
    return session().ioBufferDuration();
}

void SXSettings::setIOBufferDuration(double seconds)
{
    try {
        session().setPreferredIOBufferDuration(seconds);
    } catch (const NSError &error) {
        logFailure("Could not set the preferred IO buffer duration to " + Foundation::describe(seconds) +
                   ": " + error.description());
    }
}

bool SXSettings::declaresBackgroundAudio(const PropertyList::Dictionary &infoDictionary)
{
    const PropertyList *modes = find(infoDictionary, "UIBackgroundModes");
    const PropertyList::Array *list = modes ? modes->array() : nullptr;
    if (!list) {
        return false;
    }
    // The value must be an array of strings.
    if (!std::all_of(list->begin(), list->end(), [](const PropertyList &mode) { return mode.string(); })) {
        return false;
    }
    // Dereferencing string() depends on the check above having found a string in every element.
    // That check also means one non-string entry rejects the whole list, even if it contains
    // "audio"; an empty list passes it and gives false here.
    return std::any_of(list->begin(), list->end(),
                       [](const PropertyList &mode) { return *mode.string() == "audio"; });
}

bool SXSettings::appSupportsBackgroundAudio()
{
    // The bundle's dictionary is examined once, on the first call, and the answer is kept for the
    // life of the process.
    static const bool supported = declaresBackgroundAudio(Bundle::main()->infoDictionary());
    return supported;
}

bool SXSettings::headPhonesPlugged()
{
    for (const auto &output : session().currentRoute().outputs) {
        // Bluetooth outputs count as headphones here, so any HFP or A2DP device in the route gives
        // true.
        if (output.portType == AVAudioSessionPortHeadphones ||
            output.portType == AVAudioSessionPortBluetoothHFP ||
            output.portType == AVAudioSessionPortBluetoothA2DP) {
            return true;
        }
    }
    return false;
}

SXSettings::SessionCategory SXSettings::computedSessionCategory()
{
    // Input decides first: with it enabled, playbackWhileMuted has no effect. The defaults, both
    // off, give ambient.
    if (audioInputEnabled()) {
        return SessionCategory::playAndRecord;
    }
    return playbackWhileMuted() ? SessionCategory::playback : SessionCategory::ambient;
}

CategoryOptions SXSettings::computedSessionOptions()
{
    std::uint64_t options = mixWithOthers() ? CategoryOptions::mixWithOthers : 0;
    // Without input, the Bluetooth, AirPlay and speaker settings are ignored, and the result is
    // mixWithOthers or no option.
    if (!audioInputEnabled()) {
        return {options};
    }
    // Explicit bluetoothOptions replace the pair that useBluetooth stands for, rather than adding
    // to it.
    if (bluetoothOptions().isNotEmpty()) {
        options |= bluetoothOptions().rawValue;
    } else if (useBluetooth()) {
        options |= CategoryOptions::allowBluetooth | CategoryOptions::allowBluetoothA2DP;
    }
    if (allowAirPlay()) {
        options |= CategoryOptions::allowAirPlay;
    }
    if (defaultToSpeaker()) {
        options |= CategoryOptions::defaultToSpeaker;
    }
    return {options};
}

void SXSettings::setSession(SessionCategory category, CategoryOptions options)
{
    // With management disabled nothing is sent, so the category, the buffer duration and the
    // activation are left to the app.
    if (disableAVAudioSessionCategoryManagement()) {
        return;
    }
    AVAudioSession &audioSession = session();
    try {
        // The category goes first and activation last, so the session becomes active with the
        // category and buffer duration already requested. Category, buffer and activation errors
        // are logged and rethrown, which leaves the earlier steps applied; a haptics error is only
        // logged.
        SXTry([&] { audioSession.setCategory(avCategory(category), AVAudioSessionModeDefault, options); });
    } catch (const NSError &error) {
        logFailure("Cannot set AVAudioSession Category to " + description(category) +
                   " with options: " + options.description() + " " + error.localizedDescription());
        throw;
    }

    try {
        audioSession.setAllowHapticsAndSystemSoundsDuringRecording(
            allowHapticsAndSystemSoundsDuringRecording());
    } catch (const NSError &error) {
        logFailure("Could not allow haptics: " + error.description());
    }

    const BufferLength length = bufferLength();
    const double bufferDuration = duration(length);
    try {
        SXTry([&] { audioSession.setPreferredIOBufferDuration(bufferDuration); });
    } catch (const NSError &error) {
        logFailure("Cannot set Preferred IO Buffer Duration to " + Foundation::describe(bufferDuration) +
                   " ( = " + std::to_string(samplesCount(length)) + " samples) due to " +
                   error.localizedDescription());
        throw;
    }

    try {
        SXTry([&] { audioSession.setActive(true); });
    } catch (const NSError &error) {
        logFailure("Cannot set AVAudioSession.setActive to true " + error.description());
        throw;
    }
}

void SXSettings::setSession(SessionCategory category, std::uint64_t options)
{
    setSession(category, CategoryOptions{options});
}

void SXSettings::resetToDefaults()
{
    Values &v = values();
// type{initial} gives each literal the setting's own type. A bare 0 for bluetoothOptions would be
// an int, which conflicts with std::uint64_t when store() deduces T, and would not compile.
#define SX_RESET(type, member, initial) store(v.member, type{initial});
    SX_STORED_VALUES(SX_RESET)
#undef SX_RESET
    std::lock_guard guard(formatMutex);
    // Written directly instead of through assignFormat, which would lock formatMutex a second time
    // and send a preferred rate to the session; a reset changes only the stored values.
    currentFormat = defaultAudioFormat();
    currentRate.store(currentFormat->sampleRate(), std::memory_order_relaxed);
}
