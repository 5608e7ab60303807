#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"

#include "Platform/AudioToolbox/AURenderContext.hpp"

namespace {
void pointAt(AudioBufferList &list, float *memory, std::uint32_t channels, AVAudioFrameCount capacity)
{
    list.mNumberBuffers = channels;
    for (std::uint32_t c = 0; c < channels; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mDataByteSize = capacity * sizeof(float);
        list.mBuffers[c].mData = memory + std::size_t(c) * capacity;
    }
}

void setByteSizes(AudioBufferList &list, AVAudioFrameCount frames) noexcept
{
    for (auto &buffer : list) {
        buffer.mDataByteSize = frames * sizeof(float);
    }
}
} // namespace

int AVAudioRenderGraph::addEntry(std::shared_ptr<AVAudioNode> node, std::vector<int> inputs,
                                 std::uint32_t outputChannels, std::uint32_t scratchChannels)
{
    Entry entry;
    entry.node = node.get();
    entry.everyCycle = node->rendersEveryCycle();
    entry.ownPace = node->pullsInputAtOwnPace();
    entry.inputs = std::move(inputs);
    // Buffers of whole pages would share their low address bits with every other entry's, and
    // the mixer's loads would then wait on its stores (4K aliasing): stagger them.
    const std::size_t stagger = (entries_.size() % 16) * 16;
    entry.memory.assign(stagger + std::size_t(outputChannels + scratchChannels) * maximumFrames, 0.0f);
    float *base = entry.memory.data() + stagger;
    pointAt(entry.output, base, outputChannels, maximumFrames);
    pointAt(entry.scratch, base + std::size_t(outputChannels) * maximumFrames, scratchChannels, maximumFrames);
    keep_.push_back(std::move(node));
    entries_.push_back(std::move(entry));
    return int(entries_.size()) - 1;
}

void AVAudioRenderGraph::assignTimelines()
{
    // Entries come after what feeds them: walking backwards reaches every reader first.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        const Entry &entry = entries_[i];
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
    previousMainCycle_ = mainCycle_;
    cycle_ = mainCycle_ = ++lastNumber_;
    frames_ = frames;
    timestamp_ = &timestamp;
    failed_ = false;
    skipping_ = skipsUnheardWork();
    const AudioBufferList *result = pull(int(entries_.size()) - 1);
    // What keeps time renders whether or not anyone listened this cycle.
    for (std::size_t i = 0; i + 1 < entries_.size() && !failed_; ++i) {
        // Entries on an own-pace timeline render only when their reader pulls.
        if ((entries_[i].everyCycle || !skipping_) && entries_[i].timeline < 0 && entries_[i].cycle != cycle_) {
            pull(int(i));
        }
    }
    return failed_ ? nullptr : result;
}

const AudioBufferList *AVAudioRenderGraph::pull(int index) noexcept
{
    Entry &entry = entries_[std::size_t(index)];
    if (entry.cycle == cycle_) {
        return entry.ok ? &entry.output : nullptr;
    }
    const std::uint64_t previous =
        entry.timeline < 0 ? previousMainCycle_ : entries_[std::size_t(entry.timeline)].ownPreviousCycle;
    const bool resumed = entry.cycle != 0 && entry.cycle != previous;
    entry.cycle = cycle_;
    setByteSizes(entry.output, frames_);
    setByteSizes(entry.scratch, frames_);

    AVAudioNodeRenderContext context;
    context.frames = frames_;
    context.timestamp = timestamp_;
    context.graph_ = this;
    context.inputs_ = entry.inputs.data();
    context.inputCount_ = int(entry.inputs.size());
    context.scratch_ = &entry.scratch;
    context.resumed_ = resumed;
    context.self_ = index;
    context.ownPace_ = entry.ownPace;
    entry.ok = entry.node->render(context, entry.output) == noErr;
    entry.silent = context.outputIsSilence;
    if (!entry.ok) {
        failed_ = true;
        return nullptr;
    }
    entry.node->noteRendered(*timestamp_, sampleRate);
    entry.node->feedTaps(entry.output, frames_, *timestamp_);
    return &entry.output;
}

const AudioBufferList *AVAudioRenderGraph::pullAtOwnPace(int owner, int input, AVAudioFrameCount frames) noexcept
{
    if (frames > maximumFrames) {
        return nullptr;
    }
    Entry &entry = entries_[std::size_t(owner)];
    const std::uint64_t outerCycle = cycle_;
    const AVAudioFrameCount outerFrames = frames_;
    const AudioTimeStamp *outerTimestamp = timestamp_;
    AudioTimeStamp timestamp = *timestamp_;
    timestamp.mSampleTime = entry.ownSampleTime;

    cycle_ = entry.ownCycle = ++lastNumber_;
    frames_ = frames;
    timestamp_ = &timestamp;
    const AudioBufferList *result = pull(input);
    entry.ownPreviousCycle = cycle_;
    entry.ownSampleTime += double(frames);

    cycle_ = outerCycle;
    frames_ = outerFrames;
    timestamp_ = outerTimestamp;
    return result;
}

const AudioBufferList *AVAudioNodeRenderContext::pullInput(AVAudioNodeBus bus) noexcept
{
    return pullInput(bus, frames);
}

const AudioBufferList *AVAudioNodeRenderContext::pullInput(AVAudioNodeBus bus, AVAudioFrameCount count) noexcept
{
    if (bus < 0 || bus >= inputCount_ || inputs_[bus] < 0) {
        return nullptr;
    }
    return ownPace_ ? graph_->pullAtOwnPace(self_, inputs_[bus], count) : graph_->pull(inputs_[bus]);
}

AVAudioFrameCount AVAudioNodeRenderContext::maximumFrames() const noexcept
{
    return graph_ ? graph_->maximumFrames : frames;
}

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
