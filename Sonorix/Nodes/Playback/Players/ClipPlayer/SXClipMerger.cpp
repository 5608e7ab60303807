/*
 * Merges clips into a list, checks them against frame ranges and keeps a sequence of file clips on
 * top of both. A sequence is the delegate of its own merger: add() hands the list to merge(),
 * which comes back through piece() to newClip() for each remainder of a cut clip. The sequence
 * must be owned by a shared pointer with the delegate set before add(), or the remainders are
 * lost. Replacing the whole list takes the other path, through validation, and needs no delegate.
 */
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClipMerger.hpp"

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cmath>
#include <source_location>

namespace {

bool fitsSigned(double frames)
{
    // The bound is 2 to the power 63, one more than the largest signed 64-bit value, so the
    // comparison is strict. NaN and infinity fail first.
    return std::isfinite(frames) && std::fabs(std::round(frames)) < 9.2233720368547758e18;
}

/// The merger's lines name its own place, whichever caller asked.
void mergeLog(const std::string &message)
{
    SXLog({message}, SXLogCategory::general(), OSLogType::info, "SXClipMerger", "merge(clip:clips:)", 0);
}

std::string describe(ClipMergeError error)
{
    return error == ClipMergeError::clipInvalid ? "The clip is invalid." : "The clips overlap.";
}

} // namespace

// The body lives here while the header only declares it, so validateClips links just for the clip
// types instantiated below; a new clip type needs its own line there.
template <class Clip> void sortClipsByTime(std::vector<std::shared_ptr<Clip>> &clips)
{
    std::stable_sort(clips.begin(), clips.end(),
                     [](const auto &a, const auto &b) { return a->time() < b->time(); });
}

template void sortClipsByTime<SXClip>(std::vector<std::shared_ptr<SXClip>> &);
template void sortClipsByTime<SXFileClip>(std::vector<std::shared_ptr<SXFileClip>> &);
template void sortClipsByTime<FileClip>(std::vector<std::shared_ptr<FileClip>> &);

ClipMergeFailure::ClipMergeFailure(ClipMergeError error) : std::runtime_error(describe(error)), error(error)
{
}

std::shared_ptr<SXClip> SXClipMerger::piece(const std::shared_ptr<SXClip> &from, double time, double offset,
                                            double duration)
{
    // The delegate is held weakly and may be gone; the overlapped part then disappears from the
    // list instead of staying uncut.
    const auto delegate = mergeDelegate.lock();
    if (!delegate) {
        mergeLog("No mergeDelegate");
        return nullptr;
    }
    auto answer = delegate->newClip(from, time, offset, duration);
    if (!answer) {
        mergeLog(" No clip returned from mergeDelegate");
        return nullptr;
    }
    // The comparison is exact, so a delegate must pass the values through without rounding. It
    // also catches a remainder whose duration came out as 0, for which SXFileClip::make would put
    // in the file's whole duration.
    if (!answer->isValid() || answer->time() != time || answer->offset() != offset ||
        answer->duration() != duration) {
        mergeLog("mergeDelegate not setting correct values, existing clip was removed");
        return nullptr;
    }
    return answer;
}

std::vector<std::shared_ptr<SXClip>> SXClipMerger::merge(const std::shared_ptr<SXClip> &clip,
                                                         const std::vector<std::shared_ptr<SXClip>> &clips)
{
    if (!clip || !clip->isValid()) {
        mergeLog("AudioSequence.add - clip invalid");
        return clips;
    }
    // The new clip goes in first and is never cut; only existing clips give way.
    std::vector<std::shared_ptr<SXClip>> result{clip};
    for (const auto &existing : clips) {
        if (!existing->overlaps(*clip)) {
            result.push_back(existing);
            continue;
        }
        if (clip->time() <= existing->time() && clip->endTime() >= existing->endTime()) {
            if (const auto delegate = mergeDelegate.lock()) {
                delegate->clipWillBeRemoved(existing);
            }
            continue;
        }
        // Both this branch and the next run when the new clip lies strictly inside. With an
        // existing clip from 0 to 10 at offset 0 and a new one from 4 to 6, d is 6: the tail gets
        // time 6, offset 6, duration 4, and the head gets time 0, offset 0, duration 4.
        if (existing->endTime() > clip->endTime()) {
            const double d = clip->endTime() - existing->time();
            if (auto tail =
                    piece(existing, existing->time() + d, existing->offset() + d, existing->duration() - d)) {
                result.push_back(std::move(tail));
            }
        }
        if (existing->time() < clip->time()) {
            if (auto head =
                    piece(existing, existing->time(), existing->offset(), clip->time() - existing->time())) {
                result.push_back(std::move(head));
            }
        }
    }
    // A tail is pushed before its head, so the order is only right after this sort.
    sortClipsByTime(result);
    return result;
}

std::shared_ptr<SXFileClipSequence>
SXFileClipSequence::make(const std::vector<std::shared_ptr<SXFileClip>> &clips)
{
    auto sequence = std::make_shared<SXFileClipSequence>(Key{});
    // This cannot be done in the constructor, where no shared pointer owns the object yet. The
    // merger's weak pointer keeps the sequence from owning itself.
    sequence->clipMerger.mergeDelegate = sequence;
    sequence->setClips(clips);
    return sequence;
}

void SXFileClipSequence::setClips(std::vector<std::shared_ptr<SXFileClip>> clips)
{
    try {
        // The assignment happens only after validation returns, so a throw leaves clips_
        // untouched.
        clips_ = SXClipMerger::validateClips(std::move(clips));
    } catch (const ClipMergeFailure &failure) {
        SXLog({std::string(failure.what())}, SXLogCategory::general(), OSLogType::info, "SXFileClipSequence",
              "clips", 0);
    }
}

void SXFileClipSequence::add(const std::shared_ptr<SXFileClip> &clip)
{
    // The merger works on the base type, so the list is copied to base pointers and cast back
    // below.
    const std::vector<std::shared_ptr<SXClip>> current(clips_.begin(), clips_.end());
    std::vector<std::shared_ptr<SXFileClip>> merged;
    for (const auto &each : clipMerger.merge(clip, current)) {
        if (auto fileClip = std::dynamic_pointer_cast<SXFileClip>(each)) {
            merged.push_back(std::move(fileClip));
        }
    }
    clips_ = std::move(merged);
}

std::shared_ptr<SXClip> SXFileClipSequence::newClip(const std::shared_ptr<SXClip> &clip, double time,
                                                    double offset, double duration)
{
    const auto fileClip = std::dynamic_pointer_cast<SXFileClip>(clip);
    if (!fileClip) {
        return nullptr;
    }
    return SXFileClip::make(fileClip->audioFile(), time, offset, duration);
}

bool SXClipFitsFrames(const SXClip &clip)
{
    // Checking the end covers the start too, since validateClips has already required time and
    // duration not to be negative.
    if (!std::isfinite(clip.time()) || !std::isfinite(clip.offset()) || !std::isfinite(clip.duration()) ||
        !std::isfinite(clip.endTime()) || !fitsSigned(clip.endTime() * SXSettings::sampleRate())) {
        return false;
    }
    const auto *fileClip = dynamic_cast<const FileClip *>(&clip);
    if (!fileClip || !fileClip->audioFile()) {
        return true;
    }
    const double rate = fileClip->audioFile()->processingFormat().sampleRate();
    // The last term is the largest unsigned 32-bit count; at 48000 frames a second it allows about
    // 89478 seconds.
    return fitsSigned((clip.offset() + clip.duration()) * rate) &&
           std::round(clip.duration() * rate) <= 4294967295.0;
}
