/*
 * Plays one mono or stereo file through an audio unit that construct() sets up. Volume, ramp time,
 * loop setting and callbacks are kept in the node as well as sent to internalAU, which may be
 * null, so most calls test it first. load() has to come before start() for there to be anything to
 * play: it picks the file whose length size() reports, and that length bounds the points sent by
 * sendPoints().
 */
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamer.hpp"

#include "Platform/AVFoundation/AVAsset.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <algorithm>
#include <string>

SXDiskStreamer::SXDiskStreamer() : rampDuration_(SXSettings::rampDuration()) {}

void SXDiskStreamer::registerAudioUnit()
{
    registerComponent();
}

// The node must already be owned by a shared_ptr, because shared_from_this() is used; a
// constructor could not do this work. The callbacks are stored before the unit is made, since the
// setup lambda reads them from the node.
void SXDiskStreamer::construct(double volume, Callback completionHandler, Callback loadCompletionHandler)
{
    volume_ = volume;
    completionHandler_ = std::move(completionHandler);
    loadCompletionHandler_ = std::move(loadCompletionHandler);
    registerAudioUnit();
    instantiateOwnUnit(std::dynamic_pointer_cast<SXDiskStreamer>(shared_from_this()), &SXDiskStreamer::internalAU,
                       ComponentDescription, [](SXDiskStreamer &node, SXDiskStreamerAudioUnit &unit) {
                           unit.setCompletionHandler(node.completionHandler_);
                           unit.setLoadCompletionHandler(node.loadCompletionHandler_);
                       });
    const auto tree = internalAU ? internalAU->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return;
    }
    volumeParameter = parameterForKey(*tree, "volume");
    internalAU->setVolume(float(volume_));
}

uint32_t SXDiskStreamer::size() const
{
    // load() takes only files whose length fits.
    return avAudiofile_ ? uint32_t(samplesCount(*avAudiofile_)) : 0;
}

std::optional<double> SXDiskStreamer::originalSampleRate() const
{
    if (!avAudiofile_) {
        return std::nullopt;
    }
    return sampleRate(*avAudiofile_);
}

double SXDiskStreamer::normalizedPosition() const
{
    return internalAU ? internalAU->position() : 0.0;
}

double SXDiskStreamer::position() const
{
    // The unit reports a fraction, which is scaled by the frame count: 0.25 of 44100 frames gives
    // 11025. Without a file the result is 0.
    return normalizedPosition() * double(size());
}

double SXDiskStreamer::rate() const
{
    return internalAU ? internalAU->rate() : 0.0;
}

void SXDiskStreamer::setRate(double value)
{
    if (internalAU) {
        internalAU->setRate(value);
    }
}

void SXDiskStreamer::setVolume(double value)
{
    updateOwnUnitValue(volume_, value, internalAU.get(), volumeParameter,
                       [&](double early) { internalAU->setVolume(float(early)); });
}

void SXDiskStreamer::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->setRampDuration(seconds);
    }
    rampDuration_ = seconds;
}

void SXDiskStreamer::setLoopEnabled(bool on)
{
    if (internalAU) {
        internalAU->setLoop(on);
    }
    loopEnabled_ = on;
}

void SXDiskStreamer::setCompletionHandler(Callback callback)
{
    // The unit gets its copy first, because the move below leaves callback without a usable value.
    if (internalAU) {
        internalAU->setCompletionHandler(callback);
    }
    completionHandler_ = std::move(callback);
}

void SXDiskStreamer::setLoadCompletionHandler(Callback callback)
{
    if (internalAU) {
        internalAU->setLoadCompletionHandler(callback);
    }
    loadCompletionHandler_ = std::move(callback);
}

bool SXDiskStreamer::isStarted() const
{
    return internalAU && internalAU->isPlaying();
}

// The start is capped at the file's length: 5000 in a file of 3000 frames is sent as 3000. The end
// and the loop end are both that length, and with no file all three are 0.
void SXDiskStreamer::sendPoints()
{
    const uint32_t end = size();
    const float start = float(std::min(startPoint_, end));
    if (internalAU) {
        internalAU->setEndPoint(float(end));
    }
    if (internalAU) {
        internalAU->setLoopStartPoint(start);
    }
    if (internalAU) {
        internalAU->setLoopEndPoint(float(end));
    }
}

void SXDiskStreamer::start()
{
    if (!internalAU) {
        return;
    }
    internalAU->setStartPoint(float(std::min(startPoint_, size())));
    sendPoints();
    if (internalAU) {
        internalAU->start();
    }
}

void SXDiskStreamer::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}

void SXDiskStreamer::load(const std::shared_ptr<SXAudioFile> &file)
{
    // A null file counts as having no channels and is refused like one with more than two. This
    // check and the next return before a field changes, so an earlier file stays in use.
    const uint32_t channels = file ? channelCount(*file) : 0;
    if (channels == 0 || channels > 2) {
        SXLog({"SXDiskStreamer currently only supports mono or stereo samples"});
        return;
    }
    const int64_t frames = samplesCount(*file);
    // 4294967295 frames are still accepted; one more would turn into 0 in the cast in size().
    if (frames < 0 || frames > int64_t(UINT32_MAX)) {
        SXLog({"SXDiskStreamer: the file's " + std::to_string(frames) + " frames do not fit in 32 bits"});
        return;
    }
    // Both fields must be set before sendPoints(), which reads startPoint_ directly and the new
    // file's length through size().
    startPoint_ = 0;
    avAudiofile_ = file;
    if (internalAU) {
        sendPoints();
        internalAU->loadFile(file->avAsset()->url().string());
    }
    loadedFile_ = file;
}

void SXDiskStreamer::rewind()
{
    if (internalAU) {
        internalAU->rewind();
    }
}

void SXDiskStreamer::seek(double to)
{
    if (internalAU) {
        internalAU->seekTo(to);
    }
}
