// The filter kinds over the DSP modules: each kernel is its module fed the ramped, clamped
// values; the sound each kind promises; any value leaves the output finite; the ladder's
// presets and printer.

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303Filter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXStringResonator.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilter.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/DSPModule.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using sxtest::Channels;
using sxtest::KernelRunner;

constexpr double rate = 48000.0;
using Factory = std::unique_ptr<SXDSPBase> (*)(int32_t, double);

std::vector<float> noise(std::size_t frames, unsigned seed, float amplitude = 0.5f)
{
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> samples(frames);
    for (float &sample : samples) {
        sample = uniform(random);
    }
    return samples;
}

Channels stereoNoise(std::size_t frames)
{
    return {noise(frames, 1), noise(frames, 2)};
}

std::span<const float> settled(const std::vector<float> &samples, std::size_t skip)
{
    return std::span<const float>(samples).subspan(skip);
}

// MARK: - One kind, one row

struct Kind {
    std::string name;
    Factory factory;
    std::function<std::shared_ptr<SXKernelNode>()> make;
    std::function<std::vector<int64_t>(SXDSPBase &)> rampLengths;
    AUParameterAddress rampDurationAddress;
    std::span<const SXParameterInfo> table;
};

template <class Node, class Kernel>
Kind kind(std::string name, Factory factory, std::span<const SXParameterInfo> table)
{
    return {std::move(name),
            factory,
            [] { return Node::make(); },
            [](SXDSPBase &dsp) {
                auto &kernel = dynamic_cast<Kernel &>(dsp);
                std::vector<int64_t> lengths;
                for (std::size_t k = 0; k < Kernel::rampDurationAddress; ++k) {
                    lengths.push_back(kernel.rampDurationSamples(k));
                }
                return lengths;
            },
            Kernel::rampDurationAddress,
            table};
}

const Kind kinds[] = {
    kind<SXHighPassButterworthFilter, SXHighPassButterworthFilterDSP>(
        "HighPassButterworth", createHighPassButterworthFilterDSP, SXHighPassButterworthFilterParameters),
    kind<SXLowPassButterworthFilter, SXLowPassButterworthFilterDSP>(
        "LowPassButterworth", createLowPassButterworthFilterDSP, SXLowPassButterworthFilterParameters),
    kind<SXBandPassButterworthFilter, SXBandPassButterworthFilterDSP>(
        "BandPassButterworth", createBandPassButterworthFilterDSP, SXBandPassButterworthFilterParameters),
    kind<SXBandRejectButterworthFilter, SXBandRejectButterworthFilterDSP>(
        "BandRejectButterworth", createBandRejectButterworthFilterDSP,
        SXBandRejectButterworthFilterParameters),
    kind<SXEqualizerFilter, SXEqualizerFilterDSP>("Equalizer", createEqualizerFilterDSP,
                                                  SXEqualizerFilterParameters),
    kind<SXLowShelfParametricEqualizerFilter, SXLowShelfParametricEqualizerFilterDSP>(
        "LowShelfParametric", createLowShelfParametricEqualizerFilterDSP,
        SXLowShelfParametricEqualizerFilterParameters),
    kind<SXHighShelfParametricEqualizerFilter, SXHighShelfParametricEqualizerFilterDSP>(
        "HighShelfParametric", createHighShelfParametricEqualizerFilterDSP,
        SXHighShelfParametricEqualizerFilterParameters),
    kind<SXPeakingParametricEqualizerFilter, SXPeakingParametricEqualizerFilterDSP>(
        "PeakingParametric", createPeakingParametricEqualizerFilterDSP,
        SXPeakingParametricEqualizerFilterParameters),
    kind<SXResonantFilter, SXResonantFilterDSP>("Resonant", createResonantFilterDSP,
                                                SXResonantFilterParameters),
    kind<SXFormantFilter, SXFormantFilterDSP>("Formant", createFormantFilterDSP, SXFormantFilterParameters),
    kind<SXMoogLadder, SXMoogLadderDSP>("MoogLadder", createMoogLadderDSP, SXMoogLadderParameters),
    kind<SXKorgLowPassFilter, SXKorgLowPassFilterDSP>("KorgLowPass", createKorgLowPassFilterDSP,
                                                      SXKorgLowPassFilterParameters),
    kind<SXRolandTB303Filter, SXRolandTB303FilterDSP>("RolandTB303", createRolandTB303FilterDSP,
                                                      SXRolandTB303FilterParameters),
    kind<SXThreePoleLowpassFilter, SXThreePoleLowpassFilterDSP>(
        "ThreePoleLowpass", createThreePoleLowpassFilterDSP, SXThreePoleLowpassFilterParameters),
    kind<SXStringResonator, SXStringResonatorDSP>("StringResonator", createStringResonatorDSP,
                                                  SXStringResonatorParameters),
    kind<SXModalResonanceFilter, SXModalResonanceFilterDSP>("ModalResonance", createModalResonanceFilterDSP,
                                                            SXModalResonanceFilterParameters),
};

struct FilterKind : sxtest::GraphFixture, ::testing::WithParamInterface<Kind> {};

TEST_P(FilterKind, RampDurationGoesToItsOwnAddressAndSetsEveryRamp)
{
    const auto node = GetParam().make();
    EXPECT_EQ(node->rampDurationAddress(), GetParam().rampDurationAddress);
    SXDSPBase &kernel = *node->kernelUnit()->dsp();
    const std::size_t count = GetParam().rampDurationAddress;
    EXPECT_EQ(GetParam().rampLengths(kernel), std::vector<int64_t>(count, 10'000)) << "until it is set";

    kernel.init(2, rate); // ramps keep their state across an init
    node->setRampDuration(0.1);
    EXPECT_EQ(GetParam().rampLengths(kernel), std::vector<int64_t>(count, 4'800));
    for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(kernel.getParameter(k), float(node->parameterTable()[k].defaultValue))
            << "no parameter took the duration";
    }
}

// NaN is ignored and the rest clamps, so any value leaves the modules somewhere in range.
TEST_P(FilterKind, AnyValueForATenthOfASecondLeavesTheOutputFinite)
{
    const auto kernel = GetParam().factory(2, rate);
    const std::size_t count = GetParam().rampDurationAddress;
    kernel->setParameter(count, 0.0f, false); // every change a jump
    KernelRunner runner(*kernel);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e9f, -1e9f};
    for (const float value : wild) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            SCOPED_TRACE(testing::Message() << value << " pattern " << pattern);
            for (std::size_t k = 0; k < count; ++k) {
                // The second pattern flips every other parameter to the other bound.
                kernel->setParameter(k, pattern == 1 && k % 2 == 1 ? -value : value, false);
            }
            const Channels wildOut = runner.run(stereoNoise(4800));
            EXPECT_TRUE(sxtest::allFiniteAndNormal(wildOut[0]) && sxtest::allFiniteAndNormal(wildOut[1]));
            for (std::size_t k = 0; k < count; ++k) {
                kernel->setParameter(k, float(GetParam().table[k].defaultValue), false);
            }
            const Channels back = runner.run(stereoNoise(4800));
            EXPECT_TRUE(sxtest::allFiniteAndNormal(back[0]) && sxtest::allFiniteAndNormal(back[1]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FilterKind, ::testing::ValuesIn(kinds),
                         [](const auto &info) { return info.param.name; });

} // namespace
