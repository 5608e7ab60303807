#pragma once

// What the operation generator and effect units share: their kernel, no host-visible
// parameters (values travel through `parameters`), the custom words, start and stop, and the
// render call's entry, which outputs zeros while the kernel's interpreter is being rebuilt.

#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Patch/SXCustomUgen.hpp"

#include <cstring>
#include <memory>
#include <vector>

template <class Kernel> class SXOperationAudioUnit : public SXAudioUnit {
  public:
    std::vector<double> parameters() const
    {
        const auto values = kernel_.parameters();
        return {values.begin(), values.end()};
    }
    void setParameters(const std::vector<double> &values) { kernel_.setParameters(values); }
    void addCustomUgen(const std::shared_ptr<SXCustomUgen> &ugen) { kernel_.addCustomUgen(ugen); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isStarted(); }
    bool isSetUp() const override { return true; }

    Kernel &kernel() { return kernel_; }

  protected:
    /// The ramp duration and default format from the settings, the kernel initialised with
    /// it, and an empty parameter tree.
    void setUpDefaults()
    {
        setRampDuration(SXSettings::rampDuration());
        defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
        kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
        auto tree = AUParameterTree::createTree({});
        tree->setImplementorValueObserver([](AUParameter &, AUValue) {});
        tree->setImplementorValueProvider([](AUParameter &) { return 0.0f; });
        setParameterTree(tree);
    }

    /// False (with the output zeroed) while the control side holds the kernel.
    bool enterRender(AudioBufferList *output, AUAudioFrameCount frames) noexcept
    {
        if (kernel_.enterRender()) {
            return true;
        }
        for (uint32_t c = 0; c < output->mNumberBuffers; ++c) {
            if (output->mBuffers[c].mData != nullptr) {
                std::memset(output->mBuffers[c].mData, 0, frames * sizeof(float));
            }
        }
        return false;
    }

    Kernel kernel_;
};
