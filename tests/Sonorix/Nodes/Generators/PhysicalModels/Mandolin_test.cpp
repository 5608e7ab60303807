// The mandolin: clamps, frets and plucks reaching the courses in order, presets and the
// printed preset, and its sound in the engine.

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Mandolin/SXMandolin.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace {

using sxtest::Channels;
constexpr double rate = 44100.0;

struct Mandolin : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
    Mandolin() { FileManager::defaultManager().setTemporaryDirectory(scratch.path()); }
    ~Mandolin() override { FileManager::defaultManager().resetLocations(); }
    std::shared_ptr<SXMandolin> mandolin = SXMandolin::make(1.0, 1.0);
};

TEST_F(Mandolin, RegistersAGeneratorWithTwoUnflaggedParameters)
{
    ASSERT_TRUE(mandolin->internalAU);
    const auto &description = mandolin->internalAU->componentDescription();
    EXPECT_EQ(description.componentType, fourCharCode("augn"));
    EXPECT_EQ(description.componentSubType, fourCharCode("mand"));
    EXPECT_EQ(mandolin->internalAU->audioUnitName(), "Local SXMandolin");
    ASSERT_TRUE(mandolin->detuneParameter);
    EXPECT_EQ(mandolin->detuneParameter->minValue(), 0.0001f);
    EXPECT_EQ(mandolin->detuneParameter->maxValue(), 100.0f);
    EXPECT_EQ(mandolin->bodySizeParameter->displayName(), "Body size");
    EXPECT_EQ(mandolin->bodySizeParameter->flags(), 0u);
    EXPECT_FALSE(mandolin->internalAU->isSetUp());
}

TEST_F(Mandolin, TheKernelClampsMoreNarrowlyThanTheTree)
{
    auto &unit = *mandolin->internalAU;
    unit.setDetune(20.0f);
    unit.setBodySize(-1.0f);
    EXPECT_EQ(unit.kernel().getParameter(0), 10.0f);
    EXPECT_EQ(unit.kernel().getParameter(1), 0.0f);
    mandolin->detuneParameter->setValue(50.0f);
    EXPECT_EQ(unit.kernel().getParameter(0), 10.0f);
}

TEST_F(Mandolin, PresetsSetBothValuesAndPrintAsANewPreset)
{
    struct Case {
        void (SXMandolin::*preset)();
        double detune, bodySize;
    };
    for (const Case c : {Case{&SXMandolin::presetLargeResonantMandolin, 0.503, 2.865},
                         Case{&SXMandolin::presetOctaveUpMandolin, 1.996, 1.0},
                         Case{&SXMandolin::presetElectricGuitarMandolin, 0.996, 1.954},
                         Case{&SXMandolin::presetSmallBodiedDistortedMandolin, 1.508, 0.375},
                         Case{&SXMandolin::presetAcidMandolin, 1.876, 2.948}}) {
        (mandolin.get()->*c.preset)();
        EXPECT_EQ(mandolin->detune(), c.detune);
        EXPECT_EQ(mandolin->bodySize(), c.bodySize);
    }
    SXSettings::setEnableLogging(true);
    LogCapture log;
    mandolin->printCurrentValuesAsPreset();
    const auto messages = log.messages();
    auto has = [&](const std::string &line) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(line) != std::string::npos; });
    };
    EXPECT_TRUE(has("presetSomeNewMandolin"));
    EXPECT_TRUE(has("    detune = 1.876"));
    EXPECT_TRUE(has("    bodySize = 2.948"));
}

TEST_F(Mandolin, IsSilentUntilPluckedAndEachCourseSoundsAtItsFretOfAChord)
{
    SXManager::setOutput(mandolin);
    startOffline();
    mandolin->prepareChord(55, 62, 69, 76);
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(4096)[0]), 0.0);
    const double frets[] = {196.0, 293.7, 440.0, 659.3};
    for (int course = 0; course < 4; ++course) {
        SCOPED_TRACE(course);
        mandolin->pluck(course, 0.4, 127);
        const Channels out = sxtest::renderOutput(16384);
        EXPECT_EQ(out[0], out[1]);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
        const std::span<const float> ringing = std::span<const float>(out[0]).subspan(2048);
        const double at = sxtest::magnitudeAt(ringing, frets[course], rate);
        EXPECT_GT(at, 2.0 * sxtest::magnitudeAt(ringing, frets[course] * 1.06, rate));
        EXPECT_GT(at, 2.0 * sxtest::magnitudeAt(ringing, frets[course] / 1.06, rate));
    }
}

TEST_F(Mandolin, AFretMadeBeforeTheEngineStartsIsHeardOnTheNewCourses)
{
    mandolin->fret(69, 0);
    mandolin->pluck(0, 0.4, 127);
    SXManager::setOutput(mandolin);
    startOffline();
    EXPECT_TRUE(mandolin->internalAU->isSetUp());
    const Channels out = sxtest::renderOutput(16384);
    const std::span<const float> ringing = std::span<const float>(out[0]).subspan(2048);
    EXPECT_GT(sxtest::magnitudeAt(ringing, 440.0, rate), 3.0 * sxtest::magnitudeAt(ringing, 330.0, rate));
}

TEST_F(Mandolin, ABodySizeOfZeroRendersFiniteSamples)
{
    mandolin->setBodySize(0.0);
    mandolin->setDetune(0.0);
    SXManager::setOutput(mandolin);
    startOffline();
    mandolin->strum(0.5, 100);
    const Channels out = sxtest::renderOutput(8192);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
}

TEST_F(Mandolin, CoursesOutsideZeroToThreeAreIgnored)
{
    SXManager::setOutput(mandolin);
    startOffline();
    mandolin->pluck(4, 0.5, 127);
    mandolin->pluck(-1, 0.5, 127);
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(2048)[0]), 0.0);
}

} // namespace
