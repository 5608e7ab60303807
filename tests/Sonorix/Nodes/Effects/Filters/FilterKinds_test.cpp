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

// Frame counts below follow from this rate: 0.1 s is 4,800 samples, and one period of 20 Hz is
// 2,400.
constexpr double rate = 48000.0;
using Factory = std::unique_ptr<SXDSPBase> (*)(int32_t, double);

// The generator is seeded afresh on each call, so the same seed and length give the same samples
// again within one build. The exact sequence may differ between standard libraries, since the
// distribution is left to the implementation, so compare results with each other and not with
// stored samples.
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

// The channels use different seeds, so a kernel that swapped its channels or ran both through one
// state would not match the expected output.
Channels stereoNoise(std::size_t frames)
{
    return {noise(frames, 1), noise(frames, 2)};
}

// Drops the first `skip` frames so that a filter's start-up is not measured. The result is a view:
// the vector has to outlive it, and `skip` must not exceed the vector's size.
std::span<const float> settled(const std::vector<float> &samples, std::size_t skip)
{
    return std::span<const float>(samples).subspan(skip);
}

// MARK: - One kind, one row

struct Kind {
    // Also becomes the last part of the test name, so it has to be unique among the rows and made
    // of letters and digits, without spaces.
    std::string name;
    Factory factory;
    // Builds the node when called, not when the table is initialised, so it is made inside a
    // running test with the graph fixture in place.
    std::function<std::shared_ptr<SXKernelNode>()> make;
    // Reads the ramp lengths, in samples, through the base class; the concrete kernel type is
    // known in the lambda that `kind` stores here.
    std::function<std::vector<int64_t>(SXDSPBase &)> rampLengths;
    // Does double duty as the number of ramped parameters: they occupy the addresses from 0 up to
    // this one. A kind with three parameters has its duration at address 3.
    AUParameterAddress rampDurationAddress;
    // A view of the kind's own table, not a copy. It is indexed by parameter address, so its rows
    // have to stand in address order.
    std::span<const SXParameterInfo> table;
};

// Binds a node type and its kernel type into one plain `Kind`, so the tests below can run over a
// single array. Naming the wrong kernel for a node still compiles and shows up at the cast when
// the lengths are read.
template <class Node, class Kernel>
Kind kind(std::string name, Factory factory, std::span<const SXParameterInfo> table)
{
    return {std::move(name),
            factory,
            [] { return Node::make(); },
            [](SXDSPBase &dsp) {
                // A cast to a reference throws `std::bad_cast` if the node turns out to hold
                // another kernel type, which fails the test instead of reading the wrong object.
                auto &kernel = dynamic_cast<Kernel &>(dsp);
                std::vector<int64_t> lengths;
                // Stops short of the duration's own address, so the list has as many entries as
                // there are ramped parameters.
                for (std::size_t k = 0; k < Kernel::rampDurationAddress; ++k) {
                    lengths.push_back(kernel.rampDurationSamples(k));
                }
                return lengths;
            },
            Kernel::rampDurationAddress,
            table};
}

// A row added here gets both `FilterKind` tests. The bit-for-bit comparison has a table of its
// own, `wiringCases`, and needs a separate row.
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

// The graph fixture supplies the test class; the interface adds `GetParam()`, which returns the
// row being tested.
struct FilterKind : sxtest::GraphFixture, ::testing::WithParamInterface<Kind> {};

// Follows one duration from the node to its kernel. The address is checked first, then the ramp
// lengths before and after the change, and last that the parameters still hold their defaults.
TEST_P(FilterKind, RampDurationGoesToItsOwnAddressAndSetsEveryRamp)
{
    const auto node = GetParam().make();
    EXPECT_EQ(node->rampDurationAddress(), GetParam().rampDurationAddress);
    // The reference points into the node's kernel unit, so `node` has to stay alive while it is
    // used.
    SXDSPBase &kernel = *node->kernelUnit()->dsp();
    const std::size_t count = GetParam().rampDurationAddress;
    EXPECT_EQ(GetParam().rampLengths(kernel), std::vector<int64_t>(count, 10'000)) << "until it is set";

    kernel.init(2, rate); // ramps keep their state across an init
    // 0.1 s at the 48,000 Hz given to `init` is 4,800 samples, the length expected of each ramp.
    // Setting the rate explicitly keeps this figure independent of the rate the node was built
    // with.
    node->setRampDuration(0.1);
    EXPECT_EQ(GetParam().rampLengths(kernel), std::vector<int64_t>(count, 4'800));
    // A duration sent to a wrong address would overwrite one of these values. The table holds
    // doubles and the kernel floats, hence the cast before an exact comparison.
    for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(kernel.getParameter(k), float(node->parameterTable()[k].defaultValue))
            << "no parameter took the duration";
    }
}

// NaN is ignored and the rest clamps, so any value leaves the modules somewhere in range.
TEST_P(FilterKind, AnyValueForATenthOfASecondLeavesTheOutputFinite)
{
    // Made without a node, so the values go straight to the kernel's `setParameter` with nothing
    // in front of it.
    const auto kernel = GetParam().factory(2, rate);
    // The same number is used in two ways: as the count for the loops and, on the next line, as
    // the address of the ramp duration.
    const std::size_t count = GetParam().rampDurationAddress;
    kernel->setParameter(count, 0.0f, false); // every change a jump
    // One kernel and one runner serve all ten rounds, five values in two patterns, so whatever
    // state a round leaves behind is carried into the next.
    KernelRunner runner(*kernel);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e9f, -1e9f};
    for (const float value : wild) {
        // Flipping alternate parameters pairs a low bound with a high one, such as the lowest
        // frequency with the widest bandwidth. For NaN the sign makes no difference, and a kind
        // with one parameter has no odd address, so there the second pattern repeats the first.
        for (int pattern = 0; pattern < 2; ++pattern) {
            SCOPED_TRACE(testing::Message() << value << " pattern " << pattern);
            for (std::size_t k = 0; k < count; ++k) {
                // The second pattern flips every other parameter to the other bound.
                kernel->setParameter(k, pattern == 1 && k % 2 == 1 ? -value : value, false);
            }
            // 4,800 frames of noise give a recursive filter time to grow if the settings make it
            // unstable.
            const Channels wildOut = runner.run(stereoNoise(4800));
            EXPECT_TRUE(sxtest::allFiniteAndNormal(wildOut[0]) && sxtest::allFiniteAndNormal(wildOut[1]));
            for (std::size_t k = 0; k < count; ++k) {
                kernel->setParameter(k, float(GetParam().table[k].defaultValue), false);
            }
            // Rendering again at the defaults checks the state as well as the settings: a NaN or
            // infinity caught in a feedback path would keep coming out after the parameters were
            // back to normal.
            const Channels back = runner.run(stereoNoise(4800));
            EXPECT_TRUE(sxtest::allFiniteAndNormal(back[0]) && sxtest::allFiniteAndNormal(back[1]));
        }
    }
}

// The row's name replaces the default running index, so a failure reads as
// `.../HighPassButterworth` and can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Kernels, FilterKind, ::testing::ValuesIn(kinds),
                         [](const auto &info) { return info.param.name; });

// MARK: - Wiring: a kernel is its module, one instance per channel, fed the values as given

/// Two instances of a module (left, right) driven directly with fields set by `set`.
template <class Module> Channels moduleDriven(const Channels &in, void (*set)(typename Module::Record &))
{
    using Record = typename Module::Record;
    // The two wrappers have separate records and separate state. `set` is applied to both before
    // the first sample is processed, so the whole signal is filtered with the given fields.
    sxsupport::MonoModule<Record, Module::create, Module::init, Module::compute, Module::destroy> left{
        int(rate)},
        right{int(rate)};
    set(*left.record());
    set(*right.record());
    // Reads channels 0 and 1, so the input must have at least two channels.
    return {left.process(in[0]), right.process(in[1])};
}

// Describes the same setting twice: once as parameters for the kernel, once as fields for the bare
// module. Change one side and the other has to follow.
struct WiringCase {
    const char *name;
    Factory factory;
    // In address order: the position in the list is the parameter address the value is sent to.
    std::vector<float> values;
    // A plain function pointer, so the lambdas in the table cannot capture `values` and repeat the
    // numbers as literals.
    Channels (*direct)(const Channels &);
};

// In most rows the fields equal the values sent. They differ where the kernel alters a value on
// its way to the module, as in the TB303 distortion and two of the Korg cutoffs.
const WiringCase wiringCases[] = {
    {"HighPassButterworth",
     createHighPassButterworthFilterDSP,
     {700},
     [](const Channels &in) {
         return moduleDriven<SXHighPassButterworthFilterModule>(in, [](sp_buthp &m) { m.cutoff = 700; });
     }},
    {"LowPassButterworth",
     createLowPassButterworthFilterDSP,
     {2500},
     [](const Channels &in) {
         return moduleDriven<SXLowPassButterworthFilterModule>(in, [](sp_butlp &m) { m.cutoff = 2500; });
     }},
    {"BandPassButterworth",
     createBandPassButterworthFilterDSP,
     {1500, 300},
     [](const Channels &in) {
         return moduleDriven<SXBandPassButterworthFilterModule>(in, [](sp_butbp &m) {
             m.freq = 1500;
             m.bandwidth = 300;
         });
     }},
    {"BandRejectButterworth",
     createBandRejectButterworthFilterDSP,
     {4000, 1200},
     [](const Channels &in) {
         return moduleDriven<SXBandRejectButterworthFilterModule>(in, [](sp_butbr &m) {
             m.freq = 4000;
             m.bandwidth = 1200;
         });
     }},
    {"Equalizer",
     createEqualizerFilterDSP,
     {800, 200, 3},
     [](const Channels &in) {
         return moduleDriven<SXEqualizerFilterModule>(in, [](sp_eqfil &m) {
             m.freq = 800;
             m.bandwidth = 200;
             m.gain = 3;
         });
     }},
    {"LowShelfParametric (mode 1)",
     createLowShelfParametricEqualizerFilterDSP,
     {300, 4, 0.9f},
     [](const Channels &in) {
         // The three parametric kinds share the `sp_pareq` record and are given the same 300, 4
         // and 0.9, so `mode` is the one field that tells them apart. A kernel with the wrong mode
         // would fail its row here.
         return moduleDriven<SXLowShelfParametricEqualizerFilterModule>(in, [](sp_pareq &m) {
             m.freq = 300;
             m.gain = 4;
             m.q = 0.9f;
             m.mode = 1;
         });
     }},
    {"HighShelfParametric (mode 2)",
     createHighShelfParametricEqualizerFilterDSP,
     {300, 4, 0.9f},
     [](const Channels &in) {
         return moduleDriven<SXHighShelfParametricEqualizerFilterModule>(in, [](sp_pareq &m) {
             m.freq = 300;
             m.gain = 4;
             m.q = 0.9f;
             m.mode = 2;
         });
     }},
    {"PeakingParametric (mode 0)",
     createPeakingParametricEqualizerFilterDSP,
     {300, 4, 0.9f},
     [](const Channels &in) {
         return moduleDriven<SXPeakingParametricEqualizerFilterModule>(in, [](sp_pareq &m) {
             m.freq = 300;
             m.gain = 4;
             m.q = 0.9f;
             m.mode = 0;
         });
     }},
    {"Resonant",
     createResonantFilterDSP,
     {2000, 150},
     [](const Channels &in) {
         return moduleDriven<SXResonantFilterModule>(in, [](sp_reson &m) {
             m.freq = 2000;
             m.bandwidth = 150;
         });
     }},
    {"Formant",
     createFormantFilterDSP,
     {600, 0.01f, 0.05f},
     [](const Channels &in) {
         return moduleDriven<SXFormantFilterModule>(in, [](sp_fofilt &m) {
             m.freq = 600;
             m.attack = 0.01f;
             m.decay = 0.05f;
         });
     }},
    {"MoogLadder",
     createMoogLadderDSP,
     {1800, 0.8f},
     [](const Channels &in) {
         return moduleDriven<SXMoogLadderModule>(in, [](sp_moogladder &m) {
             m.freq = 1800;
             m.res = 0.8f;
         });
     }},
    {"KorgLowPass at 1000 Hz",
     createKorgLowPassFilterDSP,
     {1000, 1.5f, 2},
     [](const Channels &in) {
         return moduleDriven<SXKorgLowPassFilterModule>(in, [](sp_wpkorg35 &m) {
             // Two float steps below 1000, where neighbouring floats are about 0.000061 apart. It
             // is what 1000 - 0.0001 rounds to in float, and an exact comparison needs this very
             // value.
             m.cutoff = 999.9998779296875f;
             m.res = 1.5f;
             m.saturation = 2;
         });
     }},
    {"KorgLowPass at 22050 Hz",
     createKorgLowPassFilterDSP,
     {22050, 0.5f, 0},
     [](const Channels &in) {
         return moduleDriven<SXKorgLowPassFilterModule>(in, [](sp_wpkorg35 &m) {
             // Taking 0.0001 off changes nothing here: floats near 22050 are about 0.002 apart, so
             // the result rounds back to 22050.
             m.cutoff = 22050.0f;
             m.res = 0.5f;
             m.saturation = 0;
         });
     }},
    {"KorgLowPass at -10 Hz",
     createKorgLowPassFilterDSP,
     {-10, 1, 0},
     [](const Channels &in) {
         return moduleDriven<SXKorgLowPassFilterModule>(in, [](sp_wpkorg35 &m) {
             // The request of -10 is first clamped to 0, as `clampCases` also shows, and 0 less
             // 0.0001 leaves this small negative cutoff for the module.
             m.cutoff = -0.0001f;
             m.res = 1;
             m.saturation = 0;
         });
     }},
    {"RolandTB303",
     createRolandTB303FilterDSP,
     {900, 1.2f, 9, 0.3f},
     [](const Channels &in) {
         return moduleDriven<SXRolandTB303FilterModule>(in, [](sp_tbvcf &m) {
             m.cutoff = 900;
             m.res = 1.2f;
             m.distortion = 4; // 9 clamped
             m.asymmetry = 0.3f;
         });
     }},
    {"ThreePoleLowpass",
     createThreePoleLowpassFilterDSP,
     {1.0f, 1500, 0.5f},
     [](const Channels &in) {
         // Distortion has address 0 in this kind, ahead of cutoff and resonance, so the list above
         // starts with 1.0 and not with 1500.
         return moduleDriven<SXThreePoleLowpassFilterModule>(in, [](sp_lpf18 &m) {
             m.distortion = 1.0f;
             m.cutoff = 1500;
             m.res = 0.5f;
         });
     }},
    {"StringResonator",
     createStringResonatorDSP,
     {220, 0.9f},
     [](const Channels &in) {
         return moduleDriven<SXStringResonatorModule>(in, [](sp_streson &m) {
             m.freq = 220;
             m.feedback = 0.9f;
         });
     }},
    {"ModalResonance",
     createModalResonanceFilterDSP,
     {700, 20},
     [](const Channels &in) {
         return moduleDriven<SXModalResonanceFilterModule>(in, [](sp_mode &m) {
             m.freq = 700;
             m.q = 20;
         });
     }},
};

// Exact equality is possible because both sides run the same module code on the same floats. A
// tolerance would hide small differences in the values passed on, such as the Korg cutoff's two
// float steps.
TEST(FilterKindWiring, EachKernelIsItsModuleDrivenDirectlyBitForBit)
{
    const Channels in = stereoNoise(4096);
    for (const WiringCase &c : wiringCases) {
        SCOPED_TRACE(c.name);
        const auto kernel = c.factory(2, rate);
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            // The last argument puts the value in place at once. With a ramp the first samples
            // would be filtered with values in between, while the bare module has the final ones
            // from the start.
            kernel->setParameter(k, c.values[k], true);
        }
        const Channels out = KernelRunner(*kernel).run(in);
        const Channels expected = c.direct(in);
        EXPECT_EQ(out[0], expected[0]);
        EXPECT_EQ(out[1], expected[1]) << "the right channel has an instance of its own";
    }
}

// Has no table row behind it: these tests choose their own nodes.
struct FilterKindNodes : sxtest::GraphFixture {};

TEST_F(FilterKindNodes, ThreePoleFilterTakesDistortionFirst)
{
    // Gives one value and leaves the rest at their defaults. Were cutoff the first argument, the
    // 1.0 would turn up at address 1 and not at address 0.
    const auto node = SXThreePoleLowpassFilter::make(nullptr, 1.0);
    SXDSPBase &kernel = *node->kernelUnit()->dsp();
    EXPECT_EQ(kernel.getParameter(0), 1.0f);
    EXPECT_EQ(kernel.getParameter(1), 1500.0f);
    EXPECT_EQ(kernel.getParameter(2), 0.5f);
    // With three ramped parameters at addresses 0 to 2, the duration is found at address 3, in
    // seconds.
    node->setRampDuration(0.5);
    EXPECT_EQ(kernel.getParameter(3), 0.5f);
}

// MARK: - Clamping: the node keeps the value as set, the kernel the clamped one

struct ClampCase {
    const char *name;
    std::function<std::shared_ptr<SXKernelNode>()> make;
    // Used for both sides: the node's value index and the kernel's parameter address are the same
    // number.
    std::size_t index;
    // What the node must still return afterwards, exactly and as a double.
    double set;
    // What the kernel must report once it has rendered. It is a float, so a bound such as 0.1 is
    // written `0.1f` to compare equal.
    float used;
};

// Most rows lie just outside a range and expect its nearest bound: 5 becomes 12, 30000 becomes
// 20000. "String fundamental 15" is the exception: it is inside the range and has to arrive
// unchanged.
const ClampCase clampCases[] = {
    {"Moog cutoff 5", [] { return SXMoogLadder::make(); }, 0, 5, 12},
    {"TB303 distortion 9", [] { return SXRolandTB303Filter::make(); }, 2, 9, 4},
    {"Korg cutoff -10", [] { return SXKorgLowPassFilter::make(); }, 0, -10, 0},
    {"Butterworth cutoff 5", [] { return SXLowPassButterworthFilter::make(); }, 0, 5, 12},
    {"Butterworth cutoff 30000", [] { return SXHighPassButterworthFilter::make(); }, 0, 30000, 20000},
    {"Butterworth bandwidth -10", [] { return SXBandPassButterworthFilter::make(); }, 1, -10, 0},
    {"Equalizer gain 50", [] { return SXEqualizerFilter::make(); }, 2, 50, 10},
    {"Equalizer gain -1", [] { return SXEqualizerFilter::make(); }, 2, -1, 0},
    {"Low shelf corner 5", [] { return SXLowShelfParametricEqualizerFilter::make(); }, 0, 5, 12},
    {"Low shelf gain 25", [] { return SXLowShelfParametricEqualizerFilter::make(); }, 1, 25, 10},
    {"Peaking q -1", [] { return SXPeakingParametricEqualizerFilter::make(); }, 2, -1, 0},
    {"Resonant frequency 50", [] { return SXResonantFilter::make(); }, 0, 50, 100},
    {"Resonant bandwidth 20000", [] { return SXResonantFilter::make(); }, 1, 20000, 10000},
    {"Formant attack 0.5", [] { return SXFormantFilter::make(); }, 1, 0.5, 0.1f},
    {"Formant decay -1", [] { return SXFormantFilter::make(); }, 2, -1, 0},
    {"String fundamental 15000", [] { return SXStringResonator::make(); }, 0, 15000, 10000},
    {"String fundamental 15", [] { return SXStringResonator::make(); }, 0, 15, 15},
    {"String feedback 1.2", [] { return SXStringResonator::make(); }, 1, 1.2, 1},
    {"Modal quality 250", [] { return SXModalResonanceFilter::make(); }, 1, 250, 100},
    {"Modal frequency 5", [] { return SXModalResonanceFilter::make(); }, 0, 5, 12},
};

TEST_F(FilterKindNodes, NodeKeepsTheValueAsSetAndTheKernelClamps)
{
    for (const ClampCase &c : clampCases) {
        SCOPED_TRACE(c.name);
        const auto node = c.make();
        node->setValue(c.index, c.set);
        // Checked before the render, and against the unclamped number: the limit applies in the
        // kernel and is not written back to the node.
        EXPECT_EQ(node->value(c.index), c.set);
        SXDSPBase &kernel = *node->kernelUnit()->dsp();
        KernelRunner(kernel).run(sxtest::constant(2, 8, 0.0f)); // the ramp picks the change up
        EXPECT_EQ(kernel.getParameter(c.index), c.used);
    }
}

// MARK: - Sound

double levelAt(const std::vector<float> &samples, double frequency, std::size_t skip)
{
    // The first `skip` frames are left out so that the filter's settling does not colour the
    // level.
    return sxtest::magnitudeAt(settled(samples, skip), frequency, rate);
}

// Tells a linear gain from one in decibels: a factor of 10 is 20·log10(10) = 20 dB, whereas a gain
// read as decibels would raise the tone by 10. Gain 1 must come out as 0 dB.
TEST(FilterKindSound, EqualizerGainIsTheLinearFactorAtTheCentre)
{
    // The tests below set the gain alone, so this tone has to sit on the kernel's default centre
    // frequency. If that default moves, the 1,000 Hz here has to move with it.
    const auto centre = sxtest::sine(48000, 1000.0, rate, 0.25);
    const struct {
        float gain;
        double decibels;
    } cases[] = {{1, 0.0}, {10, 20.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gain);
        const auto kernel = createEqualizerFilterDSP(1, rate);
        kernel->setParameter(2, c.gain, true);
        const Channels out = KernelRunner(*kernel).run({centre});
        EXPECT_NEAR(sxtest::decibels(levelAt(out[0], 1000.0, 4800) / 0.25), c.decibels, 0.1);
    }
    // Gain 1 passes any signal as it is, up to rounding.
    const auto kernel = createEqualizerFilterDSP(1, rate);
    kernel->setParameter(2, 1.0f, true);
    const auto in = noise(4096, 7);
    const Channels out = KernelRunner(*kernel).run({in});
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_NEAR(out[0][i], in[i], 1e-5f) << i;
    }
    // Gain 0 removes the centre.
    const auto notch = createEqualizerFilterDSP(1, rate);
    notch->setParameter(2, 0.0f, true);
    const Channels removed = KernelRunner(*notch).run({centre});
    // -40 dB means that less than a hundredth of the 0.25 amplitude is left, under 0.0025. Twice
    // as many frames are skipped as above, which gives the start of the tone longer to die away.
    EXPECT_LT(sxtest::decibels(levelAt(removed[0], 1000.0, 9600) / 0.25), -40.0);
}

// Silence is expected of the band-reject kind too, although removing a band of no width might
// suggest that everything passes. Both peaks are compared with exactly 0.
TEST(FilterKindSound, ZeroBandwidthIsSilenceWhileStartedAndInputWhileStopped)
{
    const Channels in = stereoNoise(2048);
    for (const Factory factory : {createBandPassButterworthFilterDSP, createBandRejectButterworthFilterDSP}) {
        const auto kernel = factory(2, rate);
        kernel->setParameter(1, 0.0f, true);
        KernelRunner runner(*kernel);
        const Channels started = runner.run(in);
        EXPECT_EQ(sxtest::peak(started[0]), 0.0);
        EXPECT_EQ(sxtest::peak(started[1]), 0.0);
        kernel->stop();
        // Stopped, the kernel hands the input through, so the comparison is exact even though the
        // bandwidth is still 0.
        EXPECT_EQ(runner.run(in), in);
    }
}

// The 15 Hz setting is kept as a parameter yet sounds the same, sample for sample, as 20 Hz. The
// lower limit on tuning therefore acts behind the parameter's range and not through its clamping.
TEST(FilterKindSound, StringResonatorTunesBelowTwentyHertzAsTwenty)
{
    // 9,600 frames hold four periods of 20 Hz, enough for the echo at 2,400 and also for one at
    // 3,200, where a true 15 Hz would put it.
    std::vector<float> impulse(9600, 0.0f);
    impulse[0] = 1.0f;
    const auto at15 = createStringResonatorDSP(1, rate);
    at15->setParameter(0, 15.0f, true);
    EXPECT_EQ(at15->getParameter(0), 15.0f) << "inside the range";
    const auto at20 = createStringResonatorDSP(1, rate);
    at20->setParameter(0, 20.0f, true);
    const Channels a = KernelRunner(*at15).run({impulse});
    const Channels b = KernelRunner(*at20).run({impulse});
    EXPECT_EQ(a[0], b[0]);
    // One period of 20 Hz: the impulse comes round after 2,400 samples.
    const auto loudest = std::max_element(a[0].begin() + 100, a[0].end(),
                                          [](float x, float y) { return std::fabs(x) < std::fabs(y); });
    // The search starts 100 frames in, past the impulse itself, so the peak found is its first
    // return. Two samples of slack allow for the loop not delaying by an exact whole number.
    EXPECT_NEAR(double(loudest - a[0].begin()), 2400.0, 2.0);
}

// A q of 0 is the critical value wherever a filter divides by q. The gain of 4 gives the filter a
// boost to apply while that happens.
TEST(FilterKindSound, ParametricQOfZeroStaysFinite)
{
    for (const Factory factory :
         {createLowShelfParametricEqualizerFilterDSP, createHighShelfParametricEqualizerFilterDSP,
          createPeakingParametricEqualizerFilterDSP}) {
        const auto kernel = factory(2, rate);
        kernel->setParameter(2, 0.0f, true);
        kernel->setParameter(1, 4.0f, true);
        // The kernel still reports 0, so the finite output below is not owed to the range lifting
        // q to some small positive minimum.
        EXPECT_EQ(kernel->getParameter(2), 0.0f);
        const Channels out = KernelRunner(*kernel).run(stereoNoise(4800));
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]) && sxtest::allFiniteAndNormal(out[1]));
    }
}

// MARK: - The ladder's presets and printer

struct MoogLadderPresets : sxtest::GraphFixture {
    // Built after the graph fixture's constructor but before any `SetUp`, and before the
    // constructor body below, which needs it to attach the observer.
    std::shared_ptr<SXMoogLadder> node = SXMoogLadder::make();
    // Addresses in the order the parameter tree announced them; the values are not recorded.
    std::vector<AUParameterAddress> sent;
    MoogLadderPresets()
    {
        node->kernelUnit()->parameterTree()->tokenByAddingParameterObserver(
            [this](AUParameterAddress address, AUValue) { sent.push_back(address); });
    }
};

// The order {0, 1} shows cutoff sent before resonance, one message for each. Repeating the preset
// changes neither value, so no observer is called.
TEST_F(MoogLadderPresets, APresetSetsBothValuesAndAgainSendsNothing)
{
    node->presetFogMoogLadder();
    // Exact as a double, which holds because the node keeps the number as given and does not pass
    // it through a float.
    EXPECT_EQ(node->cutoffFrequency(), 515.578);
    EXPECT_EQ(node->resonance(), 0.206);
    EXPECT_EQ(sent, (std::vector<AUParameterAddress>{0, 1}));
    sent.clear();
    node->presetFogMoogLadder();
    EXPECT_TRUE(sent.empty());
    node->presetDullNoiseMoogLadder();
    EXPECT_EQ(node->cutoffFrequency(), 3088.157);
    EXPECT_EQ(node->resonance(), 0.075);
    // The kernel takes up a changed value while rendering, so a few silent frames have to run
    // before it is read.
    KernelRunner(*node->kernelUnit()->dsp()).run(sxtest::constant(2, 8, 0.0f));
    EXPECT_EQ(node->kernelUnit()->dsp()->getParameter(0), 3088.157f) << "through the setters to the kernel";
}

TEST_F(MoogLadderPresets, PrinterWritesTheNodesValuesInFiveLines)
{
    // A static switch shared by the whole process, which is why the test turns it off again in its
    // last part.
    SXSettings::setEnableLogging(true);
    LogCapture capture;
    node->printCurrentValuesAsPreset();
    const auto messages = capture.messages();
    const char *lines[] = {"public func presetSomeNewMoogLadderFilter() {", "    cutoffFrequency = 1000.000",
                           "    resonance = 0.500", "    ramp duration = 0.000", "}\n"};
    // An assertion and not an expectation, because the loop that follows indexes `messages` up to
    // 4.
    ASSERT_EQ(messages.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Searches for the text inside the message, so a prefix added by the log does not matter.
        EXPECT_NE(messages[i].find(lines[i]), std::string::npos) << messages[i];
    }
    // 5 is below the kernel's lower limit of 12. Printing 5.000 shows that the printer reads the
    // node's value and not the clamped one.
    node->setCutoffFrequency(5.0);
    capture.clear();
    node->printCurrentValuesAsPreset();
    EXPECT_NE(capture.messages().at(1).find("cutoffFrequency = 5.000"), std::string::npos) << "as set";

    SXSettings::setEnableLogging(false);
    capture.clear();
    node->printCurrentValuesAsPreset();
    EXPECT_TRUE(capture.messages().empty());
}

} // namespace
