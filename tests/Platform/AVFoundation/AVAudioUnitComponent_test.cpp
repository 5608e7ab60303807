// Browsing installed components, registration notices, instruments played by MIDI, and the
// input node in manual rendering.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSineInstrument.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "support/RecordingInstrument.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> names(const std::vector<AVAudioUnitComponent> &components)
{
    std::vector<std::string> list;
    for (const auto &c : components) {
        list.push_back(c.name());
    }
    return list;
}

// Both parsing the format and running the query happen here, so an exception from either reaches
// the caller. The manager is shared, so results include whatever was registered earlier in the
// same process.
std::vector<AVAudioUnitComponent> matching(const std::string &format)
{
    return AVAudioUnitComponentManager::shared().componentsMatchingPredicate(NSPredicate::predicateWithFormat(format));
}

TEST(ComponentManager, ListsEachRegistrationOfAMatchingTypeInRegistrationOrder)
{
    const AudioComponentDescription musicEffect{kAudioUnitType_MusicEffect, fourCharCode("mfx1"),
                                                fourCharCode("test"), 0, 0};
    const AudioComponentDescription processor{kAudioUnitType_MIDIProcessor, fourCharCode("mid1"),
                                              fourCharCode("test"), 0, 0};
    // These registrations are not undone at the end of the test, so they stay visible to later
    // queries in the process. The names run against alphabetical order, Z before A, so sorting by
    // name would not pass for registration order.
    AUAudioUnit::registerSubclass<AUAudioUnit>(musicEffect, "Z Music Effect", 1);
    AUAudioUnit::registerSubclass<AUAudioUnit>(processor, "A Processor", 1);

    const auto effects = names(matching("typeName CONTAINS 'Effect'"));
    // The system's effects come first, as they were registered first; "Music Effect" matches.
    ASSERT_GE(effects.size(), 4u);
    // Only the first three are compared by position. Other tests in this process also register
    // effects, so the place of "Z Music Effect" and the total count are left open.
    EXPECT_EQ(std::vector(effects.begin(), effects.begin() + 3),
              (std::vector<std::string>{"AUDynamicsProcessor", "AUPeakLimiter", "AUDistortion"}));
    EXPECT_NE(std::find(effects.begin(), effects.end(), "Z Music Effect"), effects.end());
    EXPECT_EQ(std::find(effects.begin(), effects.end(), "AUSineInstrument"), effects.end());

    const auto instruments = matching("typeName == '" + AVAudioUnitTypeMusicDevice + "'");
    ASSERT_FALSE(instruments.empty());
    EXPECT_EQ(instruments[0].name(), "AUSineInstrument");
    EXPECT_EQ(instruments[0].typeName(), "Music Device");
    EXPECT_NE(instruments[0].audioComponentDescription().componentFlags & kAudioComponentFlag_CanLoadInProcess, 0u);

    EXPECT_EQ(names(matching("typeName == 'MIDI Processor'")), std::vector<std::string>{"A Processor"});
    // 'Effec' is part of "Effect", so CONTAINS would accept it; == has to match the whole type
    // name.
    EXPECT_TRUE(matching("typeName == 'Effec'").empty());
}

TEST(ComponentManager, EveryOtherPredicateRaises)
{
    // The formats stray in different ways: one asks for another key, one uses another operator,
    // one leaves the value without quotes. Each must raise rather than return an empty list, which
    // would look like a query without matches.
    for (const char *format : {"name == 'AUDistortion'", "typeName BEGINSWITH 'Eff'", "typeName == Effect", ""}) {
        SCOPED_TRACE(format);
        EXPECT_THROW(matching(format), NSException);
    }
}

TEST(ComponentManager, TypeNamesOfTheKnownTypes)
{
    struct Case {
        OSType type;
        std::string name;
    };
    // The last case has a type code outside the known ones and must fall back to "Other".
    for (const Case &c : {Case{kAudioUnitType_Effect, "Effect"}, Case{kAudioUnitType_MusicEffect, "Music Effect"},
                          Case{kAudioUnitType_MusicDevice, "Music Device"},
                          Case{kAudioUnitType_MIDIProcessor, "MIDI Processor"}, Case{fourCharCode("xxxx"), "Other"}}) {
        EXPECT_EQ(AVAudioUnitTypeName(c.type), c.name);
    }
}

TEST(ComponentManager, EachRegistrationIsAnnounced)
{
    int heard = 0;
    // The block captures a local by reference, so the observer has to be removed before the test
    // returns.
    auto token = NotificationCenter::defaultCenter().addObserver(kAudioComponentRegistrationsChangedNotification,
                                                                 nullptr, [&](const Notification &) { ++heard; });
    const AudioComponentDescription d{kAudioUnitType_Effect, fourCharCode("ann1"), fourCharCode("test"), 0, 0};
    AUAudioUnit::registerSubclass<AUAudioUnit>(d, "Announced", 1);
    // The same description with a higher version is announced again, which brings the count to 2.
    AUAudioUnit::registerSubclass<AUAudioUnit>(d, "Announced", 2);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(heard, 2);
}

TEST(ComponentManager, InvalidationTellsAUnitFromAnotherObject)
{
    std::vector<Notification> heard;
    auto token = NotificationCenter::defaultCenter().addObserver(
        kAudioComponentInstanceInvalidationNotification, nullptr, [&](const Notification &n) { heard.push_back(n); });
    auto unit = AUAudioUnit::make<AUAudioUnit>(AudioComponentDescription{});
    AUAudioUnit::simulateInstanceInvalidation(unit);
    // An object that is no audio unit, so that objectAs has a type mismatch to report: it gives
    // null for the int, and the description still carries the text passed here.
    AUAudioUnit::simulateInstanceInvalidation(std::make_shared<int>(7), "a seven");
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].objectAs<AUAudioUnit>(), unit);
    EXPECT_EQ(heard[1].objectAs<AUAudioUnit>(), nullptr);
    EXPECT_NE(heard[1].description().find("a seven"), std::string::npos);
}

TEST(MIDIInstrumentNode, QueuesEachMessageForTheNextCycle)
{
    auto node = sxtest::RecordingInstrument::makeNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "Recording Instrument");
    // The last argument of each call is the channel, which ends up in the low four bits of the
    // status byte: a note on for channel 2 becomes 0x90 + 2 = 0x92.
    node->startNote(60, 100, 2);
    node->stopNote(60, 2);
    node->sendController(7, 90, 1);
    node->sendPressureForKey(61, 33, 0);
    node->sendPressure(44, 3);
    node->sendPitchBend(16383, 0);
    // Sending only queues; nothing reaches the instrument until a cycle is rendered.
    EXPECT_TRUE(sxtest::recorder(node).received().empty());
    sxtest::recorder(node).renderOneCycle();
    using M = sxtest::RecordingInstrument::Message;
    // Each entry is status, two data bytes and the length in bytes. Channel pressure has a single
    // data byte, so its length is 2 and the other byte stays 0. The bend 16383 is 0x3FFF, split
    // into two 7-bit halves of 0x7F.
    EXPECT_EQ(sxtest::recorder(node).received(),
              (std::vector<M>{{0x92, 60, 100, 3}, {0x82, 60, 0, 3}, {0xB1, 7, 90, 3}, {0xA0, 61, 33, 3},
                              {0xD3, 44, 0, 2}, {0xE0, 0x7F, 0x7F, 3}}));
}

TEST(InputNode, PlaysTheManualInputBlockAndReportsWhenItHasNone)
{
    const AVAudioFormat format(48000.0, 2);
    auto engine = AVAudioEngine::make();
    // The input goes straight to the output without the mixer between them, so the samples can be
    // compared for exact equality below.
    engine->connect(engine->inputNode(), engine->outputNode(), format);
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, format, 64);
    std::vector<float> samples(128);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The first 64 values, 0 to 63/128, serve as the left channel and the rest, 64/128 to
        // 127/128, as the right, so swapped channels would show. Dividing by 128 is exact in
        // float.
        samples[i] = float(i) / 128.0f;
    }
    AudioBufferList input;
    input.mNumberBuffers = 2;
    // Each buffer holds one channel and points into the vector, which must neither be resized nor
    // destroyed while the engine can still read it.
    input.mBuffers[0] = {1, 64 * sizeof(float), samples.data()};
    input.mBuffers[1] = {1, 64 * sizeof(float), samples.data() + 64};
    const AudioBufferList *offered = &input;
    // The block captures the pointer by reference, so reassigning it later switches the input
    // between having data and having none without installing another block. The format is set
    // after manual rendering is enabled and before the engine starts.
    ASSERT_TRUE(engine->inputNode()->setManualRenderingInputPCMFormat(
        format, [&](AVAudioFrameCount) { return offered; }));
    engine->start();

    auto out = AVAudioPCMBuffer::make(format, 64);
    AudioBufferList *list = out->mutableAudioBufferList();
    ASSERT_EQ(engine->manualRenderingBlock()(64, list, nullptr), AVAudioEngineManualRenderingStatus::success);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(out->floatChannelData()[0][i], samples[i]);
        EXPECT_EQ(out->floatChannelData()[1][i], samples[64 + i]);
    }
    offered = nullptr;
    EXPECT_EQ(engine->manualRenderingBlock()(64, list, nullptr),
              AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode);
    // Running dry is not final: once the block offers data again, the next render succeeds without
    // a restart.
    offered = &input;
    EXPECT_EQ(engine->manualRenderingBlock()(64, list, nullptr), AVAudioEngineManualRenderingStatus::success);
    engine->stop();
}

TEST(InputNode, RefusesAManualInputFormatOutsideStoppedManualRendering)
{
    auto engine = AVAudioEngine::make();
    auto block = [](AVAudioFrameCount) -> const AudioBufferList * { return nullptr; };
    // Refused because manual rendering is not enabled yet.
    EXPECT_FALSE(engine->inputNode()->setManualRenderingInputPCMFormat(AVAudioFormat(44100.0, 2), block));
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, AVAudioFormat(44100.0, 2), 64);
    // The sample rate has to equal the engine's: 48000 against 44100 is refused, while the mono
    // format below is accepted at the same rate although the engine renders stereo.
    EXPECT_FALSE(engine->inputNode()->setManualRenderingInputPCMFormat(AVAudioFormat(48000.0, 2), block));
    EXPECT_TRUE(engine->inputNode()->setManualRenderingInputPCMFormat(AVAudioFormat(44100.0, 1), block));
}

} // namespace
