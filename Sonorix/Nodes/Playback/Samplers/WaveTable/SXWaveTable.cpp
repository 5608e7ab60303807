/*
 * Controls the playback unit on behalf of a node: make() creates the unit, looks up its
 * parameters, sends the first points, rate and volume, and loads the file if there is one. The
 * node keeps its own copy of the settings, so the point, loop and callback setters also work
 * without a unit. Points are stored as given and limited to size() only on the way to the unit;
 * start() sends all four again. load() finishes its checks and the file read before it changes the
 * node, then hands the unit one planar block.
 */
#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTable.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// Table sizes are 32-bit: a larger product is refused with a log line.
bool fits32(uint64_t value, const std::string &what)
{
    if (value > UINT32_MAX) {
        SXLog({"SXWaveTable: " + what + " of " + std::to_string(value) + " does not fit in 32 bits"});
        return false;
    }
    return true;
}

} // namespace

SXWaveTable::SXWaveTable(Key) : rampDuration_(SXSettings::rampDuration()) {}

SXWaveTable::~SXWaveTable()
{
    // The unit is shared and public, so it may outlive the node; its tables are freed here all the
    // same. The pointer is null when make() found no parameter tree.
    if (internalAU) {
        internalAU->destroy();
    }
}

std::shared_ptr<SXWaveTable> SXWaveTable::make(const std::shared_ptr<SXAudioFile> &file, uint32_t startPoint,
                                               uint32_t endPoint, double rate, double volume,
                                               uint32_t maximumSamples, Callback completionHandler,
                                               Callback loadCompletionHandler)
{
    // make_shared needs a public constructor; the private Key argument keeps creation inside
    // make().
    auto node = std::make_shared<SXWaveTable>(Key{});
    node->startPoint_ = startPoint;
    node->rate_ = rate;
    node->volume_ = volume;
    node->endPoint_ = endPoint;
    // The file's length wins over the endPoint argument, and is capped because points are 32-bit.
    if (file) {
        node->avAudiofile_ = file;
        node->endPoint_ = uint32_t(std::min<int64_t>(samplesCount(*file), UINT32_MAX));
    }
    node->maximumSamples_ = maximumSamples;
    node->completionHandler_ = std::move(completionHandler);
    node->loadCompletionHandler_ = std::move(loadCompletionHandler);
    registerComponent();
    // The callback holds the node weakly, so a pending instantiation does not keep it alive.
    std::weak_ptr<SXWaveTable> weak = node;
    instantiateAudioUnit(ComponentDescription, [weak](std::shared_ptr<AVAudioUnit> unit) {
        auto self = weak.lock();
        if (!self) {
            SXLog({"Error: self is nil"});
            return;
        }
        self->setAvAudioUnit(unit);
        self->setAvAudioNode(unit);
        self->internalAU = std::dynamic_pointer_cast<SXWaveTableAudioUnit>(unit->audioUnit());
        if (self->internalAU) {
            self->internalAU->setCompletionHandler(self->completionHandler_);
            self->internalAU->setLoadCompletionHandler(self->loadCompletionHandler_);
        }
    });
    // internalAU is read straight after the request, so the callback must have run by now.
    // Otherwise, or without a tree, the node is returned with no unit: it still stores settings,
    // but start() and stop() do nothing.
    const auto tree = node->internalAU ? node->internalAU->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        node->internalAU = nullptr;
        return node;
    }
    node->startPointParameter = parameterForKey(*tree, "startPoint");
    node->endPointParameter = parameterForKey(*tree, "endPoint");
    node->loopStartPointParameter = parameterForKey(*tree, "loopStartPoint");
    node->loopEndPointParameter = parameterForKey(*tree, "loopEndPoint");
    node->rateParameter = parameterForKey(*tree, "rate");
    node->volumeParameter = parameterForKey(*tree, "volume");
    SXWaveTableAudioUnit &unit = *node->internalAU;
    unit.setStartPoint(float(startPoint));
    unit.setEndPoint(float(node->endPoint_));
    unit.setLoopStartPoint(float(startPoint));
    unit.setLoopEndPoint(float(node->endPoint_));
    unit.setRate(rate);
    unit.setVolume(float(volume));
    // The unit counts both channels, hence the doubling: maximumSamples 1000 sends 2000 and gives
    // two tables of 1000 points. The product is checked in 64 bits before it is narrowed.
    if (maximumSamples != 0 && fits32(uint64_t(maximumSamples) * 2, "maximumSamples × 2")) {
        unit.setupAudioFileTable(maximumSamples * 2);
    }
    // This comes after the table setup because the kernel refuses material while it has no tables.
    // With maximumSamples 0, load() sizes them from the file.
    if (file) {
        node->load(file);
    }
    return node;
}

// The loaded file takes precedence over maximumSamples_. With neither the result is 0, and
// limited() then turns every point into 0.
uint32_t SXWaveTable::size() const
{
    if (avAudiofile_) {
        return uint32_t(std::clamp<int64_t>(samplesCount(*avAudiofile_), 0, UINT32_MAX));
    }
    return maximumSamples_;
}

std::optional<double> SXWaveTable::originalSampleRate() const
{
    if (!avAudiofile_) {
        return std::nullopt;
    }
    return sampleRate(*avAudiofile_);
}

double SXWaveTable::normalizedPosition() const
{
    return internalAU ? internalAU->position() : 0.0;
}

double SXWaveTable::position() const
{
    return normalizedPosition() * size();
}

// Takes 64 bits so that a caller can pass a sum of two 32-bit values without wrapping.
float SXWaveTable::limited(uint64_t value) const
{
    return float(std::min<uint64_t>(value, size()));
}

// Skips the unit when the value is unchanged, and stores the value unlimited. With 1000 frames
// loaded, a point of 5000 is sent as 1000 but kept as 5000, so a start() after a longer file is in
// place can still use it in full.
void SXWaveTable::sendPoint(uint32_t &stored, uint32_t value, void (SXWaveTableAudioUnit::*set)(float))
{
    if (value != stored && internalAU) {
        ((*internalAU).*set)(limited(value));
    }
    stored = value;
}

void SXWaveTable::setStartPoint(uint32_t value)
{
    sendPoint(startPoint_, value, &SXWaveTableAudioUnit::setStartPoint);
}

void SXWaveTable::setEndPoint(uint32_t value)
{
    sendPoint(endPoint_, value, &SXWaveTableAudioUnit::setEndPoint);
}

void SXWaveTable::setLoopStartPoint(uint32_t value)
{
    sendPoint(loopStartPoint_, value, &SXWaveTableAudioUnit::setLoopStartPoint);
}

void SXWaveTable::setLoopEndPoint(uint32_t value)
{
    sendPoint(loopEndPoint_, value, &SXWaveTableAudioUnit::setLoopEndPoint);
}

void SXWaveTable::setRate(double value)
{
    updateOwnUnitValue(rate_, value, internalAU.get(), rateParameter,
                       [&](double early) { internalAU->setRate(early); });
}

void SXWaveTable::setVolume(double value)
{
    updateOwnUnitValue(volume_, value, internalAU.get(), volumeParameter,
                       [&](double early) { internalAU->setVolume(float(early)); });
}

void SXWaveTable::setLoopEnabled(bool on)
{
    if (internalAU) {
        internalAU->setLoop(on);
    }
    loopEnabled_ = on;
}

void SXWaveTable::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->setRampDuration(seconds);
    }
    rampDuration_ = seconds;
}

void SXWaveTable::setCompletionHandler(Callback callback)
{
    // The unit gets the handler before the move below, since `callback` has no dependable content
    // afterwards.
    if (internalAU) {
        internalAU->setCompletionHandler(callback);
    }
    completionHandler_ = std::move(callback);
}

void SXWaveTable::setLoadCompletionHandler(Callback callback)
{
    if (internalAU) {
        internalAU->setLoadCompletionHandler(callback);
    }
    loadCompletionHandler_ = std::move(callback);
}

void SXWaveTable::setLoopCallback(Callback callback)
{
    if (internalAU) {
        internalAU->setLoopCallback(callback);
    }
    loopCallback_ = std::move(callback);
}

bool SXWaveTable::isStarted() const
{
    return internalAU && internalAU->isPlaying();
}

void SXWaveTable::start()
{
    if (!internalAU) {
        return;
    }
    // The points are limited again here because size() may have changed since they were stored,
    // and because sendPoint() sends nothing for an unchanged value.
    internalAU->setStartPoint(limited(startPoint_));
    internalAU->setEndPoint(limited(endPoint_));
    internalAU->setLoopStartPoint(limited(loopStartPoint_));
    internalAU->setLoopEndPoint(limited(loopEndPoint_));
    internalAU->start();
}

void SXWaveTable::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}

// The temporary point goes out first, so it is in place when the unit is told to play. startPoint_
// is not touched: a later plain start() works from the stored point.
void SXWaveTable::play(uint32_t from)
{
    if (internalAU) {
        internalAU->setTempStartPoint(limited(from));
    }
    start();
}

void SXWaveTable::play(uint32_t from, uint32_t length)
{
    if (internalAU) {
        internalAU->setTempStartPoint(limited(from));
        // The sum is formed in 64 bits: from 4,000,000,000 with length 1,000,000,000 is
        // 5,000,000,000, which 32 bits would wrap to 705,032,704. limited() then brings it down to
        // size().
        internalAU->setTempEndPoint(limited(uint64_t(from) + length));
    }
    start();
}

void SXWaveTable::playFromTo(uint32_t from, uint32_t to)
{
    if (internalAU) {
        internalAU->setTempStartPoint(limited(from));
        internalAU->setTempEndPoint(limited(to));
    }
    start();
}

// The arguments are ignored: the note does not change the rate, and the velocity does not change
// the volume as it does for a MIDI note-on in the kernel.
void SXWaveTable::play(uint8_t, uint8_t, double, uint8_t)
{
    if (internalAU) {
        internalAU->start();
    }
}

// Stops playback whatever the note number, as there is one playback position and not one for each
// note.
void SXWaveTable::stop(uint8_t)
{
    stop();
}

void SXWaveTable::load(const std::shared_ptr<SXAudioFile> &file)
{
    if (!file) {
        return;
    }
    const uint32_t channels = channelCount(*file);
    if (channels == 0 || channels > 2) {
        SXLog({"SXWaveTable currently only supports mono or stereo samples"});
        return;
    }
    const auto frames = uint64_t(std::max<int64_t>(samplesCount(*file), 0));
    // The first product is the planar block's size, the second the table size, needed only when
    // this file sizes the tables. A mono file of 3,000,000,000 frames passes the first test, but
    // its doubled count of 6,000,000,000 fails the second.
    if (!fits32(frames * channels, "channels × frames") ||
        (maximumSamples_ == 0 && !fits32(frames * 2, "frames × 2"))) {
        return;
    }
    auto buffer = AVAudioPCMBuffer::make(file->processingFormat(), AVAudioFrameCount(frames));
    if (!buffer) {
        return;
    }
    // The file may have been read before, so reading starts again from frame 0. A failure returns
    // before any member changes, which keeps the old file, points and tables.
    try {
        file->setFramePosition(0);
        file->read(*buffer);
    } catch (const NSError &error) {
        SXLog({"Load audio file failed. Error was: " + error.localizedDescription()});
        return;
    }
    // Only the first file gets here: maximumSamples_ then holds its length, and later files are
    // fitted into tables of that size.
    if (maximumSamples_ == 0) {
        maximumSamples_ = uint32_t(frames);
        if (internalAU) {
            internalAU->setupAudioFileTable(uint32_t(frames * 2));
        }
    }
    // The file must be in place before the points are set, because limited() asks it for the
    // length. With the old file of 1000 frames still here, an end point of 5000 would be sent as
    // 1000.
    avAudiofile_ = file;
    setStartPoint(0);
    setEndPoint(uint32_t(frames));
    setLoopStartPoint(0);
    setLoopEndPoint(uint32_t(frames));
    if (!internalAU) {
        return;
    }
    // One planar block: channel 0's frames, then channel 1's.
    const uint32_t read = buffer->frameLength();
    // Zero-filled, so a read that delivers fewer frames than announced ends in silence.
    std::vector<float> planar(std::size_t(frames) * channels, 0.0f);
    // Each channel starts at a multiple of `frames`, not of `read`, because the kernel finds
    // channel 1 at size / channels. For 1000 stereo frames of which 900 were read, channel 1 still
    // starts at 1000.
    for (uint32_t c = 0; c < channels; ++c) {
        std::copy_n(buffer->floatChannelData()[c], std::min<uint64_t>(read, frames),
                    planar.begin() + std::ptrdiff_t(c * frames));
    }
    internalAU->loadAudioData(planar.data(), uint32_t(planar.size()), float(sampleRate(*file)), channels);
}
