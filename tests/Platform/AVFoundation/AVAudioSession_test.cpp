/*
 * Exercises AVAudioSession as a model that can be scripted: settings are written, failures are
 * planted per operation, and the resulting state and call log are read back. The first test is one
 * long sequence on a single session, so each step depends on what the steps before it left behind.
 * The second checks option sets on their own, without a session.
 */
#include "Platform/AVFoundation/AVAudioSession.hpp"

#include <gtest/gtest.h>

using Op = AVAudioSession::Operation;

TEST(AVAudioSession, RecordsCallsAndTakesEffectUnlessToldToFail)
{
    AVAudioSession session;
    session.setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionModeDefault, {0x5});
    session.failWithError(Op::setActive, NSError("d", 1));
    EXPECT_THROW(session.setActive(true), NSError);
    EXPECT_THROW(session.setActive(true), NSError) << "a failure lasts until cleared";
    EXPECT_FALSE(session.isActive());
    session.failWithException(Op::setActive, NSException("Raised", "no"));
    EXPECT_THROW(session.setActive(true), NSException) << "the newest failure replaces the old";
    session.clearFailure(Op::setActive);
    session.setActive(true);

    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_EQ(session.categoryOptions().rawValue, 0x5u);
    EXPECT_TRUE(session.isActive());
    // Calls that threw are logged as well: three failed setActive calls and the one that succeeded
    // give four entries after setCategory. Planting or clearing a failure adds none.
    EXPECT_EQ(session.operations(),
              (std::vector<Op>{Op::setCategory, Op::setActive, Op::setActive, Op::setActive, Op::setActive}));
    EXPECT_EQ(session.calls()[0].arguments, "AVAudioSessionCategoryPlayback AVAudioSessionModeDefault 5");

    session.setPreferredSampleRate(48000.0);
    EXPECT_EQ(session.sampleRate(), 44100.0) << "the hardware rate is the model's, not the preference";
    session.setHardwareSampleRate(48000.0);
    EXPECT_EQ(session.sampleRate(), 48000.0);

    session.reset();
    EXPECT_TRUE(session.calls().empty());
    EXPECT_FALSE(session.isActive());
    EXPECT_NO_THROW(session.setActive(true));
    ASSERT_EQ(session.currentRoute().outputs.size(), 1u);
    EXPECT_EQ(session.currentRoute().outputs[0].portType, AVAudioSessionPortBuiltInSpeaker);
}

TEST(AVAudioSession, OptionsDescribeThemselvesAndTellEmptiness)
{
    // 0x21 sets bits 0 and 5, which the description prints in decimal as 33.
    const AVAudioSession::CategoryOptions none{}, mixed{0x21};
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(mixed.isNotEmpty());
    EXPECT_TRUE(mixed.contains(AVAudioSession::CategoryOptions::allowBluetoothA2DP));
    EXPECT_FALSE(mixed.contains(AVAudioSession::CategoryOptions::allowBluetooth));
    EXPECT_EQ(mixed.description(), "AVAudioSessionCategoryOptions(rawValue: 33)");
}
