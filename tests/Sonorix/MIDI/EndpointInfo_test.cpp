/*
 * Covers the endpoint record as a value: equality and hashing, its stored JSON form, and how it is
 * filled from live MIDI endpoints. The parameterised suites start from one sample record, or its
 * JSON, and apply a single change per case. The endpoint reference takes no part in equality or
 * hashing, though it is stored and required when decoding. The port reference is optional, counts
 * towards equality and is left out of the JSON when absent.
 */
#include "Sonorix/MIDI/EndpointInfo.hpp"

#include "MIDIManagerFixture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

using namespace miditest;

namespace {

// The values are positional: after the six texts come the unique ID -7, the endpoint reference 12
// and no port reference. The negative ID makes the round trip cover signed values.
EndpointInfo sample()
{
    return {"Keys", "Keys 1", "K-88", "Tessaly", "keys.png", "io.example.driver", -7, 12, std::nullopt};
}

// One edit to a copy of the sample, and whether the copy should still equal it. The label becomes
// part of the test's name, so it must be unique within the suite and hold only letters, digits or
// underscores.
struct EqualityCase {
    const char *label;
    std::function<void(EndpointInfo &)> change;
    bool equal;
};

class EndpointEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(EndpointEquality, ComparesTheHashedFields)
{
    EndpointInfo a = sample(), b = sample();
    GetParam().change(b);
    EXPECT_EQ(a == b, GetParam().equal);
    // This asks more than std::hash promises, since unequal records may legally collide. A new
    // case could therefore fail by chance even with correct code.
    EXPECT_EQ(std::hash<EndpointInfo>{}(a) == std::hash<EndpointInfo>{}(b), GetParam().equal);
}

// A present port reference of 0 is not the same as an absent one, so PortRefPresent expects
// inequality.
INSTANTIATE_TEST_SUITE_P(
    EndpointInfo, EndpointEquality,
    ::testing::Values(EqualityCase{"Same", [](EndpointInfo &) {}, true},
                      EqualityCase{"OtherEndpointRef", [](EndpointInfo &e) { e.midiEndpointRef = 99; }, true},
                      EqualityCase{"PortRefPresent", [](EndpointInfo &e) { e.midiPortRef = 0; }, false},
                      EqualityCase{"OtherName", [](EndpointInfo &e) { e.name = "Pads"; }, false},
                      EqualityCase{"OtherDriverOwner", [](EndpointInfo &e) { e.driverOwner = ""; }, false},
                      EqualityCase{"OtherUniqueID", [](EndpointInfo &e) { e.midiUniqueID = 7; }, false},
                      // the fields must not run together: "ab"+"c" is not "a"+"bc"
                      EqualityCase{"ShiftedText",
                                   [](EndpointInfo &e) {
                                       // Joined without a boundary, both records would read
                                       // "KeysKeys 1", so a hash over plain concatenated text
                                       // could not tell them apart.
                                       e.name = "Key";
                                       e.displayName = "sKeys 1";
                                   },
                                   false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(EndpointInfo, HashedSetsKeepOneOfEqualRecords)
{
    EndpointInfo other = sample();
    other.midiEndpointRef = 77;
    // The two records differ only in the endpoint reference, so the set treats the second as a
    // duplicate and drops it.
    std::unordered_set<EndpointInfo> set{sample(), other};
    EXPECT_EQ(set.size(), 1u);
}

TEST(EndpointInfo, StoredFormRoundTripsInFieldOrder)
{
    const auto json = sample().toJSON();
    std::vector<std::string> keys;
    for (const auto &item : json.items())
        keys.push_back(item.key());
    // ordered_json keeps insertion order, so this fixes the order in which fields are written.
    // There is no midiPortRef key because the sample has no port.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "displayName", "model", "manufacturer", "image",
                                              "driverOwner", "midiUniqueID", "midiEndpointRef"}));
    // Going through dump and parse tests the written text, not just the JSON object in memory.
    const auto back = EndpointInfo::fromJSON(nlohmann::ordered_json::parse(json.dump()));
    EXPECT_EQ(back, sample());
    // Needs its own check, because the equality above ignores the endpoint reference.
    EXPECT_EQ(back.midiEndpointRef, 12u);
    EXPECT_FALSE(back.midiPortRef);

    EndpointInfo withPort = sample();
    // Too large for a signed 32-bit integer (2,147,483,647) but within the unsigned range, so a
    // signed conversion on the way would show up.
    withPort.midiPortRef = 4000000000u;
    auto stored = withPort.toJSON();
    // Relies on the port reference being the last field written. The extra key added next must not
    // disturb decoding.
    EXPECT_EQ(stored.back(), 4000000000u);
    stored["comment"] = "ignored";
    EXPECT_EQ(EndpointInfo::fromJSON(stored).midiPortRef, std::optional<MIDIPortRef>(4000000000u));
}

// One way of spoiling a valid JSON record. The function edits it in place and may even replace the
// whole value, as NotAnObject does.
struct DecodeCase {
    const char *label;
    std::function<void(nlohmann::ordered_json &)> damage;
};

class EndpointDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(EndpointDecoding, RefusesWhatIsMissingOrMistyped)
{
    auto json = sample().toJSON();
    GetParam().damage(json);
    // Every kind of damage must surface as std::invalid_argument, so the JSON library's own
    // exception types may not leak out.
    EXPECT_THROW(EndpointInfo::fromJSON(json), std::invalid_argument);
}

// Numbers are range-checked and never coerced: 3,000,000,000 does not fit the signed ID, -1 does
// not fit the unsigned reference, and the text "7" is not accepted as a number.
INSTANTIATE_TEST_SUITE_P(
    EndpointInfo, EndpointDecoding,
    ::testing::Values(DecodeCase{"NoDriverOwner", [](auto &j) { j.erase("driverOwner"); }},
                      DecodeCase{"NoEndpointRef", [](auto &j) { j.erase("midiEndpointRef"); }},
                      DecodeCase{"NameIsANumber", [](auto &j) { j["name"] = 5; }},
                      DecodeCase{"UniqueIDIsText", [](auto &j) { j["midiUniqueID"] = "7"; }},
                      DecodeCase{"UniqueIDTooLarge", [](auto &j) { j["midiUniqueID"] = 3000000000u; }},
                      DecodeCase{"EndpointRefNegative", [](auto &j) { j["midiEndpointRef"] = -1; }},
                      DecodeCase{"PortRefIsAFraction", [](auto &j) { j["midiPortRef"] = 1.5; }},
                      DecodeCase{"NotAnObject", [](auto &j) { j = nlohmann::ordered_json::array(); }}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(MIDIManagerTest, RecordsAreReadFromTheEndpoints)
{
    const auto keys = MIDITestAddSource({{{"name", "Keys"}, {"model", "K-88"}}, {{"uniqueID", 7501}}});
    devices.push_back(keys);
    const auto bare = MIDITestAddDestination({});
    devices.push_back(bare);
    makeManager();
    std::optional<EndpointInfo> found;
    // Looks the record up by reference, because the system may have other sources besides the one
    // added here.
    for (const auto &info : midi->inputInfos())
        if (info.midiEndpointRef == keys)
            found = info;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Keys");
    EXPECT_EQ(found->model, "K-88");
    EXPECT_EQ(found->manufacturer, ""); // missing
    EXPECT_EQ(found->midiUniqueID, 7501);
    EXPECT_FALSE(found->midiPortRef);
    EXPECT_FALSE(found->toJSON().contains("midiPortRef"));

    const auto destinations = midi->destinationInfos();
    ASSERT_FALSE(destinations.empty());
    // Taking the last entry depends on the bare destination being the most recently added one.
    EXPECT_EQ(destinations.back().midiEndpointRef, bare);
    EXPECT_EQ(destinations.back().name, "");
    EXPECT_NE(destinations.back().midiUniqueID, 0); // a fresh one
}

} // namespace
