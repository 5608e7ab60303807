/*
 * Checks how audio ports and their data sources appear as devices, and how choosing a device acts
 * on the audio session. The shared session is scripted with inputs, a route and failures;
 * SXManager turns these into SXDevice objects, or finds the port and data source for a device and
 * hands them to the session. A device is identified by its name and an ID, which is the port's uid
 * followed by the data source name if there is one. Because the session is shared, the fixture
 * resets it before and after each test.
 */
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXDevice.hpp"
#include "Sonorix/Internals/SXError.hpp"
#include "Sonorix/Internals/SXManager.hpp"

#include <gtest/gtest.h>

namespace {

using DataSource = AVAudioSessionDataSourceDescription;
using Port = AVAudioSessionPortDescription;

// Builds a port with the same type throughout, even for outputs. Leaving out sources gives a port
// with no list at all, which is distinct from passing an empty list.
Port port(std::string name, std::string uid, std::optional<std::vector<DataSource>> sources = std::nullopt,
          std::optional<DataSource> selected = std::nullopt)
{
    Port p;
    p.portType = AVAudioSessionPortBuiltInMic;
    p.portName = std::move(name);
    p.uid = std::move(uid);
    p.dataSources = std::move(sources);
    p.selectedDataSource = std::move(selected);
    return p;
}

// A session scripted per test: its inputs, its route, what it refuses.
struct Devices : ::testing::Test {
    AVAudioSession &session = AVAudioSession::sharedInstance();
    const DataSource front{1, "Front"};
    // This name begins with the name of front, so a search that stops at the first partial match
    // would choose the wrong source.
    const DataSource frontLeft{2, "Front Left"};
    const DataSource bottom{3, "Bottom"};

    // The session is one object for the whole process; without the resets, a script or an injected
    // failure would reach the next test.
    Devices() { session.reset(); }
    ~Devices() override { session.reset(); }

    // Writes each device as name|ID. The list is dereferenced unchecked, so it must be present.
    static std::vector<std::string> ids(const std::optional<std::vector<std::shared_ptr<SXDevice>>> &devices)
    {
        std::vector<std::string> result;
        for (const auto &device : *devices) {
            result.push_back(device->name() + "|" + device->deviceID());
        }
        return result;
    }
};

TEST_F(Devices, IdentifierCarriesTheDataSourceName)
{
    EXPECT_EQ(SXDevice::make("Built-In Microphone", "X")->deviceID(), "X");
    EXPECT_EQ(SXDevice::make("Built-In Microphone", "X", "Front")->deviceID(), "X Front");
    // For a port, the selected data source supplies the last part of the ID.
    EXPECT_EQ(SXDevice::make(port("Mic", "Mic", std::nullopt, bottom))->deviceID(), "Mic Bottom");
    EXPECT_EQ(SXDevice::make(port("Mic", "Mic"))->deviceID(), "Mic");
    EXPECT_EQ(SXDevice::make("USB", "U1")->description(), "<Device: USB (U1)>");
}

TEST_F(Devices, EqualityIsNameAndIdentifier)
{
    auto a = SXDevice::make("USB", "U1");
    auto b = SXDevice::make("USB", "U1");
    // Channel counts differ here and must not affect equality.
    b->setNInputChannels(2);
    b->setNOutputChannels(4);
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(*a == *SXDevice::make("USB", "U2"));
    EXPECT_FALSE(*a == *SXDevice::make("USB2", "U1"));
}

TEST_F(Devices, AbsentListsDifferFromEmptyOnes)
{
    // No list from the session, and an empty route, both come back as no value.
    session.setAvailableInputs(std::nullopt);
    session.setCurrentRoute({});
    EXPECT_FALSE(SXManager::inputDevices());
    EXPECT_FALSE(SXManager::outputDevices());
    EXPECT_FALSE(SXManager::inputDevice());
    EXPECT_FALSE(SXManager::outputDevice());

    // An empty list from the session stays an empty list.
    session.setAvailableInputs(std::vector<Port>{});
    ASSERT_TRUE(SXManager::inputDevices());
    EXPECT_TRUE(SXManager::inputDevices()->empty());
}

TEST_F(Devices, ListsOneDevicePerDataSourceElsePerPort)
{
    // Three shapes of port: two data sources give two devices, an empty list falls back to the
    // port with its selected source in the ID, and no list gives the plain uid.
    session.setAvailableInputs(std::vector<Port>{port("Built-In", "BI", std::vector{front, bottom}),
                                                 port("Headset", "HS", std::vector<DataSource>{}, bottom),
                                                 port("USB", "U1")});
    session.setCurrentRoute({{port("Built-In", "BI")}, {port("Speaker", "SP"), port("Line", "LO")}});
    EXPECT_EQ(ids(SXManager::inputDevices()),
              (std::vector<std::string>{"Built-In|BI Front", "Built-In|BI Bottom", "Headset|HS Bottom", "USB|U1"}));
    EXPECT_EQ(ids(SXManager::outputDevices()), (std::vector<std::string>{"Speaker|SP", "Line|LO"}));
    // The current output is the first one in the route.
    EXPECT_EQ(SXManager::outputDevice()->deviceID(), "SP");
    // The port in the route has no selected source, so the ID is the bare uid.
    EXPECT_EQ(SXManager::inputDevice()->deviceID(), "BI"); // the route's first input

    session.setPreferredInput(port("USB", "U1"));
    EXPECT_EQ(SXManager::inputDevice()->deviceID(), "U1"); // the preferred input wins
}

TEST_F(Devices, PortAndDataSourceLookUp)
{
    session.setAvailableInputs(std::vector<Port>{port("Mic", "first", std::vector{front, frontLeft}),
                                                 port("Mic", "second")});
    // The port is found by name alone: the ID matches neither port, and the first port with that
    // name is returned.
    EXPECT_EQ(SXDevice::make("Mic", "anything")->portDescription()->uid, "first");
    EXPECT_FALSE(SXDevice::make("Other", "x")->portDescription());

    struct Case {
        std::string deviceID;
        std::optional<std::string> source;
    };
    // The source is found from the ID. "first Front Left" must give Front Left although Front is
    // listed earlier, and an unknown name gives no value.
    for (const Case &c : {Case{"first Front", "Front"}, Case{"first Front Left", "Front Left"},
                          Case{"first Back", std::nullopt}}) {
        SCOPED_TRACE(c.deviceID);
        const auto source = SXDevice::make("Mic", c.deviceID)->dataSource();
        ASSERT_EQ(source.has_value(), c.source.has_value());
        if (source) {
            EXPECT_EQ(source->dataSourceName, *c.source);
        }
    }
}

TEST_F(Devices, SetInputDeviceSetsPortThenDataSource)
{
    const Port builtIn = port("Built-In", "BI", std::vector{front, frontLeft});
    session.setAvailableInputs(std::vector<Port>{builtIn});
    // Drops the calls recorded so far, so that the list below holds only those made by
    // setInputDevice.
    session.clearCalls();
    SXManager::setInputDevice(*SXDevice::make("Built-In", "BI", "Front Left"));
    // The order matters: the port is made the preferred input first, and its data source is chosen
    // after that.
    EXPECT_EQ(session.operations(), (std::vector{AVAudioSession::Operation::setPreferredInput,
                                                 AVAudioSession::Operation::setInputDataSource}));
    EXPECT_EQ(session.preferredInput(), builtIn);
    EXPECT_EQ(session.inputDataSource(), frontLeft);
}

TEST_F(Devices, SetInputDeviceFailures)
{
    session.setAvailableInputs(std::vector<Port>{port("Built-In", "BI", std::vector{front})});
    session.clearCalls();
    try {
        SXManager::setInputDevice(*SXDevice::make("Missing", "M"));
        // Reached only if nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "no error";
    } catch (const NSError &error) {
        EXPECT_EQ(asSXError(error), SXError::DeviceNotFound);
    }
    // The look-up fails before the session is touched.
    EXPECT_TRUE(session.calls().empty());

    const NSError refused("session", 7);
    // Each of the two steps is refused in turn, and the session's own error must reach the caller
    // unchanged.
    for (const auto operation :
         {AVAudioSession::Operation::setPreferredInput, AVAudioSession::Operation::setInputDataSource}) {
        SCOPED_TRACE(describe(operation));
        session.failWithError(operation, refused);
        try {
            SXManager::setInputDevice(*SXDevice::make("Built-In", "BI", "Front"));
            ADD_FAILURE() << "no error";
        } catch (const NSError &error) {
            EXPECT_EQ(error, refused);
        }
        // Otherwise the first step would still fail in the second pass and the data source step
        // would not be reached.
        session.clearFailure(operation);
    }
}

TEST_F(Devices, SetOutputDeviceAcceptsOnlyAnOutputOfTheRoute)
{
    session.setCurrentRoute({{}, {port("Speaker", "SP")}});
    // Passing the device that is already the output succeeds.
    EXPECT_NO_THROW(SXManager::setOutputDevice(*SXManager::outputDevice()));
    // Each device matches the route's output in only one of name and ID, and both are needed.
    for (const auto &device : {SXDevice::make("Speaker", "other"), SXDevice::make("Headphones", "SP")}) {
        SCOPED_TRACE(device->description());
        try {
            SXManager::setOutputDevice(*device);
            ADD_FAILURE() << "no error";
        } catch (const NSError &error) {
            EXPECT_EQ(asSXError(error), SXError::DeviceNotFound);
        }
    }
}

} // namespace
