// A system MIDI instrument as a node: what reaches the wrapped unit, and how it sounds.

#include "Platform/AVFoundation/SystemInstruments/AUSineInstrument.hpp"
#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitInstrument.hpp"
#include "support/RecordingInstrument.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/MIDI/MIDIManagerFixture.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Message = sxtest::RecordingInstrument::Message;

// GoogleTest builds a new fixture for each test, so each one starts with its own recording unit.
struct AudioUnitInstrument : sxtest::GraphFixture {
    std::shared_ptr<AVAudioUnitMIDIInstrument> unit = sxtest::RecordingInstrument::makeNode();
};

// The instrument wraps the unit it is given, so its three accessors return the same pointer.
// Making it is enough to attach the unit to the engine and to create a MIDI destination, whose
// reference is then nonzero.
TEST_F(AudioUnitInstrument, TakesTheUnitsNameAndJoinsTheEngine)
{
    const auto instrument = SXAudioUnitInstrument::make(unit);
    EXPECT_EQ(instrument->name(), "Recording Instrument");
    EXPECT_EQ(instrument->midiInstrument(), unit);
    EXPECT_EQ(instrument->avAudioUnit(), unit);
    EXPECT_EQ(instrument->avAudioNode(), unit);
    EXPECT_EQ(unit->engine(), engine());
    EXPECT_NE(instrument->midiIn(), 0u);
}

TEST_F(AudioUnitInstrument, EachOverrideSendsItsMessageToTheUnit)
{
    struct Case {
        const char *what;
        std::function<void(SXAudioUnitInstrument &)> call;
        // Status byte, two data bytes and the message length. The channel goes into the low four
        // bits of the status, so a note on for channel 1 is 0x90 | 1 = 0x91. Channel pressure has
        // one data byte and a length of 2.
        Message sent;
    };
    const Case cases[] = {
        {"play", [](SXAudioUnitInstrument &i) { i.play(64, 100, 1, 0.5); }, {0x91, 64, 100, 3}},
        {"stop on channel 0", [](SXAudioUnitInstrument &i) { i.stop(60); }, {0x80, 60, 0, 3}},
        {"stop on a channel", [](SXAudioUnitInstrument &i) { i.stop(61, 2, 99); }, {0x82, 61, 0, 3}},
        {"controller", [](SXAudioUnitInstrument &i) { i.receivedMIDIController(7, 90, 3, 4, 5); }, {0xB3, 7, 90, 3}},
        {"key pressure",
         [](SXAudioUnitInstrument &i) { i.receivedMIDIAftertouch(62, 33, 0, std::nullopt, 0); },
         {0xA0, 62, 33, 3}},
        {"channel pressure",
         [](SXAudioUnitInstrument &i) { i.receivedMIDIAftertouch(44, 1, std::nullopt, 0); },
         {0xD1, 44, 0, 2}},
        {"bend at rest", [](SXAudioUnitInstrument &i) { i.receivedMIDIPitchWheel(8192, 0, std::nullopt, 0); },
         {0xE0, 0x00, 0x40, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new unit for each case keeps earlier messages out, and comparing with a one-element
        // vector also catches a message sent twice.
        auto fresh = sxtest::RecordingInstrument::makeNode();
        const auto instrument = SXAudioUnitInstrument::make(fresh);
        c.call(*instrument);
        sxtest::recorder(fresh).renderOneCycle();
        EXPECT_EQ(sxtest::recorder(fresh).received(), std::vector<Message>{c.sent});
    }
}

// A null unit is allowed when the instrument is made; each call then logs one line and returns
// without throwing.
TEST_F(AudioUnitInstrument, WithoutAUnitEachOverrideOnlyLogs)
{
    SXSettings::setEnableLogging(true);
    const auto instrument = SXAudioUnitInstrument::make(nullptr);
    // Capturing starts after the instrument is made, so the count of three covers just the calls
    // below.
    LogCapture capture;
    instrument->play(60, 100, std::uint8_t(0), 0.0);
    instrument->stop(60);
    instrument->receivedMIDIPitchWheel(0, 0, std::nullopt, 0);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 3u);
    for (const auto &m : messages) {
        EXPECT_NE(m.find("no midiInstrument exists"), std::string::npos) << m;
    }
}

TEST_F(AudioUnitInstrument, ANoteSentToItsDestinationSoundsAtItsPitch)
{
    std::shared_ptr<AVAudioUnitMIDIInstrument> sine;
    AVAudioUnit::instantiate({kAudioUnitType_MusicDevice, kAudioUnitSubType_SineInstrument, fourCharCode("appl"), 0, 0},
                             {}, [&](std::shared_ptr<AVAudioUnit> u, std::optional<NSError>) {
                                 // The cast gives null for a unit that isn't a MIDI instrument.
                                 // The pointer is used right after the call, so the callback has
                                 // to run before instantiate returns.
                                 sine = std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(u);
                             });
    const auto instrument = SXAudioUnitInstrument::make(sine);
    EXPECT_EQ(instrument->name(), "AUSineInstrument");
    SXManager::setOutput(instrument);
    startOffline(512);
    // A note on for channel 0 at full velocity. Note 57 is twelve semitones below 69, which is 440
    // Hz, so it should sound at 220 Hz.
    miditest::TestSender().send(instrument->midiIn(), miditest::Bytes{0x90, 57, 127});

    const double rate = SXSettings::sampleRate();
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    std::vector<float> sound;
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
        // The same buffer is used for each block, so its samples are copied out before the next
        // render overwrites them.
        sound.insert(sound.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
    }
    // Leaves out the first two blocks, where the note starts, and measures the other 29,696 of
    // 30,720 samples.
    const std::span<const float> steady(sound.data() + 1024, sound.size() - 1024);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, rate), 220.0, 0.05);
    // Guards against a signal that has the right pitch but is almost silent.
    EXPECT_GT(sxtest::peak(steady), 0.2);
}

} // namespace
