/*
 * Draws the notes of a MIDI track as bars in one container view, then animates that container in
 * two phases. populateViewNotes builds the container from the note map, and play refuses to start
 * without it. play puts a cursor into the container and starts a repeating timer on updateCursor;
 * once the cursor reaches the right edge, that method starts a second timer on scrollNotes and
 * stops its own. Both timers come from startTimer, which reads the tempo as it makes the timer, so
 * a later tempo change leaves a running timer's rate alone.
 */
#include "SonorixUI/MIDI/SXMIDITrackView.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <cmath>

std::shared_ptr<SXMIDITrackView> SXMIDITrackView::make(const CGRect &frame, const SXMIDIFile &midiFile,
                                                       int trackNumber)
{
    auto view = UIView::make<SXMIDITrackView>(frame);
    view->midiTrackNoteMap_ = SXMIDIFileTrackNoteMap::make(midiFile, trackNumber);
    return view;
}

SXMIDITrackView::~SXMIDITrackView()
{
    // The entries are weak, so a timer that is already gone is skipped.
    for (const auto &started : started_) {
        if (auto timer = started.lock()) {
            timer->invalidate();
        }
    }
}

void SXMIDITrackView::setUp()
{
    setBorderWidth(0);
    setClipsToBounds(true);
}

void SXMIDITrackView::initWithFrame(const CGRect &frame)
{
    SXButton::initWithFrame(frame);
    setUp();
}

void SXMIDITrackView::initWithCoder(const NSCoder &coder)
{
    SXButton::initWithCoder(coder);
    setUp();
}

std::optional<double> SXMIDITrackView::timerPeriod() const
{
    if (!midiTrackNoteMap_) {
        return std::nullopt;
    }
    const double tempo = midiTrackNoteMap_->currentTempo();
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // infinity needs the second test, as it would give a period of 0.
    if (!(tempo > 0) || !std::isfinite(tempo)) {
        return std::nullopt;
    }
    // A tempo of 120 gives 0.048 × 60 / 120 = 0.024 seconds between ticks.
    return (1 / (20.8 + 1.0 / 30)) * (1 / tempo) * 60;
}

std::shared_ptr<Timer> SXMIDITrackView::startTimer(void (SXMIDITrackView::*tick)())
{
    const auto period = timerPeriod();
    if (!period) {
        SXLog({"The MIDI track view has no tempo to run its timer by"});
        return nullptr;
    }
    std::weak_ptr<SXMIDITrackView> weak = std::static_pointer_cast<SXMIDITrackView>(shared_from_this());
    auto timer = Timer::scheduledTimer(*period, true, [weak, tick](Timer &timer) {
        if (auto view = weak.lock()) {
            ((*view).*tick)();
        } else {
            timer.invalidate();
        }
    });
    std::erase_if(started_, [](const std::weak_ptr<Timer> &t) { return t.expired(); });
    started_.push_back(timer);
    return timer;
}

void SXMIDITrackView::populateViewNotes()
{
    if (!midiTrackNoteMap_) {
        SXLog({"The MIDI track view has no note map to draw"});
        return;
    }
    const auto notes = midiTrackNoteMap_->noteList();
    const double height = frame().height();
    const double z = noteZoomConstant_;
    const double noteHeight = height / midiTrackNoteMap_->noteRange();
    // Below two notes the map reports a lowest note of 0: the note then sits on the bottom edge.
    const int lowest = notes.size() < 2 ? -1 : midiTrackNoteMap_->loNote();
    collectiveNoteView_ = UIView::make(CGRect::make(0, 0, midiTrackNoteMap_->endOfTrack() * z, height));
    // The new container starts at x 0, so the scroll offset restarts with it; otherwise the first
    // scroll tick would jump to the old offset.
    noteGroupPosition_ = 0;
    addSubview(collectiveNoteView_);
    for (const auto &note : notes) {
        const int k = lowest < 0 ? 0 : note->noteNum - lowest;
        // y grows downwards: with a height of 100, a range of 10 and a lowest note of 60, note 62
        // has k = 2 and its top at 100 - 10 - 20 = 70.
        auto bar = UIView::make(CGRect::make(z * note->noteBeginningTime, height - noteHeight - k * noteHeight,
                                             z * note->noteDuration, noteHeight));
        bar->setBackgroundColor(highlightedColor());
        collectiveNoteView_->addSubview(bar);
    }
}

void SXMIDITrackView::play()
{
    if (!collectiveNoteView_ || !midiTrackNoteMap_) {
        SXLog({"The MIDI track view plays only once its notes are populated"});
        return;
    }
    playbackCursorRect_ = CGRect::make(0, 0, 3, frame().height());
    playbackCursorView_ = UIView::make(*playbackCursorRect_);
    playbackCursorView_->setBackgroundColor(UIColor::white());
    collectiveNoteView_->addSubview(playbackCursorView_);
    cursorTimer_ = startTimer(&SXMIDITrackView::updateCursor);
}

void SXMIDITrackView::updateCursor()
{
    if (!playbackCursorView_) {
        return;
    }
    const double width = frame().width();
    playbackCursorPosition_ += 1;
    // In a view 100 wide the cursor walks to x 97; the tick that finds it there hands over to the
    // scroll.
    if (playbackCursorView_->frame().minX() < width - 3) {
        playbackCursorRect_ = CGRect::make(playbackCursorPosition_, 0, 3, frame().height());
        playbackCursorView_->setFrame(*playbackCursorRect_);
        return;
    }
    playbackCursorView_->removeFromSuperview();
    scrollTimer_ = startTimer(&SXMIDITrackView::scrollNotes);
    // Null when play found no tempo to run a timer by.
    if (cursorTimer_) {
        cursorTimer_->invalidate();
    }
}

void SXMIDITrackView::scrollNotes()
{
    if (!collectiveNoteView_) {
        return;
    }
    noteGroupPosition_ -= 1;
    CGRect f = collectiveNoteView_->frame();
    f.origin.x = noteGroupPosition_;
    collectiveNoteView_->setFrame(f);
}
