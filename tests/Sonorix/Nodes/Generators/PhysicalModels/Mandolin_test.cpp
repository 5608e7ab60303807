// The mandolin: clamps, frets and plucks reaching the courses in order, presets and the
// printed preset, and its sound in the engine.

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Mandolin/SXMandolin.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkit.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>
#include <vector>

#include <stk/Mandolin.h>

namespace {

using sxtest::Channels;
constexpr double rate = 44100.0;

struct Mandolin : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
    Mandolin() { FileManager::defaultManager().setTemporaryDirectory(scratch.path()); }
    // The body of a destructor runs before the members are destroyed, so the location is reset
    // while the scratch folder still exists.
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
    // These are the limits of the parameter tree; the kernel applies narrower ones of its own.
    EXPECT_EQ(mandolin->detuneParameter->minValue(), 0.0001f);
    EXPECT_EQ(mandolin->detuneParameter->maxValue(), 100.0f);
    EXPECT_EQ(mandolin->bodySizeParameter->displayName(), "Body size");
    EXPECT_EQ(mandolin->bodySizeParameter->flags(), 0u);
    // Making the node does not build its courses; that happens when the engine starts.
    EXPECT_FALSE(mandolin->internalAU->isSetUp());
}

TEST_F(Mandolin, TheKernelClampsMoreNarrowlyThanTheTree)
{
    auto &unit = *mandolin->internalAU;
    // The setters go to the unit directly. The kernel holds detune to at most 10 and body size to
    // at least 0, so 20 becomes 10 and -1 becomes 0.
    unit.setDetune(20.0f);
    unit.setBodySize(-1.0f);
    EXPECT_EQ(unit.kernel().getParameter(0), 10.0f);
    EXPECT_EQ(unit.kernel().getParameter(1), 0.0f);
    // 50 is inside the tree's range and passes through it unchanged, so it is the kernel that
    // brings it down to 10.
    mandolin->detuneParameter->setValue(50.0f);
    EXPECT_EQ(unit.kernel().getParameter(0), 10.0f);
}

TEST_F(Mandolin, PresetsSetBothValuesAndPrintAsANewPreset)
{
    struct Case {
        // The presets are methods without arguments, so a member pointer lets one loop run them
        // all on the same node, each overwriting the values of the one before.
        void (SXMandolin::*preset)();
        double detune, bodySize;
    };
    for (const Case c : {Case{&SXMandolin::presetLargeResonantMandolin, 0.503, 2.865},
                         Case{&SXMandolin::presetOctaveUpMandolin, 1.996, 1.0},
                         Case{&SXMandolin::presetElectricGuitarMandolin, 0.996, 1.954},
                         Case{&SXMandolin::presetSmallBodiedDistortedMandolin, 1.508, 0.375},
                         Case{&SXMandolin::presetAcidMandolin, 1.876, 2.948}}) {
        (mandolin.get()->*c.preset)();
        // Exact comparison works because the properties return doubles; 0.503 rounded through a
        // float would not be equal.
        EXPECT_EQ(mandolin->detune(), c.detune);
        EXPECT_EQ(mandolin->bodySize(), c.bodySize);
    }
    // Logging is switched on before the preset is printed, as the lines are looked for in the log.
    SXSettings::setEnableLogging(true);
    LogCapture log;
    mandolin->printCurrentValuesAsPreset();
    const auto messages = log.messages();
    // Searches for part of a message, so a prefix or the order of the lines does not matter.
    auto has = [&](const std::string &line) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(line) != std::string::npos; });
    };
    EXPECT_TRUE(has("presetSomeNewMandolin"));
    // The acid preset ran last in the loop, so its values are the ones printed.
    EXPECT_TRUE(has("    detune = 1.876"));
    EXPECT_TRUE(has("    bodySize = 2.948"));
}

TEST_F(Mandolin, IsSilentUntilPluckedAndEachCourseSoundsAtItsFretOfAChord)
{
    SXManager::setOutput(mandolin);
    startOffline();
    // Sets the four frets without plucking, so the render that follows must still be silent.
    mandolin->prepareChord(55, 62, 69, 76);
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(4096)[0]), 0.0);
    // The pitches of MIDI notes 55, 62, 69 and 76, in course order.
    const double frets[] = {196.0, 293.7, 440.0, 659.3};
    for (int course = 0; course < 4; ++course) {
        SCOPED_TRACE(course);
        mandolin->pluck(course, 0.4, 127);
        const Channels out = sxtest::renderOutput(16384);
        EXPECT_EQ(out[0], out[1]);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
        // Leaves out the first 2048 frames, where the attack would blur the pitch.
        const std::span<const float> ringing = std::span<const float>(out[0]).subspan(2048);
        const double at = sxtest::magnitudeAt(ringing, frets[course], rate);
        // 1.06 is about a semitone. The fret's own pitch must be at least twice as strong as its
        // neighbours on either side, so a course tuned a semitone off fails. Earlier courses may
        // still ring, but their notes lie several semitones away.
        EXPECT_GT(at, 2.0 * sxtest::magnitudeAt(ringing, frets[course] * 1.06, rate));
        EXPECT_GT(at, 2.0 * sxtest::magnitudeAt(ringing, frets[course] / 1.06, rate));
    }
}

TEST_F(Mandolin, AFretMadeBeforeTheEngineStartsIsHeardOnTheNewCourses)
{
    // Neither call has a course to act on yet, so the fret and the pluck must be kept and applied
    // to the courses built at the start.
    mandolin->fret(69, 0);
    mandolin->pluck(0, 0.4, 127);
    SXManager::setOutput(mandolin);
    startOffline();
    EXPECT_TRUE(mandolin->internalAU->isSetUp());
    const Channels out = sxtest::renderOutput(16384);
    const std::span<const float> ringing = std::span<const float>(out[0]).subspan(2048);
    // The fretted note is 440 Hz. 330 Hz lies a fourth below and is not one of its harmonics, so
    // it serves as the level to beat.
    EXPECT_GT(sxtest::magnitudeAt(ringing, 440.0, rate), 3.0 * sxtest::magnitudeAt(ringing, 330.0, rate));
}

TEST_F(Mandolin, ABodySizeOfZeroRendersFiniteSamples)
{
    // The courses get the reciprocal of the body size, and zero has no finite one. Without a
    // guard, infinities or NaNs could reach the samples.
    mandolin->setBodySize(0.0);
    mandolin->setDetune(0.0);
    SXManager::setOutput(mandolin);
    startOffline();
    mandolin->strum(0.5, 100);
    const Channels out = sxtest::renderOutput(8192);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
}

// A bigger body plays its impulse response more slowly: the courses are given the reciprocal
// of the body size. The reference is four toolkit mandolins driven as the kernel drives them.
TEST_F(Mandolin, BodySizesOneAndTwoSoundAsTheToolkitsMandolinWithTheirReciprocals)
{
    constexpr AVAudioFrameCount frames = 8192;
    std::vector<std::vector<float>> sounds;
    for (const float size : {1.0f, 2.0f}) {
        SCOPED_TRACE(size);
        auto node = SXMandolin::make(0.5, size);
        SXManager::setOutput(node);
        startOffline();
        node->pluck(0, 0.4, 127);
        const Channels out = sxtest::renderOutput(frames);
        // The engine is stopped before the reference is built and before the next size gets its
        // own node.
        engine()->stop();

        std::vector<SXToolkit::Owned<stk::Mandolin>> courses;
        {
            // The toolkit keeps its sample rate and wave path in global state, so building happens
            // under the lock. The inner braces release it before the long rendering loop.
            const std::lock_guard guard(SXToolkit::lock()); // the kernel's rate and raw waves stand
            for (int i = 0; i < 4; ++i)
                courses.emplace_back(SXToolkit::build<stk::Mandolin>(100.0));
        }
        // Building can leave an empty pointer, so the last course is checked before the courses
        // are used.
        ASSERT_TRUE(courses[3]);
        // Velocity 127 corresponds to an amplitude of 1.0, and the toolkit takes the amplitude
        // ahead of the position.
        courses[0]->pluck(1.0, 0.4);
        for (auto &course : courses) {
            course->setDetune(0.5);
            // Size 2 is passed on as 0.5.
            course->setBodySize(1.0f / size);
        }
        std::vector<float> expected(frames);
        double peak = 0, difference = 0;
        for (auto &sample : expected) {
            // All four courses are summed although one was plucked, as the node mixes all of them
            // as well.
            for (auto &course : courses)
                sample += float(course->tick(0));
        }
        for (AVAudioFrameCount i = 0; i < frames; ++i) {
            peak = std::max(peak, double(std::abs(expected[i])));
            difference = std::max(difference, double(std::abs(out[0][i] - expected[i])));
        }
        // A silent reference would make the next comparison pass with a silent node, so some
        // signal is required first.
        EXPECT_GT(peak, 0.01);
        // The tolerance scales with the peak, so it stays equally strict for a quiet and a loud
        // sound.
        EXPECT_LE(difference, 1e-6 * peak);
        sounds.push_back(out[0]);
    }
    double apart = 0;
    // Matching the references does not show that the two sizes differ from one another, so the
    // recorded sounds are compared directly.
    for (AVAudioFrameCount i = 0; i < frames; ++i)
        apart = std::max(apart, double(std::abs(sounds[0][i] - sounds[1][i])));
    EXPECT_GT(apart, 0.01) << "the body size must be heard";
}

TEST_F(Mandolin, CoursesOutsideZeroToThreeAreIgnored)
{
    SXManager::setOutput(mandolin);
    startOffline();
    // 4 is the first index past the last course, and -1 tests the lower end. A pluck let through
    // at either would be heard or would read outside the four courses.
    mandolin->pluck(4, 0.5, 127);
    mandolin->pluck(-1, 0.5, 127);
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(2048)[0]), 0.0);
}

} // namespace
