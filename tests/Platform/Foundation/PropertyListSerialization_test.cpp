/*
 * Turns property lists into XML text and back, and checks that broken input ends in an NSError. A
 * dictionary of mixed kinds makes the round trip, a fixed text checks data decoding at single
 * bytes, and the damaged texts must share one error domain and code.
 */
#include "Platform/Foundation/PropertyListSerialization.hpp"

#include "Platform/Foundation/NSError.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PropertyListSerialization, WritesAndReadsBackEveryKind)
{
    const PropertyList::Dictionary info{
        {"flag", true},
        {"off", false},
        {"count", std::int64_t(-816840960)},
        {"real", 0.5080000162124634},
        {"whole", 3.0},
        {"path", "/tmp/a & <b>.wav"},
        {"bytes", PropertyList::Data{0, 0, 0, 4, 0, 0, 3, 0x84, 0xFF}},
        {"when", Date{86400.0}},
        {"list", PropertyList::Array{1, "two", PropertyList::Array{}}},
        {"empty", PropertyList::Dictionary{}},
    };
    const std::string text = PropertyListSerialization::xmlText(info);
    // A whole real keeps its .0 and its own tag, so it is not read back as an integer.
    EXPECT_NE(text.find("<real>3.0</real>"), std::string::npos) << text;
    EXPECT_NE(text.find("/tmp/a &amp; &lt;b&gt;.wav"), std::string::npos);
    // Dates count seconds from the start of 2001 in UTC; 86400 is one day later.
    EXPECT_NE(text.find("<date>2001-01-02T00:00:00Z</date>"), std::string::npos);
    EXPECT_EQ(PropertyListSerialization::propertyListFromXML(text), PropertyList(info));
}

TEST(PropertyListSerialization, ReadsTheFixedPresetData)
{
    const auto list = PropertyListSerialization::propertyListFromXML(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>data</key>"
        "<data>\n AAAAAAAAAAAAAAAEAAADhAAAAAAAAAOFAAAAAAAAA4YAAAAAAAADhwAAAAA=\n</data></dict></plist>");
    // Points into list, which has to stay alive while the bytes are read.
    const auto *data = list.find("data")->data();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 44u);
    EXPECT_EQ((*data)[11], 4);
    EXPECT_EQ((*data)[14], 0x03);
    EXPECT_EQ((*data)[15], 0x84);
}

TEST(PropertyListSerialization, MalformedTextIsAnError)
{
    // The faults include a key without a value, an unclosed dict, stray characters in numbers,
    // base64 cut short, an unknown tag, no enclosing plist and a value without a key.
    for (const char *text : {"", "<plist><dict><key>a</key></dict></plist>", "<plist><dict><integer>1</integer>",
                             "<plist><integer>x1</integer></plist>", "<plist><real>1.5q</real></plist>",
                             "<plist><data>A</data></plist>", "<plist><thing/></plist>", "<dict/>",
                             "<plist><dict><string>v</string></dict></plist>"}) {
        try {
            PropertyListSerialization::propertyListFromXML(text);
            // Records the miss and goes on, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const NSError &error) {
            EXPECT_EQ(error.domain(), NSCocoaErrorDomain);
            EXPECT_EQ(error.code(), NSPropertyListReadCorruptError) << text;
        }
    }
    EXPECT_THROW(PropertyListSerialization::xmlText(PropertyList()), NSError);
    EXPECT_THROW(PropertyListSerialization::propertyListFromFile("/nonexistent/x.plist"), NSError);
}

} // namespace
