/*
 * Drives the asynchronous reverse, extract, normalize and append requests of SXAudioFile and
 * checks their order, process numbers, log lines and counters. A request gets a handler made by
 * record(), which takes the fixture's mutex, stores the result in outcomes and raises done. The
 * test thread blocks in waitFor() until enough handlers have run and only then reads outcomes and
 * the captured log. The counters belong to the whole process, so a test compares them with a value
 * taken at its start or looks at them in a process of its own.
 */
#include "AudioFileFixture.hpp"

#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"

#include <condition_variable>
#include <regex>

namespace {

// Requests on the shared queue, waited for with a bound.
class ProcessFactoryTest : public AudioFileTest {
  protected:
    // What one handler received and saw. The counters start at -1, which no real count can be, so
    // a handler that never ran cannot pass for one that saw zero.
    struct Outcome {
        std::shared_ptr<SXAudioFile> file;
        std::optional<NSError> error;
        std::int64_t queuedInside = -1;
        std::int64_t completedInside = -1;
    };

    void SetUp() override
    {
        AudioFileTest::SetUp();
        SXSettings::setEnableLogging(true);
        source = openFile(writeFile(temp() / "source.caf", {std::vector<float>(1000, 0.25f), std::vector<float>(1000, 0.25f)}));
    }

    // Builds a handler that files its result under index, which must be 0 to 2 because outcomes
    // has three slots. The handler captures this, so a test has to wait for its requests before it
    // ends and the fixture goes away.
    SXAudioFile::CompletionHandler record(std::size_t index)
    {
        return [this, index](std::shared_ptr<SXAudioFile> file, std::optional<NSError> error) {
            std::lock_guard guard(mutex);
            Outcome &outcome = outcomes[index];
            outcome.file = std::move(file);
            outcome.error = std::move(error);
            // Taken inside the handler, so that the test can later tell whether the request was
            // counted as finished before its handler was called.
            outcome.queuedInside = SXAudioFile::queuedAsyncProcessCount();
            outcome.completedInside = SXAudioFile::completedAsyncProcessesCount();
            ++done;
            changed.notify_all();
        };
    }

    // Returns false if fewer than count handlers have run after 20 seconds, so a lost handler
    // fails the test instead of hanging it. The predicate is tested before the first sleep, so
    // handlers that ran earlier are not missed.
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return done >= count; });
    }

    /// The process number a message carries, or -1.
    static std::int64_t numberIn(const std::string &message)
    {
        std::smatch match;
        static const std::regex pattern(R"(\(process #(\d+)\))");
        // The number may stand anywhere in the message but needs its brackets: "(process #12)"
        // gives 12.
        return std::regex_search(message, match, pattern) ? std::stoll(match[1]) : -1;
    }

    std::vector<std::string> messagesStarting(const std::string &head) const
    {
        std::vector<std::string> found;
        for (const auto &message : capture.messages()) {
            // Accepts head at any position, so whatever a log line carries in front of its text
            // does not matter.
            if (message.find(head) != std::string::npos) {
                found.push_back(message);
            }
        }
        return found;
    }

    std::shared_ptr<SXAudioFile> source;
    // Guards done and outcomes, which the handlers write while the test thread may be waiting.
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    Outcome outcomes[3];
};

TEST_F(ProcessFactoryTest, CountersStartAtZero)
{
    // The threadsafe style runs the statement in a newly started test process, where no earlier
    // test has raised the counters.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool zero = SXAudioFile::queuedAsyncProcessCount() == 0 &&
                              SXAudioFile::scheduledAsyncProcessesCount() == 0 &&
                              SXAudioFile::completedAsyncProcessesCount() == 0;
            std::exit(zero ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessFactoryTest, RequestsRunInOrderWithTheirNumbersAndAFailureDoesNotStopTheQueue)
{
    // Earlier tests in this process may have scheduled requests, so later counts are checked
    // relative to this value.
    const std::int64_t first = SXAudioFile::scheduledAsyncProcessesCount();
    source->reverseAsynchronously(BaseDirectory::temp, "reversed", record(0));
    // The range 10 to 5 runs backwards, so the middle request fails while its neighbours should
    // succeed.
    source->extractAsynchronously(10, 5, BaseDirectory::temp, "excerpt", record(1));
    source->normalizeAsynchronously(BaseDirectory::temp, "normalized", -6.0f, record(2));
    EXPECT_EQ(SXAudioFile::scheduledAsyncProcessesCount(), first + 3);
    // The queue may already be working, so neither count is predictable alone. A finished request
    // moves from one to the other, which leaves the sum at first + 3.
    EXPECT_EQ(SXAudioFile::queuedAsyncProcessCount() + SXAudioFile::completedAsyncProcessesCount(), first + 3);
    source.reset(); // the requests keep the file alive
    ASSERT_TRUE(waitFor(3));

    EXPECT_TRUE(outcomes[0].file);
    EXPECT_FALSE(outcomes[0].error);
    EXPECT_FALSE(outcomes[1].file);
    ASSERT_TRUE(outcomes[1].error);
    EXPECT_TRUE(isFileCreationError(*outcomes[1].error));
    ASSERT_TRUE(outcomes[2].file);
    EXPECT_EQ(fileNamePlusExtension(*outcomes[2].file), "normalized.caf");
    // Inside its handler a request already counts as completed.
    EXPECT_EQ(outcomes[2].queuedInside, 0);
    EXPECT_EQ(outcomes[2].completedInside, first + 3);

    struct Expected {
        std::string begin;
        std::string end;
    };
    // The texts stop right after "#", leaving the number itself to numberIn().
    const Expected kinds[] = {
        {"Beginning Reversing file \"source.caf\" (process #", "Completed Reversing filesource.caf->reversed.caf(process #"},
        {"Beginning Extracting from file \"source.caf\" (process #",
         "Failed Extracting from file \"source.caf\" -> Error: \"" + SXAudioFileCreationError().description() +
             "\" (process #"},
        {"Beginning Normalizing file \"source.caf\" (process #",
         "Completed Normalizing file \"source.caf\" -> \"normalized.caf\" (process #"},
    };
    for (std::int64_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kinds[i].begin);
        const auto begins = messagesStarting(kinds[i].begin);
        const auto ends = messagesStarting(kinds[i].end);
        ASSERT_EQ(begins.size(), 1u);
        ASSERT_EQ(ends.size(), 1u);
        // Numbers are given in call order, starting from the count before scheduling: first, first
        // + 1 and first + 2. The begin and end lines of one request must agree.
        EXPECT_EQ(numberIn(begins[0]), first + i);
        EXPECT_EQ(numberIn(ends[0]), first + i);
        EXPECT_NE(ends[0].find("queue"), std::string::npos) << "logged under the factory operation's name";
    }
    EXPECT_EQ(SXAudioFile::queuedAsyncProcessCount(), 0);
}

TEST_F(ProcessFactoryTest, AppendNamesOnlyTheSource)
{
    const auto other = openFile(writeFile(temp() / "other.caf", {std::vector<float>(500, 0.5f), std::vector<float>(500, 0.5f)}));
    source->appendAsynchronously(other, BaseDirectory::temp, "joined", record(0));
    ASSERT_TRUE(waitFor(1));
    ASSERT_TRUE(outcomes[0].file);
    // The 1000 frames of the source are followed by the 500 of the other file.
    EXPECT_EQ(outcomes[0].file->length(), 1500);
    EXPECT_EQ(messagesStarting("Completed Appending file \"source.caf\" ->\"joined.caf\" (process #").size(), 1u);
}

} // namespace
