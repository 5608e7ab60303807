// The clip merger: pieces asked of the delegate and checked, clips dropped whole, touching
// clips kept, invalid clips refused; list validation; the file-clip sequence over it.

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClipMerger.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Holds whatever it is given, without checks, so the tests can build negative, infinite or NaN
// clips.
struct TestClip : SXClip {
    TestClip(double t, double o, double d) : t(t), o(o), d(d) {}
    double time() const override { return t; }
    double offset() const override { return o; }
    double duration() const override { return d; }
    double t, o, d;
};

// The offset comes last here, while Span and TestClip put it second: clip(0, 10, 1) reads back as
// {0, 1, 10}.
std::shared_ptr<SXClip> clip(double time, double duration, double offset = 0.0)
{
    return std::make_shared<TestClip>(time, offset, duration);
}

using Span = std::tuple<double, double, double>; // time, offset, duration

// Turns clips into tuples that compare by value; where the same object must survive, the tests
// compare pointers as well.
std::vector<Span> spans(const std::vector<std::shared_ptr<SXClip>> &clips)
{
    std::vector<Span> out;
    for (const auto &c : clips) {
        out.emplace_back(c->time(), c->offset(), c->duration());
    }
    return out;
}

/// Makes the pieces asked for, off by `error` in duration; remembers what it was asked and told.
struct Delegate : ClipMergeDelegate {
    // Added to the duration of each piece handed back, while `asked` keeps the request as it came.
    double error = 0.0;
    std::vector<Span> asked;
    std::vector<std::shared_ptr<SXClip>> removed;
    std::shared_ptr<SXClip> newClip(const std::shared_ptr<SXClip> &, double time, double offset,
                                    double duration) override
    {
        asked.emplace_back(time, offset, duration);
        return clip(time, duration + error, offset);
    }
    void clipWillBeRemoved(const std::shared_ptr<SXClip> &clip) override { removed.push_back(clip); }
};

struct ClipMerger : ::testing::Test {
    // The merger reports problems through the log, so logging has to be on before a test reads
    // messages. The setting is global, hence the reset in the destructor.
    ClipMerger()
    {
        SXSettings::setEnableLogging(true);
        merger.mergeDelegate = delegate;
    }
    ~ClipMerger() override { SXSettings::resetToDefaults(); }
    // The text, the class name and the method name must all stand in the same message.
    bool logged(const std::string &line) const
    {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(), [&](const std::string &m) {
            return m.find(line) != std::string::npos && m.find("SXClipMerger") != std::string::npos &&
                   m.find("merge(clip:clips:)") != std::string::npos;
        });
    }
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    SXClipMerger merger;
    LogCapture log;
};

TEST_F(ClipMerger, SplitsAClipTheNewOneLiesInsideTailFirst)
{
    const auto a = clip(0, 10, 1);
    const auto c = clip(4, 2);
    const auto merged = merger.merge(c, {a});
    // The new clip covers 4 to 6. The head keeps offset 1 and lasts 4; the tail starts 6 into the
    // old clip, so its offset is 1 + 6 = 7 and it lasts 10 − 6 = 4.
    EXPECT_EQ(spans(merged), (std::vector<Span>{{0, 1, 4}, {4, 0, 2}, {6, 7, 4}}));
    // The result is in time order, but the tail is requested before the head.
    EXPECT_EQ(delegate->asked, (std::vector<Span>{{6, 7, 4}, {0, 1, 4}}));
    EXPECT_EQ(merged[1], c);
}

TEST_F(ClipMerger, DropsACoveredClipTellingTheDelegateAndKeepsTouchingOnes)
{
    // This one spans 2 to 5, wholly under the new clip's 0 to 10; the other starts exactly where
    // the new clip ends, which is no overlap.
    const auto b = clip(2, 3);
    const auto touching = clip(10, 5);
    const auto merged = merger.merge(clip(0, 10), {b, touching});
    EXPECT_EQ(spans(merged), (std::vector<Span>{{0, 0, 10}, {10, 0, 5}}));
    EXPECT_EQ(delegate->removed, (std::vector<std::shared_ptr<SXClip>>{b}));
    EXPECT_EQ(merged[1], touching);
    EXPECT_TRUE(delegate->asked.empty());
}

TEST_F(ClipMerger, APieceWithAnyOtherValueIsLostWithItsMessage)
{
    // Even a billionth of a second is too much: pieces are compared without tolerance, so both
    // head and tail are thrown away.
    delegate->error = 1e-9;
    const auto merged = merger.merge(clip(4, 2), {clip(0, 10)});
    EXPECT_EQ(spans(merged), (std::vector<Span>{{4, 0, 2}}));
    EXPECT_TRUE(logged("mergeDelegate not setting correct values, existing clip was removed"));
}

TEST_F(ClipMerger, WithoutADelegateEveryPartlyCoveredClipIsLost)
{
    merger.mergeDelegate.reset();
    // Only the part from 4 to 5 is covered, but keeping 0 to 4 needs a new piece, and there is no
    // delegate to make it.
    const auto merged = merger.merge(clip(4, 2), {clip(0, 5)});
    EXPECT_EQ(spans(merged), (std::vector<Span>{{4, 0, 2}}));
    EXPECT_TRUE(logged("No mergeDelegate"));
}

TEST_F(ClipMerger, AnInvalidClipLeavesTheListAsItWas)
{
    // Deliberately out of order: the comparison is by pointer and position, so it also shows that
    // a refused merge doesn't sort the list.
    const std::vector<std::shared_ptr<SXClip>> list{clip(5, 1), clip(0, 1)};
    EXPECT_EQ(merger.merge(clip(-1, 2), list), list);
    EXPECT_TRUE(logged("AudioSequence.add - clip invalid"));
}

TEST(ClipValidation, SortsAndRefusesOverlapsAndInvalidClips)
{
    const auto sorted = SXClipMerger::validateClips<SXClip>({clip(5, 3), clip(0, 5)});
    EXPECT_EQ(spans(sorted), (std::vector<Span>{{0, 0, 5}, {5, 0, 3}})); // touching clips pass
    struct Case {
        std::vector<std::shared_ptr<SXClip>> clips;
        ClipMergeError error;
    };
    // The first pair shares the time from 4 to 5. The others each hold one bad value: no length, a
    // negative offset or time, or a number that isn't finite. In the last, 3e14 s × 44,100 is
    // about 1.3e19, above the 64-bit limit of about 9.2e18.
    for (const Case &c : {Case{{clip(0, 5), clip(4, 4)}, ClipMergeError::clipsOverlap},
                          Case{{clip(0, 0)}, ClipMergeError::clipInvalid},
                          Case{{clip(0, 1, -1)}, ClipMergeError::clipInvalid},
                          Case{{clip(-1, 2)}, ClipMergeError::clipInvalid},
                          Case{{clip(0, INFINITY)}, ClipMergeError::clipInvalid},
                          Case{{clip(NAN, 1)}, ClipMergeError::clipInvalid},
                          Case{{clip(0, 1, NAN)}, ClipMergeError::clipInvalid},
                          // Past the signed 64-bit sample times at 44.1 kHz.
                          Case{{clip(3e14, 1)}, ClipMergeError::clipInvalid}}) {
        try {
            SXClipMerger::validateClips(c.clips);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const ClipMergeFailure &failure) {
            EXPECT_EQ(failure.error, c.error);
        }
    }
}

TEST(FileClipSequence, KeepsItsListOnABadSetAndMergesFileClips)
{
    sxtest::ScratchFolder scratch;
    // The file manager is shared, so its temporary folder is redirected just for writing this file
    // and reset right after.
    FileManager::defaultManager().setTemporaryDirectory(scratch.path());
    const auto file = SXAudioFile::createFileFromFloats({std::vector<float>(44100, 0.1f)},
                                                        SXAudioFile::BaseDirectory::temp, "clip");
    FileManager::defaultManager().resetLocations();
    ASSERT_TRUE(file);
    const auto whole = SXFileClip::make(file);
    EXPECT_NEAR(whole->duration(), 1.0, 1e-9) << "a duration of 0 takes the file's";
    // Arguments after the file are time, offset and duration. The clip at 2 is passed first to
    // show that the sequence sorts its list.
    const auto sequence =
        SXFileClipSequence::make({SXFileClip::make(file, 2, 0, 1), SXFileClip::make(file, 0, 0, 1)});
    ASSERT_EQ(sequence->clips().size(), 2u);
    EXPECT_EQ(sequence->clips()[0]->time(), 0.0);
    sequence->setClips({SXFileClip::make(file, 0, 0, 1), SXFileClip::make(file, 0.5, 0, 1)});
    EXPECT_EQ(sequence->clips().size(), 2u);
    // Both lists have two clips, so the size proves nothing; a second clip at 2.0 rather than 0.5
    // shows the old list is still there.
    EXPECT_EQ(sequence->clips()[1]->time(), 2.0) << "the overlapping list was refused";
    // The added clip covers 0.25 to 0.75 of the first one, leaving 0 to 0.25 and 0.75 to 1. With
    // the untouched clip at 2 that makes four.
    sequence->add(SXFileClip::make(file, 0.25, 0, 0.5));
    ASSERT_EQ(sequence->clips().size(), 4u);
    EXPECT_EQ(sequence->clips()[0]->duration(), 0.25);
    EXPECT_EQ(sequence->clips()[2]->time(), 0.75);
    // The tail starts 0.75 into the old clip, whose offset was 0, so it reads on from the same
    // place in the file.
    EXPECT_EQ(sequence->clips()[2]->offset(), 0.75);
    EXPECT_EQ(sequence->clips()[2]->audioFile(), file);
}

} // namespace
