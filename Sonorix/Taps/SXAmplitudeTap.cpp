/*
 * Measures the RMS level of up to two channels of a node's output, through a tap on one of its
 * buses. The tap block writes into a shared set of atomic levels, which stopping sets back to
 * zero. Changing the bus or the input while started takes the tap down, makes the change and
 * starts again, in that order, since removal looks up the node and bus through the members being
 * changed.
 */
#include "Sonorix/Taps/SXAmplitudeTap.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char *kNotAttached = "The tapped node isn't attached to the engine";
} // namespace

SXAmplitudeTap::SXAmplitudeTap(std::shared_ptr<SXNode> input, std::uint32_t bufferSize)
    : bufferSize_(bufferSize)
{
    setInput(std::move(input));
}

// Null stands for three cases alike: no input, an input with no node behind it, and a node no
// engine holds.
std::shared_ptr<AVAudioNode> SXAmplitudeTap::attachedNode() const
{
    auto node = input_ ? input_->avAudioUnitOrNode() : nullptr;
    return node && node->engine() ? node : nullptr;
}

void SXAmplitudeTap::clearLevels()
{
    for (auto &level : levels_->amp) {
        level.store(0.0f, std::memory_order_relaxed);
    }
}

void SXAmplitudeTap::start()
{
    if (!input_ || isStarted_) {
        return;
    }
    // Set before the node is looked up, so it records that a start was asked for, not that a tap
    // is in place; a later setBus or setInput then tries again.
    isStarted_ = true;
    // A bus takes one tap at a time, so one still there has to go before the install.
    removeTap();
    const auto node = attachedNode();
    if (!node) {
        SXLog({kNotAttached});
        return;
    }
    // The block captures this copy, not the object, so the levels it writes to live as long as the
    // block does.
    std::shared_ptr<Levels> levels = levels_;
    try {
        node->installTapOnBus(bus_, bufferSize_, SXSettings::audioFormat(),
                              [levels](const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &) {
                                  float *const *channels = buffer->floatChannelData();
                                  // Null when the samples are not floats; the levels then keep
                                  // their last values.
                                  if (channels == nullptr) {
                                      return;
                                  }
                                  const AVAudioFrameCount frames = buffer->frameLength();
                                  // A mono buffer updates amp[0] only, and channels past the
                                  // second are ignored.
                                  const std::uint32_t count = std::min(buffer->format().channelCount(), 2u);
                                  for (std::uint32_t c = 0; c < count; ++c) {
                                      double sum = 0;
                                      for (AVAudioFrameCount i = 0; i < frames; ++i) {
                                          sum += double(channels[c][i]) * channels[c][i];
                                      }
                                      // Samples 0.5, -0.5, 0.5, -0.5 sum to 1.0 squared, and the
                                      // root of 1.0 / 4 is 0.5. An empty buffer gives 0 instead of
                                      // dividing by zero.
                                      const double rms = frames > 0 ? std::sqrt(sum / frames) : 0.0;
                                      levels->amp[c].store(float(rms), std::memory_order_relaxed);
                                  }
                              });
    } catch (const NSException &exception) {
        // A settings format of another rate than the bus's: no tap, and said so.
        SXLog({"Could not install the tap:", exception.description()});
    }
}

void SXAmplitudeTap::stop()
{
    // The tap goes first, as a buffer measured after the clearing would put a level back.
    removeTap();
    isStarted_ = false;
    clearLevels();
}

void SXAmplitudeTap::removeTap()
{
    if (const auto node = attachedNode()) {
        node->removeTapOnBus(bus_);
    } else {
        SXLog({kNotAttached});
    }
}

void SXAmplitudeTap::dispose()
{
    // Once stopped, setInput just lets go of the node and starts nothing.
    if (isStarted_) {
        stop();
    }
    setInput(nullptr);
}

void SXAmplitudeTap::setBus(int bus)
{
    if (!isStarted_) {
        bus_ = bus;
        return;
    }
    removeTap();
    // Without this, start would return at once.
    isStarted_ = false;
    clearLevels();
    bus_ = bus;
    start();
}

void SXAmplitudeTap::setInput(std::shared_ptr<SXNode> input)
{
    if (input == input_) {
        return;
    }
    if (!isStarted_) {
        input_ = std::move(input);
        return;
    }
    removeTap();
    isStarted_ = false;
    clearLevels();
    input_ = std::move(input);
    // With a null input this returns before setting the flag, so a node given later waits for a
    // new start.
    start();
}
