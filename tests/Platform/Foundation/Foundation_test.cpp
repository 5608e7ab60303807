/*
 * Checks the small platform types: property lists, errors and exceptions, UUIDs, bundles, file
 * locations, application state and logging. The value types are built and compared within one
 * test. The main bundle, the default file manager, the shared application and the log sink are
 * process-wide, so the tests that change them put them back at the end for those that follow.
 */
#include "Platform/Foundation/ApplicationState.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/UUID.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

TEST(PropertyList, ValuesKeepTheirKindAndReadAcrossNumbers)
{
    PropertyList::Dictionary info{
        {"UIBackgroundModes", PropertyList::Array{"audio"}},
        {"count", 3},
        {"gain", 0.5},
        {"enabled", true},
        {"blob", PropertyList::Data{1, 2, 3}},
        {"when", Date{10.0}},
    };
    PropertyList list(info);
    ASSERT_NE(list.dictionary(), nullptr);
    EXPECT_EQ(list.find("count")->kind(), PropertyList::Kind::integer);
    // An integer can be read as a real. The other way works only without loss: 2.0 gives 2, but
    // 0.5 gives nothing.
    EXPECT_EQ(list.find("count")->real(), 3.0);
    EXPECT_EQ(list.find("gain")->real(), 0.5);
    EXPECT_EQ(list.find("gain")->integer(), std::nullopt);
    EXPECT_EQ(PropertyList(2.0).integer(), 2);
    EXPECT_EQ(list.find("enabled")->boolean(), true);
    // A boolean is a kind of its own and does not read as 1.
    EXPECT_EQ(list.find("enabled")->integer(), std::nullopt);
    EXPECT_EQ(list.find("UIBackgroundModes")->array()->at(0), PropertyList("audio"));
    EXPECT_EQ(list.find("blob")->data()->size(), 3u);
    EXPECT_EQ(list.find("when")->date(), Date{10.0});
    EXPECT_EQ(list.find("missing"), nullptr);
    // Looking up a key in something that isn't a dictionary gives null, the same as a missing key,
    // so lookups need no check of the kind first.
    EXPECT_EQ(PropertyList("x").find("x"), nullptr);
    EXPECT_TRUE(PropertyList().isNone());
    // The cast selects the text constructor. A null pointer must become an empty value there,
    // since building a std::string from null is undefined.
    EXPECT_TRUE(PropertyList(static_cast<const char *>(nullptr)).isNone());
    // Two lists built separately from the same values are equal, unlike the wrapped objects in the
    // next test.
    EXPECT_EQ(list, PropertyList(info));
}

TEST(PropertyList, ObjectsAreHeldByIdentity)
{
    auto a = PropertyList::object(std::string("engine"));
    auto b = PropertyList::object(std::string("engine"));
    EXPECT_EQ(a, a);
    // Both hold the same text but are separate objects, so they differ. Only a value compared with
    // itself or a copy of the same object can match.
    EXPECT_NE(a, b);
    ASSERT_NE(a.objectAs<std::string>(), nullptr);
    EXPECT_EQ(*a.objectAs<std::string>(), "engine");
    // Asking for a type other than the stored one gives null and not a reinterpreted pointer.
    EXPECT_EQ(a.objectAs<int>(), nullptr);
}

TEST(NSError, DescribesItselfFromItsUserInfo)
{
    // Without user info the text is made up from the domain and code. The quotation mark in it is
    // the curly one, U+2019, so a plain apostrophe would not match.
    NSError plain(NSOSStatusErrorDomain, -50);
    EXPECT_EQ(plain.localizedDescription(),
              "The operation couldn\u2019t be completed. (NSOSStatusErrorDomain error -50.)");
    EXPECT_EQ(plain.localizedFailureReason(), std::nullopt);
    EXPECT_EQ(std::string(plain.what()),
              "Error Domain=NSOSStatusErrorDomain Code=-50 \"The operation couldn\u2019t be completed. "
              "(NSOSStatusErrorDomain error -50.)\"");

    // A description in the user info replaces the made-up sentence, and the full form then lists
    // the user info as well.
    NSError described("d", 2,
                      {{NSLocalizedDescriptionKey, "broken"}, {NSLocalizedFailureReasonErrorKey, "why"}});
    EXPECT_EQ(described.localizedDescription(), "broken");
    EXPECT_EQ(described.localizedFailureReason(), "why");
    EXPECT_EQ(described.description(), "Error Domain=d Code=2 \"broken\" UserInfo={NSLocalizedDescription = "
                                       "broken, NSLocalizedFailureReason = why}");
    try {
        // Caught as std::exception to show that code knowing nothing of NSError still gets the
        // full description from what().
        throw described;
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), described.description());
    }
}

TEST(NSException, IsRaisedAsItsOwnType)
{
    try {
        NSException::raise(NSInternalInconsistencyException, "engine not prepared");
        // Fails the test if raise returns, which it must never do.
        FAIL();
    } catch (const NSError &) {
        // Handlers are tried in order, so this clause stands first: it would catch the exception
        // if NSException were derived from NSError.
        FAIL() << "an exception is not an error";
    } catch (const NSException &e) {
        EXPECT_EQ(e.name(), NSInternalInconsistencyException);
        EXPECT_EQ(e.reason(), "engine not prepared");
        EXPECT_EQ(e.description(), "engine not prepared");
    }
    // With no reason given, the description falls back to the name.
    EXPECT_EQ(NSException("Name").description(), "Name");
}

TEST(UUID, IsRandomVersionFourAndRoundTripsThroughText)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        UUID id;
        const std::string text = id.uuidString();
        // 32 hex digits and 4 hyphens make 36 characters. The character at index 14 is the
        // version, and the one at 19 carries the variant bits, which leave only 8, 9, A or B.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(text, UUID::fromString(text)->uuidString());
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
    // Small letters are accepted on reading, but the text is always written in capitals, so
    // comparing strings requires going through a UUID first.
    auto lower = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Besides the empty text these fail for missing hyphens, for a G that is no hex digit, and for
    // a plus sign where a hyphen belongs.
    for (const char *bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            "E621E1F8-C36C-495A-93FC+0C247A3E6E5F"}) {
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    }
}

TEST(Bundle, FindsBundlesAndResourcesButNothingOutsideThem)
{
    sxtest::ScratchFolder folder;
    std::filesystem::create_directories(folder.path() / "Sounds");
    std::ofstream(folder.path() / "Sounds" / "s700.sfz") << "x";
    auto assets = std::make_shared<Bundle>(
        "io.sonorix.assets", folder.path(),
        PropertyList::Dictionary{{"UIBackgroundModes", PropertyList::Array{"audio"}}});
    Bundle::registerBundle(assets);
    EXPECT_EQ(Bundle::withIdentifier("io.sonorix.assets"), assets);
    EXPECT_EQ(Bundle::withIdentifier("io.sonorix.unknown"), nullptr);
    EXPECT_EQ(assets->object("UIBackgroundModes")->array()->size(), 1u);
    EXPECT_EQ(assets->path("s700", "sfz", "Sounds"), folder.path() / "Sounds" / "s700.sfz");
    // The extension may be given apart or as part of the name. Both forms find the same file.
    EXPECT_EQ(assets->path("s700.sfz", "", "Sounds"), folder.path() / "Sounds" / "s700.sfz");
    EXPECT_FALSE(assets->path("missing", "sfz", "Sounds"));
    // Climbs out of the bundle and straight back in, so the file it names exists inside. It is
    // refused all the same, because the folder goes through a parent step.
    EXPECT_FALSE(assets->path("s700", "sfz", "../" + folder.path().filename().string() + "/Sounds"));
    // An absolute path would replace the bundle's folder when joined to it, so it must be turned
    // down even if the file exists.
    EXPECT_FALSE(assets->path("/etc/passwd"));
    Bundle::unregisterBundle("io.sonorix.assets");
    EXPECT_EQ(Bundle::withIdentifier("io.sonorix.assets"), nullptr);

    // Kept so that the real main bundle can be put back at the end.
    auto original = Bundle::main();
    Bundle::setMain(assets);
    EXPECT_EQ(Bundle::main(), assets);
    // The bundle was unregistered above, so it is found here only because it is the main one.
    EXPECT_EQ(Bundle::withIdentifier("io.sonorix.assets"), assets);
    // Null does not leave the program without a main bundle: a default one with an empty info
    // dictionary takes its place.
    Bundle::setMain(nullptr);
    EXPECT_NE(Bundle::main(), nullptr);
    EXPECT_TRUE(Bundle::main()->infoDictionary().empty());
    Bundle::setMain(original);
}

TEST(FileManager, PlacesLieUnderTheirRootsAndContainersStayInside)
{
    sxtest::ScratchFolder folder;
    auto &files = FileManager::defaultManager();
    // Before any setting, the default must be a folder other than the system's shared temporary
    // folder itself.
    EXPECT_NE(files.temporaryDirectory(), std::filesystem::temp_directory_path());
    files.setTemporaryDirectory(folder.path() / "tmp");
    files.setDocumentsDirectory(folder.path() / "Documents");
    files.setContainerRoot(folder.path() / "Groups");
    EXPECT_EQ(files.temporaryDirectory(), folder.path() / "tmp");
    // The scratch folder had no tmp in it, so the manager must have created it.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "tmp"));
    // The function form gives a string ending in a slash, so callers can append a file name
    // directly.
    EXPECT_EQ(NSTemporaryDirectory(), (folder.path() / "tmp").string() + "/");
    EXPECT_EQ(files.documentsDirectory(), folder.path() / "Documents");
    EXPECT_EQ(files.containerURL("group.io.sonorix.piano"),
              folder.path() / "Groups" / "group.io.sonorix.piano");
    // A group identifier must be one plain folder name. Anything empty, with a separator or made
    // of dots alone could name the root itself or a place outside it.
    for (const char *bad : {"", ".", "..", "../x", "a/b", "/etc"}) {
        EXPECT_FALSE(files.containerURL(bad)) << bad;
    }
    // The manager is shared, so without this later tests would be given paths inside this test's
    // scratch folder.
    files.resetLocations();
}

TEST(UIApplication, StateIsSettable)
{
    auto &app = UIApplication::shared();
    EXPECT_EQ(app.applicationState(), UIApplicationState::active);
    app.setApplicationState(UIApplicationState::background);
    EXPECT_EQ(app.applicationState(), UIApplicationState::background);
    // Put back because the state is shared and the first check of this test expects active.
    app.setApplicationState(UIApplicationState::active);
}

TEST(Log, CaptureCollectsRecordsAndRestoresThePreviousSink)
{
    std::vector<std::string> outer;
    // Installing a sink returns the one before it, which is kept for the last line. The outer sink
    // stands in for whatever was set when a capture begins.
    auto previous = setLogSink([&](const LogRecord &r) { outer.push_back(r.message); });
    {
        // Takes over the sink for this block only. The outer list ends up with just "two", so
        // captured records aren't passed on and leaving the block restores the sink.
        LogCapture capture;
        os_log(OSLog("io.sonorix", "midi"), OSLogType::error, "one");
        ASSERT_EQ(capture.records().size(), 1u);
        const auto record = capture.records()[0];
        EXPECT_EQ(record.subsystem, "io.sonorix");
        EXPECT_EQ(record.category, "midi");
        EXPECT_EQ(record.type, OSLogType::error);
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"one"});
    }
    os_log(OSLog("s", "c"), OSLogType::info, "two");
    EXPECT_EQ(outer, std::vector<std::string>{"two"});
    setLogSink(previous);
}
