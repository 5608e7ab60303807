/*
 * Builds small MIDI files in a scratch folder, opens a track view on them and checks the bars it
 * lays out and its playback. file wraps the given events between a tempo and an end-of-track
 * event, and fifth makes the two-note view that several tests share. populateViewNotes has to run
 * before play, which otherwise starts no cursor timer. Playback has two stages, a moving cursor
 * and then scrolling notes, and tick takes it forward by one timer period at a time.
 */
#include "SonorixUI/Controls/KitTestSupport.hpp"
#include "Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include "SonorixUI/MIDI/SXMIDITrackView.hpp"

using namespace midifile;

namespace {

constexpr std::uint16_t beat = 480;

// ticks counts from the previous event, not from the start of the track, so in fifth note 67 has 0
// and begins where 60 ends.
Bytes noteOn(std::uint32_t ticks, std::uint8_t number) { return event(ticks, {0x90, number, 100}); }
Bytes noteOff(std::uint32_t ticks, std::uint8_t number) { return event(ticks, {0x80, number, 0}); }

struct TrackViewTest : ::testing::Test, SharedMIDIScope {
    KitScreen screen;
    sxtest::ScratchFolder folder;

    /// Tempo 120, then the events, then the end of the track.
    SXMIDIFile file(const std::vector<Bytes> &notes)
    {
        Bytes events = event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        for (const auto &n : notes) {
            events.insert(events.end(), n.begin(), n.end());
        }
        // The end-of-track event must come last; with a delta of 0 the track ends at the last note
        // event.
        const Bytes end = event(0, {0xFF, 0x2F, 0x00});
        events.insert(events.end(), end.begin(), end.end());
        return SXMIDIFile(write(folder, "track.mid", join({header(0, 1, beat), track(events)})));
    }
    /// 60 for the first beat, 67 for the second.
    std::shared_ptr<SXMIDITrackView> fifth()
    {
        auto f = file({noteOn(0, 60), noteOff(beat, 60), noteOn(0, 67), noteOff(beat, 67)});
        return SXMIDITrackView::make(CGRect::make(0, 0, 300, 80), f, 0);
    }
    static void tick(const SXMIDITrackView &view)
    {
        // The clock has to move before the queue runs, or the timer is not yet due. timerPeriod is
        // read without a check, so the view must have one.
        HostClock::advance(*view.timerPeriod());
        DispatchQueue::runMainUntilIdle();
    }
};

} // namespace

TEST_F(TrackViewTest, BarsStandByStartAndPitchInAContainerAsLongAsTheTrack)
{
    auto view = screen.show(fifth());
    EXPECT_EQ(view->borderWidth(), 0);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_FALSE(view->collectiveNoteView()) << "no bars before they are populated";
    view->populateViewNotes();
    const auto &container = view->collectiveNoteView();
    ASSERT_TRUE(container);
    const auto map = view->midiTrackNoteMap();
    const auto notes = map->noteList();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(container->frame(), CGRect::make(0, 0, map->endOfTrack() * 10'000, 80));
    ASSERT_EQ(container->subviews().size(), 2u);
    // Eight semitones in 80 points: 60 on the bottom edge, 67 on the top.
    const double y[] = {70, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        const CGRect bar = container->subviews()[i]->frame();
        // Frames are kept as centre and size, so x comes back within rounding.
        EXPECT_NEAR(bar.minX(), 10'000 * notes[i]->noteBeginningTime, 1e-9) << i;
        EXPECT_NEAR(bar.width(), 10'000 * notes[i]->noteDuration, 1e-9) << i;
        EXPECT_EQ(bar.minY(), y[i]) << i;
        EXPECT_EQ(bar.height(), 10) << i;
    }
    // The x checks above would also pass if both notes began at 0, so this pins the second one to
    // a later start.
    EXPECT_GT(container->subviews()[1]->frame().minX(), 0);
    EXPECT_EQ(container->subviews()[1]->backgroundColor(), view->highlightedColor());
    EXPECT_NEAR(*view->timerPeriod(), 0.024, 1e-12);
    writeSnapshot(*view, "midi-track");
}

TEST_F(TrackViewTest, TheCursorWalksToTheEdgeThenTheNotesScroll)
{
    auto view = screen.show(fifth());
    view->populateViewNotes();
    view->play();
    ASSERT_TRUE(view->cursorTimer());
    EXPECT_NEAR(view->cursorTimer()->timeInterval(), 0.024, 1e-12);
    const auto cursor = view->playbackCursorView();
    EXPECT_EQ(cursor->frame(), CGRect::make(0, 0, 3, 80));
    EXPECT_EQ(cursor->backgroundColor(), UIColor::white());
    // The cursor moves one point a tick, and being 3 wide in a 300-point view it takes 300 − 3 =
    // 297 ticks to meet the edge. Tick 298 swaps the timers.
    for (int i = 1; i <= 297; ++i) {
        tick(*view);
        ASSERT_EQ(cursor->frame().minX(), i) << "tick " << i;
    }
    EXPECT_FALSE(view->scrollTimer());
    tick(*view);
    EXPECT_FALSE(cursor->superview()) << "at W − 3 the cursor goes";
    EXPECT_FALSE(view->cursorTimer()->isValid());
    ASSERT_TRUE(view->scrollTimer());
    // The tick that swapped the timers scrolled nothing, so the first tick here gives −1.
    for (int i = 1; i <= 3; ++i) {
        tick(*view);
        EXPECT_EQ(view->collectiveNoteView()->frame().minX(), -i);
    }
    EXPECT_EQ(cursor->frame().minX(), 297);

    // The timers are copied out because the view is about to go. It must leave its superview
    // first, or view.reset() would not drop the last reference.
    const auto timers = std::vector{view->cursorTimer(), view->scrollTimer()};
    view->removeFromSuperview();
    view.reset();
    for (const auto &timer : timers) {
        EXPECT_FALSE(timer->isValid()) << "a dropped view leaves no timer running";
        // A block still held would keep alive whatever it captured.
        EXPECT_FALSE(timer->holdsBlock());
    }
}

TEST_F(TrackViewTest, ASingleNoteFillsTheHeight)
{
    auto f = file({noteOn(0, 72), noteOff(beat / 2, 72)});
    auto view = SXMIDITrackView::make(CGRect::make(0, 0, 300, 80), f, 0);
    // One pitch makes one row, 80 / 1 = 80 high. The view is not on screen, so populating needs no
    // window.
    view->populateViewNotes();
    ASSERT_EQ(view->collectiveNoteView()->subviews().size(), 1u);
    const auto note = view->midiTrackNoteMap()->noteList().at(0);
    EXPECT_EQ(view->collectiveNoteView()->subviews()[0]->frame(),
              CGRect::make(0, 0, 10'000 * note->noteDuration, 80));
}

TEST_F(TrackViewTest, WithoutNotesOrAMapNothingStarts)
{
    LogCapture log;
    // A view made from a frame alone has no note map; populating and playing it leave two log
    // messages in all.
    auto bare = UIView::make<SXMIDITrackView>(CGRect::make(0, 0, 100, 40));
    bare->populateViewNotes();
    bare->play();
    EXPECT_FALSE(bare->collectiveNoteView());
    EXPECT_FALSE(bare->playbackCursorView());
    EXPECT_FALSE(bare->cursorTimer());
    EXPECT_EQ(log.messages().size(), 2u);

    // This view does have a file behind it, but no bars yet.
    auto unpopulated = fifth();
    unpopulated->play();
    EXPECT_FALSE(unpopulated->cursorTimer());
}
