/*
 * Renders a known tone into files through renderToFile and checks the frames written, the progress
 * reported, the errors thrown and the mode the engine is left in. A render switches the engine to
 * offline manual mode, starts it, calls the prerender callback once, adds frames until the file
 * reaches its target and then restores the earlier mode. The duration is the length the whole file
 * should reach, not an amount to add. The fixture can replace the status a render reports, which
 * is how the tests reach failures and a busy graph.
 */
#include "Sonorix/Internals/AVAudioEngine+Sonorix.hpp"

#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"
#include "support/ThrownError.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Status = AVAudioEngineManualRenderingStatus;

struct RenderToFile : sxtest::GraphFixture {
    // The tone's value is known for each frame and channel through toneSample, so a file can be
    // checked sample by sample.
    RenderToFile() { SXManager::setOutput(std::make_shared<sxtest::ToneNode>()); }

    std::unique_ptr<AVAudioFile> newFile(const char *name) const
    {
        return std::make_unique<AVAudioFile>(forWriting, folder.path() / name,
                                             audioSettings(SXSettings::audioFormat()));
    }
    // Reports the given statuses for the first renders, then what the graph reports.
    void scriptStatuses(std::vector<Status> statuses)
    {
        // The lambda is mutable because it keeps its own position in the list. Once the list is
        // used up, the real status passes through unchanged.
        engine()->setOfflineRenderStatusFilter([statuses, next = std::size_t(0)](Status status) mutable {
            return next < statuses.size() ? statuses[next++] : status;
        });
    }
    void expectStoppedInNormalMode() const
    {
        EXPECT_FALSE(engine()->isRunning());
        EXPECT_FALSE(engine()->isInManualRenderingMode());
    }

    sxtest::ScratchFolder folder;
    LogCapture capture;
};

} // namespace

TEST_F(RenderToFile, RendersExactlyTheDurationAndReportsProgress)
{
    auto file = newFile("tone.caf");
    int prerenders = 0;
    std::vector<double> progress;
    SXManager::renderToFile(
        *file, 4096, 0.5,
        [&] {
            ++prerenders;
            // The callback runs with the engine already started in offline mode but before the
            // first frame is written.
            EXPECT_TRUE(engine()->isRunning());
            EXPECT_EQ(engine()->manualRenderingMode(), AVAudioEngineManualRenderingMode::offline);
            EXPECT_EQ(file->framePosition(), 0);
        },
        [&](double fraction) { progress.push_back(fraction); });

    EXPECT_EQ(prerenders, 1);
    EXPECT_EQ(file->framePosition(), 22050);
    // Half a second is 22,050 frames: five renders of 4,096 make 20,480, and the last is cut to
    // 1,570 so that the file does not overshoot.
    const std::vector<double> expected = {4096 / 22050.0,  8192 / 22050.0,  12288 / 22050.0,
                                          16384 / 22050.0, 20480 / 22050.0, 1.0};
    EXPECT_EQ(progress, expected);
    expectStoppedInNormalMode();

    // Destroying the writer closes the file, which has to happen before it is opened for reading.
    file.reset();
    AVAudioFile written(forReading, folder.path() / "tone.caf");
    ASSERT_EQ(written.length(), 22050);
    auto buffer = AVAudioPCMBuffer::make(written.processingFormat(), 22050);
    written.read(*buffer);
    for (std::uint32_t c = 0; c < 2; ++c) {
        // The stride of 97 does not divide the render size of 4,096, so the checked frames fall at
        // changing places within the renders.
        for (AVAudioFrameCount i = 0; i < 22050; i += 97) {
            ASSERT_EQ(buffer->floatChannelData()[c][i], sxtest::toneSample(i, c)) << c << " " << i;
        }
    }
}

TEST_F(RenderToFile, AddsOnlyTheFramesThatBringTheFileToTheTarget)
{
    struct Case {
        AVAudioFrameCount frames; // already in the file
        double duration;
        std::vector<double> progress;
    };
    const Case cases[] = {
        {6000, 0.25, {1.0}},      // 11,025 frames: one render of 5,025
        {12000, 0.25, {}},        // already beyond: nothing rendered
        {0, 0.0, {}},             // nothing asked
        {0, 10.9 / 44100, {1.0}}, // 10.9 frames are 10
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.duration);
        auto file = newFile("part.caf");
        if (c.frames > 0) {
            auto silence = AVAudioPCMBuffer::make(file->processingFormat(), c.frames);
            silence->setFrameLength(c.frames);
            file->write(*silence);
        }
        int prerenders = 0;
        std::vector<double> progress;
        renderToFile(
            *engine(), *file, 8192, c.duration, [&] { ++prerenders; },
            [&](double fraction) { progress.push_back(fraction); });
        // The callback runs even when there is nothing to render.
        EXPECT_EQ(prerenders, 1);
        EXPECT_EQ(progress, c.progress);
        // The cast drops the fraction, as the render does: 10.9 frames become 10.
        const auto target = static_cast<AVAudioFramePosition>(44100.0 * c.duration);
        // A file already past its target keeps its length: 12,000 frames stay although 0.25 s asks
        // for 11,025.
        EXPECT_EQ(file->framePosition(), std::max<AVAudioFramePosition>(c.frames, target));
        expectStoppedInNormalMode();
    }
}

TEST_F(RenderToFile, RefusesDurationsItCannotRenderBeforeTouchingTheEngine)
{
    struct Case {
        double duration;
        const char *message;
    };
    // A NaN compares false with everything, so a plain test for less than zero would let it
    // through; it has to be refused along with the negative values. Infinity is positive but has
    // no frame count, hence its own message.
    const Case cases[] = {
        {-1.0, "Seconds needs to be a positive value"},
        {std::nan(""), "Seconds needs to be a positive value"},
        {std::numeric_limits<double>::infinity(), "Duration is too long to render"},
    };
    for (const auto &c : cases) {
        auto file = newFile("no.caf");
        bool prerendered = false;
        const NSError error = sxtest::thrownError(
            [&] { renderToFile(*engine(), *file, 512, c.duration, [&] { prerendered = true; }); });
        EXPECT_EQ(error.domain(), "AVAudioEngine ext");
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.localizedDescription(), c.message);
        // Neither the callback nor the mode switch may have happened, which shows that the
        // duration is checked first.
        EXPECT_FALSE(prerendered);
        EXPECT_FALSE(engine()->isInManualRenderingMode());
    }
}

TEST_F(RenderToFile, AfterAnErrorTheEngineIsBackInItsModeAndTheFileKeepsItsFrames)
{
    // The engine was rendering in real-time manual mode before; it goes back to it.
    const AVAudioFormat mono(48000.0, 1);
    engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, mono, 1024);
    // The second failure starts from the state the first one left, so an incomplete return to
    // real-time mode would also disturb that round.
    for (Status failure : {Status::error, Status::insufficientDataFromInputNode}) {
        auto file = newFile("failed.caf");
        scriptStatuses({Status::success, failure});
        const NSError error = sxtest::thrownError([&] { renderToFile(*engine(), *file, 4096, 0.5); });
        EXPECT_EQ(error.localizedDescription(), "renderToFile render error");
        // The first render succeeded and its 4,096 frames stay in the file; the failed one adds
        // nothing.
        EXPECT_EQ(file->framePosition(), 4096);
        EXPECT_FALSE(engine()->isRunning());
        EXPECT_TRUE(engine()->isInManualRenderingMode());
        EXPECT_EQ(engine()->manualRenderingMode(), AVAudioEngineManualRenderingMode::realtime);
        // The mode alone is not enough: format and maximum frame count must come back too, as the
        // offline render runs with its own.
        EXPECT_EQ(engine()->manualRenderingFormat(), mono);
        EXPECT_EQ(engine()->manualRenderingMaximumFrameCount(), 1024u);
    }
}

TEST_F(RenderToFile, ABusyGraphIsRetriedButNotForever)
{
    auto file = newFile("busy.caf");
    // The first block succeeds on its third try and the second block on its second, when the list
    // has run out. That makes three busy reports for two blocks.
    scriptStatuses({Status::cannotDoInCurrentContext, Status::cannotDoInCurrentContext, Status::success,
                    Status::cannotDoInCurrentContext});
    std::vector<double> progress;
    renderToFile(*engine(), *file, 4096, 8192 / 44100.0, {},
                 [&](double fraction) { progress.push_back(fraction); });
    EXPECT_EQ(file->framePosition(), 8192);
    // Progress is reported per block written, so the retries leave no entries of their own.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
    int busyLines = 0;
    for (const auto &message : capture.messages()) {
        // Adds 1 for each matching message, since the comparison converts to 0 or 1.
        busyLines += message.find("renderToFile cannotDoInCurrentContext") != std::string::npos;
    }
    EXPECT_EQ(busyLines, 3);

    auto stuck = newFile("stuck.caf");
    // This filter never reports anything else, so the call can end only because renderToFile gives
    // up after a limited number of tries and throws.
    engine()->setOfflineRenderStatusFilter([](Status) { return Status::cannotDoInCurrentContext; });
    const NSError error = sxtest::thrownError([&] { renderToFile(*engine(), *stuck, 4096, 0.5); });
    EXPECT_EQ(error.domain(), "AVAudioEngine ext");
    EXPECT_NE(error.localizedDescription().find("cannotDoInCurrentContext"), std::string::npos);
    EXPECT_EQ(stuck->framePosition(), 0);
    expectStoppedInNormalMode();
}
