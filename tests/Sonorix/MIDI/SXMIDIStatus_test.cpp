/*
 * Checks the lowest layer of MIDI decoding, where single bytes and short byte runs become typed
 * values. Tables of inputs and expected results drive the larger tests, with edge values such as
 * gaps in the numbering beside ordinary ones. Invalid input is expected to give an empty optional,
 * so presence is asserted before a status is dereferenced. The tests share no state and can run in
 * any order.
 */
#include "Sonorix/MIDI/MIDIHelper.hpp"
#include "Sonorix/MIDI/MIDITimeFormat.hpp"
#include "Sonorix/MIDI/SXMIDIBytes.hpp"
#include "Sonorix/MIDI/SXMIDIControl.hpp"
#include "Sonorix/MIDI/SXMIDIStatus.hpp"

#include <gtest/gtest.h>

#include <vector>

TEST(SXMIDIStatus, DescribesAndMeasuresEveryKind)
{
    struct Case {
        std::uint8_t byte;
        SXMIDIStatusType type;
        // Counts the status byte itself, so 3 means a status and two data bytes, while program
        // change and channel aftertouch carry a single data byte.
        int length;
        const char *description;
    };
    const Case cases[] = {
        {0x80, SXMIDIStatusType::noteOff, 3, "Note Off channel 0"},
        {0x93, SXMIDIStatusType::noteOn, 3, "Note On channel 3"},
        {0xA1, SXMIDIStatusType::polyphonicAftertouch, 3, "Polyphonic Aftertouch / Pressure channel 1"},
        {0xB0, SXMIDIStatusType::controllerChange, 3, "Control Change channel 0"},
        {0xC5, SXMIDIStatusType::programChange, 2, "Program Change channel 5"},
        {0xDF, SXMIDIStatusType::channelAftertouch, 2, "Channel Aftertouch / Pressure channel 15"},
        {0xEF, SXMIDIStatusType::pitchWheel, 3, "Pitch Wheel channel 15"},
    };
    for (const auto &c : cases) {
        // The high four bits choose the kind and the low four the channel: 0x93 splits into 9,
        // note on, and channel 3.
        auto status = SXMIDIStatus::fromByte(c.byte);
        ASSERT_TRUE(status) << int(c.byte);
        EXPECT_EQ(status->type(), c.type);
        EXPECT_EQ(status->length(), c.length);
        EXPECT_EQ(status->channel(), c.byte & 0x0F);
        EXPECT_EQ(status->description(), c.description);
        // Building from the parts must lead back to the same status, so program change with
        // channel 5 equals the one read from 0xC5.
        EXPECT_EQ(SXMIDIStatus(c.type, c.byte & 0x0F), *status);
    }
}

TEST(SXMIDIStatus, OnlyChannelStatusBytesMakeAStatus)
{
    // 0x00 and 0x7F have the top bit clear and are data bytes; from 0xF0 upwards the low four bits
    // select a system message instead of a channel.
    for (int byte : {0x00, 0x7F, 0xF0, 0xF8, 0xFF})
        EXPECT_FALSE(SXMIDIStatus::fromByte(static_cast<std::uint8_t>(byte))) << byte;
    EXPECT_FALSE(SXMIDIStatusTypes::from(0xF8));
    EXPECT_EQ(SXMIDIStatusTypes::from(0xB0), SXMIDIStatusType::controllerChange);
    // Raw values are the high four bits of the byte, so 7 lies just below note off (8) and 14 is
    // 0xE, the pitch wheel.
    EXPECT_FALSE(SXMIDIStatusTypes::fromRawValue(7));
    EXPECT_EQ(SXMIDIStatusTypes::fromRawValue(14), SXMIDIStatusType::pitchWheel);
}

TEST(SXMIDIStatus, AChannelAbove15NeverChangesTheKind)
{
    // Adding 17 unmasked to 0x90 would give 0xA1, which is polyphonic aftertouch; the channel must
    // stay within its four bits.
    SXMIDIStatus status(SXMIDIStatusType::noteOn, 17);
    EXPECT_EQ(status.type(), SXMIDIStatusType::noteOn);
    EXPECT_EQ(SXMIDIStatus(SXMIDIStatusType::pitchWheel, 255).byte(), 0xEF);
}

TEST(SXMIDIStatus, FromACommandHoldsTheSystemByte)
{
    SXMIDIStatus clock(SXMIDISystemCommand::clock);
    EXPECT_EQ(clock.byte(), 0xF8);
    // A system byte has no channel kind, and its length reads 0 although data() holds one byte, so
    // length() cannot be used to size such a message.
    EXPECT_FALSE(clock.type());
    EXPECT_EQ(clock.length(), 0);
    EXPECT_EQ(clock.description(), "Command: Timing Clock");
    EXPECT_EQ(std::vector<std::uint8_t>(clock.data().begin(), clock.data().end()),
              std::vector<std::uint8_t>{0xF8});
}

TEST(SXMIDISystemCommand, CommandsAndTheirNames)
{
    struct Case {
        std::uint8_t byte;
        const char *description; // null: no command
    };
    const Case cases[] = {
        {0xF0, "SysEx Begin"},    {0xF1, "Timecode Quater Frame"},
        {0xF2, "Song Position"},  {0xF3, "Song Selection"},
        {0xF4, nullptr},          {0xF5, nullptr},
        {0xF6, "Tune Request"},   {0xF7, "SysEx End"},
        {0xF8, "Timing Clock"},   {0xF9, nullptr},
        {0xFA, "Start"},          {0xFB, "Continue"},
        {0xFC, "Stop"},           {0xFD, nullptr},
        {0xFE, "Active Sensing"}, {0xFF, "System Reset"},
        {0xEF, nullptr},          {0x00, nullptr},
    };
    for (const auto &c : cases) {
        auto command = SXMIDISystemCommands::fromRawValue(c.byte);
        // Comparing presence first covers the rows without a command; the check below then keeps
        // those rows from dereferencing an empty optional.
        ASSERT_EQ(command.has_value(), c.description != nullptr) << int(c.byte);
        if (command) {
            EXPECT_EQ(description(*command), c.description);
            EXPECT_EQ(byte(*command), c.byte);
        }
    }
}

TEST(SXMIDIControl, NamedNumbers)
{
    struct Case {
        // Kept as int so that a failing row prints a number; a std::uint8_t would be streamed as a
        // character.
        int number;
        std::optional<SXMIDIControl> control;
    };
    // The empty rows sit at the edges of gaps in the names, such as 41, 63 and 119. 128 and 255
    // fit in a byte but exceed the seven bits of a controller number.
    const Case cases[] = {
        {0, SXMIDIControl::cc0},
        {1, SXMIDIControl::modulationWheel},
        {11, SXMIDIControl::expression},
        {20, SXMIDIControl::cc20},
        {32, SXMIDIControl::cc32},
        {35, std::nullopt},
        {36, SXMIDIControl::footControlLsb},
        {41, std::nullopt},
        {45, SXMIDIControl::effectControl2Lsb},
        {99, SXMIDIControl::NrpnMsb},
        {46, std::nullopt},
        {63, std::nullopt},
        {64, SXMIDIControl::damperOnOff},
        {68, std::nullopt},
        {69, std::nullopt},
        {83, SXMIDIControl::gpButton4},
        {84, std::nullopt},
        {90, std::nullopt},
        {91, SXMIDIControl::reverbLevel},
        {101, SXMIDIControl::RpnMsb},
        {102, std::nullopt},
        {119, std::nullopt},
        {120, SXMIDIControl::allSoundsOff},
        {127, SXMIDIControl::polyOperation},
        {128, std::nullopt},
        {255, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SXMIDIControls::fromRawValue(static_cast<std::uint8_t>(c.number)), c.control) << c.number;
}

TEST(SXMIDIBytes, HexAndNibbles)
{
    EXPECT_EQ(SXMIDIBytes::hex(0x0A), "0x0A");
    EXPECT_EQ(SXMIDIBytes::hex(0x9C), "0x9C");
    EXPECT_EQ(SXMIDIBytes::highBit(0xF0), 15);
    EXPECT_EQ(SXMIDIBytes::lowBit(0xF0), 0);

    struct Case {
        std::vector<std::uint8_t> bytes;
        const char *digits;
        std::optional<long long> value;
    };
    // Bytes are read most significant first: 7 * 65536 + 161 * 256 + 32 = 500000. The limit is on
    // the value, not the byte count, so nine bytes with leading zeros still give 1, while 0x80 and
    // seven zero bytes is one more than a long long can hold. No bytes give no value rather than
    // 0.
    const Case cases[] = {
        {{}, "", std::nullopt},
        {{0x07, 0xA1, 0x20}, "07A120", 500000},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, "000000000000000001", 1},
        {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFF},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "8000000000000000", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SXMIDIBytes::hexDigits(c.bytes), c.digits);
        EXPECT_EQ(SXMIDIBytes::hexIntegerValue(c.bytes), c.value) << c.digits;
    }
}

TEST(MIDIHelper, Conversions)
{
    EXPECT_EQ(MIDIHelper::convertTo16Bit(0x12, 0x34), 0x1234);
    EXPECT_EQ(MIDIHelper::convertTo32Bit(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    // Values are written in decimal with no separator, so 0 and 255 run together as 0255.
    EXPECT_EQ(MIDIHelper::convertToString(std::vector<std::uint8_t>{0, 255}), "0255");
    EXPECT_EQ(MIDIHelper::convertToString(std::vector<std::uint8_t>{}), "");
    EXPECT_EQ(MIDIHelper::convertToASCII(std::vector<std::uint8_t>{'P', 'i', 0xC3, 0xA9}), "Pi\xC3\xA9");
    // The result is UTF-8, and malformed sequences are refused: a byte that UTF-8 does not use, a
    // lead byte without its continuation, an overlong form of zero and an encoded surrogate.
    for (auto bad : {std::vector<std::uint8_t>{0xFF}, {0xC3}, {0xC0, 0x80}, {0xED, 0xA0, 0x80}})
        EXPECT_FALSE(MIDIHelper::convertToASCII(bad));
    EXPECT_EQ(MIDITimeFormats::fromRawValue(1), MIDITimeFormat::framesPerSecond);
    EXPECT_FALSE(MIDITimeFormats::fromRawValue(2));
}
