/*
 * Checks what the MIDI listener, transformer and beat observer interfaces do when a subclass
 * overrides little or nothing. Listener defaults ignore their input, and only the property change
 * and notification defaults write to the log. The transformer default logs a message and hands its
 * events back. Equality in all three is object identity, which observer lists rely on when they
 * remove entries.
 */
#include "Sonorix/MIDI/Listeners/SXMIDIBeatObserver.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITransformer.hpp"

#include "Platform/Foundation/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// These empty subclasses can be created only while every method of the base has a default body, so
// a new pure virtual method would stop the tests from compiling.
struct QuietListener : SXMIDIListener {};
struct QuietTransformer : SXMIDITransformer {};
struct QuietObserver : SXMIDIBeatObserver {};

// Overrides a single method, to show that the others keep their defaults alongside it.
struct NoteCounter : SXMIDIListener {
    int notes = 0;
    void receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) override
    {
        ++notes;
    }
};

} // namespace

TEST(SXMIDIListener, DefaultsIgnoreEverything)
{
    LogCapture capture;
    QuietListener listener;
    SXMIDIListener &base = listener;
    const std::uint8_t clock[] = {0xF8};
    base.receivedMIDINoteOn(60, 100, 0, 1, 0);
    // Two overloads share this name: the one with five arguments takes a note number first, while
    // the one with four applies to the whole channel.
    base.receivedMIDIAftertouch(60, 10, 0, std::nullopt, 0);
    base.receivedMIDIAftertouch(10, 0, std::nullopt, 0);
    base.receivedMIDIPitchWheel(8192, 0, std::nullopt, 0);
    base.receivedMIDISystemCommand(clock, std::nullopt, 0);
    base.receivedMIDISetupChange();
    base.receivedMIDIPropertyChange({});
    base.receivedMIDINotification({});
    // Only the property change and the notification say anything, once each.
    auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("MIDI Property Has Changed."), std::string::npos);
    EXPECT_NE(messages[1].find("MIDI Notification received."), std::string::npos);

    NoteCounter counter;
    SXMIDIListener &counting = counter;
    counting.receivedMIDINoteOn(60, 100, 0, std::nullopt, 0);
    // The note-off falls to the ignoring default, so the count stays at 1.
    counting.receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
    EXPECT_EQ(counter.notes, 1);
}

TEST(SXMIDIListener, EqualityIsIdentity)
{
    auto a = std::make_shared<NoteCounter>();
    auto b = std::make_shared<NoteCounter>();
    EXPECT_TRUE(a->isEqualTo(*a));
    EXPECT_FALSE(a->isEqualTo(*b)); // same contents, another object

    // The rule lists remove by: every entry that is the same object goes.
    std::vector<std::shared_ptr<SXMIDIListener>> listeners = {a, b, a};
    // Compares by isEqualTo and erases every match, so removing a takes out both of its entries
    // and leaves only b.
    auto remove = [&](const SXMIDIListener &gone) {
        std::erase_if(listeners, [&](const auto &member) { return member->isEqualTo(gone); });
    };
    remove(*a);
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0], b);
    // A temporary listener cannot be any object in the list, so nothing is removed.
    remove(QuietListener());
    EXPECT_EQ(listeners.size(), 1u);

    QuietObserver observer, other;
    EXPECT_TRUE(observer.isEqualTo(observer));
    EXPECT_FALSE(observer.isEqualTo(other));
}

TEST(SXMIDITransformer, DefaultReturnsItsInput)
{
    LogCapture capture;
    QuietTransformer transformer;
    EXPECT_TRUE(transformer.transform({}).empty());
    // Even an empty event list logs one message. The check comes before the second transform call,
    // which would add another.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].find("MIDI Transformer called"), std::string::npos);
    std::vector<SXMIDIEvent> events = {SXMIDIEvent({0x90, 0x3C, 0x64}, 3), SXMIDIEvent({0xF8}, 4)};
    // The events must come back in the same order with their bytes and time stamps: a note-on at 3
    // and a timing clock at 4.
    EXPECT_EQ(transformer.transform(events), events);
    EXPECT_TRUE(transformer.isEqualTo(transformer));
}
