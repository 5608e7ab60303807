#pragma once

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileTrackNoteMap.hpp"
#include "SonorixUI/Controls/SXButton.hpp"

#include <memory>
#include <optional>
#include <vector>

/// One track of a MIDI file as a piano-roll strip: a bar per note in the button's highlighted
/// colour, in a container wider than the view, a white cursor that walks to the right edge and
/// then a scroll of the notes to the left, one point per tick of a timer that follows the tempo.
class SXMIDITrackView : public SXButton {
  public:
    /// From the frame, then a note map of the file's track; no bars until `populateViewNotes`.
    static std::shared_ptr<SXMIDITrackView> make(const CGRect &frame, const SXMIDIFile &midiFile, int trackNumber);
    /// Both timers end with the view.
    ~SXMIDITrackView() override;

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    virtual std::shared_ptr<SXMIDIFileTrackNoteMap> midiTrackNoteMap() const { return midiTrackNoteMap_; }
    virtual void setMidiTrackNoteMap(std::shared_ptr<SXMIDIFileTrackNoteMap> map) { midiTrackNoteMap_ = std::move(map); }
    /// Points per beat of the bars.
    virtual double noteZoomConstant() const { return noteZoomConstant_; }
    virtual void setNoteZoomConstant(double z) { noteZoomConstant_ = z; }

    /// Adds the cursor and starts its timer; needs `populateViewNotes` first.
    virtual void play();
    /// Builds the container and its bars; a second call stacks a new container on the first.
    virtual void populateViewNotes();
    /// One point right, or at the right edge: the cursor goes and the notes start to scroll.
    virtual void updateCursor();
    /// The notes one point left.
    void scrollNotes();

    /// (1 / (20.8 + 1/30)) · 60 / tempo seconds, from the note map's tempo now; none without a
    /// map or without a positive, finite tempo.
    std::optional<double> timerPeriod() const;

    const std::optional<CGRect> &playbackCursorRect() const { return playbackCursorRect_; }
    const std::shared_ptr<UIView> &playbackCursorView() const { return playbackCursorView_; }
    const std::shared_ptr<UIView> &collectiveNoteView() const { return collectiveNoteView_; }
    const std::shared_ptr<Timer> &cursorTimer() const { return cursorTimer_; }
    const std::shared_ptr<Timer> &scrollTimer() const { return scrollTimer_; }
    double playbackCursorPosition() const { return playbackCursorPosition_; }
    double noteGroupPosition() const { return noteGroupPosition_; }

  private:
    void setUp();
    /// A repeating main-run-loop timer that holds this view weakly.
    std::shared_ptr<Timer> startTimer(void (SXMIDITrackView::*tick)());

    std::optional<CGRect> playbackCursorRect_;
    std::shared_ptr<UIView> playbackCursorView_;
    std::shared_ptr<UIView> collectiveNoteView_;
    std::shared_ptr<Timer> cursorTimer_;
    std::shared_ptr<Timer> scrollTimer_;
    double playbackCursorPosition_ = 0;
    double noteGroupPosition_ = 0;
    std::shared_ptr<SXMIDIFileTrackNoteMap> midiTrackNoteMap_;
    double noteZoomConstant_ = 10'000;
    /// Every timer started, so that a second `play` leaves none running after the view.
    std::vector<std::weak_ptr<Timer>> started_;
};
