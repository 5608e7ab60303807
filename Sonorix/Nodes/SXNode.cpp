/*
 * Wraps an engine node or audio unit and leaves attaching, detaching and connecting to SXManager.
 * A unit that arrives through instantiateUnit replaces both the stored unit and the stored node,
 * and avAudioUnitOrNode then decides what gets wired. Note players add a process-wide tuning table
 * behind a mutex, which turns a note number into a frequency for the play overload that subclasses
 * override.
 */
#include "Sonorix/Nodes/SXNode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <atomic>
#include <mutex>
#include <string>

SXNode::SXNode() : avAudioNode_(AVAudioNode::make()) {}

void SXNode::instantiateUnit(const std::shared_ptr<SXNode> &node, const AudioComponentDescription &description,
                             const std::function<void(SXNode &, const std::shared_ptr<AVAudioUnit> &)> &adopt)
{
    // The completion holds only a weak reference, so a pending instantiation does not keep the
    // node alive.
    std::weak_ptr<SXNode> weak = node;
    instantiateAudioUnit(description, [weak, adopt](std::shared_ptr<AVAudioUnit> avUnit) {
        const auto self = weak.lock();
        if (!self) {
            SXLog({"Error: self is nil"});
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        adopt(*self, avUnit);
    });
}

SXNode::SXNode(std::shared_ptr<AVAudioNode> avAudioNode, bool attach) : avAudioNode_(std::move(avAudioNode))
{
    if (attach) {
        SXManager::engine()->attach(avAudioNode_);
    }
}

// avAudioNode_ is declared before avAudioUnit_, so the copy is made before the move empties the
// argument. Swapping the two declarations would leave the node null.
SXNode::SXNode(std::shared_ptr<AVAudioUnit> avAudioUnit, bool attach)
    : avAudioNode_(avAudioUnit), avAudioUnit_(std::move(avAudioUnit))
{
    if (attach) {
        SXManager::engine()->attach(avAudioUnit_);
    }
}

std::shared_ptr<AVAudioNode> SXNode::avAudioUnitOrNode() const
{
    if (const auto unit = avAudioUnit()) {
        return unit;
    }
    return avAudioNode();
}

void SXNode::detach()
{
    SXManager::detach({avAudioUnitOrNode()});
}

void SXNode::disconnect(const std::vector<std::shared_ptr<AVAudioNode>> &nodes)
{
    SXManager::detach(nodes);
}

void SXNode::addConnectionPoint(const std::shared_ptr<SXNode> &node, AVAudioNodeBus bus)
{
    // The connection is made again with the full list, so the existing points must be read first
    // or they would be missing from it.
    auto points = connectionPoints();
    points.emplace_back(node->avAudioUnitOrNode(), bus);
    SXManager::connect(outputNode(), points, 0, SXSettings::audioFormat());
}

// Note players --------------------------------------------------------------------------------

namespace {
struct SharedTuning {
    std::mutex mutex;
    std::shared_ptr<SXTuningTable> table;
};
SharedTuning &sharedTuning()
{
    static SharedTuning shared;
    return shared;
}
} // namespace

SXPolyphonicNode::~SXPolyphonicNode()
{
    // Subclass parts are already destroyed here, so an override of detach cannot run; the
    // qualified name makes that explicit.
    SXPolyphonicNode::detach();
}

std::shared_ptr<SXTuningTable> SXPolyphonicNode::tuningTable()
{
    auto &shared = sharedTuning();
    const std::lock_guard lock(shared.mutex);
    // Setting a null table therefore brings back a default one on the next read.
    if (!shared.table) {
        shared.table = std::make_shared<SXTuningTable>();
    }
    return shared.table;
}

void SXPolyphonicNode::setTuningTable(std::shared_ptr<SXTuningTable> table)
{
    auto &shared = sharedTuning();
    const std::lock_guard lock(shared.mutex);
    shared.table = std::move(table);
}

void SXPolyphonicNode::play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel)
{
    SXLog({"Playing note: " + std::to_string(noteNumber) + ", velocity: " + std::to_string(velocity) +
           ", frequency: " + Foundation::describe(frequency) + ", channel: " + std::to_string(channel) + ", " +
           "override in subclass"});
}

void SXPolyphonicNode::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double)
{
    const auto table = tuningTable();
    if (!table || noteNumber >= SXTuningTableBase::midiNoteCount) {
        return;
    }
    // Passing the frequency before the channel selects the other overload; in the opposite order
    // this method would call itself without end.
    play(noteNumber, velocity, table->frequency(noteNumber), channel);
}

void SXPolyphonicNode::stop(std::uint8_t noteNumber)
{
    SXLog({"Stopping note " + std::to_string(noteNumber) + ", override in subclass"});
}
