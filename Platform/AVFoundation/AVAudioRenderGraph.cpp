/*
 * Renders an audio graph by pulling: a pass starts at the last entry, and each node's render call
 * pulls its inputs through the context, back to the sources. A cycle number stamped on each entry
 * makes it render at most once per pass, however many readers it has. Own-pace entries start
 * passes of their own, with their own numbers and sample time, for what lies upstream of them.
 * Entries must be added inputs first, with the output last, and assignTimelines must follow before
 * rendering.
 */
#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"

#include "Platform/AudioToolbox/AURenderContext.hpp"

namespace {
// Lays the channels out one after another, one mono buffer each. With a capacity of 512, channel 1
// starts at float 512 and each buffer is 2048 bytes.
void pointAt(AudioBufferList &list, float *memory, std::uint32_t channels, AVAudioFrameCount capacity)
{
    list.mNumberBuffers = channels;
    for (std::uint32_t c = 0; c < channels; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mDataByteSize = capacity * sizeof(float);
        list.mBuffers[c].mData = memory + std::size_t(c) * capacity;
    }
}

// The sizes follow the current pass, not the capacity: 256 frames give 1024 bytes. The data
// pointers stay where pointAt put them.
void setByteSizes(AudioBufferList &list, AVAudioFrameCount frames) noexcept
{
    for (auto &buffer : list) {
        buffer.mDataByteSize = frames * sizeof(float);
    }
}
} // namespace

// The returned index is what later entries name in their inputs. maximumFrames must be set before
// this call, since it sizes the buffers.
int AVAudioRenderGraph::addEntry(std::shared_ptr<AVAudioNode> node, std::vector<int> inputs,
                                 std::uint32_t outputChannels, std::uint32_t scratchChannels)
{
    Entry entry;
    // A plain pointer for rendering; keep_ below holds the ownership that keeps it valid.
    entry.node = node.get();
    entry.everyCycle = node->rendersEveryCycle();
    entry.ownPace = node->pullsInputAtOwnPace();
    entry.inputs = std::move(inputs);
    // Buffers of whole pages would share their low address bits with every other entry's, and
    // the mixer's loads would then wait on its stores (4K aliasing): stagger them.
    const std::size_t stagger = (entries_.size() % 16) * 16;
    // The shift counts floats: entry 3 starts 48 floats (192 bytes) in, and entry 16 is back at 0.
    entry.memory.assign(stagger + std::size_t(outputChannels + scratchChannels) * maximumFrames, 0.0f);
    float *base = entry.memory.data() + stagger;
    pointAt(entry.output, base, outputChannels, maximumFrames);
    pointAt(entry.scratch, base + std::size_t(outputChannels) * maximumFrames, scratchChannels, maximumFrames);
    keep_.push_back(std::move(node));
    // Moving the vector hands over its heap block, so the buffer pointers set above stay valid. A
    // copied Entry would still point into the original's memory.
    entries_.push_back(std::move(entry));
    return int(entries_.size()) - 1;
}

void AVAudioRenderGraph::assignTimelines()
{
    // Entries come after what feeds them: walking backwards reaches every reader first.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        const Entry &entry = entries_[i];
        // An own-pace entry passes on its own index, not the timeline it sits on, so nested ones
        // split the graph. If entry 1 of 0 -> 1 -> 2 is own-pace, entry 0 gets timeline 1 while
        // entry 1 stays at -1.
        const int timeline = entry.ownPace ? int(i) : entry.timeline;
        for (int input : entry.inputs) {
            if (input >= 0 && timeline >= 0) {
                entries_[std::size_t(input)].timeline = timeline;
            }
        }
    }
}

const AudioBufferList *AVAudioRenderGraph::render(AVAudioFrameCount frames, const AudioTimeStamp &timestamp) noexcept
{
    if (entries_.empty()) {
        return nullptr;
    }
    const AURenderContext::CycleScope engineCycle;
    const AURenderContext::PaceScope pace(offline);
    // Kept explicitly because main cycles need not be consecutive: own-pace pulls draw on the same
    // counter. After cycle 10 and pulls 11 and 12, the next cycle is 13 and its predecessor is 10.
    previousMainCycle_ = mainCycle_;
    Pass pass;
    pass.cycle = mainCycle_ = ++lastNumber_;
    pass.frames = frames;
    pass.timestamp = &timestamp;
    pass.fast = AURenderContext::fasterThanRealTime();
    // Latched once per cycle, so that a switch flipped by another thread midway does not change
    // what isSilent answers in this cycle.
    skipping_.store(skipsUnheardWork(), std::memory_order_relaxed);
    const bool skipping = skipping_.load(std::memory_order_relaxed);
    const AudioBufferList *result = pull(int(entries_.size()) - 1, pass);
    // What keeps time renders whether or not anyone listened this cycle.
    for (std::size_t i = 0; i + 1 < entries_.size() && !pass.failed; ++i) {
        // Entries on an own-pace timeline render only when their reader pulls.
        if ((entries_[i].everyCycle || !skipping) && entries_[i].timeline < 0 && entries_[i].cycle != pass.cycle) {
            pull(int(i), pass);
        }
    }
    return pass.failed ? nullptr : result;
}

// The node's render calls back into this method through pullInput, so the recursion follows the
// inputs actually asked for.
const AudioBufferList *AVAudioRenderGraph::pull(int index, Pass &pass) noexcept
{
    Entry &entry = entries_[std::size_t(index)];
    // A further reader in the same pass shares the finished buffer, or gets null if the node
    // failed.
    if (entry.cycle == pass.cycle) {
        return entry.ok ? &entry.output : nullptr;
    }
    // On an own-pace timeline the owner updates ownPreviousCycle only after its pull, so here it
    // still names the pass before this one.
    const std::uint64_t previous =
        entry.timeline < 0 ? previousMainCycle_ : entries_[std::size_t(entry.timeline)].ownPreviousCycle;
    // True when the entry missed at least one pass: last rendered in 10 with 13 as the previous
    // cycle. A first render (cycle 0) does not count as resuming.
    const bool resumed = entry.cycle != 0 && entry.cycle != previous;
    entry.cycle = pass.cycle;
    setByteSizes(entry.output, pass.frames);
    setByteSizes(entry.scratch, pass.frames);

    AVAudioNodeRenderContext context;
    context.frames = pass.frames;
    context.timestamp = pass.timestamp;
    context.graph_ = this;
    // The pass lives on the caller's stack, so the context must not outlive this render call.
    context.pass_ = &pass;
    context.inputs_ = entry.inputs.data();
    context.inputCount_ = int(entry.inputs.size());
    context.scratch_ = &entry.scratch;
    context.resumed_ = resumed;
    context.self_ = index;
    context.ownPace_ = entry.ownPace;
    entry.ok = entry.node->render(context, entry.output) == noErr;
    entry.silent = context.outputIsSilence;
    if (!entry.ok) {
        pass.failed = true;
        return nullptr;
    }
    entry.node->noteRendered(*pass.timestamp, sampleRate);
    // The entry stays ok and its output still reaches the reader; only the pass as a whole is
    // marked failed.
    if (!entry.node->feedTaps(entry.output, pass.frames, *pass.timestamp, pass.fast)) {
        pass.failed = true; // a tap could not take it: the render says so rather than lose it
    }
    return &entry.output;
}

const AudioBufferList *AVAudioRenderGraph::pullAtOwnPace(int owner, int input, AVAudioFrameCount frames,
                                                         Pass &outer) noexcept
{
    // The buffers hold no more than maximumFrames. Refusing here neither fails the outer pass nor
    // advances the sample time.
    if (frames > maximumFrames) {
        return nullptr;
    }
    Entry &entry = entries_[std::size_t(owner)];
    AudioTimeStamp timestamp = *outer.timestamp;
    // Other time stamp fields come from the outer pass; sample time is the owner's. Pulls of 512
    // and 256 frames start at 0 and 512, and the next at 768.
    timestamp.mSampleTime = entry.ownSampleTime;
    bool failed = false;
    const AudioBufferList *result = pullOnOwnTimeline(entry, input, frames, timestamp, failed);
    entry.ownSampleTime += double(frames);
    // Keeps an earlier failure even if this pull succeeds.
    outer.failed = outer.failed || failed;
    return result;
}

// Unlike pullAtOwnPace, this leaves ownSampleTime alone, so the owner's later pulls go on from
// where they were.
const AudioBufferList *AVAudioRenderGraph::pullOffCycle(int owner, int input, AVAudioFrameCount frames,
                                                        const AudioTimeStamp &timestamp) noexcept
{
    if (frames > maximumFrames || input < 0) {
        return nullptr;
    }
    const AURenderContext::CycleScope offCycle;
    // On the caller's thread, as fast as it asks.
    const AURenderContext::PaceScope pace(true);
    bool failed = false;
    const AudioBufferList *result =
        pullOnOwnTimeline(entries_[std::size_t(owner)], input, frames, timestamp, failed);
    return failed ? nullptr : result;
}

// One pass of the owner's own timeline: a cycle number of its own, remembered so that the
// next pass can tell whether the upstream resumed.
const AudioBufferList *AVAudioRenderGraph::pullOnOwnTimeline(Entry &owner, int input, AVAudioFrameCount frames,
                                                             const AudioTimeStamp &timestamp, bool &failed) noexcept
{
    Pass pass;
    // A new number makes everything upstream render afresh, even several times within one engine
    // cycle. ownCycle is set before the pull because isSilent compares against it while the owner
    // is rendering.
    pass.cycle = owner.ownCycle = ++lastNumber_;
    pass.frames = frames;
    pass.timestamp = &timestamp;
    pass.fast = AURenderContext::fasterThanRealTime();
    const AudioBufferList *result = pull(input, pass);
    // Must come after the pull, which reads the old value to detect a resumed entry.
    owner.ownPreviousCycle = pass.cycle;
    failed = pass.failed;
    return result;
}

int AVAudioRenderGraph::entryOf(const AVAudioNode *node) const noexcept
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].node == node) {
            return int(i);
        }
    }
    return -1;
}

const AudioBufferList *AVAudioNodeRenderContext::pullInput(AVAudioNodeBus bus) noexcept
{
    return pullInput(bus, frames);
}

// The count matters only to own-pace nodes; others get the pass's frames, and the same buffer on
// every call. Each own-pace call renders again into the same memory, so use one result before
// pulling the next.
const AudioBufferList *AVAudioNodeRenderContext::pullInput(AVAudioNodeBus bus,
                                                           AVAudioFrameCount count) noexcept
{
    if (bus < 0 || bus >= inputCount_ || inputs_[bus] < 0) {
        return nullptr;
    }
    auto &pass = *static_cast<AVAudioRenderGraph::Pass *>(pass_);
    return ownPace_ ? graph_->pullAtOwnPace(self_, inputs_[bus], count, pass)
                    : graph_->pull(inputs_[bus], pass);
}

AVAudioFrameCount AVAudioNodeRenderContext::maximumFrames() const noexcept
{
    return graph_ ? graph_->maximumFrames : frames;
}

// An unconnected bus counts as silent. A connected one can do so only after it was pulled in this
// pass, since an older cycle number answers false.
bool AVAudioNodeRenderContext::inputIsSilence(AVAudioNodeBus bus) const noexcept
{
    if (bus < 0 || bus >= inputCount_ || inputs_[bus] < 0) {
        return true;
    }
    return graph_->isSilent(inputs_[bus]);
}

const AVAudioNode *AVAudioNodeRenderContext::inputSource(AVAudioNodeBus bus) const noexcept
{
    if (bus < 0 || bus >= inputCount_ || inputs_[bus] < 0) {
        return nullptr;
    }
    return graph_->nodeAt(inputs_[bus]);
}
