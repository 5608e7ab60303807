/*
 * Prepares what the player plays: it opens the file, wires player node to mixer and renders the
 * chosen segment into buffer_. The segment is kept in frames, and times are converted through the
 * file's sample rate. Setters for the bounds, direction and fades change their field and then call
 * updatePCMBuffer(), which reads the segment afresh, reverses it and fades it, in that order.
 * Volume and pan skip the buffer and go straight to the player node. With lazy buffering the first
 * audioFileBuffer() call does the reading.
 */
#include "Sonorix/Nodes/Playback/Players/AudioPlayer/SXAudioPlayer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"

#include <algorithm>
#include <cmath>

using Foundation::describe;

// The default argument is evaluated at the call, so the logged file and line are the caller's.
void SXAudioPlayer::log(std::string_view operation, const std::string &message,
                        const std::source_location &place)
{
    SXLog({message}, SXLogCategory::general(), OSLogType::info, place.file_name(), operation,
          int(place.line()));
}

SXAudioPlayer::SXAudioPlayer(Key, std::shared_ptr<SXAudioFile> file)
    : internalAudioFile_(std::move(file)), internalPlayer_(AVAudioPlayerNode::make()),
      internalMixer_(AVAudioMixerNode::make())
{
}

std::shared_ptr<SXAudioPlayer> SXAudioPlayer::make(const SXAudioFile &file, bool looping, bool lazyBuffering,
                                                   std::function<void()> completionHandler)
{
    std::shared_ptr<SXAudioFile> opened;
    try {
        // Reopened from its URL so that the player has a read position of its own;
        // updatePCMBuffer() moves it at each read.
        opened = std::make_shared<SXAudioFile>(forReading, file.url());
    } catch (const std::exception &error) {
        log("init(file:looping:lazyBuffering:completionHandler:)",
            "SXAudioPlayer Error: cannot open file " + fileNamePlusExtension(file) + " for reading");
        log("init(file:looping:lazyBuffering:completionHandler:)", std::string("Error: ") + error.what());
        throw;
    }
    auto player = std::make_shared<SXAudioPlayer>(Key{}, std::move(opened));
    player->completionHandler = std::move(completionHandler);
    // Nothing is playing yet, so this only stores the flag.
    player->setLooping(looping);
    const auto engine = SXManager::engine();
    // Both nodes must be attached before connect(), as the engine connects only nodes it owns.
    engine->attach(player->internalPlayer_);
    engine->attach(player->internalMixer_);
    player->connect();
    player->setAvAudioNode(player->internalMixer_);
    player->internalPlayer_->setVolume(1.0f);
    player->buffer_.reset();
    player->totalFrameCount_ =
        std::uint32_t(std::clamp<std::int64_t>(player->internalAudioFile_->length(), 0, UINT32_MAX));
    player->startingFrame_ = 0;
    player->endingFrame_ = player->totalFrameCount_;
    if (!lazyBuffering) {
        player->updatePCMBuffer();
    }
    return player;
}

void SXAudioPlayer::connect()
{
    // Buffers are made in the file's processing format, which has the same rate and channel count;
    // a player node needs its connection to match the channels of the buffers it is given.
    const AVAudioFormat &format = internalAudioFile_->fileFormat();
    SXManager::engine()->connect(internalPlayer_, internalMixer_,
                                 AVAudioFormat(format.sampleRate(), format.channelCount()));
}

double SXAudioPlayer::seconds(std::uint32_t frames) const
{
    return double(frames) / internalAudioFile_->fileFormat().sampleRate();
}

std::optional<std::uint32_t> SXAudioPlayer::frames(double seconds) const
{
    const double value = seconds * internalAudioFile_->fileFormat().sampleRate();
    // Checked before the cast, which is undefined for values out of range. Fractions are cut off,
    // so 0.5 s at 44100 Hz gives 22050, and a rounding error just below zero, above −1, counts as
    // frame 0.
    if (!std::isfinite(value) || value <= -1.0 || value >= 4294967296.0) {
        return std::nullopt;
    }
    return value < 0 ? 0u : std::uint32_t(value);
}

void SXAudioPlayer::setStartTime(double time)
{
    const auto frame = frames(time);
    // A start equal to the end passes and gives an empty segment. The end is not compared while
    // endingFrame_ is 0, so a file without frames still accepts a start.
    if ((time > endTime() && endingFrame_ != 0) || !frame) {
        log("startTime", "ERROR: SXAudioPlayer cannot set a startTime bigger than the endTime: " +
                             describe(endTime()) + " seconds");
        return;
    }
    startingFrame_ = *frame;
    log("startTime",
        "SXAudioPlayer.startTime = " + describe(time) + ", startingFrame: " + std::to_string(startingFrame_));
    updatePCMBuffer();
    internalStartTime_ = time;
}

void SXAudioPlayer::setEndTime(double time)
{
    // Compares with the last end accepted, where 0 stands for the whole file, and so avoids
    // reading the file again.
    if (time == internalEndTime_) {
        return;
    }
    if (time == 0) {
        endingFrame_ = totalFrameCount_;
        internalEndTime_ = 0;
        return;
    }
    const auto frame = frames(time);
    if (time < startTime() || time > duration() || !frame) {
        log("endTime",
            "ERROR: SXAudioPlayer cannot set an endTime more than file's duration: " + describe(duration()) +
                " seconds or less than startTime: " + describe(startTime()) + " seconds");
        return;
    }
    endingFrame_ = *frame;
    log("endTime",
        "SXAudioPlayer.endTime = " + describe(time) + ", endingFrame: " + std::to_string(endingFrame_));
    updatePCMBuffer();
    internalEndTime_ = time;
}

void SXAudioPlayer::setReversed(bool reversed)
{
    // Direction and fades are part of the samples, so changing them means a new buffer. One
    // already queued on the node is a separate object and plays on unchanged until the next
    // scheduling.
    reversed_ = reversed;
    updatePCMBuffer();
}

void SXAudioPlayer::setFadeInTime(double time)
{
    fadeInTime_ = time;
    updatePCMBuffer();
}

void SXAudioPlayer::setFadeOutTime(double time)
{
    fadeOutTime_ = time;
    updatePCMBuffer();
}

void SXAudioPlayer::setVolume(double volume)
{
    // NaN fails every comparison, so it needs its own test to end up as 0. There is no upper
    // limit.
    volume_ = std::isnan(volume) || volume <= 0 ? 0.0 : volume;
    internalPlayer_->setVolume(float(volume_));
}

void SXAudioPlayer::setPan(double pan)
{
    // std::clamp would let NaN through, so it is sent to the centre first.
    pan_ = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
    internalPlayer_->setPan(float(pan_));
}

std::shared_ptr<AVAudioPCMBuffer> SXAudioPlayer::audioFileBuffer()
{
    if (!buffer_) {
        updatePCMBuffer();
    }
    return buffer_;
}

double SXAudioPlayer::getPeakTime()
{
    const auto buffer = audioFileBuffer();
    // Measured in the prepared buffer, thus within the segment and after reversal and fades.
    // Without a buffer or a peak the answer is 0.
    return buffer && peak(*buffer) ? peakTime(*buffer) : 0.0;
}

void SXAudioPlayer::updatePCMBuffer()
{
    if (internalAudioFile_->length() < 1) {
        log("updatePCMBuffer()", "SXAudioPlayer Warning:  \"" + fileNamePlusExtension(*internalAudioFile_) +
                                     "\" is an empty file");
        return;
    }
    std::uint32_t s = startingFrame_;
    std::uint32_t e = endingFrame_;
    // Times count along the reversed file, so the bounds are mirrored. For a 10 s file with start
    // 2 and end 5, s is at 5 s and e at 8 s; once reversed, the buffer runs from second 8 of the
    // file back to second 5.
    if (reversed_) {
        s = frames(endTime() > 0 ? duration() - endTime() : duration()).value_or(0);
        e = frames(duration() - startTime()).value_or(0);
    }
    if (e < s) {
        e = s; // a truncated or mirrored empty segment
    }
    // Sized for the whole file, so a segment fits wherever its bounds lie; the read decides how
    // much of it is filled.
    auto fresh = AVAudioPCMBuffer::make(internalAudioFile_->processingFormat(), totalFrameCount_);
    if (!fresh) {
        return;
    }
    try {
        internalAudioFile_->setFramePosition(s);
        internalAudioFile_->read(*fresh, e - s);
    } catch (const std::exception &) {
        // A failed read keeps the buffer there was.
        log("updatePCMBuffer()", "ERROR SXaudioPlayer: Could not read data into buffer.");
        return;
    }
    framesToPlayCount_ = e - s;
    // Stored before the steps below because both work on buffer_. With none stored,
    // reverseBuffer() would ask audioFileBuffer() for one and come straight back here.
    buffer_ = std::move(fresh);
    log("updatePCMBuffer()", "read " + std::to_string(buffer_->frameLength()) + " frames into buffer");
    if (reversed_) {
        reverseBuffer();
    }
    // Fading follows reversal so that the fade-in falls on the start as heard.
    if (fadeInTime_ > 0 || fadeOutTime_ > 0) {
        fadeBuffer(fadeInTime_, fadeOutTime_);
    }
}

void SXAudioPlayer::reverseBuffer()
{
    const auto source = audioFileBuffer();
    if (!source) {
        log("reverseBuffer()", "Unable to create buffer in reverseBuffer");
        return;
    }
    if (auto reversed = reverse(*source)) {
        buffer_ = std::move(reversed);
    }
}

void SXAudioPlayer::fadeBuffer(double inTime, double outTime)
{
    const auto source = buffer_;
    if (!source) {
        log("fadeBuffer(inTime:outTime:)", "audioFileBuffer is nil");
        return;
    }
    if (inTime == 0 && outTime == 0) {
        log("fadeBuffer(inTime:outTime:)", "no fades specified.");
        return;
    }
    auto output = AVAudioPCMBuffer::make(source->format(), source->frameCapacity());
    // Without float samples there is nothing to scale, and the unfaded buffer stays.
    if (!output || !source->floatChannelData()) {
        return;
    }
    const AVAudioFrameCount n = source->frameLength();
    log("fadeBuffer(inTime:outTime:)",
        "fadeBuffer() inTime: " + describe(inTime) + " outTime: " + describe(outTime));
    const double sr = source->format().sampleRate();
    // One step per frame, the same on every channel: from 0.01 up to 1 over the fade-in, from 1
    // down to 0.0016 over the fade-out, whatever the channel count.
    const double inStep = std::exp(std::log(100.0) / (sr * inTime));
    const double outStep = std::exp(-std::log(625.0) / (sr * outTime));
    const auto clampFrames = [](double v) {
        // The limits lie just inside the 64-bit range, so the cast is defined for huge times too.
        return std::isfinite(v) ? std::int64_t(std::clamp(v, -9.2e18, 9.2e18)) : std::int64_t(0);
    };
    const std::int64_t inLength = clampFrames(sr * inTime);
    // For 132300 frames and a 1 s fade at 44100 Hz this is 88200. A fade longer than the buffer
    // makes it negative, hence the signed type; the fade then runs from frame 0 and ends before
    // reaching 0.0016.
    const std::int64_t outStart = clampFrames(double(n) - sr * outTime);
    double gain = inTime > 0 ? 0.01 : 1.0;
    const std::uint32_t channels = source->format().channelCount();
    for (AVAudioFrameCount i = 0; i < n; ++i) {
        const bool fadingIn = inTime > 0 && std::int64_t(i) < inLength;
        const bool fadingOut = outTime > 0 && std::int64_t(i) > outStart;
        if (fadingIn || fadingOut) {
            // Where the fades overlap the fade-in wins, and the fade-out goes on from the gain
            // reached. The cap keeps rounding from lifting the gain above 1.
            gain = std::min(gain * (fadingIn ? inStep : outStep), 1.0);
        } else {
            // Clears rounding left by the fade-in, so the fade-out starts from exactly 1.
            gain = 1.0;
        }
        for (std::uint32_t c = 0; c < channels; ++c) {
            output->floatChannelData()[c][i] = source->floatChannelData()[c][i] * float(gain);
        }
    }
    // A new buffer has length 0 whatever its capacity, and would play nothing without this.
    output->setFrameLength(n);
    buffer_ = std::move(output);
}

void SXAudioPlayer::detach()
{
    const auto engine = SXManager::engine();
    // A node without an engine is skipped, so calling this again does nothing.
    if (internalMixer_->engine()) {
        engine->detach(internalMixer_);
    }
    if (internalPlayer_->engine()) {
        engine->detach(internalPlayer_);
    }
}
