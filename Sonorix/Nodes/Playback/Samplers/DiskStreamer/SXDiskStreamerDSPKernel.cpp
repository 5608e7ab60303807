/*
 * Turns the play region and the rate into a position in interleaved samples and renders from it
 * frame by frame. start() only leaves a request; the render thread takes it up and puts the
 * position on the play start. A render call reads rate, bounds and position once, works on local
 * copies, and at its end stores the position and hands it to the cache as the hint for reading
 * ahead. Until a file with channels is loaded, the output is zeros.
 */
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamerDSPKernel.hpp"

#include "Platform/AudioToolbox/AURenderContext.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// setVolume, setParameter and startRamp all pass through here, which keeps the volume within 0 …
// 10.
float clampVolume(float value) noexcept
{
    return std::clamp(value, 0.0f, 10.0f);
}

/// Past a bound in a region: above it, or below it in a reversed region.
bool passed(double x, double bound, bool reversed) noexcept
{
    return reversed ? x < bound : x > bound;
}

} // namespace

void SXDiskStreamerDSPKernel::init(int32_t channelCount, double rate)
{
    SXModuleKernel::init(channelCount, rate);
    rateRamper_.init();
    volumeRamper_.init();
}

void SXDiskStreamerDSPKernel::reset() noexcept
{
    // The release pairs with the acquire in isSetUp().
    state_.resetted.store(true, std::memory_order_release);
    rateRamper_.reset();
    volumeRamper_.reset();
}

void SXDiskStreamerDSPKernel::loadFile(const char *path)
{
    // Play stops first, because open() empties the slots and zeroes the counts that a playing
    // render relies on.
    state_.started.store(false, relaxed);
    cache_.open(sp, path);
    sourceSampleRate_ = float(cache_.sampleRate());
    const uint32_t c = cache_.channels();
    fileChannels_.store(c, relaxed);
    if (c == 0) {
        std::puts("DIVIDE BY 0 CHANNELS");
        std::fflush(stdout);
        currentSize_.store(0, relaxed);
    } else {
        // The cache counts samples over all channels: 96000 samples in stereo are 48000 frames.
        currentSize_.store(cache_.totalSamples() / c, relaxed);
    }
    // Has to follow the store of fileChannels_, which scales the places from frames to samples.
    updateWanted();
    callbacks.callLoadCompletion();
}

// Orders the loop points by the sign of the rate. With loop points 100 and 500, rate 1 runs from
// 100 up to 500, and rate -1 from 500 down to 100 with loopReversed set. Points given as 500 and
// 100 run downwards at rate 1 and upwards at rate -1.
SXDiskStreamerDSPKernel::Frame SXDiskStreamerDSPKernel::frame(double rate) const noexcept
{
    Frame f;
    f.play = region.bounds(rate);
    if (rate == 0.0) {
        return f;
    }
    const float ls = region.loopStartPoint.load(relaxed);
    const float le = region.loopEndPoint.load(relaxed);
    f.loopReversed = (le < ls && rate >= 0.0) || (ls < le && rate < 0.0);
    f.loopStart = rate > 0.0 ? ls : le;
    f.loopEnd = rate > 0.0 ? le : ls;
    return f;
}

// Signed advance per output frame, in interleaved samples. The direction comes from the reversed
// flags, which already include the rate's sign, so only its magnitude counts here. A stereo file
// at 44100 Hz, rendered at 48000 Hz with rate 2, moves 0.91875 × 2 × 2 = 3.675 samples.
double SXDiskStreamerDSPKernel::step(const Frame &f, double rate, double ratio, double c) const noexcept
{
    const bool reversed = state_.inLoopPhase ? f.loopReversed : f.play.reversed;
    return (reversed ? -1.0 : 1.0) * ratio * std::fabs(rate) * c;
}

void SXDiskStreamerDSPKernel::updateWanted() noexcept
{
    // The play start and the loop start, each read ahead in its own direction.
    const double rate = state_.rate.load(relaxed);
    const Frame f = frame(rate);
    const double c = fileChannels_.load(relaxed);
    cache_.setWanted({f.play.start * c, f.play.reversed ? -1 : 1},
                     {f.loopStart * c, f.loopReversed ? -1 : 1});
}

double SXDiskStreamerDSPKernel::normalizedPosition() const noexcept
{
    const double rate = state_.rate.load(relaxed);
    const SXPlayRegion::Bounds b = region.bounds(rate);
    const uint32_t c = fileChannels_.load(relaxed);
    // Equal bounds or zero channels would divide by zero below.
    if (rate == 0.0 || b.end == b.start || c == 0) {
        return 0.0;
    }
    // Stereo sample 2400 is frame 1200; between bounds 1000 and 1500 that gives q = 0.4, and a
    // negative rate returns 0.6.
    const auto x = float(position() / c);
    const double q = (double(x) - b.start) / (double(b.end) - b.start);
    return rate > 0.0 ? q : 1.0 - q;
}

void SXDiskStreamerDSPKernel::rewind() noexcept
{
    cache_.requestSeek(0);
    state_.position.store(double(region.bounds(rate()).start) * fileChannels_.load(relaxed), relaxed);
}

void SXDiskStreamerDSPKernel::seekTo(double x) noexcept
{
    // Clamped because converting a negative double to an unsigned integer is undefined.
    cache_.requestSeek(uint64_t(std::max(x, 0.0)));
    state_.position.store(x, relaxed);
}

// Called from beginCycle() and again from process(), so a start requested between the two still
// takes effect in that cycle.
void SXDiskStreamerDSPKernel::takeStartRequest() noexcept
{
    if (state_.takeStartRequest()) {
        restart();
    }
}

void SXDiskStreamerDSPKernel::start() noexcept
{
    // Among the kernel's methods only loadFile, setRate and this one refresh the wanted places, so
    // points changed in the region since then reach the reader here.
    updateWanted();
    state_.requestStart();
}

void SXDiskStreamerDSPKernel::stop() noexcept
{
    state_.started.store(false, relaxed);
    region.clearTempPoints();
}

// Unlike rewind(), sends the reader no seek: the play start is already one of its wanted places.
void SXDiskStreamerDSPKernel::restart() noexcept
{
    state_.rewind();
    state_.position.store(double(region.bounds(rate()).start) * fileChannels_.load(relaxed), relaxed);
}

void SXDiskStreamerDSPKernel::setRate(double rate) noexcept
{
    state_.rate.store(rate, relaxed);
    // The rate's sign decides the starts and directions, so the reader gets them anew.
    updateWanted();
}

void SXDiskStreamerDSPKernel::setVolume(float volume) noexcept
{
    state_.volume = clampVolume(volume);
    volumeRamper_.setImmediate(state_.volume);
}

void SXDiskStreamerDSPKernel::setParameter(uint64_t address, float value) noexcept
{
    // The unit's addresses 0 to 3 have no effect here and read back as 0.
    if (address == volumeAddress) {
        volumeRamper_.setUIValue(clampVolume(value));
    }
}

float SXDiskStreamerDSPKernel::getParameter(uint64_t address) const noexcept
{
    return address == volumeAddress ? volumeRamper_.getUIValue() : 0.0f;
}

void SXDiskStreamerDSPKernel::startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept
{
    if (address == volumeAddress) {
        volumeRamper_.startRamp(clampVolume(value), durationInFrames);
    }
}

// The flag holds until beginCycle() clears it, and renderStatus() reports it. Without it, a
// stalled reader could cost the full wait for each remaining sample of the call.
float SXDiskStreamerDSPKernel::awaitRead(double index, double step) noexcept
{
    // Once a read failed in this call, the rest of it waits no more.
    float sample = 0.0f;
    const auto found = readFailed_ ? cache_.sample(index, sample) : cache_.awaitSample(index, step, sample);
    readFailed_ = readFailed_ || found != SXStreamCache::Lookup::read;
    return sample;
}

void SXDiskStreamerDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const DenormalGuard denormals;
    takeStartRequest();
    const uint32_t outputs =
        outBufferListPtr ? std::min(uint32_t(std::max(channels, 0)), outBufferListPtr->mNumberBuffers) : 0;
    const uint32_t c = fileChannels_.load(relaxed);
    // The position advances after the file's last channel; with fewer outputs than file
    // channels, after the last output, so that play never stands still.
    const uint32_t advanceAfter = std::min(c, outputs) == 0 ? 0 : std::min(c, outputs) - 1;
    const double rate = state_.rate.load(relaxed);
    const double ratio = double(sourceSampleRate_) / SXSettings::renderSampleRate();
    const Frame f = frame(rate);
    // Rendering faster than real time (offline, or pulled so from outside the render cycle),
    // a sample not read yet is waited for; in real time it is silence.
    const bool waits = offline_.load(relaxed) || AURenderContext::fasterThanRealTime();
    double position = state_.position.load(relaxed);
    for (uint32_t i = 0; i < frameCount; ++i) {
        // Stepped while stopped too, so a ramp ends on time whether or not anything plays.
        state_.volume = volumeRamper_.getAndStep();
        if (state_.started.load(relaxed) && c > 0) {
            // The end is tested one step ahead. At one frame per step in a region from 0 to 1000,
            // frame 999 tests 1000 and still plays; the next frame tests 1001 and ends.
            const double x = (position + step(f, rate, ratio, c)) / c;
            const bool pastEnd = passed(x, f.play.end, f.play.reversed);
            if (pastEnd) {
                state_.mainPlayComplete = true;
            }
            if (region.loop.load(relaxed)) {
                if (!state_.inLoopPhase && state_.mainPlayComplete && pastEnd) {
                    state_.inLoopPhase = true;
                    position = f.loopStart * c;
                }
                // x still dates from before the jump above. With a play end of 1000 and a loop
                // from 200 to 800, x = 1001 is past both ends, so the loop callback runs on the
                // frame that enters the loop; with a loop end of 2000 it does not.
                if (state_.inLoopPhase && state_.mainPlayComplete && passed(x, f.loopEnd, f.loopReversed)) {
                    // The reader's file position goes back to the start on its own thread.
                    cache_.requestSeek(0);
                    position = f.loopStart * c;
                    callbacks.callLoop();
                }
                state_.lastPosition = float(position);
            } else if (pastEnd) {
                state_.started.store(false, relaxed);
                region.clearTempPoints();
                callbacks.callCompletion();
            } else {
                state_.lastPosition = float(position);
            }
        }
        // Loaded again because the end may have been met just above; that frame is then already
        // silent.
        const bool playing = state_.started.load(relaxed) && c > 0;
        if (!playing) {
            for (uint32_t j = 0; j < outputs; ++j) {
                static_cast<float *>(outBufferListPtr->mBuffers[j].mData)[bufferOffset + i] = 0.0f;
            }
            continue;
        }
        // Computed after the loop checks, so a frame that has just entered the loop region moves
        // in the loop's direction.
        const double advance = step(f, rate, ratio, c);
        for (uint32_t j = 0; j < outputs; ++j) {
            float sample = 0.0f;
            if (waits) {
                sample = awaitRead(float(position + j), advance);
            } else {
                cache_.sample(float(position + j), sample);
            }
            if (j == advanceAfter) {
                position += advance;
            }
            static_cast<float *>(outBufferListPtr->mBuffers[j].mData)[bufferOffset + i] = sample * state_.volume;
        }
    }
    state_.position.store(position, relaxed);
    // Published while stopped as well, so the reader keeps the surroundings of the position read.
    // The step is that of the current phase, which turns the read-ahead round in a reversed loop.
    cache_.publishHint(position, step(f, rate, ratio, c));
}
