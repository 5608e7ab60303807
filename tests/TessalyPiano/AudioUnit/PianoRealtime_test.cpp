// The real piano hosted from the registry: its sound from the first event frame, saved state
// restored sample for sample, presets, and no heap allocation while it renders.

#include "../DataModel/PresetStorageFixture.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation of this test program passes here; counting is switched on only
// around the render calls under test, and only for the thread that renders. The address
// sanitizer owns the allocation operators, so its build counts nothing and skips the test.
namespace {
// Both counters have constant initial values, so the allocation operators can use them even while
// other static objects are still being constructed.
std::atomic<long> allocationsWhileCounting{0};
thread_local bool countingThisThread = false;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;
#endif
} // namespace

#if !defined(__SANITIZE_ADDRESS__)
// The replacements pair malloc with free themselves; GCC cannot see through that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size)
{
    if (countingThisThread) {
        allocationsWhileCounting.fetch_add(1, std::memory_order_relaxed);
    }
    // A zero-byte request is raised to one byte because malloc(0) may return null, which would be
    // taken for a failure here, whereas operator new must return a valid pointer or throw.
    if (void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// Forwarding to the scalar form puts array allocations through the same counter, once each.
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
#endif

namespace {

constexpr AUAudioFrameCount kFrames = 512;

// A stereo render target, one channel per buffer. The list points into this object's own vectors,
// so a copy's list would still point at the original's samples; pass it by reference.
struct Output {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    AudioBufferList list;
    Output()
    {
        list.mNumberBuffers = 2;
        list.mBuffers[0] = {1, uint32_t(kFrames * sizeof(float)), left.data()};
        list.mBuffers[1] = {1, uint32_t(kFrames * sizeof(float)), right.data()};
    }
};

// Hosts the piano through the component registry, as a host application would. The dependencies
// and the registration must be in place before host() is called, because the unit is created
// through them.
class RealPiano : public presettest::StorageTest {
  protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        SXSettings::resetToDefaults();
        AVAudioSession::sharedInstance().reset();
        ASSERT_TRUE(TessalyPianoAssetBundle::registerBuiltBundle()) << "the build writes the asset bundle";
        presets = std::make_shared<PresetsManager>();
        // Units share the fixture's presets manager, but each call of the second function builds a
        // new conductor. The first function captures this fixture, so it is valid only until
        // TearDown clears it.
        TessalyPiano_AudioUnit::setDependencies(
            {[this] { return presets; },
             [](const std::shared_ptr<PresetsManager> &p) -> std::shared_ptr<TessalyPianoSoundEngine> {
                 return Conductor::make(p);
             }});
        TessalyPianoComponent::registerAudioUnit();
    }
    void TearDown() override
    {
        TessalyPiano_AudioUnit::setDependencies({});
        // The manager's output, final mixer and engine are shared statics, so they are reset here
        // to keep one test's graph out of the next.
        SXManager::setOutput(nullptr);
        SXManager::setFinalMixer(nullptr);
        SXManager::setEngine(AVAudioEngine::make());
        SXSettings::resetToDefaults();
        StorageTest::TearDown();
    }

    // Returns a unit ready to render, or null if none was made or it has another type. The result
    // is read straight after instantiate, so this relies on the completion callback having run
    // before that call returns.
    std::shared_ptr<TessalyPiano_AudioUnit> host()
    {
        std::shared_ptr<AUAudioUnit> made;
        AUAudioUnit::instantiate(TessalyPianoComponent::componentDescription(), kAudioComponentInstantiation_Default,
                                 [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError>) { made = unit; });
        auto piano = std::dynamic_pointer_cast<TessalyPiano_AudioUnit>(made);
        if (piano) {
            piano->allocateRenderResources();
        }
        return piano;
    }

    // Renders one buffer and moves the caller's clock on by 512 frames, so successive calls form
    // one unbroken timeline.
    static OSStatus render(TessalyPiano_AudioUnit &piano, Output &out, double &time)
    {
        AudioTimeStamp stamp{time, 0, 1.0, kAudioTimeStampSampleTimeValid};
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus status = piano.renderBlock()(&flags, &stamp, kFrames, 0, &out.list, {});
        time += kFrames;
        return status;
    }
    // The offset counts from the start of the next buffer to be rendered, so events have to be
    // scheduled before that render call: at time 512, offset 100 means sample 612.
    static void midi(TessalyPiano_AudioUnit &piano, double time, int offset, std::uint8_t a, std::uint8_t b,
                     std::uint8_t c)
    {
        const std::uint8_t bytes[3] = {a, b, c};
        piano.scheduleMIDIEventBlock()(AUEventSampleTime(time) + offset, 0, 3, bytes);
    }
    /// The left channel of `buffers` renders after a C major chord struck at frame 100.
    static std::vector<float> chordTake(TessalyPiano_AudioUnit &piano, int buffers)
    {
        double time = 0;
        Output out;
        std::vector<float> take;
        for (int key : {60, 64, 67}) {
            midi(piano, time, 100, 0x90, std::uint8_t(key), 100);
        }
        // The clock starts at 0 inside this function, so index n of the take is sample n. Messages
        // from the render thread are delivered between buffers, never during one.
        for (int i = 0; i < buffers; ++i) {
            EXPECT_EQ(render(piano, out, time), noErr);
            piano.deliverRenderThreadMessages();
            take.insert(take.end(), out.left.begin(), out.left.end());
        }
        return take;
    }

    std::shared_ptr<PresetsManager> presets;
};

TEST_F(RealPiano, ANoteAtOffset100SoundsFromThere)
{
    const auto piano = host();
    ASSERT_TRUE(piano);
    const auto take = chordTake(*piano, 8);
    const std::span<const float> samples(take);
    // Exact silence is expected before the event frame. A note rounded to the start of the buffer
    // would put sound into these first 100 samples.
    EXPECT_EQ(sxtest::peak(samples.first(100)), 0.0);
    EXPECT_GT(sxtest::rms(samples.subspan(100, 2000)), 0.01);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(samples));
    EXPECT_LT(sxtest::peak(samples), 1.0);
}

TEST_F(RealPiano, SavedStateRestoresTheSameSoundSampleForSample)
{
    std::optional<PropertyList::Dictionary> state;
    std::vector<float> saved;
    {
        const auto piano = host();
        ASSERT_TRUE(piano);
        auto &tree = *piano->parameterTree();
        tree.parameterWithAddress(21)->setValue(0.6f); // darker
        tree.parameterWithAddress(2)->setValue(0.8f);  // tremolo
        tree.parameterWithAddress(24)->setValue(0.5f);
        // The noise layer starts when its tracker thread gets to it, in this render or the
        // next: silent here, so the comparison holds whatever the threads' timing.
        tree.parameterWithAddress(20)->setValue(0.0f);
        // The state is captured before any note is played and is kept outside this scope, so it
        // outlives the unit that produced it.
        state = piano->fullState();
        ASSERT_TRUE(state && state->count("parameters") && state->count("stateDictionary"));
        saved = chordTake(*piano, 6);
        piano->deallocateRenderResources();
    }
    const auto restored = host();
    ASSERT_TRUE(restored);
    const auto fresh = chordTake(*restored, 6);
    // Without this check the final comparison could pass even if the changed parameters had no
    // effect on the sound.
    EXPECT_NE(fresh, saved) << "the defaults sound different";
    restored->deallocateRenderResources();

    const auto again = host();
    again->setFullState(state);
    EXPECT_FLOAT_EQ(again->parameterTree()->parameterWithAddress(21)->value(), 0.6f) << "at once";
    // The vectors are compared for exact equality, so any render-time randomness or dependence on
    // timing in the audible path breaks this test.
    EXPECT_EQ(chordTake(*again, 6), saved);
}

TEST_F(RealPiano, TheFirstFactoryPresetPlaysAChordInTuneBelowFullScaleThatDiesAway)
{
    const auto piano = host();
    ASSERT_TRUE(piano);
    const auto listed = piano->factoryPresets();
    ASSERT_FALSE(listed.empty());
    piano->setCurrentPreset(listed[0]);
    ASSERT_EQ(piano->currentPreset()->name, listed[0].name);

    // Held for about 0.4 s: the chord's three fundamentals stand well above the spectrum
    // between them, and nothing reaches full scale.
    const auto held = chordTake(*piano, 36);
    const double rate = (*piano->outputBusses())[0]->format().sampleRate();
    // The first four buffers, with the attack, are left out. Of the 36 × 512 = 18432 samples,
    // 16384 remain for the spectrum.
    const std::span<const float> body = std::span<const float>(held).subspan(2048);
    // The probes avoid the chord's fundamentals: 230 Hz lies below the lowest, 295 and 360 Hz in
    // the gaps. The loudest of them is the reference, so every note must stand out against the
    // worst case.
    const double between = std::max({sxtest::magnitudeAt(body, 230.0, rate), sxtest::magnitudeAt(body, 295.0, rate),
                                     sxtest::magnitudeAt(body, 360.0, rate)});
    // These are the equal-tempered pitches of keys 60, 64 and 67 with A at 440 Hz.
    for (double fundamental : {261.6256, 329.6276, 391.9954}) {
        EXPECT_GT(sxtest::magnitudeAt(body, fundamental, rate), 3.0 * between) << fundamental << " Hz";
    }
    EXPECT_LT(sxtest::peak(held), 1.0);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(held));

    // Released, the chord and whatever tail the preset adds fall to silence within a few seconds.
    double time = double(held.size());
    // The clock inside chordTake is gone, so time resumes from the length of the take, and the
    // releases fall on the first frame after it.
    for (int key : {60, 64, 67}) {
        midi(*piano, time, 0, 0x80, std::uint8_t(key), 0);
    }
    Output out;
    const double heldLevel = sxtest::rms(body);
    double level = heldLevel;
    int buffers = 0;
    const int limit = int(8.0 * rate / kFrames);
    // The loop ends on silence or after eight seconds of audio, 689 buffers at 44100 Hz, so a
    // sound that never dies fails the check below and does not hang the test.
    for (; buffers < limit && level > 1e-4; ++buffers) {
        ASSERT_EQ(render(*piano, out, time), noErr);
        piano->deliverRenderThreadMessages();
        level = sxtest::rms(out.left);
    }
    EXPECT_LE(level, 1e-4) << "still sounding after " << buffers << " buffers";
    // Silence within two buffers, 1024 frames, would mean that the sound had been chopped off.
    EXPECT_GT(buffers, 2) << "a release, not a cut";
}

TEST_F(RealPiano, FactoryPresetsAreListedAndSelectedByName)
{
    const auto piano = host();
    ASSERT_TRUE(piano);
    const auto listed = piano->factoryPresets();
    ASSERT_GE(listed.size(), 2u) << "the asset bundle's factory bank";
    EXPECT_EQ(piano->currentPreset(), AUAudioUnitPreset{});
    piano->setCurrentPreset(listed[1]);
    EXPECT_EQ(piano->currentPreset()->name, listed[1].name);
    // Selection goes by name: the number 0 does not rescue a preset whose name is not listed.
    piano->setCurrentPreset(AUAudioUnitPreset{0, "No such preset"});
    EXPECT_EQ(piano->currentPreset()->name, listed[1].name) << "an unknown name changes nothing";
    EXPECT_TRUE(piano->fullState()->count("presetUID"));
}

TEST_F(RealPiano, RendersWithoutAllocatingWhatEverTheEventsAre)
{
    if (!kCountsAllocations) {
        GTEST_SKIP() << "allocations are counted in the build without the address sanitizer";
    }
    const auto piano = host();
    ASSERT_TRUE(piano);
    Output out;
    double time = 0;
    // One cycle first: the graph takes up its first values.
    ASSERT_EQ(render(*piano, out, time), noErr);
    long allocations = 0;
    OSStatus worst = noErr;
    for (int cycle = 0; cycle < 48; ++cycle) {
        // Since 7 and 48 share no factor, the 48 cycles visit each key from 36 to 83 once: 36, 43,
        // 50 and so on. The highest voice adds 12, reaching 95, within the MIDI range.
        const int key = 36 + (cycle * 7) % 48;
        if (cycle % 8 == 0) {
            midi(*piano, time, 3, 0xB0, 64, 127); // pedal down
        }
        // Four notes start at offsets 10, 60, 110 and 160, but only the lowest gets a note-off
        // below, so the number of held notes keeps growing during the run.
        for (int voice = 0; voice < 4; ++voice) {
            midi(*piano, time, 10 + voice * 50, 0x90, std::uint8_t(key + voice * 4), 90);
        }
        midi(*piano, time, 400, 0x80, std::uint8_t(key), 0);
        // The low byte is the cycle and the high byte 0x40, so the bend runs from 8192 to 8239,
        // just above centre. This event is scheduled after the one at offset 400, so the unit gets
        // its events out of time order.
        midi(*piano, time, 200, 0xE0, std::uint8_t(cycle), 0x40);
        midi(*piano, time, 300, 0xB0, 1, std::uint8_t(cycle * 2));
        if (cycle % 8 == 7) {
            midi(*piano, time, 500, 0xB0, 64, 0); // pedal up
        }
        piano->scheduleParameterBlock()(AUEventSampleTime(time) + 256, 0, 21, float(cycle % 10) / 10.0f);
        piano->scheduleParameterBlock()(AUEventSampleTime(time) + 128, 0, 0, 0.7f);
        // Counting starts only after all scheduling is done, so allocations made by the scheduling
        // calls are left out, and it stops before the next cycle's.
        countingThisThread = true;
        const long before = allocationsWhileCounting.load();
        const OSStatus status = render(*piano, out, time);
        allocations += allocationsWhileCounting.load() - before;
        countingThisThread = false;
        // A failure is remembered and checked after the loop, so a later success cannot hide it.
        worst = status != noErr ? status : worst;
    }
    EXPECT_EQ(worst, noErr);
    EXPECT_EQ(allocations, 0) << "heap allocations on the render thread";
    // The output is overwritten in each cycle, so this looks at the last buffer alone.
    EXPECT_GT(sxtest::rms(out.left), 0.0) << "the passage sounds";
}

} // namespace
