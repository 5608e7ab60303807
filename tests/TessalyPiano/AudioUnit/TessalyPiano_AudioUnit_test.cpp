/*
 * Runs the piano's audio unit as a host does and checks the samples, the sound engine's records
 * and the state it hands back. Most rendering tests instantiate, allocate, queue or pass events,
 * render, and then look at frames and offsets. Parameter changes and controller announcements made
 * while rendering reach the control side only after deliverRenderThreadMessages, so tests call it
 * before checking them. The later tests cover presets and saved state, which go through the
 * presets manager and the engine's loadPreset calls.
 */
#include "PianoUnitFixture.hpp"

#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace pianotest;

namespace {

constexpr double kRate = 44100.0;

// Makes a single event with no successor; a caller who needs several links them through head.next.
// The time is absolute, not an offset into the buffer.
AURenderEvent midiEvent(AUEventSampleTime time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    AURenderEvent event{};
    event.MIDI = {nullptr, time, AURenderEventType::MIDI, 0, 3, 0, {status, data1, data2}};
    return event;
}

AURenderEvent parameterEvent(AUEventSampleTime time, AUParameterAddress address, AUValue value,
                             AURenderEventType type = AURenderEventType::Parameter)
{
    AURenderEvent event{};
    // The ramp length is 0, so the event asks for an immediate change.
    event.parameter = {nullptr, time, type, {}, 0, address, value};
    return event;
}

void expectToneFrom(const HostBuffers &out, std::size_t silentUntil, std::size_t end)
{
    // HostBuffers starts out filled with 7, so a peak of exactly 0 also proves that the unit wrote
    // these frames.
    EXPECT_EQ(sxtest::peak(out.leftSpan(0, silentUntil)), 0.0) << "silence before frame " << silentUntil;
    const auto sounding = out.leftSpan(silentUntil, end);
    EXPECT_GT(sxtest::rms(sounding), 0.05) << "sound from frame " << silentUntil;
    // A clean sine has little energy at twice its frequency. Comparing 441 Hz with 882 Hz catches
    // distortion or a break in the waveform that a loudness check would miss.
    EXPECT_GT(sxtest::magnitudeAt(sounding, kToneHz, kRate), 10 * sxtest::magnitudeAt(sounding, 2 * kToneHz, kRate));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out.left));
}

TEST_F(PianoUnitTest, IsFoundByItsDescriptionAndPublishesItsSoundsTree)
{
    ASSERT_TRUE(instantiate());
    EXPECT_EQ(unit->audioUnitName(), TessalyPianoComponent::componentName());
    EXPECT_EQ(unit->componentDescription().componentType, kAudioUnitType_MusicDevice);
    // The same tree object is expected, not a copy, so a change made through the unit reaches the
    // sound engine directly.
    EXPECT_EQ(unit->parameterTree(), sound->parameterTree());
    ASSERT_EQ(unit->outputBusses()->count(), 1u);
    EXPECT_EQ((*unit->outputBusses())[0]->format(), SXSettings::audioFormat());
    EXPECT_TRUE(unit->canProcessInPlace());
    EXPECT_TRUE(unit->supportsUserPresets());
    EXPECT_TRUE(unit->engine()->isInManualRenderingMode());
    EXPECT_EQ(unit->engine()->manualRenderingMaximumFrameCount(), TessalyPiano_AudioUnit::kEngineMaximumFrames);
    // Creating the unit also makes its engine the shared one, which is why the fixture replaces it
    // afterwards.
    EXPECT_EQ(SXManager::engine(), unit->engine());
}

TEST_F(PianoUnitTest, ANoteAtOffset100SoundsFromThatFrame)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    HostBuffers out(512);
    scheduleMIDI(100, 0x90, 69, 127);
    ASSERT_EQ(render(out, 512), noErr);
    expectToneFrom(out, 100, 512);
    // The engine gets the offset within the buffer, not the absolute sample time.
    EXPECT_EQ(sound->lastNoteOffset, 100u);
}

TEST_F(PianoUnitTest, AllocationKeepsTheBufferLengthAndNotesPastItKeepTheirFrame)
{
    // Set before the unit exists, so both its creation and its allocation get a chance to
    // overwrite the setting.
    SXSettings::setBufferLength(SXSettings::BufferLength::samples256);
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples256) << "the host's choice stays";
    HostBuffers out(512);
    // Frame 300 lies past a 256-frame buffer, so an offset limited to the configured length would
    // start the note too early.
    scheduleMIDI(300, 0x90, 69, 127);
    ASSERT_EQ(render(out, 512), noErr);
    expectToneFrom(out, 300, 512);
}

TEST_F(PianoUnitTest, AParameterEventChangesTheSoundAtItsSampleTime)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    HostBuffers out(512);
    // The first render gets the note sounding at full volume, so the second one shows nothing but
    // the effect of the event.
    scheduleMIDI(0, 0x90, 69, 127);
    ASSERT_EQ(render(out, 512), noErr);

    // After the first render sampleTime is 512, so the event is due at 768, frame 256 of the
    // second buffer.
    auto silence = parameterEvent(AUEventSampleTime(sampleTime) + 256, 0, 0.0f);
    ASSERT_EQ(renderWithEvents(out, 512, &silence), noErr);
    EXPECT_GT(sxtest::rms(out.leftSpan(0, 256)), 0.1) << "full volume before the event";
    // Frames 256 to 319 are left unchecked to give the volume time to ramp down.
    EXPECT_LT(sxtest::peak(out.leftSpan(320, 512)), 1e-4) << "silent after the event's short ramp";

    // The sound is already silent here while the tree still reads 1. Rendering must not update the
    // tree itself; the change waits for the delivery below.
    EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(0)->value(), 1.0f)
        << "the tree learns of it on the control side";
    unit->deliverRenderThreadMessages();
    EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(0)->value(), 0.0f);
    EXPECT_EQ(sound->announcements, std::vector<std::string>{"parameter 0"});
}

TEST_F(PianoUnitTest, RequestsAboveTheEngineMaximumRenderInPartsWithTheirEvents)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    EXPECT_GT(unit->maximumFramesToRender(), TessalyPiano_AudioUnit::kEngineMaximumFrames);
    for (bool hostMemory : {true, false}) {
        SCOPED_TRACE(hostMemory ? "host memory" : "the unit's memory");
        // 6000 frames need more than one engine render, and the note at 5000 has to keep its place
        // in the whole request rather than in one part.
        HostBuffers out(6000);
        scheduleMIDI(5000, 0x90, 69, 127);
        if (!hostMemory) {
            // Null data pointers ask the unit to provide the memory. It writes its own addresses
            // into the list, so the result has to be read from there.
            out.list.mBuffers[0].mData = out.list.mBuffers[1].mData = nullptr;
        }
        ASSERT_EQ(render(out, 6000), noErr);
        ASSERT_NE(out.list.mBuffers[0].mData, nullptr);
        const auto *left = static_cast<const float *>(out.list.mBuffers[0].mData);
        // expectToneFrom reads out.left, so samples in the unit's memory have to be brought there
        // first.
        std::copy(left, left + 6000, out.left.begin());
        expectToneFrom(out, 5000, 6000);
        EXPECT_EQ(out.list.mBuffers[0].mDataByteSize, 6000u * sizeof(float));
        // Ends the note and renders once more, so the second round starts from silence; otherwise
        // its check of the first 5000 frames would fail.
        scheduleMIDI(0, 0x80, 69, 0);
        HostBuffers rest(512);
        ASSERT_EQ(render(rest, 512), noErr);
    }
    // One frame above the unit's limit is refused with an error instead of being rendered in
    // parts.
    HostBuffers tooMany(TessalyPiano_AudioUnit::kDefaultMaximumFramesToRender + 1);
    EXPECT_EQ(render(tooMany, TessalyPiano_AudioUnit::kDefaultMaximumFramesToRender + 1),
              kAudioUnitErr_TooManyFramesToProcess);
}

TEST_F(PianoUnitTest, EngineFailuresReachTheHost)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    unit->engine()->stop();
    HostBuffers out(512);
    // The engine's own error code comes through unchanged, and a restart is enough to render again
    // without a new allocation.
    EXPECT_EQ(render(out, 512), kAudioEngineManualRenderingErrorNotRunning);
    unit->engine()->start();
    EXPECT_EQ(render(out, 512), noErr);
}

TEST_F(PianoUnitTest, AllocationReportsAnEngineThatCannotStart)
{
    ASSERT_TRUE(instantiate());
    // The engine is stopped first so that allocation has to start it and meets the failure set
    // below.
    unit->engine()->stop();
    unit->engine()->setStartFailure([] { throw NSError("test", -1); });
    EXPECT_THROW(unit->allocateRenderResources(), NSError);
    // A failed allocation must not leave the unit marked as allocated, and the same unit has to
    // succeed once the failure is removed.
    EXPECT_FALSE(unit->renderResourcesAllocated());
    unit->engine()->setStartFailure({});
    EXPECT_NO_THROW(unit->allocateRenderResources());
    unit->deallocateRenderResources();
    EXPECT_FALSE(unit->engine()->isRunning());
}

TEST_F(PianoUnitTest, ARenderBlockThatOutlivesItsUnitReturnsOne)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    // The block is taken while the unit lives and called after it is gone. It must not keep the
    // unit alive or touch it; it notices the loss and returns 1.
    const AUInternalRenderBlock block = unit->internalRenderBlock();
    unit.reset();
    HostBuffers out(64);
    AudioTimeStamp time{};
    EXPECT_EQ(block(nullptr, &time, 64, 0, &out.list, nullptr, {}), 1);
}

TEST_F(PianoUnitTest, MIDIReachesTheSoundByType)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    HostBuffers out(512);
    const auto start = AUEventSampleTime(sampleTime);

    // A note-on of velocity 0 ends the note as a note-off does, at its offset.
    std::array<AURenderEvent, 2> notes{midiEvent(start + 10, 0x90, 69, 100), midiEvent(start + 300, 0x90, 69, 0)};
    // Events form a linked list in time order. Without this link the render would see only the
    // note-on.
    notes[0].head.next = &notes[1];
    ASSERT_EQ(renderWithEvents(out, 512, notes.data()), noErr);
    EXPECT_EQ(sound->lastNoteOffset, 300u);
    // The checked ranges keep clear of the events at 10 and 300, so the start and the end of the
    // note cannot disturb the measurements.
    EXPECT_GT(sxtest::rms(out.leftSpan(20, 290)), 0.1);
    EXPECT_LT(sxtest::peak(out.leftSpan(400, 512)), 1e-3);

    // The wheel value joins two 7-bit bytes, low one first: 0x7F + (0x40 << 7) = 0x207F. The
    // controller's channel is the low half of its status, so 0xB3 is announced as channel 3.
    const struct {
        const char *what;
        AURenderEvent event;
        std::uint16_t wheel;
        std::vector<std::string> announced;
    } cases[] = {
        {"pitch wheel, 14 bits", midiEvent(0, 0xE2, 0x7F, 0x40), 0x207F, {}},
        {"controller, announced", midiEvent(0, 0xB3, 7, 100), 0, {"MIDIController 3 7 100"}},
        {"program change, nothing", midiEvent(0, 0xC0, 5, 0), 0, {}},
        {"system message, nothing", midiEvent(0, 0xF8, 0, 0), 0, {}},
        {"stray data byte, nothing", midiEvent(0, 0x45, 0, 0), 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are cleared for each case, so a message that should do nothing cannot pass
        // or fail on what the previous one left behind.
        sound->lastPitchWheel = 0;
        sound->announcements.clear();
        AURenderEvent event = c.event;
        // The times in the table are only filled in here, because each render moves the start of
        // the next buffer by 512 frames.
        event.head.eventSampleTime = AUEventSampleTime(sampleTime);
        ASSERT_EQ(renderWithEvents(out, 512, &event), noErr);
        unit->deliverRenderThreadMessages();
        EXPECT_EQ(sound->lastPitchWheel, c.wheel);
        EXPECT_EQ(sound->announcements, c.announced);
    }
}

TEST_F(PianoUnitTest, EventOffsetsCountFromTheRenderTimeStamp)
{
    ASSERT_TRUE(instantiate());
    unit->allocateRenderResources();
    HostBuffers out(512);
    // Offsets are held within the 512-frame buffer: an event 50 frames late acts at frame 0, and
    // one 5000 frames ahead acts at the last frame, 511. The note-off needs no sounding note, as
    // only the recorded offset is checked.
    const struct {
        AUEventSampleTime relative;
        std::uint64_t offset;
    } cases[] = {{-50, 0}, {0, 0}, {100, 100}, {511, 511}, {5000, 511}};
    for (const auto &c : cases) {
        AURenderEvent event = midiEvent(AUEventSampleTime(sampleTime) + c.relative, 0x80, 60, 0);
        ASSERT_EQ(renderWithEvents(out, 512, &event), noErr);
        EXPECT_EQ(sound->lastNoteOffset, c.offset) << "event at " << c.relative;
    }
}

TEST_F(PianoUnitTest, ParametersForOverview)
{
    ASSERT_TRUE(instantiate());
    // Counts 1, 4 and 8 return fixed selections, with addresses such as 10 and 18 that this
    // engine's tree does not have. Counts 2 and 20 return addresses from the tree, which holds
    // only two, so asking for 20 still gives two.
    const struct {
        std::size_t count;
        std::vector<AUParameterAddress> addresses;
    } cases[] = {
        {1, {2}}, {4, {2, 1, 10, 18}}, {8, {2, 1, 10, 18, 19, 11, 15, 14}}, {0, {}}, {1 + 1, {0, 1}}, {20, {0, 1}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(unit->parametersForOverview(c.count), c.addresses) << c.count;
    }
}

} // namespace

namespace {

// The position becomes the number of the host's preset. Only the volume is stored, so loading such
// a preset puts the tremolo rate back to its default.
TessalyPianoPreset namedPreset(const std::string &name, std::int64_t position, float volume)
{
    TessalyPianoPreset preset(name);
    preset.position = position;
    preset.parameterValues = {ParameterValuePair("tessalyPianovolumeControl", volume)};
    return preset;
}

TEST_F(PianoUnitTest, FactoryPresetsAndTheCurrentPresetByName)
{
    // Two presets share a name and two share a number, so neither alone identifies a preset.
    presets->presets = {namedPreset("Grand", 0, 0.9f), namedPreset("Soft", 1, 0.2f), namedPreset("Soft", 0, 0.4f)};
    ASSERT_TRUE(instantiate());
    EXPECT_EQ(unit->factoryPresets(), (std::vector<AUAudioUnitPreset>{{0, "Grand"}, {1, "Soft"}, {0, "Soft"}}));
    EXPECT_EQ(unit->currentPreset(), AUAudioUnitPreset{}) << "no name and number 0 without a current preset";

    // The number 7 matches nothing, which shows that the choice goes by name. The current preset
    // then reports its real number, 1.
    unit->setCurrentPreset(AUAudioUnitPreset{7, "Soft"});
    EXPECT_EQ(sound->presetsLoaded, std::vector<std::string>{"Soft"});
    EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(0)->value(), 0.2f) << "the first of that name";
    EXPECT_EQ(unit->currentPreset(), (AUAudioUnitPreset{1, "Soft"}));

    unit->setCurrentPreset(AUAudioUnitPreset{0, "Upright"});
    unit->setCurrentPreset(std::nullopt);
    EXPECT_EQ(sound->presetsLoaded.size(), 1u) << "an unknown name or none changes nothing";
}

TEST_F(PianoUnitTest, FullStateHoldsTheCurrentPresetTheValuesAndASnapshot)
{
    ASSERT_TRUE(instantiate());
    // 0.625 is exact in binary, so it survives the step from float to double and can be compared
    // strictly.
    unit->parameterTree()->parameterWithAddress(0)->setValue(0.625f);
    auto state = unit->fullState();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->count("presetUID")) << "no current preset";
    const auto *parameters = state->at("parameters").dictionary();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->size(), 2u);
    EXPECT_DOUBLE_EQ(*parameters->at("tessalyPianovolumeControl").real(), 0.625);
    // The snapshot is decoded again as a preset, which checks that what was saved can be read
    // back.
    const auto snapshot = TessalyPianoPreset::fromDictionary(PresetCoding::json(state->at("stateDictionary")));
    EXPECT_EQ(snapshot.name, "savedState");
    EXPECT_EQ(snapshot.infoText, "Your Preset");
    // The two entries are parameters and stateDictionary; presetUID joins them only once a preset
    // is current.
    EXPECT_EQ(state->size(), 2u) << "nothing of the platform's own state";

    const auto current = namedPreset("Grand", 3, 0.9f);
    presets->presets = {current};
    sound->setKnownPresets({current});
    unit->setCurrentPreset(AUAudioUnitPreset{3, "Grand"});
    EXPECT_EQ(*unit->fullState()->at("presetUID").string(), current.uid);
}

TEST_F(PianoUnitTest, RestoringAStateAppliesItBeforeReturning)
{
    const auto current = namedPreset("Grand", 3, 0.9f);
    presets->presets = {current};
    ASSERT_TRUE(instantiate());
    // Restoring looks the preset up by its uid, and the engine finds only presets registered here.
    sound->setKnownPresets({current});
    unit->setCurrentPreset(AUAudioUnitPreset{3, "Grand"});
    // Both values differ from what the preset gives, 0.9 and the default 0.25, so they can only
    // come back from the snapshot.
    unit->parameterTree()->parameterWithAddress(0)->setValue(0.3f);
    unit->parameterTree()->parameterWithAddress(1)->setValue(0.7f);
    const auto state = unit->fullState();

    // Moved away from the saved values, so a restore that did nothing would be noticed.
    unit->parameterTree()->parameterWithAddress(0)->setValue(1.0f);
    unit->parameterTree()->parameterWithAddress(1)->setValue(0.1f);
    sound->presetsLoaded.clear();
    unit->setFullState(state);
    EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(0)->value(), 0.3f) << "no wait for the main queue";
    EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(1)->value(), 0.7f);
    // The order matters: the uid selects the preset first, then the snapshot sets the values. As
    // the snapshot loads with restoringState, Grand stays the current preset.
    EXPECT_EQ(sound->presetsLoaded, (std::vector<std::string>{"uid " + current.uid, "savedState (restoring)"}));
    EXPECT_EQ(unit->currentPreset()->name, "Grand");

    sound->presetsLoaded.clear();
    // This state has no snapshot and its uid is a number, so neither of the two load calls may
    // happen.
    unit->setFullState(PropertyList::Dictionary{{"parameters", state->at("parameters")}, {"presetUID", 5}});
    EXPECT_TRUE(sound->presetsLoaded.empty()) << "parameters alone, or a uid that is no text, change nothing";
    unit->setFullState(std::nullopt);
    EXPECT_TRUE(sound->presetsLoaded.empty());
}

TEST_F(PianoUnitTest, RestoredValuesThatAreNoNormalizedNumbersAreRefused)
{
    ASSERT_TRUE(instantiate());
    const struct {
        PropertyList value;
        float expected; // the default of a refused value, else the value
    } cases[] = {
        {0.4, 0.4f},
        {std::numeric_limits<double>::quiet_NaN(), 1.0f},
        {std::numeric_limits<double>::infinity(), 1.0f},
        {1.5, 1.0f},
        {-0.25, 1.0f},
        {"0.4", 1.0f},
    };
    for (const auto &c : cases) {
        // 0.05 is neither the default nor an expected value, so a restore that was skipped
        // altogether would show. For -0.25 the expected 1 also rules out clamping, which would
        // give 0.
        unit->parameterTree()->parameterWithAddress(0)->setValue(0.05f);
        PropertyList::Dictionary snapshot{
            {"name", "savedState"},
            {"parameterValues",
             PropertyList::Array{PropertyList::Dictionary{{"identifier", "tessalyPianovolumeControl"}, {"value", c.value}}}}};
        // Without a presetUID only the snapshot is applied, so the result depends on the tested
        // value alone.
        unit->setFullState(PropertyList::Dictionary{{"stateDictionary", snapshot}});
        EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(0)->value(), c.expected);
    }
}

} // namespace
