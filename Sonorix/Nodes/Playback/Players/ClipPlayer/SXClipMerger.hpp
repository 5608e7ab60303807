#pragma once

// Inserts a clip into a list so that no two clips overlap: the new clip wins, and every clip
// it overlaps is dropped, shortened at either end, or split in two. The merger cannot make
// clips, so it asks its delegate for each shortened piece and keeps only an answer with
// exactly the values it asked for.

#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClip.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ClipMergeDelegate {
  public:
    virtual ~ClipMergeDelegate() = default;
    /// A clip like `clip` with these values, or none.
    virtual std::shared_ptr<SXClip> newClip(const std::shared_ptr<SXClip> &clip, double time, double offset,
                                            double duration) = 0;
    /// Told of a clip the new one covers whole, before it is dropped.
    virtual void clipWillBeRemoved(const std::shared_ptr<SXClip> &) {}
};

enum class ClipMergeError { clipInvalid = 0, clipsOverlap = 1 };

/// What validateClips throws.
class ClipMergeFailure : public std::runtime_error {
  public:
    explicit ClipMergeFailure(ClipMergeError error);
    ClipMergeError error;
};

class SXClipMerger {
  public:
    std::weak_ptr<ClipMergeDelegate> mergeDelegate;

    /// The list with the clip in it, sorted by time (stable). An invalid clip leaves the list
    /// as it is, unsorted, with one log line.
    std::vector<std::shared_ptr<SXClip>> merge(const std::shared_ptr<SXClip> &clip,
                                               const std::vector<std::shared_ptr<SXClip>> &clips);

    /// The clips sorted by time (stable); throws ClipMergeFailure at the first invalid clip (or
    /// one whose frames leave their integer ranges) or the first that starts before the
    /// previous one ends.
    template <class Clip>
    static std::vector<std::shared_ptr<Clip>> validateClips(std::vector<std::shared_ptr<Clip>> clips);

  private:
    /// The piece asked for when the delegate answers with exactly its values; else none, logged.
    std::shared_ptr<SXClip> piece(const std::shared_ptr<SXClip> &from, double time, double offset,
                                  double duration);
};

template <class Clip> void sortClipsByTime(std::vector<std::shared_ptr<Clip>> &clips);

/// Whether the clip's times are finite and, as frames, fit what scheduling counts them in:
/// times at the settings' rate and offsets at a file clip's rate as signed 64-bit positions,
/// durations at a file clip's rate as unsigned 32-bit counts.
bool SXClipFitsFrames(const SXClip &clip);

template <class Clip>
std::vector<std::shared_ptr<Clip>> SXClipMerger::validateClips(std::vector<std::shared_ptr<Clip>> clips)
{
    sortClipsByTime(clips);
    double end = 0.0;
    for (const auto &clip : clips) {
        if (!clip->isValid() || !SXClipFitsFrames(*clip)) {
            throw ClipMergeFailure(ClipMergeError::clipInvalid);
        }
        if (clip->time() < end) {
            throw ClipMergeFailure(ClipMergeError::clipsOverlap);
        }
        end = clip->endTime();
    }
    return clips;
}

/// Keeps an ordered, overlap-free list of file clips through a merger of its own.
class SXFileClipSequence final : public ClipMergeDelegate,
                                 public std::enable_shared_from_this<SXFileClipSequence> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static std::shared_ptr<SXFileClipSequence> make(const std::vector<std::shared_ptr<SXFileClip>> &clips);
    explicit SXFileClipSequence(Key) {}

    const std::vector<std::shared_ptr<SXFileClip>> &clips() const { return clips_; }
    /// Valid lists are kept sorted; an invalid or overlapping one is logged and the old list stays.
    void setClips(std::vector<std::shared_ptr<SXFileClip>> clips);
    /// The clip merged into the list (not validated again).
    void add(const std::shared_ptr<SXFileClip> &clip);

    /// A file clip on the same file with these values; none for any other kind of clip.
    std::shared_ptr<SXClip> newClip(const std::shared_ptr<SXClip> &clip, double time, double offset,
                                    double duration) override;

    SXClipMerger clipMerger;

  private:
    std::vector<std::shared_ptr<SXFileClip>> clips_;
};
