/*
 * Plays two sample tables, left and right, from one fractional frame position that the render
 * thread advances. Loading builds a fresh pair of tables and publishes it, so the pair being
 * played is not written to. start() only files a request, which the render thread takes up by
 * rewinding to the start of the region; a MIDI note-on restarts directly. A render cycle runs
 * beginCycle(), process() and endCycle(), and process() needs the first to have run, because it
 * picks up the current tables in between.
 */
#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTableDSPKernel.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Applied to parameter and ramp values; setRate() bypasses it.
float clampRate(float value) noexcept
{
    return std::clamp(value, -10.0f, 10.0f);
}
float clampVolume(float value) noexcept
{
    return std::clamp(value, 0.0f, 10.0f);
}

} // namespace

// The readers go before the tables they read. The null tests are needed because makeTables() drops
// a half-built set when a table cannot be created.
SXWaveTableDSPKernel::Tables::~Tables()
{
    if (tabread1) {
        sp_tabread_destroy(&tabread1);
    }
    if (tabread2) {
        sp_tabread_destroy(&tabread2);
    }
    if (ftbl1) {
        sp_ftbl_destroy(&ftbl1);
    }
    if (ftbl2) {
        sp_ftbl_destroy(&ftbl2);
    }
}

SXWaveTableDSPKernel::SXWaveTableDSPKernel() = default;

SXWaveTableDSPKernel::~SXWaveTableDSPKernel() = default;

void SXWaveTableDSPKernel::init(int32_t channelCount, double rate)
{
    SXModuleKernel::init(channelCount, rate);
    rateRamper_.init();
    volumeRamper_.init();
}

void SXWaveTableDSPKernel::reset() noexcept
{
    // Only a flag is raised here; the playback position is left alone.
    state_.resetted.store(true, std::memory_order_release);
    rateRamper_.reset();
    volumeRamper_.reset();
}

std::unique_ptr<SXWaveTableDSPKernel::Tables> SXWaveTableDSPKernel::makeTables(uint32_t points) const
{
    auto tables = std::make_unique<Tables>();
    // On failure the unique_ptr releases whatever was already created.
    if (sp_ftbl_create(sp, &tables->ftbl1, points) != SP_OK ||
        sp_ftbl_create(sp, &tables->ftbl2, points) != SP_OK) {
        return nullptr;
    }
    sp_tabread_create(&tables->tabread1);
    sp_tabread_create(&tables->tabread2);
    // Raw frame indexing, clamped at the table ends.
    sp_tabread_init(sp, tables->tabread1, tables->ftbl1, 0);
    sp_tabread_init(sp, tables->tabread2, tables->ftbl2, 0);
    return tables;
}

void SXWaveTableDSPKernel::setupAudioFileTable(uint32_t size)
{
    // A current size above 2 means the tables are already set up. The call is then ignored, so
    // later loads keep the first size.
    if (currentSize_.load(relaxed) > 2) {
        return;
    }
    // `size` counts both channels: 2000 gives 1000 points, while 0 or 1 gives none and is refused.
    const uint32_t points = size / 2;
    auto tables = points > 0 ? makeTables(points) : nullptr;
    if (!tables) {
        SXLog({"SXWaveTable: no tables of " + std::to_string(points) + " points"});
        return;
    }
    // The sizes change only once the tables exist, so a failed setup leaves the old ones in force.
    tableSize_ = points;
    currentSize_.store(points, relaxed);
    tables_.publish(std::move(tables));
}

void SXWaveTableDSPKernel::loadAudioData(const float *data, uint32_t size, float sampleRate,
                                         uint32_t channels)
{
    if (channels == 0) {
        return;
    }
    const uint32_t frames = size / channels;
    std::unique_ptr<Tables> fresh;
    // The current tables are touched only inside this call; the new pair is filled outside it.
    // With no current tables `fresh` stays null and the load is refused.
    tables_.withCurrent([&](Tables *current) {
        if (current == nullptr) {
            return;
        }
        fresh = makeTables(tableSize_);
        if (fresh) {
            // The second table keeps its content when the material has more than two channels.
            std::copy_n(current->ftbl2->table, tableSize_ + 1, fresh->ftbl2->table);
        }
    });
    if (!fresh) {
        SXLog({"SXWaveTable: no tables to load into"});
        return;
    }
    fresh->sourceSampleRate = sampleRate;
    uint32_t copied = frames;
    if (frames > tableSize_) {
        copied = tableSize_;
        SXLog({"SXWaveTable: the material has " + std::to_string(frames) + " frames, the tables hold " +
               std::to_string(tableSize_) + ": the rest is cut"});
    }
    // True when there is at least one whole frame, so empty material is never read. The right
    // channel starts at `frames`, even when the material is cut: 6 values in 2 channels are 3
    // frames, and with tables of 2 points the left takes data[0] and data[1], the right data[3]
    // and data[4]. Mono goes to both tables.
    if (channels <= size) {
        float *left = fresh->ftbl1->table;
        float *right = fresh->ftbl2->table;
        for (uint32_t i = 0; i < std::max(copied, 1u); ++i) {
            left[i] = data[i];
            if (channels == 2) {
                right[i] = data[std::size_t(frames) + i];
            } else if (channels == 1) {
                right[i] = data[i];
            }
        }
    }
    currentSize_.store(copied, relaxed);
    tables_.publish(std::move(fresh));
    // Comes last, when the new tables are published. The early returns above skip it, so a refused
    // load does not report completion.
    callbacks.callLoadCompletion();
}

void SXWaveTableDSPKernel::destroy()
{
    // Without tables process() writes silence, and loadAudioData() refuses until tables are set up
    // again.
    tables_.publish(nullptr);
}

double SXWaveTableDSPKernel::normalizedPosition() const noexcept
{
    const double rate = state_.rate.load(relaxed);
    const SXPlayRegion::Bounds b = region.bounds(rate);
    // Equal bounds would divide by zero below.
    if (rate == 0.0 || b.end == b.start) {
        return 0.0;
    }
    // p grows from 0 to 1 in the direction of play; a negative rate is turned round to give the
    // place in the region. At rate -1 with bounds from 1000 to 0, position 750 gives p = 0.25 and
    // a result of 0.75.
    const auto p = float((position() - b.start) / (double(b.end) - b.start));
    return rate > 0.0 ? p : 1.0 - p;
}

// Called from beginCycle() and again from process(), so a request filed between the two does not
// wait for the next cycle.
void SXWaveTableDSPKernel::takeStartRequest() noexcept
{
    if (state_.takeStartRequest()) {
        restart();
    }
}

void SXWaveTableDSPKernel::start() noexcept
{
    state_.requestStart();
}

void SXWaveTableDSPKernel::stop() noexcept
{
    // Takes effect without a fade. The temporary points go too, so they do not carry over to the
    // next start.
    state_.started.store(false, relaxed);
    region.clearTempPoints();
}

void SXWaveTableDSPKernel::restart() noexcept
{
    state_.rewind();
    const double rate = state_.rate.load(relaxed);
    // The rate decides which end of the region play begins from; a rate of 0 has no direction and
    // begins at 0.
    state_.position.store(rate == 0.0 ? 0.0 : region.bounds(rate).start, relaxed);
}

void SXWaveTableDSPKernel::setRate(double rate) noexcept
{
    // Stored beside the ramper because restart() and normalizedPosition() read it, possibly before
    // process() has stepped the ramper.
    state_.rate.store(rate, relaxed);
    rateRamper_.setImmediate(float(rate));
}

void SXWaveTableDSPKernel::setVolume(float volume) noexcept
{
    state_.volume = clampVolume(volume);
    volumeRamper_.setImmediate(state_.volume);
}

void SXWaveTableDSPKernel::setParameter(uint64_t address, float value) noexcept
{
    if (address == rateAddress) {
        rateRamper_.setUIValue(clampRate(value));
    } else if (address == volumeAddress) {
        volumeRamper_.setUIValue(clampVolume(value));
    }
}

float SXWaveTableDSPKernel::getParameter(uint64_t address) const noexcept
{
    if (address == rateAddress) {
        return rateRamper_.getUIValue();
    }
    if (address == volumeAddress) {
        return volumeRamper_.getUIValue();
    }
    return 0.0f;
}

void SXWaveTableDSPKernel::startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept
{
    if (address == rateAddress) {
        rateRamper_.startRamp(clampRate(value), durationInFrames);
    } else if (address == volumeAddress) {
        volumeRamper_.startRamp(clampVolume(value), durationInFrames);
    }
}

void SXWaveTableDSPKernel::handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept
{
    if (midiEvent.length != 3) {
        return;
    }
    // The mask drops the channel, so 0x93 counts as 0x90 and the player answers on all 16
    // channels. The note number is only checked for range: it does not change the pitch, and any
    // note-off stops playback.
    const uint8_t status = midiEvent.data[0] & 0xF0;
    const uint8_t note = midiEvent.data[1];
    const uint8_t velocity = midiEvent.data[2];
    if (status == 0x90 && note < 128 && velocity < 128) {
        state_.volume = float(velocity) / 127.0f;
        // process() takes the volume from the ramper at every frame, so the velocity would be lost
        // if it were only stored in state_. Velocity 64 gives 64 / 127, about 0.504.
        volumeRamper_.setImmediate(state_.volume);
        state_.startedHere();
        restart();
    } else if (status == 0x80 && note < 128) {
        stop();
    }
}

void SXWaveTableDSPKernel::beginCycle() noexcept
{
    // Opened first and closed last, so the tables stay held while the callbacks and process() run.
    tables_.beginCycle();
    callbacks.beginCycle();
    takeStartRequest();
}

void SXWaveTableDSPKernel::endCycle() noexcept
{
    callbacks.endCycle();
    tables_.endCycle();
}

// `direction` alone carries the sign, as the rate enters by its magnitude. Outside the loop phase
// it follows the region; inside, the order of the loop points and the sign of the rate. With loop
// 100 to 500, rate -2 and ratio 0.5 the step is -1; with loop 500 to 100, rate 2 gives the same
// -1.
double SXWaveTableDSPKernel::step(double rate, double ratio, bool reversed) const noexcept
{
    double direction = reversed ? -1.0 : 1.0;
    if (state_.inLoopPhase) {
        const float ls = region.loopStartPoint.load(relaxed);
        const float le = region.loopEndPoint.load(relaxed);
        if (le > ls) {
            direction = rate < 0.0 ? -1.0 : 1.0;
        } else if (le == ls) {
            direction = 1.0;
        } else {
            direction = rate < 0.0 ? 1.0 : -1.0;
        }
    }
    return direction * ratio * std::fabs(rate);
}

// The point a pass begins from, opposite the bound that wraps() tests.
double SXWaveTableDSPKernel::loopEntry(double rate) const noexcept
{
    if (rate > 0.0) {
        return region.loopStartPoint.load(relaxed);
    }
    return rate < 0.0 ? region.loopEndPoint.load(relaxed) : 0.0;
}

bool SXWaveTableDSPKernel::wraps(double x, double rate) const noexcept
{
    const float ls = region.loopStartPoint.load(relaxed);
    const float le = region.loopEndPoint.load(relaxed);
    // The bound is the loop point being approached. For loop 100 to 500, rate 1 wraps when x
    // passes 500 and rate -1 when x falls below 100; for loop 500 to 100, rate 1 wraps below 100.
    // The comparisons are strict, so landing exactly on the bound does not wrap.
    const double bound = rate > 0.0 ? le : rate < 0.0 ? ls : 0.0;
    bool above = false; // when x > bound wraps
    bool below = false; // when x < bound wraps
    if (le > ls) {
        above = rate >= 0.0;
        below = rate < 0.0;
    } else if (le == ls) {
        above = true;
    } else {
        above = rate < 0.0;
        below = rate >= 0.0;
    }
    return (above && x > bound) || (below && x < bound);
}

void SXWaveTableDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const DenormalGuard denormals;
    takeStartRequest();
    // Taken once per call, so all its frames come from one pair of tables.
    playing_ = tables_.current();
    const uint32_t outputs =
        outBufferListPtr ? std::min(uint32_t(std::max(channels, 0)), outBufferListPtr->mNumberBuffers) : 0;
    double position = state_.position.load(relaxed);
    for (uint32_t i = 0; i < frameCount; ++i) {
        // The ramps step at every frame, even when stopped, so parameter changes go on in silence.
        const double rate = rateRamper_.getAndStep();
        state_.rate.store(rate, relaxed);
        state_.volume = volumeRamper_.getAndStep();
        // Corrects for the file's sample rate: 22050 Hz material rendered at 44100 Hz gives 0.5,
        // so rate 1 moves half a frame per output frame.
        const double ratio = (playing_ ? playing_->sourceSampleRate : 0.0f) / SXSettings::renderSampleRate();
        const SXPlayRegion::Bounds bounds = region.bounds(rate);
        if (state_.started.load(relaxed)) {
            // Looks one step ahead. With the end at 1000, position 999.5 and a step of 1, x is
            // 1000.5 and play finishes before this frame is read.
            const double x = position + rate * ratio;
            const bool finished = bounds.reversed ? x < bounds.end : x > bounds.end;
            if (finished) {
                state_.mainPlayComplete = true;
            }
            if (region.loop.load(relaxed)) {
                if (!state_.inLoopPhase && state_.mainPlayComplete && finished) {
                    state_.inLoopPhase = true;
                    position = loopEntry(rate);
                }
                // x is not recomputed after the jump above, so entering the loop can count as a
                // pass. With end and loop end both at 1000, x = 1000.5 enters the loop and calls
                // the loop callback in the same frame.
                if (state_.inLoopPhase && wraps(x, rate)) {
                    position = loopEntry(rate);
                    callbacks.callLoop();
                }
                state_.lastPosition = float(position);
            } else if (finished) {
                // Both come before the completion callback, so a play() made from it is not
                // cancelled here.
                state_.started.store(false, relaxed);
                region.clearTempPoints();
                callbacks.callCompletion();
            } else {
                state_.lastPosition = float(position);
            }
        }
        const bool playing = state_.started.load(relaxed) && playing_ != nullptr;
        // Fixed before the position moves, so left and right read the same frame.
        float index = float(position);
        for (uint32_t c = 0; c < outputs; ++c) {
            float &out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[bufferOffset + i];
            if (!playing) {
                out = 0.0f;
                continue;
            }
            float sample = 0.0f;
            if (c == 0) {
                playing_->tabread1->index = index;
                playing_->tabread2->index = index;
                sp_tabread_compute(sp, playing_->tabread1, nullptr, &sample);
                // Advances once per frame, with the first channel; with no output buffer the
                // position stays put. Channels beyond the second repeat the right table.
                position += step(rate, ratio, bounds.reversed);
            } else {
                sp_tabread_compute(sp, playing_->tabread2, nullptr, &sample);
            }
            out = sample * state_.volume;
        }
    }
    // Written back once per call, so other readers see the position move in steps of a whole call.
    state_.position.store(position, relaxed);
}
