/*
 * Builds the surroundings a hosted piano unit needs and drives the unit as a host would. SetUp
 * installs two factories that hand the unit this fixture's presets manager and a new sampler
 * engine, so it has to run before instantiate, which obtains the unit through its component
 * description. The render helpers and scheduleMIDI share one running sample time, so events land
 * relative to the next render.
 */
#include "PianoUnitFixture.hpp"

#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"

namespace pianotest {

void PianoUnitTest::SetUp()
{
    StorageTest::SetUp();
    SXSettings::resetToDefaults();
    AVAudioSession::sharedInstance().reset();
    SXManager::setOutput(nullptr);
    SXManager::setFinalMixer(nullptr);
    presets = std::make_shared<ListedPresets>();
    // Both lambdas capture this, so TearDown has to replace them before the fixture goes away. The
    // second keeps a typed pointer in sound, which lets a test inspect the same engine the unit
    // plays.
    TessalyPiano_AudioUnit::setDependencies(
        {[this] { return std::static_pointer_cast<PresetsManager>(presets); },
         [this](const std::shared_ptr<PresetsManager> &) {
             sound = std::make_shared<SamplerSoundEngine>();
             return std::static_pointer_cast<TessalyPianoSoundEngine>(sound);
         }});
    TessalyPianoComponent::registerAudioUnit();
}

void PianoUnitTest::TearDown()
{
    // The unit goes first, while the dependencies it was built with are still installed.
    unit.reset();
    TessalyPiano_AudioUnit::setDependencies({});
    SXManager::setOutput(nullptr);
    SXManager::setFinalMixer(nullptr);
    // The unit makes its own engine the manager's engine; a new one here keeps it from leaking
    // into the next test.
    SXManager::setEngine(AVAudioEngine::make());
    SXSettings::resetToDefaults();
    StorageTest::TearDown();
}

std::shared_ptr<TessalyPiano_AudioUnit> PianoUnitTest::instantiate()
{
    std::shared_ptr<AUAudioUnit> made;
    AUAudioUnit::instantiate(TessalyPianoComponent::componentDescription(), kAudioComponentInstantiation_Default,
                             [&](std::shared_ptr<AUAudioUnit> u, std::optional<NSError> error) {
                                 EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
                                 made = std::move(u);
                             });
    // This reads made straight after the call, so the completion handler must have run by then. A
    // unit of another type casts to null and fails the next check.
    unit = std::dynamic_pointer_cast<TessalyPiano_AudioUnit>(made);
    EXPECT_TRUE(unit);
    return unit;
}

OSStatus PianoUnitTest::render(HostBuffers &buffers, AUAudioFrameCount frames)
{
    AudioTimeStamp time{sampleTime, 0, 1.0, kAudioTimeStampSampleTimeValid};
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = unit->renderBlock()(&flags, &time, frames, 0, &buffers.list, {});
    // Time advances even when the render fails: after a 512-frame call at 0 the next one starts at
    // 512.
    sampleTime += frames;
    return status;
}

OSStatus PianoUnitTest::renderWithEvents(HostBuffers &buffers, AUAudioFrameCount frames,
                                         const AURenderEvent *events)
{
    AudioTimeStamp time{sampleTime, 0, 1.0, kAudioTimeStampSampleTimeValid};
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = unit->internalRenderBlock()(&flags, &time, frames, 0, &buffers.list, events, {});
    sampleTime += frames;
    return status;
}

void PianoUnitTest::scheduleMIDI(AUEventSampleTime offset, std::uint8_t status, std::uint8_t data1,
                                 std::uint8_t data2)
{
    const std::uint8_t bytes[3] = {status, data1, data2};
    // With sampleTime at 512, an offset of 100 schedules the event at 612, frame 100 of the next
    // render.
    unit->scheduleMIDIEventBlock()(AUEventSampleTime(sampleTime) + offset, 0, 3, bytes);
}

} // namespace pianotest
