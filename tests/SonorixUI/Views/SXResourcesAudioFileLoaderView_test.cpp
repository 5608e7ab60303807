/*
 * Tests a view that steps through audio files and controls a player, with a recording player in
 * place of the real one. Each fixture writes short tones into a scratch folder and makes that
 * folder the main bundle, where the view looks up its file names. A touch turns into calls on the
 * player, whose order is compared as a list of strings. Stepping stops the player, loads the next
 * file and plays again if it was playing; a file that cannot be loaded leaves the old one in
 * place.
 */
#include "../Controls/KitTestSupport.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "SonorixUI/Views/SXResourcesAudioFileLoaderView.hpp"
#include "support/TestSupport.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

/// Stands in for the file player: records what the view asks of it and which file it holds.
struct RecordingPlayer : SXResourcesAudioFileLoaderView::Player {
    RecordingPlayer() : SXPlayer(Key{}) {}
    Calls calls;
    bool playing = false;
    std::string file;
    // Reports the flag that play() and stop() set, so the view sees the effect of its own calls;
    // tests also set the flag directly to skip a recorded "play".
    bool isPlaying() const override { return playing; }
    void play() override
    {
        calls.push_back("play");
        playing = true;
    }
    void stop() override
    {
        calls.push_back("stop");
        playing = false;
    }
    void load(std::shared_ptr<AVAudioFile> audioFile) override
    {
        // Keeps just the file name, as the scratch folder's path is of no interest to the
        // comparisons.
        file = audioFile->url().filename().string();
        calls.push_back("load " + file);
    }
};

// A 500 × 60 loader: stop x 3…68, play 68…133, arrows x 450…485 (up above y 30).
constexpr CGPoint stopArea{30, 30}, playArea{100, 30}, up{465, 10}, down{465, 50};

struct FileLoader : KitScreen {
    // Members are destroyed in reverse order, so the view and the player go before the folder
    // holding their files.
    sxtest::ScratchFolder scratch;
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    std::shared_ptr<SXResourcesAudioFileLoaderView> view;

    explicit FileLoader(std::vector<std::string> names = {"one.wav", "two.wav", "three.wav"})
    {
        // The bundle must be in place before the view is used, or the names would be looked up
        // somewhere else.
        Bundle::setMain(std::make_shared<Bundle>("io.sonorix.kit-tests", scratch.path()));
        int n = 0;
        // These three files are written whatever names the view is given, so a name such as
        // "missing.wav" has no file behind it.
        for (const char *name : {"one.wav", "two.wav", "three.wav"}) {
            // The pitches are 220, 440 and 660 Hz, as n is raised before it is used.
            writeTone(scratch.path() / name, 220.0 * ++n);
        }
        view = show(SXResourcesAudioFileLoaderView::make(player, std::move(names), CGRect::make(0, 0, 500, 60)));
        recordDrawing(*view);
    }
    ~FileLoader() { Bundle::setMain(nullptr); }

    static void writeTone(const std::filesystem::path &url, double hz)
    {
        const AVAudioSettings settings = {{AVSampleRateKey, 44100.0},
                                          {AVNumberOfChannelsKey, 1},
                                          {AVLinearPCMBitDepthKey, 16},
                                          {AVLinearPCMIsFloatKey, false}};
        AVAudioFile file(forWriting, url, settings);
        // The file stores 16-bit integers, but the buffer uses the processing format, whose
        // samples are floats. 441 frames are 10 ms at 44100 Hz.
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 441);
        for (int i = 0; i < 441; ++i) {
            buffer->floatChannelData()[0][i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * i / 44100.0));
        }
        // Must come before the write, which takes the frame length as the number of frames to
        // store.
        buffer->setFrameLength(441);
        file.write(*buffer);
    }
    // Returns the first text drawn, or an empty string when no text is drawn.
    std::string shownName()
    {
        for (const auto &r : recordDrawing(*view)) {
            if (r.kind == CGDrawKind::text) {
                return r.text;
            }
        }
        return {};
    }
};

} // namespace

TEST(SXResourcesAudioFileLoaderView, ArrowsWrapAndLoad)
{
    FileLoader s;
    EXPECT_EQ(s.shownName(), "one.wav");
    s.driver.tap(up);
    // Up from index 0 wraps to the third file. The player was idle, so no "play" follows the load.
    EXPECT_EQ(s.player->calls, (Calls{"stop", "load three.wav"}));
    EXPECT_EQ(s.shownName(), "three.wav");
    s.player->calls.clear();
    s.driver.tap(down);
    EXPECT_EQ(s.player->calls, (Calls{"stop", "load one.wav"}));
    EXPECT_EQ(s.view->currentIndex(), 0);
    writeSnapshot(*s.view, "file-loader");
}

TEST(SXResourcesAudioFileLoaderView, SteppingKeepsThePlayingState)
{
    FileLoader s;
    s.player->playing = true;
    s.driver.tap(down);
    // The view has to read the playing state before it stops the player, because stop() clears the
    // flag; reading it afterwards would lose the final "play".
    EXPECT_EQ(s.player->calls, (Calls{"stop", "load two.wav", "play"}));
    EXPECT_TRUE(s.player->playing);
}

TEST(SXResourcesAudioFileLoaderView, PlayAndStopLoadNothingAndDoNotRedraw)
{
    FileLoader s;
    const int redraws = s.view->displayRequestCount();
    s.driver.tap(playArea);
    s.driver.tap(stopArea);
    EXPECT_EQ(s.player->calls, (Calls{"play", "stop"}));
    EXPECT_EQ(s.view->displayRequestCount(), redraws);
}

TEST(SXResourcesAudioFileLoaderView, AMissingFileIsLoggedAndTheOldOneKept)
{
    FileLoader s({"one.wav", "missing.wav", "three.wav"});
    // Making the view loads nothing, so going up to "three.wav" and back down is what puts
    // "one.wav" into the player.
    s.driver.tap(up);
    s.driver.tap(down);
    ASSERT_EQ(s.player->file, "one.wav");
    s.player->playing = true;
    s.player->calls.clear();
    LogCapture log;
    const int redraws = s.view->displayRequestCount();
    // The step tries index 1, fails to load "missing.wav" and returns to 0. The stop has already
    // happened by then, so playback has to be started again.
    s.driver.tap(down);
    EXPECT_EQ(s.player->calls, (Calls{"stop", "play"})) << "the old file plays on";
    EXPECT_EQ(s.player->file, "one.wav");
    EXPECT_EQ(s.view->currentIndex(), 0) << "the index goes back";
    bool logged = false;
    for (const auto &m : log.messages()) {
        logged |= m.find("Cannot load missing.wav: ") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    // The failed step still asks for one redraw.
    EXPECT_EQ(s.view->displayRequestCount(), redraws + 1);
    EXPECT_EQ(s.shownName(), "one.wav") << "the name shown is the player's file";
}

TEST(SXResourcesAudioFileLoaderView, WithoutAPlayerOrNamesTouchesDoNothing)
{
    KitScreen s;
    auto framed = s.show(UIView::make<SXResourcesAudioFileLoaderView>(CGRect::make(0, 0, 500, 60)));
    EXPECT_EQ(framed->titles(), (std::vector<std::string>{"File One", "File Two", "File Three"}));
    EXPECT_EQ(framed->contentMode(), UIViewContentMode::redraw);
    recordDrawing(*framed);
    // Without a player the arrow must not even move the index.
    s.driver.tap(down);
    EXPECT_EQ(framed->currentIndex(), 0);
    auto decoded = UIView::decode<SXResourcesAudioFileLoaderView>(NSCoder{CGRect::make(0, 0, 500, 60), {}});
    EXPECT_EQ(decoded->titles().size(), 3u);
    EXPECT_FALSE(decoded->player());

    auto player = std::make_shared<RecordingPlayer>();
    // Here a player exists but the list is empty, so the tap has no file to choose and must not
    // reach the player, not even with a stop.
    auto empty = s.show(SXResourcesAudioFileLoaderView::make(player, {}, CGRect::make(0, 0, 500, 60)));
    for (const auto &r : recordDrawing(*empty)) {
        EXPECT_NE(r.kind, CGDrawKind::text) << "no name is drawn";
    }
    s.driver.tap(down);
    EXPECT_TRUE(player->calls.empty());
}
